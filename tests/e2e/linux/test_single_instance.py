"""One profile, one process: starts on a profile that a running program has
hand over to it and end with status 0, through the session bus (the window
comes forward) or, without one, through the profile's lock. What the page
stored in either store is there at the next start."""
import time
import unittest

import harness as h


class SingleInstance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server = h.class_workspace(cls, "storage.html")

    def start(self, **environment):
        program = h.Program(self.workspace.display, self.workspace.recorder, self.workspace.environment(**environment))
        self.addCleanup(program.kill)
        return program

    def viewable(self, window):
        return "IsViewable" in self.workspace.display.run("xwininfo", "-id", window)

    def test_starts_hand_over_and_nothing_is_lost(self):
        bus = h.SessionBus()
        self.addCleanup(bus.close)
        on_bus = {"DBUS_SESSION_BUS_ADDRESS": bus.address}

        feedback = h.StartupMessages(self.workspace.display.name)
        self.addCleanup(feedback.close)

        # A double click: two starts at once, each with the launch feedback's id.
        pair = [self.start(DESKTOP_STARTUP_ID=f"korvalinde-test-{n}_TIME{n}", **on_bus) for n in (1, 2)]
        ended = h.wait_for(lambda: [p for p in pair if not p.running()], 20, "one of the two to end")
        self.assertEqual(len(ended), 1)
        [first] = [p for p in pair if p.running()]
        status, out, err = ended[0].wait()
        self.assertEqual((status, out, err), (0, "", ""))
        first.wait_window()
        self.assertEqual(self.server.wait_report("ready")["starts"], [])
        self.server.wait_report("stored")
        self.assertEqual(len(first.windows()), 1)
        # Both launches' feedback ends: the first with its window, the other
        # handed on to it over the bus.
        ends = {f"remove: ID=\"korvalinde-test-{n}_TIME{n}\"" for n in (1, 2)}
        h.wait_for(lambda: ends <= set(feedback.messages), what=f"the launch feedback ended: {feedback.messages}")

        # A later start brings the window back to the screen, with the focus.
        # (An id with a _TIME would have to be one of this X server's times.)
        self.workspace.display.run("xdotool", "windowunmap", "--sync", first.window)
        self.assertFalse(self.viewable(first.window))
        self.assertEqual(self.start(DESKTOP_STARTUP_ID="korvalinde-test-3", **on_bus).wait(20)[0], 0)
        h.wait_for(lambda: self.viewable(first.window), what="the window back on screen")
        h.wait_for(lambda: self.workspace.display.run("xdotool", "getwindowfocus").strip() == first.window,
                   what="the focus in the window")
        self.assertTrue(first.running())
        self.assertEqual(len(first.windows()), 1)
        h.wait_for(lambda: 'remove: ID="korvalinde-test-3"' in feedback.messages, what="the third feedback ended")

        # Without a bus the lock keeps a second process off the profile.
        no_bus = {"DBUS_SESSION_BUS_ADDRESS": "unix:path=/nonexistent/korvalinde-bus"}
        status, out, err = self.start(**no_bus).wait(20)
        self.assertEqual(status, 0)
        profile = self.workspace.home / ".local" / "share" / "Korvalinde"
        self.assertIn(f"Korvalinde draait al met dit profiel: {profile}\n", err)
        self.assertEqual(len(first.windows()), 1)

        first.close_window()
        self.assertEqual(first.wait()[0], 0)

        # Both stores kept the first run's entry.
        self.server.reports.clear()
        again = self.start(**no_bus)
        again.wait_window()
        seen = self.server.wait_report("ready")
        self.assertEqual((len(seen["starts"]), seen["runs"]), (1, 1), seen)
        again.close_window()
        self.assertEqual(again.wait()[0], 0)


if __name__ == "__main__":
    unittest.main()
