"""Closing asks the page first, with real input: a draft typed into a page
that guards it with beforeunload, the window's close button, the program's
"leave this page?" question over that window. Staying keeps the window and the program; leaving
ends it with status 0. The same for a
window the page opened, and for the main window with such a window open."""
import re
import time
import unittest

import harness as h

class Draft:
    """One run of the program on draft.html."""

    def __init__(self, test):
        self.workspace = h.Workspace()
        test.addCleanup(self.workspace.close)
        self.server = h.AppServer(home="draft.html")
        test.addCleanup(self.server.close)
        self.program = h.Program(self.workspace.display, self.workspace.recorder, self.workspace.environment())
        test.addCleanup(self.program.kill)
        self.main = self.program.wait_window()
        self.ready = self.server.wait_report("ready")

    def type_draft(self, rects, window, text):
        # Keys go to the window that has the keyboard: a new window has it
        # once it is shown, a moment after it exists.
        display = self.workspace.display
        h.wait_for(lambda: display.run("xdotool", "getwindowfocus").strip() == str(int(window)),
                   what="the window to have the keyboard")
        self.program.click(rects["draft"], window=window)
        self.workspace.display.run("xdotool", "type", "--delay", "20", text)
        h.wait_for(lambda: any(r.get("value") == text for r in self.server.reports_of("draft")), what="the draft typed")

    def dialog_shown(self, window):
        """The question over `window` (a window transient for it), or None."""
        for other in self.program.windows():
            hint = self.workspace.display.run("xprop", "-id", other, "WM_TRANSIENT_FOR")
            if re.search(r"window id # (0x[0-9a-f]+)", hint) and int(hint.split("# ")[1], 16) == int(window):
                return other
        return None

    def close(self, window):
        h.send_delete_window(self.workspace.display.name, int(window))

    def answer(self, window, key, outcome, what):
        """Escape stays on the page; Return leaves it (the dialog's default).
        A dialog just drawn may not take keys yet: the key is pressed again
        until `outcome` holds."""
        display = self.workspace.display
        for _ in range(5):
            dialog = self.dialog_shown(window)
            if dialog:
                display.run("xdotool", "windowfocus", dialog, "key", key)
            try:
                return h.wait_for(outcome, timeout=3, what=what)
            except AssertionError:
                pass
        raise AssertionError(f"timed out waiting for {what}")


class ClosingAsksThePage(unittest.TestCase):
    def test_a_guarded_draft_asks_and_staying_keeps_the_program(self):
        run = Draft(self)
        run.type_draft(run.ready, run.main, "Beste Jan,")
        for attempt in range(2):  # asked again at each close
            with self.subTest(attempt=attempt):
                run.close(run.main)
                h.wait_for(lambda: run.dialog_shown(run.main), what="the leave-page question")
                run.answer(run.main, "Escape", lambda: not run.dialog_shown(run.main), "the dialog gone")
                time.sleep(0.5)
                self.assertTrue(run.program.running())
                self.assertEqual(run.program.windows(), [run.main])
        # The draft is still there; leaving ends the program as a close does.
        run.server.reports.clear()
        h.wait_for(lambda: any(r.get("value") == "Beste Jan," for r in run.server.reports_of("draft")),
                   what="the draft kept")
        run.close(run.main)
        h.wait_for(lambda: run.dialog_shown(run.main), what="the leave-page question")
        run.answer(run.main, "Return", lambda: not run.program.running(), "the program to end")
        status, _, err = run.program.wait()
        self.assertEqual(status, 0, err)

    def test_closing_the_main_window_asks_the_popup_first(self):
        run = Draft(self)
        run.program.click(run.ready["popup"])
        popup_rects = run.server.wait_report("popup")
        popup = h.wait_for(lambda: next((w for w in run.program.windows() if w != run.main), None), what="the popup")
        run.type_draft(popup_rects, popup, "concept")
        # The user stays in the popup: both windows and the program stay.
        run.close(run.main)
        h.wait_for(lambda: run.dialog_shown(popup), what="the popup's dialog")
        run.answer(popup, "Escape", lambda: not run.dialog_shown(popup), "the dialog gone")
        time.sleep(0.5)
        self.assertEqual(sorted(run.program.windows()), sorted([run.main, popup]))
        # Closed on its own, the popup asks only its page; once it is left,
        # the main page (nothing typed) lets the program end.
        run.close(popup)
        h.wait_for(lambda: run.dialog_shown(popup), what="the popup's dialog again")
        run.answer(popup, "Return", lambda: run.program.windows() == [run.main], "the popup closed")
        time.sleep(0.5)  # the main window is not asked on: it stays
        self.assertTrue(run.program.running())
        self.assertEqual(run.program.windows(), [run.main])
        run.close(run.main)
        status, _, err = run.program.wait()
        self.assertEqual(status, 0, err)

    def test_without_a_guard_the_window_closes_at_once(self):
        run = Draft(self)
        run.close(run.main)
        status, _, err = run.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
