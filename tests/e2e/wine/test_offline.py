"""Korvalinde.exe under Wine when the application cannot be reached: the fake
runtime fails the first navigations with the status a test names."""

import time
import unittest

from browser_case import BrowserCase
from wine_harness import APP_ADDRESS, waitFor

PAGE_SENTENCE = "Korvalinde kan de toepassing nu niet bereiken en blijft het proberen."


def named(log, call, view=None):
    return [e for e in log if e["call"] == call and (view is None or e.get("view") == view)]


def toTheApplication(log, view=None):
    """The program's navigations but the one to about:blank that asks the page at the close."""
    return [e for e in named(log, "Navigate", view) if e["address"] != "about:blank"]


class Offline(BrowserCase):

    def failing(self, name, status, **knobs):
        return self.start(name, prepare=lambda prefix: prefix.registerRuntime(),
                          extraEnv={"KORVALINDE_FAKE_WEBVIEW2_NAVIGATION_FAILS": status, **knobs})

    def closeCleanly(self, run):
        run.closeMainWindow()
        self.assertEqual(run.wait(), 0, run.programLines())
        log = run.fake()
        self.assertEqual(named(log, "unexpected"), [], "the program called slots it has no business with")
        self.assertEqual(named(log, "overRelease"), [])
        self.assertEqual(named(log, "leak"), [], "COM references still held at exit")
        return log

    def test_a_network_failure_shows_the_page_then_the_address_again_after_a_second(self):
        for status in ("CANNOT_CONNECT", "HOST_NAME_NOT_RESOLVED"):
            with self.subTest(status):
                run = self.failing(status.lower(), status)
                run.waitForFake(lambda e: len(toTheApplication(run.fake())) >= 2, what="the retry")
                time.sleep(2.5)  # the retry succeeded: nothing follows it
                log = self.closeCleanly(run)
                first, again = toTheApplication(log)
                [page] = named(log, "NavigateToString")
                self.assertEqual([first["address"], again["address"]], [APP_ADDRESS, APP_ADDRESS])
                self.assertLess(log.index(first), log.index(page))
                self.assertLess(log.index(page), log.index(again))
                self.assertGreaterEqual(again["tick"] - page["tick"], 900, "retried before the back-off")
                self.assertLess(again["tick"] - page["tick"], 3000)
                self.assertIn(PAGE_SENTENCE, page["html"])
                self.assertIn(">Opnieuw proberen</a>", page["html"])
                self.assertNotIn("<script", page["html"])

    def test_certificate_and_unknown_failures_are_left_to_the_engine(self):
        for status in ("CERTIFICATE_IS_INVALID", "UNKNOWN"):
            with self.subTest(status):
                run = self.failing(status.lower(), status)
                run.waitForFake(lambda e: e.get("handler") == "NavigationCompleted", what="the failed navigation")
                time.sleep(2.5)  # past the first retry's delay
                log = self.closeCleanly(run)
                self.assertEqual([e["address"] for e in toTheApplication(log)], [APP_ADDRESS])
                self.assertEqual(named(log, "NavigateToString"), [])

    def test_activating_the_window_again_retries_at_once(self):
        # Four failures: the program then waits 8 s before it tries again.
        run = self.failing("activation", "CONNECTION_RESET*4")
        run.waitForFake(lambda e: len(named(run.fake(), "NavigateToString")) >= 4, what="four failures")
        run.takeActivationAway()
        run.waitForFake(lambda e: len(toTheApplication(run.fake())) >= 5, what="the retry on activation")
        log = self.closeCleanly(run)
        navigates = toTheApplication(log)
        pages = named(log, "NavigateToString")
        self.assertEqual(len(pages), 4)
        gaps = [navigate["tick"] - page["tick"] for page, navigate in zip(pages, navigates[1:])]
        for gap, delay in zip(gaps, (1000, 2000, 4000)):
            self.assertGreaterEqual(gap, delay - 100, gaps)
            self.assertLess(gap, delay + 1500, gaps)
        self.assertLess(gaps[3], 7000, "waited for the timer, not the activation")

    def test_every_window_of_the_application_retries_on_one_back_off(self):
        # The server is down for both windows: the popup, opened after the main
        # window failed, gets the page too and joins its schedule; both try
        # again together, the second time two seconds later.
        run = self.started(self.begin("every_window", KORVALINDE_FAKE_WEBVIEW2_NAVIGATION_FAILS="CANNOT_CONNECT*4"))
        run.waitForFake(lambda e: e["call"] == "NavigateToString", what="the main window's page")
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/document")
        waitFor(lambda: len(toTheApplication(run.fake(), 1)) >= 3 and len(toTheApplication(run.fake(), 2)) >= 2, 30,
                "two retries in each window")
        time.sleep(2.5)  # both came back: nothing follows
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([len(named(log, "NavigateToString", view)) for view in (1, 2)], [2, 2])
        main, popup = (toTheApplication(log, view) for view in (1, 2))
        self.assertEqual([e["address"] for e in popup], [f"{APP_ADDRESS}/document"] * 2)
        self.assertEqual(len(main), 3)
        for again, together in zip(main[1:], popup):
            self.assertLess(abs(again["tick"] - together["tick"]), 300, "each window on a schedule of its own")
        self.assertGreaterEqual(main[2]["tick"] - main[1]["tick"], 1900)
        self.assertLess(main[2]["tick"] - main[1]["tick"], 3500)

    def test_the_pages_button_retries_at_once(self):
        run = self.failing("button", "TIMEOUT*3", KORVALINDE_FAKE_WEBVIEW2_FOLLOW_LINK="1")
        run.waitForFake(lambda e: len(toTheApplication(run.fake())) >= 4, what="three retries")
        time.sleep(1.5)  # the last retry succeeded: nothing follows it
        log = self.closeCleanly(run)
        navigates = toTheApplication(log)
        pages = named(log, "NavigateToString")
        self.assertEqual([e["address"] for e in navigates], [APP_ADDRESS] * 4, "the button's address reached Navigate")
        self.assertEqual([e["uri"] for e in named(log, "followLink")], ["korvalinde:retry"] * 3)
        self.assertEqual([e["value"] for e in named(log, "put_Cancel")], [1, 1, 1])
        # The timer would have waited a second each time.
        gaps = [navigate["tick"] - page["tick"] for page, navigate in zip(pages, navigates[1:])]
        self.assertEqual(len(gaps), 3)
        self.assertTrue(all(gap < 700 for gap in gaps), gaps)


if __name__ == "__main__":
    unittest.main()
