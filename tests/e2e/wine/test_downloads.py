"""Korvalinde.exe under Wine with downloads (the fake's downloads.hpp): a
window a page opened only for a download closes by itself, and closing the
program while a download runs asks first. DownloadStarting is on
ICoreWebView2_4, from runtime build 902 (webview2-abi.md §3.10); on an
older runtime downloads stay the runtime's own."""

import unittest

from browser_case import BrowserCase, named
from wine_harness import APP_ADDRESS, waitFor

QUESTION = ["Er loopt nog een download.", "Sluit je nu, dan stopt de download en is het bestand niet compleet.",
            "Openhouden", "Stoppen en sluiten"]
KEEP_BUTTON, STOP_BUTTON = 1, 100  # the question's control ids
OLD_RUNTIME = "91.0.864.35"  # ICoreWebView2_3 and Settings3, but no _4


class Downloads(BrowserCase):

    def test_a_window_opened_for_a_download_alone_closes(self):
        # A navigation that became a download completes as a failed one,
        # CONNECTION_ABORTED, before DownloadStarting (WebView2Feedback #4417,
        # #5172): no sign of a lost connection. A window whose first load did
        # that has shown nothing: it closes, and the download runs on.
        run = self.started(self.begin("download_window"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/export?format=csv download")
        run.waitForFake(lambda e: e["call"] == "downloadStarted", what="the download")
        self.waitForCall(run, "Close", 2)
        # The page's own link to a download leaves its window as it is.
        self.raiseEvent(run, f"download 1 {APP_ADDRESS}/report.pdf")
        waitFor(lambda: len(named(run.fake(), "downloadStarted")) == 2, 30, "the second download")
        self.assertStillRunning(run)
        self.raiseEvent(run, "downloadEnds 1 completed")
        self.raiseNow(run, "downloadEnds 2 interrupted")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([(e["view"], e["handled"], e["cancel"]) for e in named(log, "downloadStarted")],
                         [(2, 1, 0), (1, 0, 0)], "the closing window's flyout hidden, the main one's kept")
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1])
        self.assertEqual(named(log, "NavigateToString"), [], "a download taken for a lost connection")
        self.assertEqual(named(log, "Cancel"), [])

        # An older runtime: no DownloadStarting, and the window stays, as the runtime has it.
        run = self.started(self.begin("old_runtime", version=OLD_RUNTIME))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/export download")
        run.waitForFake(lambda e: e["call"] == "defaultDownload", what="the download")
        self.assertStillRunning(run)
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1])
        self.assertEqual(named(log, "NavigateToString"), [])

    def test_closing_while_a_download_runs_asks_first(self):
        # Closing the last controller ends the browser and what it downloads
        # (behaviour sheet, Downloads). A download that ends while the
        # question is up closes nothing; the program's own question is one
        # the page waits on too: no hang meanwhile.
        run = self.started(self.begin("closing", KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL="400"))
        self.raiseEvent(run, f"download 1 {APP_ADDRESS}/big.zip")
        run.waitForFake(lambda e: e["call"] == "downloadStarted", what="the download")
        self.closeMain(run)
        waitFor(lambda: self.question(run), 15, "the question")
        self.assertEqual(self.question(run), QUESTION)
        self.raiseEvent(run, "hang 1")
        self.raiseNow(run, "downloadEnds 1 completed")
        waitFor(lambda: len(named(run.fake(), "hangReport")) >= 5, 30, "hang reports")
        self.raiseEvent(run, "answers 1")
        self.assertStillRunning(run)
        self.assertEqual(self.question(run), QUESTION)
        self.assertEqual(len(run.calls("CreateDialogIndirectParamW")), 1, "asked about a hang meanwhile")
        # Kept open: every window stays; the next close finds nothing running.
        self.press(run, KEEP_BUTTON)
        waitFor(lambda: self.question(run) is None, 15, "the question gone")
        self.assertStillRunning(run)
        self.assertEqual(named(run.fake(), "Close"), [])

        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/draft")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        self.raiseEvent(run, f"download 2 {APP_ADDRESS}/second.zip")
        waitFor(lambda: len(named(run.fake(), "downloadStarted")) == 2, 30, "the second download")
        self.closeMain(run)
        waitFor(lambda: self.question(run), 15, "the question again")
        self.press(run, STOP_BUTTON)
        log = self.assertCleanEnd(run)
        self.assertEqual([e["download"] for e in named(log, "Cancel")], [2], "the running download not stopped")
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1])

        # Nothing running: closing asks nothing.
        run = self.started(self.begin("nothing_running"))
        self.raiseEvent(run, f"download 1 {APP_ADDRESS}/small.zip")
        run.waitForFake(lambda e: e["call"] == "downloadStarted", what="the download")
        self.raiseNow(run, "downloadEnds 1 completed")
        self.closeMain(run)
        self.assertCleanEnd(run)
        self.assertEqual(run.calls("CreateDialogIndirectParamW"), [])


if __name__ == "__main__":
    unittest.main()
