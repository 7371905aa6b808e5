"""Korvalinde.exe under Wine hosting the fake WebView2 runtime: what it asks
of the browser engine, the bridge from page to shell, and its ways out."""

import json
import shutil
import unittest

from wine_harness import (APP_ADDRESS, APP_ID, CANARY_CLIENT, DOWNLOAD_LINK, EXE, FAKE_DLL, LINK_ROUTING_JS,
                          MISSING_RUNTIME_MESSAGE, RUNTIME_VERSION, WORK, WineTestCase, waitFor, winPath)

OPENED = "https://example.org/page?q=1#top"
PAGE_CALLS = "\n".join([
    f'klOpenExternal ["{OPENED}"]',
    'klOpenExternal ["https://one.example", "https://two.example"]',
    # Arguments the decoder refuses, each answered with its own text: numbers
    # (the fraction and the overflow go through the C runtime's strtod) and a
    # raw control character (its "<U+0001>" through the runtime's snprintf).
    'klOpenExternal [5]',
    'klOpenExternal [1.5]',
    'klOpenExternal [1e999]',
    'klOpenExternal ["a\x01"]',
])
NOT_A_STRING = "[json.exception.type_error.302] type must be string, but is number"


def named(log, call):
    return [entry for entry in log if entry["call"] == call]


def answers(log, view=None):
    """The answers the page got so far, in order, one list for each message."""
    return [json.loads(e["text"]) for e in named(log, "PostWebMessageAsString") if view is None or e["view"] == view]


def settled(log):
    """How many calls the page has answers for."""
    return sum(len(message) for message in answers(log))


def position(log, predicate):
    return next(i for i, entry in enumerate(log) if predicate(entry))


