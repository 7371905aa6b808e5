"""What the tests of Korvalinde.exe on the fake runtime share: a run with an
events file the fake raises from (raised_events.hpp), the fake's log read by
call, the window probe, and the checks of a clean end."""

import os
import subprocess
import time
from pathlib import Path

from wine_harness import WORK, WineTestCase, waitFor, winPath

WINDOW_PROBE = Path(os.environ.get("KORVALINDE_WINDOW_PROBE", ""))


def named(log, call, view=None):
    return [e for e in log if e["call"] == call and (view is None or e.get("view") == view)]


def scripts(log, view):
    return [e["script"] for e in named(log, "AddScriptToExecuteOnDocumentCreated", view)]


def settings(log, view):
    return sorted((e["call"], e["value"]) for e in log if e.get("view") == view and e["call"].startswith("put_Are"))


class BrowserCase(WineTestCase):

    def begin(self, name, version=None, **knobs):
        events = WORK / "runs" / f"{type(self).__name__}.{name}" / "events.txt"  # the run's folder, made anew
        register = (lambda prefix: prefix.registerRuntime(version)) if version else (
            lambda prefix: prefix.registerRuntime())
        run = self.start(name, prepare=register, extraEnv=dict(knobs, KORVALINDE_FAKE_WEBVIEW2_EVENTS=winPath(events)))
        run.events = events
        return run

    def started(self, run):
        run.waitForFake(lambda e: e["call"] == "Navigate", what="the first navigation")
        run.waitForRelay("CreateWindowExW", returned=True)
        return run

    def raiseEvent(self, run, line):
        with open(run.events, "a") as events:
            events.write(line + "\n")

    def raiseNow(self, run, line):
        """Raises `line` and waits until the fake read it."""
        def raised():
            return len([e for e in run.fake() if e["call"] == "raise" and e["line"] == line])
        before = raised()
        self.raiseEvent(run, line)
        waitFor(lambda: raised() > before, 30, f"'{line}' raised")

    def probe(self, run, command, window, *more):
        """Does `command` to one window, by its handle (window_probe.cpp); its output, or None when it failed."""
        result = subprocess.run(["wine", str(WINDOW_PROBE), command, f"{window:x}", *map(str, more)],
                                env=dict(run.env, WINEDEBUG="-all"), capture_output=True, timeout=60)
        return result.stdout.decode().splitlines() if result.returncode == 0 else None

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

    def waitForCall(self, run, call, view, count=1):
        waitFor(lambda: len(named(run.fake(), call, view)) >= count, 30, f"{call} #{count} on view {view}")

    def assertStillRunning(self, run, seconds=1.5):
        time.sleep(seconds)
        self.assertIsNone(run.process.poll(), run.programLines())

    def blankNavigations(self, log, view):
        return [e for e in named(log, "Navigate", view) if e["address"] == "about:blank"]

    def question(self, run, window=0):
        """The texts of the question the program's `window`-th window put up, or None."""
        return self.probe(run, "question", self.windowsMade(run)[window].retval)

    def press(self, run, button, window=0):
        self.assertIsNotNone(self.probe(run, "press", self.windowsMade(run)[window].retval, button))

    def foreground(self, run):
        """Which of the program's windows is the foreground window: its index, or None."""
        [handle] = self.probe(run, "foreground", 0)
        handles = [w.retval for w in self.windowsMade(run)]
        return handles.index(int(handle, 16)) if int(handle, 16) in handles else None
