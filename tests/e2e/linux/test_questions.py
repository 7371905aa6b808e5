"""Questions that wait on the user, with real input on a page guarding a
typed draft (asking.html). A page waiting on a question is no hung page:
with the program's permission question up and the web process stopped
(SIGSTOP, as WebKit sees a page waiting on its dialog), typing into the
window makes WebKit report it unresponsive, and nothing is asked; once the
question is answered the usual rule applies again, and the draft survives.
The same with the program's own leave-page question that F5 brings up over
the guarded draft, while input in the program's other window goes
unanswered: no hang question in either window, and staying keeps the draft.
And the window that asks comes forward: the close round's window under the
one the user closed, and a permission question in a window under the user's."""
import os
import re
import signal
import time
import unittest

import harness as h

PAGE = (200, 0, 0)  # asking.html's background


class Run:
    """What both classes ask of their run."""

    def hang_question_shown(self, window=None):
        """The hang question sits above the page, where the page's colour was."""
        return h.pixel(self.workspace.display.name, int(window or self.main), 5, 5) not in (PAGE, None)

    def type_draft(self, window, rects, text, kind):
        display = self.workspace.display
        h.wait_for(lambda: display.focus() == str(int(window)), what="the window to have the keyboard")
        self.program.click(rects["draft"], window=window)
        display.run("xdotool", "key", "ctrl+a", "type", "--delay", "20", text)
        h.wait_for(lambda: any(r.get("value") == text for r in self.server.reports_of(kind)), what="the draft typed")

    def permission_dialog(self, before):
        [dialog] = h.wait_for(lambda: self.workspace.display.mapped_windows() - before, what="the permission dialog")
        return dialog

    def refuse(self, dialog):
        """Weigeren, the first of the buttons in the dialog's bottom row."""
        out = self.workspace.display.run("xdotool", "getwindowgeometry", "--shell", dialog)
        values = dict(line.split("=", 1) for line in out.split())
        width, height = int(values["WIDTH"]), int(values["HEIGHT"])
        self.workspace.display.run("xdotool", "mousemove", "--window", dialog, str(width // 4), str(height - 15),
                                   "click", "1")

    def leave_page_dialog(self, window):
        """The program's leave-page question: a window transient for `window`, or None."""
        for other in self.program.windows():
            hint = self.workspace.display.run("xprop", "-id", other, "WM_TRANSIENT_FOR")
            found = re.search(r"window id # (0x[0-9a-f]+)", hint)
            if found and int(found.group(1), 16) == int(window):
                return other
        return None

    def stay(self, window):
        """Blijven (Escape) stays on the page; a dialog just drawn may not take keys yet."""
        for _ in range(5):
            dialog = self.leave_page_dialog(window)
            if dialog:
                self.workspace.display.run("xdotool", "windowfocus", dialog, "key", "Escape")
            try:
                return h.wait_for(lambda: self.leave_page_dialog(window) is None, timeout=3, what="the dialog gone")
            except AssertionError:
                pass
        raise AssertionError("the leave-page question stayed")

    def assert_draft_kept(self, text, loads):
        """The page reports its draft again, and was not loaded once more."""
        self.server.reports.clear()
        draft = h.wait_for(lambda: self.server.reports_of("draft"), what="the page reporting again")
        self.assertTrue(draft[-1]["value"].startswith(text), draft[-1])
        self.assertEqual(len(self.server.requested("/")), loads, "the page was loaded again")
        self.assertTrue(self.program.running())

    def user_in(self, window, under):
        """The user goes to `window`, which lies over `under`, and clicks in
        it (nothing there): the program knows the user's time from such
        input, which a window's focus may only follow, not precede."""
        display = self.workspace.display
        display.run("xdotool", "windowraise", window, "windowfocus", window)
        h.wait_for(lambda: display.above(window, under) and display.focus() == str(int(window)),
                   what="the user's window in front")
        display.run("xdotool", "mousemove", "--window", window, "1000", "700", "click", "1")


class AQuestionIsNoHang(Run, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "asking.html")
        cls.main = cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")

    def test_a_page_waiting_on_a_question_is_not_hung_until_it_is_answered(self):
        self.type_draft(self.main, self.ready, "niet kwijtraken", "draft")
        loads = len(self.server.requested("/"))
        before = self.workspace.display.mapped_windows()
        self.program.click(self.ready["locate"])
        dialog = self.permission_dialog(before)
        [pid] = h.wait_for(lambda: h.web_processes(self.program.process.pid) or None, what="the web process")
        os.kill(pid, signal.SIGSTOP)
        try:
            # Input unanswered for a few seconds: WebKit reports the process
            # unresponsive (within 3 to 5 s in the hang test); no question.
            self.workspace.display.run("xdotool", "windowfocus", self.main, "type", "x")
            quiet_until = time.monotonic() + 10
            while time.monotonic() < quiet_until:
                self.assertFalse(self.hang_question_shown(), "asked about a hang while a question was up")
                time.sleep(0.25)
            self.refuse(dialog)
            h.wait_for(lambda: dialog not in self.workspace.display.mapped_windows(), what="the dialog gone")
            answered = time.monotonic()
            # Still stopped once answered: a hang as ever.
            h.wait_for(self.hang_question_shown, timeout=30, what="the hang question after the answer")
            print(f"hang question {time.monotonic() - answered:.1f} s after the answer")
        finally:
            os.kill(pid, signal.SIGCONT)
        h.wait_for(lambda: not self.hang_question_shown(), timeout=30, what="the hang question gone")
        self.assertEqual(self.server.wait_report("geolocation")["code"], 1)  # PERMISSION_DENIED
        self.assert_draft_kept("niet kwijtraken", loads)


class TwoWindowsThatAsk(Run, unittest.TestCase):
    """The main window and a window its page opened, sharing one web process."""

    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "asking.html")
        cls.main = cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")
        cls.program.click(cls.ready["popup"])
        cls.popup_rects = cls.server.wait_report("popup")
        cls.popup = h.wait_for(lambda: next((w for w in cls.program.windows() if w != cls.main), None),
                               what="the popup")

    def test_the_leave_page_question_of_a_reload_is_no_hang_in_any_window(self):
        display = self.workspace.display
        self.user_in(self.main, under=self.popup)
        self.type_draft(self.main, self.ready, "laatste wijziging", "draft")
        loads = len(self.server.requested("/"))
        display.run("xdotool", "key", "F5")
        h.wait_for(lambda: self.leave_page_dialog(self.main), what="the leave-page question")
        # The web process waits on the answer. The question holds the main
        # window's input, not the other's: input there goes unanswered, and
        # WebKit reports the process unresponsive (within 3 to 5 s in the
        # hang test). No question in either window.
        display.run("xdotool", "windowraise", self.popup, "windowfocus", self.popup, "type", "x")
        display.run("xdotool", "mousemove", "--window", self.popup, "300", "300", "sleep", "0.1",
                    "mousemove", "--window", self.popup, "350", "320")
        # Both windows' tops in sight: the popup's left of the main window's.
        display.run("xdotool", "windowmove", self.popup, "0", "0", "windowraise", self.main)
        for _ in range(40):
            for name, window in (("main window", self.main), ("popup", self.popup)):
                self.assertFalse(self.hang_question_shown(window), f"asked about a hang in the {name}")
            time.sleep(0.25)
        self.assertTrue(self.leave_page_dialog(self.main), "the leave-page question went by itself")
        self.stay(self.main)
        self.assert_draft_kept("laatste wijziging", loads)
        self.assertFalse(self.hang_question_shown(self.main) or self.hang_question_shown(self.popup))

    def test_closing_the_main_window_brings_the_window_it_asks_forward(self):
        display = self.workspace.display
        self.type_draft(self.popup, self.popup_rects, "concept", "popup-draft")
        self.user_in(self.main, under=self.popup)
        h.send_delete_window(display.name, int(self.main))
        dialog = h.wait_for(lambda: self.leave_page_dialog(self.popup), what="the popup's leave-page question")
        try:
            # The keyboard is in the popup, or in its question over it.
            h.wait_for(lambda: display.above(self.popup, self.main) and
                       display.focus() in (str(int(self.popup)), str(int(dialog))),
                       what="the popup above the main window, with the keyboard")
        finally:
            self.stay(self.popup)  # both windows stay
        time.sleep(0.5)
        self.assertEqual(sorted(self.program.windows()), sorted([self.main, self.popup]))

    def test_a_permission_question_under_the_users_window_comes_forward(self):
        display = self.workspace.display
        self.user_in(self.main, under=self.popup)
        before = display.mapped_windows()
        self.server.command = "locate"
        dialog = self.permission_dialog(before)
        # Raised before the dialog was drawn.
        self.assertTrue(display.above(self.popup, self.main), "the asking window stayed under the user's")
        h.wait_for(lambda: display.focus() in (str(int(self.popup)), str(int(dialog, 16))), what="the keyboard there")
        self.refuse(dialog)
        self.assertEqual(self.server.wait_report("geolocation")["code"], 1)


if __name__ == "__main__":
    unittest.main()
