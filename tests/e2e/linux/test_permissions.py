"""A page's permission requests, as a user meets them: after a click the
program asks in a dialog that names the site and what it asks for, the answer
reaches the page and is kept for the next start, where it is given without a
dialog. A granted notification reaches the desktop's notification service
(a recording one on the test's own session bus); clicking it there reaches
the page and brings the window forward. Requests from a frame of another
origin are refused without a question."""
import os
import subprocess
import time
import unittest

import harness as h

SERVICE = os.environ.get("KORVALINDE_NOTIFICATION_SERVICE", "")
PERMISSION_DENIED = 1  # GeolocationPositionError.PERMISSION_DENIED
FRAME_TOP = 200  # the frame's place in the page (permissions.html)


class NotificationService(h.BusService):
    def __init__(self, bus, log):
        self.log = log
        super().__init__(bus, SERVICE, log)

    def shown(self):
        import json
        return [json.loads(line) for line in self.log.read_text().splitlines()] if self.log.exists() else []

    def click(self, notification):
        self.tell(f"click {notification}")


class Permissions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server = h.class_workspace(cls, "permissions.html")
        cls.bus = h.SessionBus()
        cls.addClassCleanup(cls.bus.close)
        cls.notifications = NotificationService(cls.bus, cls.workspace.folder / "notifications.jsonl")
        cls.addClassCleanup(cls.notifications.close)
        cls.answers = cls.workspace.home / ".local" / "share" / "Korvalinde" / "korvalinde-permissions.txt"

    def start(self):
        self.server.reports.clear()
        program = h.Program(self.workspace.display, self.workspace.recorder,
                            self.workspace.environment(DBUS_SESSION_BUS_ADDRESS=self.bus.address))
        self.addCleanup(program.kill)
        program.wait_window()
        return program, self.server.wait_report("ready"), self.server.wait_report("frame-ready")

    def new_windows(self, before):
        return self.workspace.display.mapped_windows() - before

    def dialog(self, before):
        [dialog] = h.wait_for(lambda: self.new_windows(before), what="the permission dialog")
        self.assertEqual(self.workspace.display.run("xdotool", "getwindowname", dialog).strip(), "Korvalinde")
        return dialog

    def assertShowsTheQuestion(self, dialog, name):
        """The dialog on screen, drawn: its text and buttons make many colours (antialiased text)."""
        shot = self.workspace.folder / f"{name}.png"
        subprocess.run(["import", "-window", dialog, str(shot)], env={**os.environ, "DISPLAY": self.workspace.display.name},
                       check=True)
        colours = subprocess.run(["identify", "-format", "%k", str(shot)], capture_output=True, text=True,
                                 check=True).stdout
        self.assertGreater(int(colours), 20, f"{shot} looks empty")

    def answer(self, dialog, allow):
        # The dialog's buttons share its bottom row: Weigeren, then Toestaan.
        _, _, width, height = self.geometry(dialog)
        x = width * 3 // 4 if allow else width // 4
        self.workspace.display.run("xdotool", "mousemove", "--window", dialog, str(x), str(height - 15), "click", "1")

    def geometry(self, window):
        out = self.workspace.display.run("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click_in_frame(self, program, rect):
        program.click(dict(rect, y=rect["y"] + FRAME_TOP))

    def viewable(self, window):
        return "IsViewable" in self.workspace.display.run("xwininfo", "-id", window)

    def test_asked_answered_remembered(self):
        if self.answers.exists():
            self.answers.unlink()  # a profile that was never asked
        shown_before = len(self.notifications.shown())
        program, ready, frame = self.start()
        self.assertEqual(ready["permission"], "default")

        # Notifications: asked, allowed, shown by the desktop.
        before = self.workspace.display.mapped_windows()
        program.click(ready["notify"])
        dialog = self.dialog(before)
        self.assertShowsTheQuestion(dialog, "notifications")
        time.sleep(0.5)
        self.assertEqual(self.server.reports_of("notification-permission"), [], "answered before the user did")
        self.answer(dialog, allow=True)
        self.assertEqual(self.server.wait_report("notification-permission")["permission"], "granted")
        [shown] = h.wait_for(lambda: self.notifications.shown()[shown_before:], what="the notification on the desktop")
        self.assertEqual((shown["summary"], shown["body"]), ("Nieuw bericht", "Van de testtoepassing"))
        self.assertIn("default", shown["actions"])

        # Clicked on the desktop: the page hears of it and the window comes back.
        self.workspace.display.run("xdotool", "windowunmap", "--sync", program.window)
        self.notifications.click(shown["id"])
        self.server.wait_report("notification-clicked")
        h.wait_for(lambda: self.viewable(program.window), what="the window brought forward")

        # Location: asked, refused.
        before = self.workspace.display.mapped_windows()
        program.click(ready["locate"])
        dialog = self.dialog(before)
        self.assertShowsTheQuestion(dialog, "location")
        self.answer(dialog, allow=False)
        self.assertEqual(self.server.wait_report("geolocation")["code"], PERMISSION_DENIED)
        h.wait_for(lambda: not self.new_windows(before), what="the dialog gone")

        # A frame of another origin: refused, nobody asked.
        self.click_in_frame(program, frame["notify"])
        self.assertEqual(self.server.wait_report("frame-notification-permission")["permission"], "denied")
        self.click_in_frame(program, frame["locate"])
        self.assertEqual(self.server.wait_report("frame-geolocation")["code"], PERMISSION_DENIED)
        time.sleep(0.5)
        self.assertEqual(self.new_windows(before), set())

        self.assertEqual(self.answers.read_text(), f"allow notifications {h.APP_ADDRESS}\n"
                                                   f"deny geolocation {h.APP_ADDRESS}\n")
        program.close_window()
        self.assertEqual(program.wait()[0], 0)

    def test_the_next_start_gives_the_answers_without_asking(self):
        # As the asking test leaves the profile.
        self.answers.parent.mkdir(parents=True, exist_ok=True)
        self.answers.write_text(f"allow notifications {h.APP_ADDRESS}\ndeny geolocation {h.APP_ADDRESS}\n")
        shown_before = len(self.notifications.shown())
        program, ready, _ = self.start()
        # Given to the engine at start: the page sees it from its first script on.
        self.assertEqual(ready["permission"], "granted")
        before = self.workspace.display.mapped_windows()
        program.click(ready["notify"])
        self.assertEqual(self.server.wait_report("notification-permission")["permission"], "granted")
        program.click(ready["locate"])
        located = self.server.wait_report("geolocation")
        self.assertEqual(located["code"], PERMISSION_DENIED)
        print(f"remembered answers: notification {self.server.reports_of('notification-permission')[0]['ms']:.1f} ms,"
              f" location {located['ms']:.1f} ms")
        time.sleep(0.5)
        self.assertEqual(self.new_windows(before), set(), "asked again")
        h.wait_for(lambda: len(self.notifications.shown()) == shown_before + 1, what="the notification")
        program.close_window()
        self.assertEqual(program.wait()[0], 0)


if __name__ == "__main__":
    unittest.main()