class FakeRuntime(WineTestCase):

    def assertCleanLog(self, log):
        self.assertEqual(named(log, "unexpected"), [], "the program called slots it has no business with")
        self.assertEqual(named(log, "overRelease"), [])

    def test_hosting_bridge_resize_and_close(self):
        run = self.start("hosting", localAppData="trailing", prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_CALLS": PAGE_CALLS})
        waitFor(lambda: settled(run.fake()) >= 6, 30, "the page calls to be settled")
        window = run.mainWindow()
        before = named(run.fake(), "put_Bounds")
        run.x.xdotool("windowsize", window, "800", "600", check=True)
        run.waitForFake(lambda e: e["call"] == "put_Bounds" and e["rect"][2:] == [800, 600], what="resized bounds")
        run.x.xdotool("windowmove", window, "20", "30", check=True)
        run.waitForFake(lambda e: e["call"] == "NotifyParentWindowPositionChanged", what="the move to be told")
        focused = len(named(run.fake(), "MoveFocus"))
        run.takeActivationAway()
        run.waitForFake(lambda e: len(named(run.fake(), "MoveFocus")) > focused, what="focus moved on activation")
        run.closeMainWindow()
        self.assertEqual(run.wait(), 0, run.programLines())
        log = run.fake()
        self.assertEqual({e["reason"] for e in named(log, "MoveFocus")}, {0}, "focus moved for another reason")

        [environment] = named(log, "CreateWebViewEnvironmentWithOptionsInternal")
        self.assertEqual(environment["userDataFolder"], winPath(run.local) + "\\Korvalinde")
        self.assertEqual(environment["runtimeType"], 0)
        self.assertEqual(environment["apartment"], "sta", "COM was not set up single-threaded")

        # The program's one id on the task bar, set before its first window
        # and before the runtime is loaded (webview2-behaviour.md,
        # "Application User Model ID"); Wine's call is a stub that says S_OK.
        [identity] = run.calls("SetCurrentProcessExplicitAppUserModelID")
        self.assertEqual((identity.string(0), identity.retval), (APP_ID, 0))
        trace = run.stderr().splitlines()
        loaded = next(i for i, line in enumerate(trace)
                      if 'L"EmbeddedBrowserWebView.dll",reason=PROCESS_ATTACH' in line)
        firstWindow = min(c.index for c in run.relay() if c.function == "CreateWindowExW")
        self.assertLess(identity.index, min(loaded, firstWindow), "the id came after a window or the runtime")

        [controller] = named(log, "CreateCoreWebView2Controller")
        self.assertEqual(int(controller["parent"], 16), run.mainWindowCall().retval, "not the main window")

        bounds = named(log, "put_Bounds")
        self.assertGreater(len(bounds), len(before), "a resize left the bounds alone")
        for entry in bounds:
            self.assertEqual(entry["rect"], entry["client"], "bounds differ from the client area")

        settings = [(e["call"], e["value"]) for e in log if e["call"].startswith("put_") and "value" in e
                    and e["call"] != "put_IsVisible"]
        self.assertEqual(sorted(settings), [("put_AreDefaultContextMenusEnabled", 0), ("put_AreDevToolsEnabled", 0)])

        # The bind script, then the link-routing script, both in effect
        # (completed) before the one navigation to the application.
        scripts = [e["script"] for e in named(log, "AddScriptToExecuteOnDocumentCreated")]
        self.assertEqual(len(scripts), 2)
        self.assertIn('=("klOpenExternal");', scripts[0])
        shipped = LINK_ROUTING_JS.read_text(encoding="utf-8")
        self.assertEqual(scripts[1], shipped.replace("@APPORIGIN@", json.dumps(APP_ADDRESS.lower())))
        # The one navigation to the application; at the close, the page is
        # asked by the navigation to about:blank.
        self.assertEqual([e["address"] for e in named(log, "Navigate")], [APP_ADDRESS, "about:blank"])
        navigated = position(log, lambda e: e["call"] == "Navigate")
        completed = [i for i, e in enumerate(log) if e.get("handler") == "AddScriptToExecuteOnDocumentCreatedCompleted"]
        self.assertEqual(len(completed), 2)
        self.assertLess(max(completed), navigated, "navigated before the scripts were in effect")

        # The page's calls: one opened and resolved, the others refused; all
        # waiting together, so answered with one message and no script.
        self.assertEqual(answers(log), [[
            [1, None],
            [2, "function arguments mismatch"],
            [3, NOT_A_STRING],
            [4, NOT_A_STRING],
            [5, "[json.exception.out_of_range.406] number overflow parsing '1e999'"],
            [6, "[json.exception.parse_error.101] parse error at line 1, column 4: syntax error while parsing value - "
                "invalid string: control character U+0001 (SOH) must be escaped to \\u0001; last read: '\"a<U+0001>'"],
        ]])
        self.assertEqual(named(log, "ExecuteScript"), [])
        [shell] = run.calls("ShellExecuteW")
        self.assertEqual([shell.value(0), shell.string(1), shell.string(2), shell.word(5)], [0, "open", OPENED, 1])
        self.assertEqual(waitFor(run.browser, 15, "the recording browser"), [OPENED])

        self.assertEqual(run.calls("MessageBoxW"), [])
        self.assertCleanLog(log)
        self.assertEqual(named(log, "Close"), [{"call": "Close", "view": 1}])
        self.assertEqual(named(log, "unload"), [{"call": "unload"}])
        self.assertEqual(named(log, "leak"), [], "COM references still held at exit")

    def test_only_the_user_lets_another_page_call_once_per_press(self):
        # What WebView2 reports as the sending document decides, with what the
        # bind script says of frames and the user's activation; a page's word
        # on its activation counts only with a press Windows itself reported,
        # and each press lets one such call through.
        foreign = "source=https://sign-in.example.org/login"
        steps = [  # (what the user does first, the page's call, honoured)
            (None, f'{foreign} klOpenExternal ["https://example.org/unasked"]', False),
            (None, f'{foreign} activation=1 document=d1 klOpenExternal ["https://example.org/forged"]', False),
            ("click", f'{foreign} activation=2 document=d1 klOpenExternal ["https://example.org/clicked"]', True),
            (None, f'{foreign} activation=3 document=d2 klOpenExternal ["https://example.org/same-click"]', False),
            (None, 'frame=1 activation=9 document=f1 klOpenExternal ["https://example.org/frame-forged"]', False),
            ("key", 'frame=1 activation=4 document=f1 klOpenExternal ["https://example.org/frame-key"]', True),
            ("click", f'{foreign} document=d3 klOpenExternal ["https://example.org/no-activation"]', False),
            (None, 'klOpenExternal ["https://example.org/application"]', True),
            # The document's own origin (what its location says) must be the application's too.
            (None, 'origin=https://sign-in.example.org klOpenExternal ["https://example.org/moved"]', False),
            # A press and, at once, the call (Windows hands a thread posted messages before
            # input, so the call's notice can come first; Wine handles the press first anyway).
            ("at once", f'{foreign} activation=5 document=d4 klOpenExternal ["https://example.org/pressed"]', True),
        ]
        events = WORK / "runs" / "trust-events.txt"
        events.parent.mkdir(parents=True, exist_ok=True)
        events.write_text("")
        run = self.start("trust", prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_EVENTS": winPath(events)})
        run.waitForFake(lambda e: e["call"] == "Navigate", what="the first navigation")
        window = run.mainWindow()
        run.x.xdotool("mousemove", "--window", window, "300", "300", check=True)
        for n, (press, line, _) in enumerate(steps, start=1):
            if press == "click":
                run.x.xdotool("click", "1", check=True)
            elif press == "key":
                run.x.xdotool("key", "shift", check=True)
            with events.open("a") as file:
                file.write(f"{'pressAndCall' if press == 'at once' else 'call'} 1 {line}\n")
            waitFor(lambda: settled(run.fake()) >= n, 30, f"call {n} to be settled")
        refused = ("klOpenExternal refused: this page may call it only in answer to the user's click or key press")
        self.assertEqual([answer for message in answers(run.fake()) for answer in message],
                         [[n, None if honoured else refused] for n, (_, _, honoured) in enumerate(steps, start=1)])
        honoured = [line.rsplit('"', 2)[1] for _, line, ok in steps if ok]
        # Each address starts a browser process of its own, so they may log in any order.
        opened = waitFor(lambda: len(run.browser()) >= len(honoured) and run.browser(), 30, "the recording browser")
        self.assertEqual(sorted(opened), sorted(honoured))
        self.assertEqual([call.string(2) for call in run.calls("ShellExecuteW")], honoured)
        run.closeMainWindow()
        self.assertEqual(run.wait(), 0, run.programLines())
        asked = [e for e in named(run.fake(), "get_Source") if e["object"] == "ICoreWebView2WebMessageReceivedEventArgs"]
        self.assertEqual(len(asked), len(steps))
        self.assertCleanLog(run.fake())

    def test_late_failures_end_with_status_1_and_no_message_box(self):
        cases = [
            ("environment", {"KORVALINDE_FAKE_WEBVIEW2_ENVIRONMENT_RESULT": "80004005"},
             "Creating environment failed with 80004005"),
            ("controller", {"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_RESULT": "80070005"},
             "Creating controller failed with 80070005"),
            # A runtime may answer before the creating call has returned.
            ("environment_at_once", {"KORVALINDE_FAKE_WEBVIEW2_ENVIRONMENT_RESULT": "8007000e",
                                     "KORVALINDE_FAKE_WEBVIEW2_SYNC": "1"},
             "Creating environment failed with 8007000e"),
        ]
        for name, knobs, line in cases:
            with self.subTest(name):
                run = self.start(name, prepare=lambda prefix: prefix.registerRuntime(), extraEnv=knobs)
                self.assertEqual(run.wait(), 1, run.programLines())
                self.assertEqual([l for l in run.programLines() if "failed" in l], [line])
                self.assertIn(line + "\n", run.stderr().replace("\r\n", "\n"))
                self.assertEqual(run.calls("MessageBoxW"), [])
                self.assertEqual(run.calls("ShellExecuteW"), [])
                self.assertEqual(named(run.fake(), "Navigate"), [])

    def test_synchronous_completions_still_reach_the_application(self):
        run = self.start("synchronous", prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_SYNC": "1"})
        run.waitForFake(lambda e: e["call"] == "Navigate", what="navigation")
        run.closeMainWindow()
        self.assertEqual(run.wait(), 0, run.programLines())
        log = run.fake()
        self.assertEqual(len(named(log, "AddScriptToExecuteOnDocumentCreated")), 2)
        self.assertEqual([e["address"] for e in named(log, "Navigate")], [APP_ADDRESS, "about:blank"])
        self.assertCleanLog(log)

    def test_closing_the_window_while_the_browser_starts_is_a_plain_close(self):
        run = self.start("closed_early", prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_CONTROLLER_HOLD": "1"})
        run.waitForFake(lambda e: e["call"] == "CreateCoreWebView2Controller", what="controller creation")
        run.closeMainWindow()
        self.assertEqual(run.wait(), 0, run.programLines())
        self.assertEqual([l for l in run.programLines() if "failed" in l], [])
        self.assertEqual(run.calls("MessageBoxW"), [])
        log = run.fake()
        self.assertEqual(named(log, "Navigate"), [])
        self.assertCleanLog(log)
        self.assertEqual(named(log, "leak"), [], "COM references still held at exit")

    def test_an_elevated_program_takes_no_override_from_the_environment(self):
        # Since runtime 150 the runtime ignores WEBVIEW2_* variables in an
        # elevated host; the fake is an older runtime, which takes them
        # (webview2-behaviour.md, "Environment variables and elevated hosts").
        # Wine starts every program elevated; the limited start is Windows'
        # unelevated one.
        canary = "121.0.2277.0"
        fixed = WORK / "elevation-fixed"
        (fixed / "EBWebView" / "x64").mkdir(parents=True, exist_ok=True)
        shutil.copy2(FAKE_DLL, fixed / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")
        overrides = {
            "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": winPath(fixed),
            "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1",
            "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS": "--remote-debugging-port=9222",
            "webview2_user_data_folder": "C:\\elsewhere",  # a name in any case is the same variable
        }
        channel = {"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE": "1"}

        def installed(version):
            return f"C:\\FakeWebView2\\{version}\\EBWebView\\x64\\EmbeddedBrowserWebView.dll"

        # (case, elevated, variables, the runtime loaded, its type, the variables it saw)
        cases = [
            ("elevated", True, overrides, installed(RUNTIME_VERSION), 0, []),
            ("limited", False, overrides, winPath(fixed / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll"), 1,
             sorted(f"{k}={v}" for k, v in overrides.items())),
            ("limited_channel", False, channel, installed(canary), 0, ["WEBVIEW2_RELEASE_CHANNEL_PREFERENCE=1"]),
        ]

        def prepare(prefix):
            prefix.registerRuntime()
            prefix.registerRuntime(version=canary, client=CANARY_CLIENT)

        for name, elevated, variables, module, runtimeType, seen in cases:
            with self.subTest(name):
                run = self.start("overrides_" + name, prepare=prepare, extraEnv=variables, elevated=elevated)
                run.waitForFake(lambda e: e["call"] == "Navigate", what="navigation")
                run.closeMainWindow()
                self.assertEqual(run.wait(), 0, run.programLines())
                [environment] = named(run.fake(), "CreateWebViewEnvironmentWithOptionsInternal")
                self.assertEqual(environment["module"].lower(), module.lower())
                self.assertEqual(environment["runtimeType"], runtimeType)
                self.assertEqual(sorted(environment["overrides"]), seen)

    def test_fixed_version_folder_from_the_environment(self):
        # Started unelevated: an elevated program takes no folder from the
        # environment (above).
        def placeRuntime(folder):
            (folder / "EBWebView" / "x64").mkdir(parents=True)
            shutil.copy2(FAKE_DLL, folder / "EBWebView" / "x64" / "EmbeddedBrowserWebView.dll")

        # (case, folder to name, where the runtime is, found?)
        cases = [
            ("absolute", lambda root: winPath(root / "fixed"), lambda root: root / "fixed", True),
            # Relative to the program's folder, not to the working folder.
            ("relative", lambda root: r"rt\current", lambda root: root / "program" / "rt" / "current", True),
            # A relative folder never comes from the working folder or the DLL search path.
            ("relative_only_in_working_folder", lambda root: r"rt\current", lambda root: None, False),
            ("edge_browser", lambda root: winPath(root / "Edge" / "Application" / "131.0.0.0"),
             lambda root: root / "Edge" / "Application" / "131.0.0.0", False),
        ]
        for name, named_folder, runtime_folder, found in cases:
            with self.subTest(name):
                root = WORK / "fixed" / name
                if root.exists():
                    shutil.rmtree(root)
                program = root / "program"
                program.mkdir(parents=True)
                shutil.copy2(EXE, program / EXE.name)
                if runtime_folder(root):
                    placeRuntime(runtime_folder(root))
                placeRuntime(root / "cwd" / "rt" / "current")  # a decoy where a working-folder lookup would look
                run = self.start("fixed_" + name, exe=program / EXE.name, cwd=root / "cwd", elevated=False,
                                 extraEnv={"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER": named_folder(root)})
                if found:
                    run.waitForFake(lambda e: e["call"] == "Navigate", what="navigation")
                    run.closeMainWindow()
                    self.assertEqual(run.wait(), 0, run.programLines())
                    [environment] = named(run.fake(), "CreateWebViewEnvironmentWithOptionsInternal")
                    self.assertEqual(environment["runtimeType"], 1)
                    self.assertEqual(environment["module"].lower(),
                                     winPath(runtime_folder(root) / "EBWebView" / "x64"
                                             / "EmbeddedBrowserWebView.dll").lower())
                else:
                    run.waitForRelay("MessageBoxW")
                    run.dismissMessageBox()
                    self.assertEqual(run.wait(), 0, run.programLines())
                    self.assertEqual(run.fake(), [], "a runtime was loaded from where none may come")

    def test_refusal_at_once_is_a_missing_runtime(self):
        # Registered machine-wide this time: the loader must find it there too.
        run = self.start("refused", prepare=lambda prefix: prefix.registerRuntime(hive="system"),
                         extraEnv={"KORVALINDE_FAKE_WEBVIEW2_REFUSE": "80004005"})
        run.waitForRelay("MessageBoxW")
        run.dismissMessageBox()
        self.assertEqual(run.wait(), 0, run.programLines())
        self.assertEqual(len(named(run.fake(), "CreateWebViewEnvironmentWithOptionsInternal")), 1,
                         "the fake runtime was not found")
        [box] = run.calls("MessageBoxW")
        self.assertEqual(box.string(1), MISSING_RUNTIME_MESSAGE)
        [shell] = run.calls("ShellExecuteW")
        self.assertEqual(shell.string(2), DOWNLOAD_LINK)
        self.assertGreater(shell.index, box.returnIndex)


if __name__ == "__main__":
    unittest.main()
