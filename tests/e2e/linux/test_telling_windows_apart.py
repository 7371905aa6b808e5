"""Windows the user can tell apart: the main window keeps the program's name
whatever its page's title; a window a page opened is titled after its page,
then the program, and follows the page's title as it changes. Without a
position from the page it opens over the window that opened it, a little
down and to the right (cascaded); with one it goes where the page asked."""
import unittest

import harness as h

MAIN = (140, 70)  # the main window, centred on the 1600×1000 screen
STEP = 30


class TellingWindowsApart(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "titled.html")
        cls.main = cls.program.wait_window()
        cls.first = cls.server.wait_report("page-1")

    def name(self, window):
        return self.workspace.display.run("xdotool", "getwindowname", window).strip()

    def open(self, rects, button, n, opener):
        before = set(self.program.windows())
        self.program.click(rects[button], window=opener)
        report = self.server.wait_report(f"page-{n}")
        [window] = h.wait_for(lambda: set(self.program.windows()) - before, what=f"window {n}")
        return window, report

    def test_windows_by_title_and_place(self):
        self.assertEqual(self.program.geometry()[:2], MAIN)
        second, rects = self.open(self.first, "open", 2, self.main)
        h.wait_for(lambda: self.name(second) == "Verslag 2 – Korvalinde", what="the page's title")
        self.assertEqual(self.name(self.main), "Korvalinde")
        self.assertEqual(self.program.geometry(second), (MAIN[0] + STEP, MAIN[1] + STEP, 500, 300))

        # Opened from the second window: over that one.
        third, _ = self.open(rects, "open", 3, second)
        self.assertEqual(self.program.geometry(third)[:2], (MAIN[0] + 2 * STEP, MAIN[1] + 2 * STEP))
        h.wait_for(lambda: self.name(third) == "Verslag 3 – Korvalinde", what="the third window's title")

        # The title follows the page, on one line.
        self.server.command = "edit"
        self.server.wait_report("edited")
        h.wait_for(lambda: self.name(second) == "Verslag 2 (bewerkt) – Korvalinde", what="the title followed")
        self.assertEqual(self.name(self.main), "Korvalinde")

        # Where the page says.
        self.workspace.display.run("xdotool", "windowraise", self.main)
        placed, _ = self.open(self.first, "placed", 11, self.main)
        self.assertEqual(self.program.geometry(placed), (250, 150, 500, 300))


if __name__ == "__main__":
    unittest.main()
