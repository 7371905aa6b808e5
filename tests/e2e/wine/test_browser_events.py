"""Korvalinde.exe under Wine answering the events the fake WebView2 runtime
raises on a test's word: windows that pages open, window.close(), crashed
browser processes, pages that stop answering, pages that guard their work
when the user closes the window, and minimising."""

import os
import shutil
import subprocess
import time
import unittest
from pathlib import Path

from browser_case import WINDOW_PROBE, BrowserCase, named, scripts, settings
from wine_harness import APP_ADDRESS, EXE, SCREEN, WORK, waitFor, winPath

PUMPING_SHELL = Path(os.environ.get("KORVALINDE_PUMPING_SHELL", ""))
OPENED = "https://example.org/opened"
PAGE_CALLS = f'klOpenExternal ["{OPENED}"]'
CW_USEDEFAULT = 0x80000000
HANG_DETAIL = ("Je kunt wachten tot de toepassing weer reageert, of de pagina opnieuw laden. Wat je nog niet had "
               "opgeslagen, gaat dan verloren.")
WAIT_BUTTON, RELOAD_BUTTON = 1, 100  # the question's control ids


class BrowserEvents(BrowserCase):

    def test_same_origin_windows_open_in_windows_of_the_program(self):
        run = self.begin("popups", KORVALINDE_FAKE_WEBVIEW2_CALLS=PAGE_CALLS)
        self.started(run)
        sized, unsized = APP_ADDRESS + "/report?id=7", APP_ADDRESS + "/help"
        self.raiseEvent(run, f"newWindow 1 {sized} 500 400")
        settled = run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the new window handed over")
        self.assertEqual(settled, {"call": "newWindowSettled", "opener": 1, "uri": sized, "handled": 1,
                                   "newWindow": 2, "scriptsInFlight": 0})
        run.waitForFake(lambda e: e["call"] == "PostWebMessageAsString" and e.get("view") == 2,
                        what="the popup's page call")

        # A popup opens a window of its own in turn; this one asked for no size.
        self.raiseEvent(run, f"newWindow 2 {unsized}")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled" and e["opener"] == 2, what="the second window")
        self.raiseEvent(run, "closeRequest 2")
        run.waitForFake(lambda e: e["call"] == "Close" and e.get("view") == 2, what="the first popup closed")
        self.closeMain(run)
        log = self.assertCleanEnd(run)

        # Each browser: same settings, the same scripts in the same order.
        for view in (2, 3):
            with self.subTest(view=view):
                self.assertEqual(settings(log, view), settings(log, 1))
                self.assertEqual(scripts(log, view), scripts(log, 1))
                self.assertEqual(len(named(log, "add_WebMessageReceived", view)), 1)
                self.assertEqual(len(named(log, "add_WindowCloseRequested", view)), 1)
                self.assertEqual([e for e in named(log, "Navigate", view) if e["address"] != "about:blank"], [],
                                 "the runtime, not the program, loads a popup")
                # Its page's call answered in its own page.
                self.assertEqual([e["text"] for e in named(log, "PostWebMessageAsString", view)], ["[[1,null]]"])
        self.assertEqual(len(named(log, "add_WindowCloseRequested", 1)), 1, "the main window's request unanswered")
        self.assertEqual(waitFor(run.browser, 15, "the recording browser"), [OPENED] * 3)

        # Windows of the program's class and title; the page's area at the
        # asked size, else the main window's size.
        [main, popup, second] = self.windowsMade(run)
        self.assertEqual([c.string(2) for c in (main, popup, second)], ["Korvalinde"] * 3)
        # Never larger than the work area (here the whole screen).
        self.assertEqual([second.signed(6), second.signed(7)], [min(SCREEN[0], 1320), min(SCREEN[1], 860)])
        self.assertEqual(named(log, "put_Bounds", 2)[0]["rect"], [0, 0, 500, 400])
        for view, window in ((2, popup), (3, second)):
            [controller] = [e for e in named(log, "CreateCoreWebView2Controller") if int(e["parent"], 16)
                            == window.retval]
            self.assertTrue(controller["isWindow"])
        self.assertEqual(len(named(log, "CreateWebViewEnvironmentWithOptionsInternal")), 1,
                         "a popup must share the main window's environment")

        # window.close() closed the first popup only; closing the main window
        # closed the rest, each browser once, the main one last.
        closes = [e["view"] for e in named(log, "Close")]
        self.assertEqual(closes, [2, 3, 1])

    def test_a_popup_shows_its_pages_title_and_opens_over_its_opener(self):
        # DocumentTitleChanged, the title read with get_DocumentTitle; a
        # window.open without left and top (WindowFeatures HasPosition FALSE).
        run = self.started(self.begin("titles"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/report 500 400")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.raiseEvent(run, f"newWindow 2 {APP_ADDRESS}/help")
        waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == 2, 30, "the popup's own popup")
        handles = [w.retval for w in self.windowsMade(run)]
        titles = lambda: [(self.probe(run, "title", handle) or [None])[0] for handle in handles]
        self.raiseEvent(run, "title 1 Toepassing")
        self.raiseEvent(run, "title 2 Rapport 7")
        waitFor(lambda: titles() == ["Korvalinde", "Rapport 7 – Korvalinde", "Korvalinde"], 15, "the titles")
        self.raiseEvent(run, "title 2 Rapport 7 (bewerkt)")
        waitFor(lambda: titles()[1] == "Rapport 7 (bewerkt) – Korvalinde", 15, "the title followed")

        # Over its opener, a little down and to the right; where that would
        # leave the work area (here the screen), at its edge.
        main, popup, second = ([int(v) for v in self.probe(run, "place", handle)[0].split()] for handle in handles)
        self.assertEqual(popup[:2], [main[0] + 30, main[1] + 30])
        self.assertLess(popup[2] - popup[0], 600, "not at the size the page asked")
        self.assertEqual(second, [0, 0, min(SCREEN[0], 1320), min(SCREEN[1], 860)])
        self.closeMain(run)
        self.assertCleanEnd(run)

    def test_a_popup_larger_than_the_work_area_is_kept_inside_it(self):
        run = self.begin("large_popup")
        self.started(run)
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/report 3000 2000")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the new window handed over")
        run.waitForFake(lambda e: e["call"] == "put_Bounds" and e.get("view") == 2, what="the popup's browser sized")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        # The browser fills the client area of a window no larger than the screen (no task bar here).
        _, _, right, bottom = named(log, "put_Bounds", 2)[-1]["rect"]
        self.assertLess(right, SCREEN[0])
        self.assertLess(bottom, SCREEN[1])
        self.assertGreater(right, SCREEN[0] - 40)

    def test_other_new_windows_go_to_the_default_browser_and_make_no_window(self):
        run = self.begin("elsewhere")
        self.started(run)
        # (address, opened in the default browser?)
        cases = [("https://elsewhere.example/a?b=1", True), ("mailto:someone@example.org", True),
                 ("tel:+31201234567", False), (APP_ADDRESS.replace("https://", "http://") + "/x", True)]
        for address, _ in cases:
            self.raiseEvent(run, f"newWindow 1 {address} 300 200")
        waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == len(cases), 30, "every request settled")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        expected = [address for address, opened in cases if opened]
        self.assertEqual([c.string(2) for c in run.calls("ShellExecuteW")], expected)
        for entry in named(log, "newWindowSettled"):
            self.assertEqual((entry["handled"], entry["newWindow"]), (1, 0), entry["uri"])
        self.assertEqual(named(log, "GetDeferral"), [])
        self.assertEqual(len(named(log, "CreateCoreWebView2Controller")), 1)
        self.assertEqual(len(self.windowsMade(run)), 1)

    def test_one_act_opens_once(self):
        """A double click reaches the program twice: the page's script calls
        it twice, or the runtime asks twice for the new window. The same
        address from another window, or a moment later, opens again."""
        run = self.begin("one_act")
        self.started(run)
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        twice, elsewhere = "https://example.org/twice", "https://elsewhere.example/twice"
        call = 'call {} klOpenExternal ["' + twice + '"]'
        opened = lambda: [c.string(2) for c in run.calls("ShellExecuteW")]
        # Written at once: the fake raises them one after the other.
        self.raiseEvent(run, "\n".join([call.format(1), call.format(1), f"newWindow 1 {elsewhere}",
                                        f"newWindow 1 {elsewhere}", call.format(2)]))
        waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == 3, 30, "both requests settled")
        waitFor(lambda: len(opened()) >= 3, 30, "the three opens")
        time.sleep(1)  # any further open would have come by now; and the moment is over
        self.assertEqual(sorted(opened()), sorted([twice, twice, elsewhere]))
        self.raiseEvent(run, call.format(1))
        waitFor(lambda: len(opened()) == 4, 30, "the later click's open")
        self.closeMain(run)
        self.assertCleanEnd(run)
        self.assertEqual(opened()[3:], [twice])

    def test_only_the_windows_the_user_asked_for_open(self):
        """WebView2 leaves popup blocking to the host (IsUserInitiated, L:
        icorewebview2newwindowrequestedeventargs): a window.open on a timer or
        a form submitted by script opens nothing, in the program or outside."""
        run = self.begin("asked")
        self.started(run)
        elsewhere = "https://elsewhere.example/ad"
        # (address, asked by the user?, what comes of it: "outside", "window" or None)
        cases = [(elsewhere + "?asked", True, "outside"), (elsewhere, False, None),
                 (APP_ADDRESS + "/compose", True, "window"), (APP_ADDRESS + "/spam", False, None),
                 ("about:blank", True, "window"), ("about:blank", False, None)]
        for n, (address, asked, _) in enumerate(cases, 1):  # one at a time: each settles in order
            self.raiseEvent(run, f"newWindow 1 {address}" + ("" if asked else " unasked"))
            waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == n, 30, f"{address} settled")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        settled = named(log, "newWindowSettled")
        self.assertEqual([(e["uri"], e["handled"], e["newWindow"] != 0) for e in settled],
                         [(address, 1, outcome == "window") for address, _, outcome in cases])
        self.assertEqual([c.string(2) for c in run.calls("ShellExecuteW")], [elsewhere + "?asked"])
        self.assertEqual(len(named(log, "put_NewWindow")), 2)
        self.assertEqual(len(self.windowsMade(run)), 3)
        self.assertEqual(len(named(log, "get_IsUserInitiated")), len(cases))

    def test_crashed_browsers_come_back_three_times_then_the_program_ends(self):
        run = self.begin("crashes", KORVALINDE_FAKE_WEBVIEW2_CALLS=PAGE_CALLS)
        self.started(run)
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        # A renderer serving the main page and the popup's page exited: both
        # pages reload, and the two reports count as one failure.
        self.raiseEvent(run, "processFailed 1 1")
        self.raiseEvent(run, "processFailed 2 1")
        waitFor(lambda: len(named(run.fake(), "Reload")) == 2, 30, "two reloads")
        # The browser process exited: every browser reports it, one recovery.
        self.raiseEvent(run, "processFailed 1 0")
        run.waitForFake(lambda e: e["call"] == "PostWebMessageAsString" and e.get("view") == 3,
                        what="the page back and working")
        log = run.fake()
        self.assertEqual([e.get("view") for e in named(log, "Reload")], [1, 2])
        environments = named(log, "CreateWebViewEnvironmentWithOptionsInternal")
        self.assertEqual(len(environments), 2)
        self.assertEqual(environments[1]["userDataFolder"], environments[0]["userDataFolder"])
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1], "the popup and the dead browser closed")
        self.assertEqual(len(named(log, "CreateCoreWebView2Controller")), 3)
        [recreated] = [e for e in named(log, "CreateCoreWebView2Controller")][2:]
        self.assertEqual(int(recreated["parent"], 16), self.windowsMade(run)[0].retval, "not the same window")
        self.assertEqual(settings(log, 3), settings(log, 1))
        self.assertEqual(scripts(log, 3), scripts(log, 1))
        self.assertEqual([e["address"] for e in named(log, "Navigate")], [APP_ADDRESS, APP_ADDRESS])
        navigated = next(i for i, e in enumerate(log) if e["call"] == "Navigate" and e.get("view") == 3)
        completed = [i for i, e in enumerate(log) if e.get("view") == 3
                     and e.get("handler") == "AddScriptToExecuteOnDocumentCreatedCompleted"]
        self.assertLess(max(completed), navigated, "navigated before the scripts were in effect")
        self.assertEqual(waitFor(lambda: run.browser() if len(run.browser()) == 3 else None, 15,
                                 "the recording browser"), [OPENED] * 3)

        # The fourth failure within a minute ends the program as a late failure.
        self.raiseEvent(run, "processFailed 3 1")
        waitFor(lambda: len(named(run.fake(), "Reload")) == 3, 30, "the third reload")
        self.raiseEvent(run, "processFailed 3 1")
        log = self.assertCleanEnd(run, status=1)
        self.assertEqual([l for l in run.programLines() if "failed" in l], ["Browser process failed with 00000001"])
        self.assertEqual([e.get("view") for e in named(log, "Reload")], [1, 2, 3])
        self.assertEqual(run.calls("MessageBoxW"), [])

    def test_failures_while_making_a_browser_again(self):
        # The environment made again after a crash fails: a late failure of
        # that step. A popup's browser fails: the popup closes, nothing else.
        # Tried four times, the last failure ends the program.
        run = self.started(self.begin("environment_again", KORVALINDE_FAKE_WEBVIEW2_LATER_RESULT="80004005"))
        self.raiseEvent(run, "processFailed 1 0")
        log = self.assertCleanEnd(run, status=1)
        self.assertEqual([l for l in run.programLines() if "failed" in l], ["Creating environment failed with 80004005"])
        self.assertEqual(len(named(log, "CreateWebViewEnvironmentWithOptionsInternal")), 5)

        run = self.started(self.begin("popup_browser", KORVALINDE_FAKE_WEBVIEW2_LATER_RESULT="80070005"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup 400 300")
        settled = run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the request answered")
        self.assertEqual((settled["handled"], settled["newWindow"]), (1, 0))
        waitFor(lambda: len(self.windowsMade(run)) == 2, 15, "the popup window")
        popup = self.windowsMade(run)[1].retval
        waitFor(lambda: subprocess.run(["wine", str(WINDOW_PROBE), "close", f"{popup:x}"],
                                       env=dict(run.env, WINEDEBUG="-all"), stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL, timeout=60).returncode == 3, 15,
                "the popup window closed by itself")
        self.closeMain(run)
        self.assertCleanEnd(run)
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])

    # ---- closing asks the page (WebView2Feedback #635: a navigation runs
    # beforeunload before NavigationStarting; Controller::Close runs neither) --

    def test_closing_asks_the_page_and_the_user_may_stay(self):
        # The user stays: the window, its page and the program stay. The
        # next close asks again; the user leaves and the program ends.
        run = self.started(self.begin("stay", KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD="stay"))
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 1)
        self.assertStillRunning(run)
        self.assertEqual(named(run.fake(), "Close"), [])
        self.raiseNow(run, "guard 1 leave")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([e["answer"] for e in named(log, "beforeunloadDialog", 1)], ["stay", "leave"])
        self.assertEqual(len(self.blankNavigations(log, 1)), 2)
        # The controller closed only after the page was left and about:blank shown.
        left = max(i for i, e in enumerate(log) if e.get("handler") == "NavigationCompleted")
        closed = next(i for i, e in enumerate(log) if e["call"] == "Close")
        self.assertLess(left, closed)

        # While the page still asks, a second close does not close the window.
        run = self.started(self.begin("ask", KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD="ask"))
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 1)
        self.closeMain(run)
        self.assertStillRunning(run)
        self.raiseEvent(run, "answer 1 leave")
        self.assertCleanEnd(run)

    def stayedInThePopup(self, name):
        """A program with a popup whose page the user stayed on when the main
        window was closed."""
        run = self.started(self.begin(name))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/draft")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.raiseNow(run, "guard 2 stay")
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 2)
        return run

    def test_closing_the_main_window_asks_every_window_popups_first(self):
        run = self.stayedInThePopup("every_window")
        self.assertStillRunning(run)
        log = run.fake()
        self.assertEqual(self.blankNavigations(log, 1), [], "the main page asked while the user stays in the popup")
        self.assertEqual(named(log, "Close"), [])
        self.assertEqual(len(self.windowsMade(run)), 2)

        # The user leaves the popup's page the next time: the popup closes,
        # then the main window's page (no guard) is asked and the program ends.
        self.raiseNow(run, "guard 2 leave")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 1])
        self.assertEqual(len(self.blankNavigations(log, 1)), 1)

        # The user stays in the popup, then closes the popup itself and leaves
        # its page: only the popup closes, and the main window is not asked.
        run = self.stayedInThePopup("stay_then_popup")
        self.raiseNow(run, "guard 2 leave")
        self.probe(run, "close", self.windowsMade(run)[1].retval)
        self.waitForCall(run, "Close", 2)
        self.assertStillRunning(run)
        self.assertEqual(self.blankNavigations(run.fake(), 1), [], "the main page asked after the popup closed")
        self.closeMain(run)
        self.assertCleanEnd(run)

        # A popup closed on its own asks only its own page.
        run = self.started(self.begin("popup_alone", KORVALINDE_FAKE_WEBVIEW2_BEFOREUNLOAD="leave"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/draft")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.probe(run, "close", self.windowsMade(run)[1].retval)
        self.waitForCall(run, "Close", 2)
        self.assertEqual(self.blankNavigations(run.fake(), 1), [])
        self.closeMain(run)
        self.assertCleanEnd(run)

    def test_a_page_closing_its_window_does_not_end_the_users_close(self):
        # window.close() raises WindowCloseRequested, the close button never
        # does (F1579): the page's close is not the user's. The user closes
        # the main window; the newer popup's page asks whether to leave, and
        # meanwhile the other popup's page closes its window.
        run = self.started(self.begin("page_closes_meanwhile"))
        for page in ("draft", "report"):
            self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/{page}")
        waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == 2, 30, "two popups")
        self.raiseNow(run, "guard 3 ask")
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 3)
        self.raiseEvent(run, "closeRequest 2")
        self.waitForCall(run, "Close", 2)
        # The user leaves the page: the round goes on to the main window.
        self.raiseEvent(run, "answer 3 leave")
        log = self.assertCleanEnd(run)
        self.assertEqual([e["view"] for e in named(log, "Close")], [2, 3, 1])
        self.assertEqual(self.blankNavigations(log, 2), [], "the page that closed its window was asked")
        self.assertEqual(len(self.blankNavigations(log, 1)), 1)

    # ---- a page that stops answering (learn.microsoft.com, concepts:
    # process-related events: RENDER_PROCESS_UNRESPONSIVE is raised again
    # and again until the page answers) --------------------------------------

    def test_a_hung_page_is_the_users_to_decide(self):
        run = self.started(self.begin("hang", KORVALINDE_FAKE_WEBVIEW2_UNRESPONSIVE_INTERVAL="600"))
        self.raiseEvent(run, "hang 1")
        waitFor(lambda: len(named(run.fake(), "hangReport")) >= 5, 30, "five reports")
        self.assertEqual(self.question(run), ["De toepassing reageert niet.", HANG_DETAIL, "Wachten", "Opnieuw laden"])
        self.assertEqual(len(run.calls("CreateDialogIndirectParamW")), 1, "asked once for one hang")
        self.assertIsNone(run.process.poll())
        # The reports stop: the page answers again, and the question goes by itself.
        self.raiseEvent(run, "answers 1")
        waitFor(lambda: self.question(run) is None, 15, "the question gone")

        # Hung again: asked again. "Wachten": not asked again while the page
        # is still hung a short while later.
        self.raiseEvent(run, "hang 1")
        waitFor(lambda: self.question(run), 15, "the question again")
        self.press(run, WAIT_BUTTON)
        waitFor(lambda: self.question(run) is None, 15, "the question gone after waiting")
        reports = len(named(run.fake(), "hangReport"))
        waitFor(lambda: len(named(run.fake(), "hangReport")) >= reports + 5, 30, "five more reports")
        self.assertIsNone(self.question(run))
        # Still hung once the wait is over (20 s): asked again. "Opnieuw laden" reloads.
        waitFor(lambda: self.question(run), 40, "the question after the wait")
        self.assertEqual(named(run.fake(), "Reload"), [])
        self.press(run, RELOAD_BUTTON)
        self.waitForCall(run, "Reload", 1)
        waitFor(lambda: self.question(run) is None, 15, "the question gone after reloading")

        # Closing a page that does not answer does not wait for it.
        self.raiseEvent(run, "hang 1")
        waitFor(lambda: self.question(run), 15, "the question once more")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])
        self.assertEqual(len(named(log, "Reload")), 1)
        self.assertEqual(self.blankNavigations(log, 1), [])
        self.assertEqual(run.calls("MessageBoxW"), [])

    def test_minimised_window_hides_the_browser(self):
        run = self.started(self.begin("minimised"))
        for command, visible in (("minimize", 0), ("restore", 1)):
            self.probe(run, command, self.windowsMade(run)[0].retval)
            run.waitForFake(lambda e: e["call"] == "put_IsVisible" and e["value"] == visible,
                            what=f"visibility {visible} after {command}")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual([e["value"] for e in named(log, "put_IsVisible")], [0, 1])
        bounds = named(log, "put_Bounds")
        self.assertEqual(bounds[-1]["rect"], bounds[0]["rect"], "restored to another size")

    def test_a_runtime_that_never_answers_cannot_keep_a_closed_program_alive(self):
        run = self.begin("never", KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_HOLD="never")
        run.waitForFake(lambda e: e["call"] == "CreateCoreWebView2Controller", what="controller creation")
        self.closeMain(run)
        self.assertEqual(run.wait(), 0, run.programLines())
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])
        self.assertEqual(named(run.fake(), "Navigate"), [])

    # ---- what the real runtime does, as its documentation says ----------------

    def test_one_renderer_crash_reported_by_every_browser_counts_once(self):
        # "Every WebView2 control where content is impacted will receive the
        # ProcessFailed event" (concepts: process-related events); one renderer
        # serves frames of several browsers (concepts: process model).
        run = self.begin("burst")
        self.started(run)
        for page in ("popup", "second"):
            self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/{page}")
        waitFor(lambda: len(named(run.fake(), "newWindowSettled")) == 2, 30, "two popups")
        # Unresponsive is not a crash: raised again and again while a page hangs.
        for _ in range(4):
            self.raiseEvent(run, "processFailed 1 2")
        for burst in range(1, 4):
            self.raiseEvent(run, "processFailed 1,2,3 1")
            waitFor(lambda: len(named(run.fake(), "Reload")) == 3 * burst, 30, f"burst {burst} reloaded")
            self.assertIsNone(run.process.poll(), f"ended after burst {burst}")
        self.assertEqual([e["view"] for e in named(run.fake(), "Reload")], [1, 2, 3] * 3)
        # The fourth failure within the minute.
        self.raiseEvent(run, "processFailed 1 1")
        self.assertCleanEnd(run, status=1)
        self.assertEqual([l for l in run.programLines() if "failed" in l], ["Browser process failed with 00000001"])

    def test_a_crashed_frame_leaves_the_page_as_it_is(self):
        # FRAME_RENDER_PROCESS_EXITED: "the main frame is not impacted", the
        # frame's content "is replaced with an error page"; Reload is for the
        # main frame's crash ("Frame renderer crashes"). The page guards what
        # the user typed in it; a frame keeps crashing, more often than the
        # program recovers from crashes.
        run = self.started(self.begin("frame_crashes"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        self.raiseNow(run, "guard 1 stay")
        for _ in range(4):
            self.raiseEvent(run, "processFailed 1,2 3")
        self.raiseNow(run, "processFailed 1 3")
        self.assertStillRunning(run)
        self.assertEqual(named(run.fake(), "Reload"), [])
        # Closing still asks the page: what the user typed is there.
        self.closeMain(run)
        self.waitForCall(run, "beforeunloadDialog", 1)
        self.assertStillRunning(run)
        self.raiseNow(run, "guard 1 leave")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual(named(log, "Reload"), [])
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])

    def test_browser_comes_back_once_the_old_one_lets_go_of_the_profile(self):
        # The old browser's resources are released only when it says so, in
        # no guaranteed order relative to ProcessFailed (concepts:
        # process-related events): the first requests find the profile held.
        run = self.begin("held", KORVALINDE_FAKE_WEBVIEW2_HELD_AFTER_EXIT="80070020,refuse:80004005",
                         KORVALINDE_FAKE_WEBVIEW2_CALLS=PAGE_CALLS)
        self.started(run)
        self.raiseEvent(run, "processFailed 1 0")
        run.waitForFake(lambda e: e["call"] == "PostWebMessageAsString" and e.get("view") == 2,
                        what="the page back and working")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        ticks = [e["tick"] for e in named(log, "CreateWebViewEnvironmentWithOptionsInternal")]
        self.assertEqual(len(ticks), 4)
        gaps = [later - earlier for earlier, later in zip(ticks[1:], ticks[2:])]
        self.assertGreaterEqual(gaps[0], 240)
        self.assertGreaterEqual(gaps[1], 490)
        self.assertEqual(len(named(log, "CreateCoreWebView2Controller")), 2)
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])

        # The controller fails once: tried again from a new environment.
        run = self.begin("controller_again", KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_AFTER_EXIT="80004005")
        self.started(run)
        self.raiseEvent(run, "processFailed 1 0")
        run.waitForFake(lambda e: e["call"] == "Navigate" and e.get("view") == 2, what="the page back")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual(len(named(log, "CreateWebViewEnvironmentWithOptionsInternal")), 3)
        self.assertEqual(len(named(log, "CreateCoreWebView2Controller")), 3)

    def test_a_page_cannot_close_the_main_window(self):
        # Raised after window.close(), and in the main browser until the user
        # navigates (WebView2Feedback #2573); unhandled, this fake closes the window.
        run = self.started(self.begin("main_close", KORVALINDE_FAKE_WEBVIEW2_UNHANDLED_CLOSE="1"))
        self.raiseEvent(run, "closeRequest 1")
        run.waitForFake(lambda e: e.get("handler") == "WindowCloseRequested" or e["call"] == "closeRequestUnhandled",
                        what="the close request")
        time.sleep(2)
        self.assertEqual(named(run.fake(), "Close"), [], "a page closed the main window")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual(named(log, "closeRequestUnhandled"), [])
        self.assertEqual(named(log, "Close"), [{"call": "Close", "view": 1}])

    def test_a_monitor_of_another_scale(self):
        # WM_DPICHANGED: move to the rectangle Windows suggests
        # (learn.microsoft.com, WM_DPICHANGED); the browser follows.
        run = self.started(self.begin("dpi_changed"))
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup 300 200")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        suggested = {1: (10, 20, 910, 720), 2: (40, 50, 490, 400)}
        for view, (left, top, right, bottom) in suggested.items():
            self.raiseEvent(run, f"dpiChanged {view} 144 {left} {top} {right} {bottom}")
            # The frame takes a few pixels of the suggested width.
            run.waitForFake(lambda e: e["call"] == "put_Bounds" and e.get("view") == view
                            and right - left - 40 < e["client"][2] < right - left, what=f"browser {view} fitted")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        windows = [w.retval for w in self.windowsMade(run)]
        moves = [c for c in run.calls("SetWindowPos") if c.value(0) in windows]
        for view, (left, top, right, bottom) in suggested.items():
            with self.subTest(view=view):
                move = [c for c in moves if c.value(0) == windows[view - 1]][-1]
                self.assertEqual([move.signed(n) for n in range(2, 6)], [left, top, right - left, bottom - top])
                last = named(log, "put_Bounds", view)[-1]
                self.assertEqual(last["rect"], last["client"])

    def test_a_popup_is_sized_in_the_pixels_of_its_monitor(self):
        # window.open's width and height are the page's area in CSS pixels
        # (NewWindowRequestedEventArgs.WindowFeatures): at 144 DPI, half as many again.
        def highDpi(prefix):
            prefix.registerRuntime()
            prefix.addKey("user", r"Control Panel\Desktop", {"LogPixels": 144})
        events = WORK / "runs" / f"{type(self).__name__}.popup_dpi" / "events.txt"
        run = self.start("popup_dpi", prepare=highDpi, extraEnv={"KORVALINDE_FAKE_WEBVIEW2_EVENTS": winPath(events)})
        run.events = events
        self.started(run)
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/report 500 400")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        self.assertEqual(named(log, "put_Bounds", 2)[-1]["rect"], [0, 0, 750, 600])

    def test_a_relative_profile_folder_is_the_one_the_runtime_uses(self):
        # A relative user data folder is taken "relative to the compiled code
        # for the current process" (CreateCoreWebView2EnvironmentWithOptions).
        root = WORK / "runs" / "relative_profile"
        if root.exists():
            shutil.rmtree(root)
        program = root / "program"
        program.mkdir(parents=True)
        shutil.copy2(EXE, program / EXE.name)
        run = self.start("relative_profile", localAppData=None, exe=program / EXE.name, cwd=root / "cwd",
                         prepare=lambda prefix: prefix.registerRuntime())
        self.started(run)
        self.closeMain(run)
        log = self.assertCleanEnd(run)
        [environment] = named(log, "CreateWebViewEnvironmentWithOptionsInternal")
        [used] = named(log, "profileFolderUsed")
        self.assertEqual(environment["userDataFolder"], winPath(root / "cwd" / "Korvalinde"))
        self.assertEqual(used["folder"], environment["userDataFolder"])
        self.assertTrue((root / "cwd" / "Korvalinde").is_dir())
        self.assertFalse((program / "Korvalinde").exists(), "the browser wrote a profile beside the program")

    def test_a_window_closed_while_the_shell_opens_an_address(self):
        # ShellExecuteW may pump messages; here it does, for a second, and the
        # popup whose page asked closes meanwhile.
        def pumpingShell(prefix):
            prefix.registerRuntime()
            installed = prefix.path / "drive_c" / "windows" / "system32" / "shell32.dll"
            installed.unlink()  # a link to the shared prefix's file
            shutil.copy2(PUMPING_SHELL, installed)
            prefix.addKey("user", r"Software\Wine\AppDefaults\Korvalinde.exe\DllOverrides", {"shell32": "native"})
        events = WORK / "runs" / f"{type(self).__name__}.pumping_shell" / "events.txt"
        shellLog = WORK / "runs" / f"{type(self).__name__}.pumping_shell" / "shell.txt"
        calls = "\n".join(f'klOpenExternal ["https://example.org/{n}"]' for n in ("one", "two"))
        run = self.start("pumping_shell", prepare=pumpingShell,
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_EVENTS": winPath(events), "KORVALINDE_FAKE_WEBVIEW2_CALLS": calls,
                                   "KORVALINDE_TEST_SHELL_LOG": winPath(shellLog), "KORVALINDE_TEST_SHELL_PUMP_MS": "1000"})
        run.events = events
        opened = lambda: shellLog.read_text().splitlines() if shellLog.exists() else []
        self.started(run)
        waitFor(lambda: len(opened()) == 2, 30, "the main page's two addresses")
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup")
        waitFor(lambda: len(opened()) == 3, 30, "the popup's first address")
        self.raiseEvent(run, "closeRequest 2")
        run.waitForFake(lambda e: e["call"] == "Close" and e.get("view") == 2, what="the popup closed")
        time.sleep(2)  # the shell's wait ends, and the rest of the popup's calls would run
        self.closeMain(run)
        self.assertCleanEnd(run)
        self.assertEqual(opened(), [f"https://example.org/{n}" for n in ("one", "two", "one")])


if __name__ == "__main__":
    unittest.main()
