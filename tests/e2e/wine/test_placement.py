"""Where the main window goes on screens of different sizes, read from the
program's CreateWindowExW call under a Wine virtual desktop of that size with
its task bar: at 1320x860 and centred where that fits the work area; shrunk
to the work area and inside it where it does not."""

import os
import subprocess
import unittest
from pathlib import Path

from wine_harness import WineTestCase

WINDOW_PROBE = Path(os.environ.get("KORVALINDE_WINDOW_PROBE", ""))


def virtualDesktop(width, height):
    # Wine gives the desktop named "shell" a task bar, so the work area is smaller than the screen.
    def prepare(prefix):
        prefix.addKey("user", r"Software\Wine\Explorer", {"Desktop": "shell"})
        prefix.addKey("user", r"Software\Wine\Explorer\Desktops", {"shell": f"{width}x{height}"})
    return prepare


class Placement(WineTestCase):

    def placed(self, name, width, height):
        """The main window's x, y, width and height, and the work area as
        left, top, right, bottom. The missing-runtime path makes the window
        as the runtime's does."""
        run = self.start(name, prepare=virtualDesktop(width, height))
        run.waitForRelay("MessageBoxW")
        probe = subprocess.run(["wine", str(WINDOW_PROBE), "workarea", "0"], env=dict(run.env, WINEDEBUG="-all"),
                               capture_output=True, text=True, timeout=60)
        self.assertEqual(probe.returncode, 0, probe.stderr)
        work = [int(v) for v in probe.stdout.split()]
        window = run.mainWindowCall()
        run.dismissMessageBox()
        self.assertEqual(run.wait(), 0, run.programLines())
        return [window.signed(4), window.signed(5), window.signed(6), window.signed(7)], work

    def test_full_hd_keeps_the_size_and_the_centre(self):
        place, work = self.placed("full_hd", 1920, 1080)
        self.assertLess(work[3], 1080, "the task bar takes the bottom of the screen")
        self.assertEqual(place, [(1920 - 1320) // 2, (1080 - 860) // 2, 1320, 860])

    def test_a_laptop_screen_gets_the_window_inside_its_work_area(self):
        place, (left, top, right, bottom) = self.placed("laptop", 1366, 768)
        self.assertLess(bottom - top, 860, "the work area is high enough for the window")
        # Centred across, as high as the work area, from its top.
        self.assertEqual(place, [(1366 - 1320) // 2, top, 1320, bottom - top])
        self.assertGreaterEqual(place[0], left)
        self.assertLessEqual(place[0] + place[2], right)


if __name__ == "__main__":
    unittest.main()
