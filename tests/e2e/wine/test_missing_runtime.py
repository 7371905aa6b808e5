"""Korvalinde.exe under Wine with no usable WebView2 Runtime: the Dutch
message box, then the download link, then exit status 0."""

import time
import unittest

from wine_harness import DOWNLOAD_LINK, MISSING_RUNTIME_MESSAGE, SCREEN, WineTestCase, waitFor

WS_OVERLAPPEDWINDOW = 0xCF0000
IMAGE_ICON = 1
LR_DEFAULTSIZE_SHARED = 0x0040 | 0x8000


class MissingRuntime(WineTestCase):

    def dismissAndEnd(self, run):
        run.waitForRelay("MessageBoxW")
        run.dismissMessageBox()
        self.assertEqual(run.wait(), 0, run.programLines())
        waitFor(run.browser, 15, "the recording browser")

    def test_message_box_before_download_link_then_status_0(self):
        run = self.start("nothing_registered", localAppData="nested")
        run.waitForRelay("MessageBoxW")
        time.sleep(1)  # room for a wrong order to show itself
        self.assertEqual(run.calls("ShellExecuteW"), [], "the link was opened while the box was up")
        self.assertEqual(run.browser(), [])
        run.dismissMessageBox()
        self.assertEqual(run.wait(), 0, run.programLines())
        waitFor(run.browser, 15, "the recording browser")

        [box] = run.calls("MessageBoxW")
        self.assertEqual(box.value(0), 0, "the box has no owner")
        self.assertEqual(box.string(1), MISSING_RUNTIME_MESSAGE)
        self.assertEqual(box.string(2), "Korvalinde")
        self.assertEqual(box.word(3), 0x30)

        [shell] = run.calls("ShellExecuteW")
        self.assertGreater(shell.index, box.returnIndex, "ShellExecuteW came before the box returned")
        self.assertEqual([shell.value(0), shell.string(1), shell.string(2), shell.value(3), shell.value(4),
                          shell.word(5)], [0, "open", DOWNLOAD_LINK, 0, 0, 1])
        self.assertEqual(run.browser(), [DOWNLOAD_LINK])

        # The folder and its missing parents.
        self.assertTrue((run.root / "nested" / "AppData" / "Local" / "Korvalinde").is_dir())
        self.assertEqual(run.fake(), [], "nothing is registered, yet the fake runtime was called")

        window = run.mainWindowCall()
        self.assertEqual(window.word(3), WS_OVERLAPPEDWINDOW)
        # The screen has no task bar; the window is shrunk to the screen, from its corner.
        self.assertEqual([window.signed(4), window.signed(5), window.word(6), window.word(7)],
                         [0, 0, min(SCREEN[0], 1320), min(SCREEN[1], 860)])
        self.assertEqual(window.value(8), 0, "the main window has no parent")
        self.assertLess(window.index, box.index)

        icons = [c for c in run.calls("LoadImageW") if c.word(1) == 1]
        self.assertTrue(icons, "icon resource 1 was never loaded")
        for icon in icons:
            self.assertEqual([icon.word(2), icon.word(3), icon.word(4), icon.word(5)],
                             [IMAGE_ICON, 0, 0, LR_DEFAULTSIZE_SHARED])

    def test_unusable_registrations_are_skipped(self):
        # Too old a runtime with its DLL, and a new enough one without it.
        def register(prefix):
            prefix.registerRuntime(version="85.0.0.0")
            prefix.registerRuntime(version="121.0.0.0", dll=False, hive="system")

        run = self.start("unusable_registrations", prepare=register, localAppData="trailing")
        self.dismissAndEnd(run)
        self.assertEqual(run.fake(), [], "a runtime older than 86.0.616.0 was used")
        self.assertEqual(len(run.calls("MessageBoxW")), 1)
        self.assertEqual(run.browser(), [DOWNLOAD_LINK])
        self.assertTrue((run.local / "Korvalinde").is_dir())

    def test_unset_variable_puts_the_folder_in_the_working_directory(self):
        run = self.start("unset_localappdata", localAppData=None)
        self.dismissAndEnd(run)
        self.assertTrue((run.cwd / "Korvalinde").is_dir())
        self.assertEqual(run.browser(), [DOWNLOAD_LINK])


if __name__ == "__main__":
    unittest.main()
