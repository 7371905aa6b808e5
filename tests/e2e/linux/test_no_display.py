"""Without a display no window can be made: the program says so in one line
on standard error, as GTK programs do, opens nothing and ends with status 1.
A missing WebView2 is the Windows program's answer, not this one's."""
import unittest

import harness as h

LINE = "Korvalinde kan het beeldscherm niet openen"


class NoDisplay(unittest.TestCase):
    def test_one_line_status_1_nothing_opened(self):
        cases = {
            "nothing set": ({}, LINE + "\n"),
            "DISPLAY names no server": ({"DISPLAY": ":9987"}, LINE + ": :9987\n"),
            "WAYLAND_DISPLAY names no socket": ({"WAYLAND_DISPLAY": "geen-socket", "XDG_RUNTIME_DIR": "/tmp"},
                                                LINE + ": geen-socket\n"),
        }
        for what, (environment, line) in cases.items():
            with self.subTest(what):
                workspace = h.Workspace(with_display=False)
                self.addCleanup(workspace.close)
                program = h.Program(None, workspace.recorder, workspace.environment(**environment))
                status, out, err = program.wait()
                self.assertEqual(status, 1)
                self.assertEqual(err, line)
                self.assertEqual(out, "")
                self.assertEqual(workspace.recorder.calls(), [])
                self.assertFalse(list(workspace.home.rglob("korvalinde.lock")), "the profile was claimed")


if __name__ == "__main__":
    unittest.main()
