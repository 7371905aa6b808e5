"""Korvalinde.exe under Wine, with the fake WebView2 runtime, in the states its
windows pass through: a page's element full screen and back, minimised and
restored with the keyboard still reaching the page, and light or dark as the
desktop's app mode says. Each case names the documented behaviour it relies
on (webview2-behaviour.md)."""

import json
import os
import shutil
import subprocess
import unittest
from pathlib import Path

from wine_harness import APP_ADDRESS, WORK, WineTestCase, waitFor, winPath

WINDOW_PROBE = Path(os.environ.get("KORVALINDE_WINDOW_PROBE", ""))
RECORDING_DWMAPI = Path(os.environ.get("KORVALINDE_RECORDING_DWMAPI", ""))
WS_CAPTION, WS_THICKFRAME = 0x00C00000, 0x00040000
PERSONALIZE = r"Software\Microsoft\Windows\CurrentVersion\Themes\Personalize"
DARK_FRAME, DARK_FRAME_BEFORE_20H1 = 20, 19  # DWMWA_USE_IMMERSIVE_DARK_MODE


def named(log, call, view=None):
    return [e for e in log if e["call"] == call and (view is None or e.get("view") == view)]


def shellDesktop(prefix):
    """A Wine desktop with a task bar, so that its work area is not the whole monitor."""
    prefix.addKey("user", r"Software\Wine\Explorer", {"Desktop": "shell"})
    prefix.addKey("user", r"Software\Wine\Explorer\Desktops", {"shell": "1024x768"})


