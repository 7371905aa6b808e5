"""What Korvalinde.exe makes of a file or a link the user drops on its window
from another program (webview2-behaviour.md, "Dropping files and links").
A dropped file raises NewWindowRequested (F2527, F2313); what a dropped link
raises is not documented, so the fake reports a drop either way
(KORVALINDE_FAKE_WEBVIEW2_DROP): as a new window, or as the browser's own
navigation to it. Neither event says "drop". Whatever the way: a file is
never shown, a link to another origin goes to the default browser once, and
the main window stays on the application."""

import contextlib
import os
import subprocess
import unittest
from pathlib import Path

from wine_harness import APP_ADDRESS, WORK, WineTestCase, waitFor, winPath

MESSAGE_BOX_PROBE = Path(os.environ.get("KORVALINDE_MESSAGE_BOX_PROBE", ""))
WINDOW_PROBE = Path(os.environ.get("KORVALINDE_WINDOW_PROBE", ""))
FILE = "file:///C:/Users/gebruiker/Documents/kwartaal%20cijfers.pdf"
ELSEWHERE = "https://elsewhere.example/dropped"


def named(log, call):
    return [e for e in log if e["call"] == call]


class Drops(WineTestCase):

    def begin(self, name, **knobs):
        events = WORK / "runs" / f"{type(self).__name__}.{name}" / "events.txt"  # the run's folder, made anew
        run = self.start(name, prepare=lambda prefix: prefix.registerRuntime(),
                         extraEnv=dict(knobs, KORVALINDE_FAKE_WEBVIEW2_EVENTS=winPath(events)))
        run.events = events
        run.waitForFake(lambda e: e["call"] == "Navigate", what="the first navigation")
        run.waitForRelay("CreateWindowExW", returned=True)
        return run

    def drop(self, run, line, settled, count):
        with open(run.events, "a") as events:
            events.write(f"drop 1 {line}\n")
        waitFor(lambda: len(named(run.fake(), settled)) == count, 30, f"the drop of {line} settled")

    @contextlib.contextmanager
    def another_program_active(self, run):
        """Another program's window is the active one, as the program the
        user drags from is while the user drops (Windows does not activate
        the window dropped on)."""
        other = subprocess.Popen(["wine", str(MESSAGE_BOX_PROBE)], env=dict(run.env, WINEDEBUG="-all"),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            waitFor(lambda: len(run.x.xdotool("search", "--onlyvisible", "--name", "^Korvalinde$")) == 2, 30,
                    "the other program's window")
            yield
        finally:
            def ended():
                run.x.xdotool("key", "Return")
                return other.poll() is not None
            waitFor(ended, 30, "the other program to end", interval=1)

    def end(self, run):
        main = next(c for c in run.calls("CreateWindowExW") if c.string(1) == "KorvalindeWindow")
        subprocess.run(["wine", str(WINDOW_PROBE), "close", f"{main.retval:x}"], env=dict(run.env, WINEDEBUG="-all"),
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
        self.assertEqual(run.wait(), 0, run.programLines())
        log = run.fake()
        self.assertEqual(named(log, "unexpected"), [], "the program called slots it has no business with")
        self.assertEqual(named(log, "raiseFailed"), [])
        return log

    def opened(self, run):
        return [c.string(2) for c in run.calls("ShellExecuteW")]

    def test_as_a_new_window(self):
        run = self.begin("new_window")
        # (dropped address, user-initiated?, a window of the program?)
        cases = [(FILE, True, False), (FILE, False, False), (ELSEWHERE + "?n=1", True, False),
                 (ELSEWHERE + "?n=2", False, False), (APP_ADDRESS + "/docs/7", True, True)]
        for n, (address, asked, _) in enumerate(cases, 1):
            self.drop(run, address + ("" if asked else " unasked"), "newWindowSettled", n)
        log = self.end(run)
        # Every request handled: none opens WebView2's own window, which would show the file (F278).
        self.assertEqual([(e["uri"], e["handled"], e["newWindow"] != 0) for e in named(log, "newWindowSettled")],
                         [(address, 1, window) for address, _, window in cases])
        # Unasked, a link elsewhere is a popup nobody asked for as far as the
        # program can tell: it stays shut, as any such popup does.
        self.assertEqual(self.opened(run), [ELSEWHERE + "?n=1"])
        # The main window's own page stays (closing it leaves for about:blank).
        self.assertEqual([e["address"] for e in named(log, "Navigate") if e.get("view") == 1],
                         [APP_ADDRESS, "about:blank"])

    def test_as_the_windows_own_navigation(self):
        run = self.begin("navigation", KORVALINDE_FAKE_WEBVIEW2_DROP="navigation")
        # The same navigation while the window is the active one is the page's
        # own: a sign-in button the user clicked there; it stays in the window.
        self.drop(run, ELSEWHERE + "?n=0", "dropSettled", 1)
        with self.another_program_active(run):
            # (dropped address, shown in the window?)
            cases = [(FILE, False), (ELSEWHERE + "?n=1", False), (APP_ADDRESS + "/docs/7", True)]
            for n, (address, _) in enumerate(cases, 2):
                self.drop(run, address, "dropSettled", n)
        log = self.end(run)
        self.assertEqual([(e["uri"], e["shown"]) for e in named(log, "dropSettled")],
                         [(ELSEWHERE + "?n=0", 1)] + [(address, int(shown)) for address, shown in cases])
        self.assertEqual(self.opened(run), [ELSEWHERE + "?n=1"])
        self.assertEqual(named(log, "newWindowSettled"), [])


if __name__ == "__main__":
    unittest.main()
