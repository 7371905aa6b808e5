"""Korvalinde.exe under Wine while a page waits on a question: a renderer that
waits on the page's "Leave site?" dialog is no hung page, and the window
whose page asks comes forward."""

import unittest

from browser_case import BrowserCase, named
from wine_harness import APP_ADDRESS, waitFor

HANG_QUESTION = "De toepassing reageert niet."


class Questions(BrowserCase):

    def hangReports(self, run, more):
        """Waits for `more` reports of a hung page after those so far."""
        count = len(named(run.fake(), "hangReport"))
        waitFor(lambda: len(named(run.fake(), "hangReport")) >= count + more, 30, f"{more} more hang reports")

    def test_a_page_asking_whether_to_leave_is_no_hung_page(self):
        # A navigation runs beforeunload before NavigationStarting, and the
        # runtime's own "Leave site?" dialog waits on the user (WebView2Feedback
        # #635); meanwhile RENDER_PROCESS_UNRESPONSIVE may come again and again
        # (concepts: process-related events). Nothing is raised when the user
        # stays: the user's press on the dialog is all there is to see.
        run = self.started(self.begin("leave_question", KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL="400",
                                      KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD="ask"))
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 1)
        self.raiseEvent(run, "hang 1")
        self.hangReports(run, 6)
        self.assertIsNone(self.question(run), "a hang question over the page's own")
        self.assertEqual(run.calls("CreateDialogIndirectParamW"), [])
        # The user stays: from then on a page that does not answer is asked about.
        self.raiseNow(run, "answer 1 stay")
        waitFor(lambda: self.question(run), 15, "the hang question once the user stayed")
        self.hangReports(run, 3)
        self.raiseEvent(run, "answers 1")
        waitFor(lambda: self.question(run) is None, 15, "the question gone")
        self.assertEqual(named(run.fake(), "Reload"), [])

        # One renderer serves every window's page: while the popup's page asks,
        # the main window's reports are no hang either. The user leaves the
        # popup's page, the renderer answers again, and the round goes on.
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/draft")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.raiseNow(run, "guard 1 none")
        self.raiseNow(run, "guard 2 ask")
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 2)
        self.raiseEvent(run, "hang 1")
        self.hangReports(run, 6)
        self.assertIsNone(self.question(run))
        self.raiseEvent(run, "answer 2 leave")
        self.raiseEvent(run, "answers 1")
        log = self.assertCleanEnd(run)
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1])
        self.assertEqual(len(run.calls("CreateDialogIndirectParamW")), 1, "asked about the hang only once")
        self.assertEqual(named(log, "Reload"), [])

    def test_the_window_asked_comes_forward(self):
        # The user is in the main window, the popup is minimised underneath.
        run = self.started(self.begin("forward", KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL="400"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/draft")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.raiseNow(run, "guard 2 ask")
        main, popup = (w.retval for w in self.windowsMade(run))
        self.probe(run, "minimize", popup)
        self.waitForCall(run, "put_IsVisible", 2)
        self.probe(run, "activate", main)
        waitFor(lambda: self.foreground(run) == 0, 15, "the main window in front")
        # Closing the main window asks the popup's page first: it comes back
        # and forward, with the keyboard.
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 2)
        waitFor(lambda: self.foreground(run) == 1, 15, "the popup in front")
        self.assertEqual([e["value"] for e in named(run.fake(), "put_IsVisible", 2)], [0, 1], "not restored")
        self.raiseEvent(run, "answer 2 stay")

        # The user is back in the main window; the popup's page stops
        # answering: its question comes forward too.
        self.probe(run, "activate", main)
        waitFor(lambda: self.foreground(run) == 0, 15, "the main window in front again")
        self.raiseEvent(run, "hang 2")
        waitFor(lambda: self.question(run, window=1), 30, "the popup's hang question")
        waitFor(lambda: self.foreground(run) == 1, 15, "the popup in front with its question")
        self.raiseEvent(run, "answers 2")
        self.raiseNow(run, "guard 2 none")
        self.closeMain(run)
        self.assertCleanEnd(run)


if __name__ == "__main__":
    unittest.main()