class WindowState(WineTestCase):

    def begin(self, name, prepare=None, **knobs):
        events = WORK / "runs" / f"{type(self).__name__}.{name}" / "events.txt"  # the run's folder, made anew

        def prepared(prefix):
            prefix.registerRuntime()
            if prepare:
                prepare(prefix)
        run = self.start(name, prepare=prepared, extraEnv=dict(knobs, KORVALINDE_FAKE_WEBVIEW2_EVENTS=winPath(events)))
        run.events = events
        run.waitForFake(lambda e: e["call"] == "Navigate", what="the first navigation")
        run.waitForRelay("CreateWindowExW", returned=True)
        return run

    def raiseNow(self, run, line):
        """Raises `line` and waits until the fake read it."""
        def raised():
            return len([e for e in run.fake() if e["call"] == "raise" and e["line"] == line])
        before = raised()
        with open(run.events, "a") as events:
            events.write(line + "\n")
        waitFor(lambda: raised() > before, 30, f"'{line}' raised")

    def probe(self, run, command, window=0):
        result = subprocess.run(["wine", str(WINDOW_PROBE), command, f"{window:x}"],
                                env=dict(run.env, WINEDEBUG="-all"), capture_output=True, text=True, timeout=60)
        self.assertEqual(result.returncode, 0, f"window_probe {command}: {result.stderr}")
        return result.stdout

    def state(self, run, window):
        values = [int(v) for v in self.probe(run, "state", window).split()]
        return {"rect": values[0:4], "framed": values[4] & (WS_CAPTION | WS_THICKFRAME) != 0,
                "maximised": bool(values[5]), "monitor": values[6:10], "work": values[10:14]}

    def colour(self, run, window):
        """The colour on screen in the middle of the window, as RRGGBB (the
        fake browser draws nothing: what shows is the window's background)."""
        left, top, right, bottom = self.state(run, window)["rect"]
        shot = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{(left + right) // 2}+{(top + bottom) // 2}",
                               "txt:-"], env=dict(os.environ, DISPLAY=self.x.display), capture_output=True, text=True,
                              check=True, timeout=60).stdout
        channels = shot.splitlines()[1].split("(")[1].split(")")[0].split(",")[:3]
        return "".join(f"{int(c) * 255 // 65535:02X}" for c in channels)

    def windows(self, run):
        return [c.retval for c in run.calls("CreateWindowExW") if c.string(1) == "KorvalindeWindow"]

    def assertCleanEnd(self, run):
        self.probe(run, "close", self.windows(run)[0])
        self.assertEqual(run.wait(), 0, run.programLines())
        log = run.fake()
        for bad in ("unexpected", "overRelease", "raiseFailed", "leak"):
            self.assertEqual(named(log, bad), [], bad)
        return log

    # ---- full screen ------------------------------------------------------------

    def test_a_page_in_full_screen_covers_its_monitor_and_gives_the_window_back(self):
        # The runtime raises ContainsFullScreenElementChanged both ways and
        # fills only the browser's bounds; covering the monitor, and the old
        # place afterwards, is the host's (webview2-behaviour "Full screen").
        # The page leaves by exitFullscreen or Esc (one event, F2770), or by
        # losing its element: a reload after a crash of the page's renderer;
        # after the browser process exited no event can come, and a new
        # browser (view 3; the popup closes with the old one) has no such page.
        run = self.begin("full_screen", prepare=shellDesktop)
        self.raiseNow(run, f"newWindow 1 {APP_ADDRESS}/player 500 400")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        main, popup = self.windows(run)
        normal = self.state(run, main)
        self.probe(run, "maximize", main)
        waitFor(lambda: self.state(run, main)["maximised"], 30, "the main window maximised")
        # (browser, its window, how the page leaves)
        cases = [(1, main, "fullScreen 1 off"), (2, popup, "fullScreen 2 off"), (2, popup, "processFailed 2 1"),
                 (1, main, "processFailed 1 0")]
        for view, window, leave in cases:
            with self.subTest(view=view, leave=leave):
                before = self.state(run, window)
                self.assertTrue(before["framed"])
                self.assertNotEqual(before["work"], before["monitor"], "no task bar to cover")
                self.raiseNow(run, f"fullScreen {view} on")
                waitFor(lambda: self.state(run, window)["rect"] == before["monitor"], 30, "the monitor covered")
                during = self.state(run, window)
                self.assertFalse(during["framed"], "a frame around a full-screen page")
                width, height = before["monitor"][2] - before["monitor"][0], before["monitor"][3] - before["monitor"][1]
                waitFor(lambda: named(run.fake(), "put_Bounds", view)[-1]["rect"] == [0, 0, width, height], 30,
                        "the browser filling the monitor")
                self.raiseNow(run, leave)
                try:
                    waitFor(lambda: self.state(run, window) == before, 30, f"the window back as it was, after '{leave}'")
                except AssertionError as timedOut:
                    raise AssertionError(f"{timedOut}: {before} became {self.state(run, window)}")
        # The main window stayed maximised, with its size before that kept for a restore.
        self.probe(run, "restore", main)
        waitFor(lambda: self.state(run, main) == normal, 30, "the main window restored to its size")
        log = self.assertCleanEnd(run)
        for view in (2, 3):  # the browsers fill their windows' client areas again
            last = named(log, "put_Bounds", view)[-1]
            self.assertEqual(last["rect"], last["client"])

    def test_a_full_screen_page_stays_full_screen_on_a_monitor_of_another_scale(self):
        # WM_DPICHANGED suggests a rectangle for the new scale
        # (learn.microsoft.com, WM_DPICHANGED); a full-screen window keeps
        # covering its monitor instead, and comes back to its place after.
        run = self.begin("full_screen_dpi")
        [main] = self.windows(run)
        before = self.state(run, main)
        self.raiseNow(run, "fullScreen 1 on")
        waitFor(lambda: self.state(run, main)["rect"] == before["monitor"], 30, "the monitor covered")
        self.raiseNow(run, "dpiChanged 1 144 10 20 910 720")
        self.assertEqual(self.state(run, main)["rect"], before["monitor"])
        self.raiseNow(run, "fullScreen 1 off")
        waitFor(lambda: self.state(run, main) == before, 30, "the window back as it was")
        self.assertCleanEnd(run)


    # ---- focus -----------------------------------------------------------------------

    def typed(self, run, view=1):
        """The user types a letter: True when it reached the page."""
        def keys():
            return len([e for e in named(run.fake(), "pageKey", view) if e["key"] == ord("K")])
        before = keys()
        self.raiseNow(run, f"type {view}")
        try:
            waitFor(lambda: keys() > before, 5, "the key in the page")
        except AssertionError:
            return False
        return True

    def test_keys_reach_the_page_when_the_window_comes_back(self):
        # The browser "does not get window messages when the top window is
        # minimized or restored"; the focus goes into it when the host window
        # gets the focus, not while it is minimised (webview2-behaviour "Focus").
        run = self.begin("focus")
        [main] = self.windows(run)
        run.waitForFake(lambda e: e["call"] == "browserFocus" and e["value"] == 1, what="the focus in the page")
        self.assertTrue(self.typed(run), "a key typed at start")
        self.probe(run, "minimize", main)
        run.waitForFake(lambda e: e["call"] == "put_IsVisible" and e["value"] == 0, what="the browser hidden")
        # Away and back with Alt+Tab: the window is activated while still minimised.
        self.probe(run, "activate", main)
        self.probe(run, "restore", main)
        run.waitForFake(lambda e: e["call"] == "put_IsVisible" and e["value"] == 1, what="the browser shown")
        self.assertTrue(self.typed(run), "a key typed after the restore went elsewhere")
        log = self.assertCleanEnd(run)
        self.assertEqual([e for e in named(log, "MoveFocus") if e["minimised"]], [], "focus moved while minimised")


    # ---- light and dark --------------------------------------------------------------

    def appMode(self, name, light, refuse=None):
        """A run on a desktop in the light (1) or dark (0) app mode, with a
        dwmapi.dll that records the window attributes the program sets."""
        dwmLog = WORK / "runs" / f"{type(self).__name__}.{name}" / "dwm.jsonl"

        def prepare(prefix):
            installed = prefix.path / "drive_c" / "windows" / "system32" / "dwmapi.dll"
            installed.unlink()  # a link to the shared prefix's file
            shutil.copy2(RECORDING_DWMAPI, installed)
            prefix.addKey("user", r"Software\Wine\AppDefaults\Korvalinde.exe\DllOverrides", {"dwmapi": "native"})
            prefix.addKey("user", PERSONALIZE, {"AppsUseLightTheme": light})
        knobs = {"KORVALINDE_DWM_LOG": winPath(dwmLog)}
        if refuse:
            knobs["KORVALINDE_DWM_REFUSE"] = str(refuse)
        run = self.begin(name, prepare=prepare, **knobs)
        run.frames = lambda window: [(e["attribute"], e["value"]) for e in map(json.loads, dwmLog.read_text().splitlines())
                                     if int(e["window"], 16) == window] if dwmLog.exists() else []
        return run

    def test_the_windows_follow_the_desktops_app_mode(self):
        # A Win32 title bar stays light unless its window asks for a dark one
        # (DWMWA_USE_IMMERSIVE_DARK_MODE), and the host asks again when the
        # user switches (webview2-behaviour "Dark mode"); the background under
        # the page is the window class's brush.
        run = self.appMode("app_mode", light=0)
        [main] = self.windows(run)
        self.assertEqual(run.frames(main), [(DARK_FRAME, 1)])
        self.assertEqual(self.colour(run, main), "000000", "a light background under the page")
        self.raiseNow(run, f"newWindow 1 {APP_ADDRESS}/report")
        run.waitForFake(lambda e: e["call"] == "newWindowSettled", what="the popup")
        [_, popup] = self.windows(run)
        self.assertEqual(run.frames(popup), [(DARK_FRAME, 1)])

        # The user switches to light while the program runs.
        subprocess.run(["wine", "reg", "add", "HKCU\\" + PERSONALIZE, "/v", "AppsUseLightTheme", "/t", "REG_DWORD",
                        "/d", "1", "/f"], env=dict(run.env, WINEDEBUG="-all"), check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=60)
        self.probe(run, "themechange")
        for window in (main, popup):
            waitFor(lambda: run.frames(window)[-1] == (DARK_FRAME, 0), 30, "a light title bar")
        waitFor(lambda: self.colour(run, main) == "FFFFFF", 30, "a light background")
        self.assertCleanEnd(run)

    def test_a_windows_10_before_20h1_gets_its_own_attribute_number(self):
        run = self.appMode("before_20h1", light=0, refuse=DARK_FRAME)
        [main] = self.windows(run)
        self.assertEqual(run.frames(main), [(DARK_FRAME, 1), (DARK_FRAME_BEFORE_20H1, 1)])
        self.assertCleanEnd(run)


if __name__ == "__main__":
    unittest.main()
