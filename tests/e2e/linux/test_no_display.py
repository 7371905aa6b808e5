"""Without a display no web view can be made: the program says what is
missing on standard error, opens the download link and ends with status 0."""
import unittest

import harness as h

MESSAGE = ("Korvalinde heeft Microsoft Edge WebView2 nodig. Die zit standaard in Windows 10 en 11; "
           "installeer hem anders via go.microsoft.com/fwlink/p/?LinkId=2124703 en start Korvalinde opnieuw.")
DOWNLOAD_LINK = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"


class NoDisplay(unittest.TestCase):
    def test_message_then_download_link_then_status_0(self):
        workspace = h.Workspace(with_display=False)
        self.addCleanup(workspace.close)
        program = h.Program(None, workspace.recorder, workspace.environment())
        status, out, err = program.wait()
        self.assertEqual(status, 0)
        self.assertIn(MESSAGE + "\n", err)
        self.assertEqual(out, "")
        h.wait_for(workspace.recorder.calls, what="the opener")
        self.assertEqual(workspace.recorder.calls(), [[DOWNLOAD_LINK]])


if __name__ == "__main__":
    unittest.main()
