"""Korvalinde.exe under Wine answering the events the fake WebView2 runtime
raises on a test's word: windows that pages open, window.close(), crashed
browser processes, and minimising."""

import os
import subprocess
import unittest
from pathlib import Path

from wine_harness import APP_ADDRESS, SCREEN, WORK, WineTestCase, waitFor, winPath

WINDOW_PROBE = Path(os.environ.get("KORVALINDE_WINDOW_PROBE", ""))
OPENED = "https://example.org/opened"
PAGE_CALLS = f'klOpenExternal ["{OPENED}"]'
CW_USEDEFAULT = 0x80000000


def named(log, call, view=None):
    return [e for e in log if e["call"] == call and (view is None or e.get("view") == view)]


def scripts(log, view):
    return [e["script"] for e in named(log, "AddScriptToExecuteOnDocumentCreated", view)]


def settings(log, view):
    return sorted((e["call"], e["value"]) for e in log if e.get("view") == view and e["call"].startswith("put_Are"))


class BrowserEvents(WineTestCase):

    def begin(self, name, **knobs):
        events = WORK / "runs" / f"{type(self).__name__}.{name}" / "events.txt"  # the run's folder, made anew
        run = self.start(name, prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv=dict(knobs, KORVALINDE_FAKE_WEBVIEW2_EVENTS=winPath(events)))
        run.events = events
        return run

    def started(self, run):
        run.waitForFake(lambda e: e["call"] == "Navigate", what="the first navigation")
        run.waitForRelay("CreateWindowExW", returned=True)
        return run

    def raiseEvent(self, run, line):
        with open(run.events, "a") as events:
            events.write(line + "\n")

    def probe(self, run, command, window):
        """Minimises, restores or closes one window, by its handle."""
        subprocess.run(["wine", str(WINDOW_PROBE), command, f"{window:x}"], env=dict(run.env, WINEDEBUG="-all"),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)

    def closeMain(self, run):
        self.probe(run, "close", self.windowsMade(run)[0].retval)

    def assertCleanEnd(self, run, status=0):
        self.assertEqual(run.wait(), status, run.programLines())
        log = run.fake()
        self.assertEqual(named(log, "unexpected"), [], "the program called slots it has no business with")
        self.assertEqual(named(log, "overRelease"), [])
        self.assertEqual(named(log, "raiseFailed"), [])
        if status == 0:
            self.assertEqual(named(log, "leak"), [], "COM references still held at exit")
            self.assertEqual(named(log, "unload"), [{"call": "unload"}])
        return log

    def windowsMade(self, run):
        return [c for c in run.calls("CreateWindowExW") if c.string(1) == "KorvalindeWindow"]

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
                self.assertEqual(named(log, "Navigate", view), [], "the runtime, not the program, loads a popup")
                # Its page's call answered in its own page.
                self.assertEqual([e["text"] for e in named(log, "PostWebMessageAsString", view)], ["[[1,null]]"])
        self.assertEqual(named(log, "add_WindowCloseRequested", 1), [], "a page may close the main window")
        self.assertEqual(waitFor(run.browser, 15, "the recording browser"), [OPENED] * 3)

        # Windows of the program's class and title, placed by the system; the
        # page's area at the asked size, else the main window's size.
        [main, popup, second] = self.windowsMade(run)
        self.assertEqual([c.string(2) for c in (main, popup, second)], ["Korvalinde"] * 3)
        self.assertEqual([popup.word(4), second.word(4)], [CW_USEDEFAULT, CW_USEDEFAULT])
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

    def test_crashed_browsers_come_back_three_times_then_the_program_ends(self):
        run = self.begin("crashes", KORVALINDE_FAKE_WEBVIEW2_CALLS=PAGE_CALLS)
        self.started(run)
        self.raiseEvent(run, f"newWindow 1 {APP_ADDRESS}/popup")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="a popup")
        # Render process exited, then unresponsive: the page reloads.
        self.raiseEvent(run, "processFailed 1 1")
        self.raiseEvent(run, "processFailed 2 2")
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
        log = self.assertCleanEnd(run, status=1)
        self.assertEqual([l for l in run.programLines() if "failed" in l], ["Browser process failed with 00000001"])
        self.assertEqual(len(named(log, "Reload")), 2)
        self.assertEqual(run.calls("MessageBoxW"), [])

    def test_failures_while_making_a_browser_again(self):
        # The environment made again after a crash fails: a late failure of
        # that step. A popup's browser fails: the popup closes, nothing else.
        run = self.started(self.begin("environment_again", KORVALINDE_FAKE_WEBVIEW2_LATER_RESULT="80004005"))
        self.raiseEvent(run, "processFailed 1 0")
        self.assertCleanEnd(run, status=1)
        self.assertEqual([l for l in run.programLines() if "failed" in l], ["Creating environment failed with 80004005"])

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


if __name__ == "__main__":
    unittest.main()
