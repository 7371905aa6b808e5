"""Runs Korvalinde.exe under Wine and Xvfb and reads back what it did.

What the program called comes from Wine's relay trace (WINEDEBUG=+relay,
limited by RelayInclude to the calls the tests look at), what it asked of the
browser engine from the fake runtime's log, and what the desktop was asked to
open from a recording browser that winebrowser starts.

Each test run gets its own copy of one prepared Wine prefix (made once per
build folder, by the test wine.prefix) with its own wineserver, and each test
class its own X server, so the suites can run at the same time.
"""

import fcntl
import json
import os
import re
import shutil
import subprocess
import sys
import time
import unittest
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[2]))
from support.waiting import wait_for  # noqa: E402
from support.xvfb import Xvfb  # noqa: E402

EXE = Path(os.environ.get("KORVALINDE_EXE", ""))
FAKE_DLL = Path(os.environ.get("KORVALINDE_FAKE_DLL", ""))
APP_ADDRESS = os.environ.get("KORVALINDE_APP_ADDRESS", "")
APP_ID = os.environ.get("KORVALINDE_APP_ID", "")
LINK_ROUTING_JS = Path(os.environ.get("KORVALINDE_LINK_ROUTING_JS", ""))
MESSAGE_BOX_PROBE = Path(os.environ.get("KORVALINDE_MESSAGE_BOX_PROBE", ""))
LIMITED_START = Path(os.environ.get("KORVALINDE_LIMITED_START", ""))
WORK = Path(os.environ.get("KORVALINDE_WINE_WORK", "/tmp/korvalinde-wine"))

DOWNLOAD_LINK = "https://go.microsoft.com/fwlink/p/?LinkId=2124703"
MISSING_RUNTIME_MESSAGE = (
    "Korvalinde heeft Microsoft Edge WebView2 nodig. Die zit standaard in Windows 10 en 11; "
    "installeer hem anders via go.microsoft.com/fwlink/p/?LinkId=2124703 en start Korvalinde opnieuw."
)
RUNTIME_CLIENT = "{F3017226-FE2A-4295-8BDF-00C3A9A7E4C5}"
CANARY_CLIENT = "{65C35B14-6C1D-4122-AC46-7148CC9D6497}"
RUNTIME_VERSION = "120.0.2210.91"
RELAY_INCLUDE = ("user32.MessageBoxW;shell32.ShellExecuteW;user32.CreateWindowExW;user32.LoadImageW;user32.SetWindowPos;"
                 "user32.CreateDialogIndirectParamW;shcore.SetCurrentProcessExplicitAppUserModelID")
SCREEN = (1024, 768)


def winPath(path):
    """The Windows name of a Unix path (Z: is the Unix root)."""
    return "Z:" + str(path).replace("/", "\\")


def waitFor(predicate, timeout, what, interval=0.1):
    return wait_for(predicate, timeout, what, interval)


# ---- the prepared prefix ----------------------------------------------------


def _regString(text):
    return '"' + text.replace("\\", "\\\\").replace('"', '\\"') + '"'


def _regValue(value):
    """A number is a REG_DWORD, anything else a REG_SZ."""
    return f"dword:{value:08x}" if isinstance(value, int) else _regString(value)


def _regSection(key, values):
    escaped = key.replace("\\", "\\\\")
    lines = [f"\n[{escaped}] 1700000000"]  # the number is the key's modification time
    lines += [f"{_regString(name)}={_regValue(value)}" for name, value in values.items()]
    return "\n".join(lines) + "\n"


def _prepareBase(base):
    """wineboot once; then the setting every run shares, written into the
    registry file while no wineserver holds it."""
    if base.exists():
        shutil.rmtree(base)
    env = dict(os.environ, WINEPREFIX=str(base), WINEDLLOVERRIDES="mscoree,mshtml=", WINEDEBUG="-all")
    env.pop("DISPLAY", None)
    subprocess.run(["wine", "wineboot", "-i"], env=env, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=240)
    subprocess.run(["wineserver", "-w"], env=env, check=True, timeout=120)
    user = base / "user.reg"
    text = user.read_text(encoding="utf-8", errors="surrogateescape")
    text += _regSection(r"Software\Wine\Debug", {"RelayInclude": RELAY_INCLUDE})
    user.write_text(text, encoding="utf-8", errors="surrogateescape")
    (base / ".korvalinde-ready").write_text(RELAY_INCLUDE)


def basePrefix():
    WORK.mkdir(parents=True, exist_ok=True)
    base = WORK / "base-prefix"
    with open(WORK / "base-prefix.lock", "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        ready = base / ".korvalinde-ready"
        # Made anew when the traced calls changed since.
        if not ready.exists() or ready.read_text() != RELAY_INCLUDE:
            _prepareBase(base)
    return base


class Prefix:
    """A run's own Wine prefix: hard links to the base's files, own registry."""

    def __init__(self, root):
        self.path = root / "prefix"
        base = basePrefix()
        subprocess.run(["cp", "-al", str(base), str(self.path)], check=True)
        for hive in ("system.reg", "user.reg", "userdef.reg"):
            (self.path / hive).unlink()
            shutil.copy2(base / hive, self.path / hive)

    def addKey(self, hive, key, values):
        """hive: "user" (HKCU) or "system" (HKLM)."""
        with open(self.path / f"{hive}.reg", "a", encoding="utf-8") as reg:
            reg.write(_regSection(key, values))

    def registerRuntime(self, version=RUNTIME_VERSION, dll=True, hive="user", client=RUNTIME_CLIENT):
        """The fake runtime where the program's loader looks for the real one
        (the WebView2 Runtime's channel, or another's client id), installed
        in C:\\FakeWebView2\\<version>."""
        folder = self.path / "drive_c" / "FakeWebView2" / version
        target = folder / "EBWebView" / "x64"
        target.mkdir(parents=True, exist_ok=True)
        if dll:
            shutil.copy2(FAKE_DLL, target / "EmbeddedBrowserWebView.dll")
        key = r"Software\Microsoft\EdgeUpdate\ClientState" + "\\" + client
        if hive == "system":
            key = r"Software\Wow6432Node\Microsoft\EdgeUpdate\ClientState" + "\\" + client
        self.addKey(hive, key, {"EBWebView": "C:\\FakeWebView2\\" + version})


def runConsole(program):
    """A console program (the core's unit tests) in a prefix of its own and
    without a display: its exit status. What it prints goes to ours."""
    root = WORK / "runs" / Path(program).stem
    if root.exists():
        shutil.rmtree(root)
    root.mkdir(parents=True)
    env = {k: v for k, v in os.environ.items() if not k.startswith("WINE") and k != "DISPLAY"}
    env.update(WINEPREFIX=str(Prefix(root).path), WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=")
    try:
        return subprocess.run(["wine", str(program)], env=env, stdin=subprocess.DEVNULL, timeout=240).returncode
    finally:
        subprocess.run(["wineserver", "-k"], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)


# ---- X server ---------------------------------------------------------------


class XServer(Xvfb):
    def __init__(self):
        super().__init__(SCREEN)
        self.display = self.name

    def stop(self):
        self.close()

    def xdotool(self, *args, check=False):
        result = subprocess.run(["xdotool", *args], env=dict(os.environ, DISPLAY=self.display),
                                capture_output=True, text=True, timeout=20)
        if check and result.returncode != 0:
            raise AssertionError(f"xdotool {' '.join(args)} failed: {result.stderr}")
        return result.stdout.split()


# ---- relay trace --------------------------------------------------------------

_RELAY_LINE = re.compile(r"^([0-9a-f]{4}):(Call|Ret ) (\w+)\.(\w+)\((.*)\)(?: retval=([0-9a-f]+))? ret=[0-9a-f]+$")
_ESCAPES = {"n": "\n", "r": "\r", "t": "\t", "\\": "\\", '"': '"'}


def _relayArguments(text):
    """'140004018 L"a, b",00000030' -> [(0x140004018, 'a, b'), (0x30, None)]"""
    arguments, at = [], 0
    while at < len(text):
        match = re.compile(r"([0-9a-f]+)").match(text, at)
        value, at, string = int(match.group(1), 16), match.end(), None
        if text.startswith(' L"', at) or text.startswith(' "', at):
            at = text.index('"', at) + 1
            chars = []
            while text[at] != '"':
                if text[at] == "\\":
                    escaped = text[at + 1]
                    if escaped in _ESCAPES:
                        chars.append(_ESCAPES[escaped])
                        at += 2
                    else:
                        chars.append(chr(int(text[at + 1:at + 5], 16)))
                        at += 5
                else:
                    chars.append(text[at])
                    at += 1
            string, at = "".join(chars), at + 1
        arguments.append((value, string))
        at += 1  # the comma
    return arguments


class RelayCall:
    def __init__(self, thread, function, arguments, index):
        self.thread, self.function, self.arguments, self.index = thread, function, arguments, index
        self.retval = None
        self.returnIndex = None

    def value(self, n):
        return self.arguments[n][0]

    def word(self, n):
        """A 32-bit argument: the upper half of its register or stack slot is noise."""
        return self.arguments[n][0] & 0xFFFFFFFF

    def signed(self, n):
        value = self.arguments[n][0] & 0xFFFFFFFF
        return value - (1 << 32) if value & 0x80000000 else value

    def string(self, n):
        return self.arguments[n][1]

    def __repr__(self):
        return f"{self.function}{self.arguments} -> {self.retval}"


def parseRelay(text):
    """Every relayed call, in order, with its return matched per thread."""
    calls, open_calls = [], {}
    for index, line in enumerate(text.splitlines()):
        match = _RELAY_LINE.match(line)
        if not match:
            continue
        thread, kind, _module, function, arguments, retval = match.groups()
        if kind == "Call":
            call = RelayCall(thread, function, _relayArguments(arguments), index)
            calls.append(call)
            open_calls.setdefault((thread, function), []).append(call)
        elif open_calls.get((thread, function)):
            call = open_calls[(thread, function)].pop()
            call.retval, call.returnIndex = int(retval, 16), index
    return calls


# ---- one start of the program -------------------------------------------------


class Run:
    """Korvalinde.exe started once in its own prefix."""

    def __init__(self, name, x, extraEnv=None, localAppData="default", cwd=None, prepare=None, exe=None,
                 elevated=True):
        """elevated: as Wine starts every program; False: with the limited
        token, as Windows starts a program unelevated."""
        self.root = WORK / "runs" / name
        if self.root.exists():
            shutil.rmtree(self.root)
        self.root.mkdir(parents=True)
        self.x = x
        self.prefix = Prefix(self.root)
        self.browserLog = self.root / "browser.txt"
        self.fakeLog = self.root / "fake.log"
        self.stderrPath = self.root / "stderr.txt"
        self.local = self.root / "local"
        recorder = self.root / "bin" / "kl-record-browser"
        recorder.parent.mkdir()
        recorder.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{self.browserLog}'\n")
        recorder.chmod(0o755)
        self.prefix.addKey("user", r"Software\Wine\WineBrowser", {"Browsers": str(recorder)})
        if prepare:
            prepare(self.prefix)

        env = {k: v for k, v in os.environ.items()
               if not k.startswith(("WINE", "KORVALINDE_FAKE_WEBVIEW2_")) and k != "LOCALAPPDATA"}
        env.update(WINEPREFIX=str(self.prefix.path), DISPLAY=x.display, WINEDEBUG="+relay",
                   WINEDLLOVERRIDES="mscoree,mshtml=",
                   KORVALINDE_FAKE_WEBVIEW2_LOG=winPath(self.fakeLog))
        # LOCALAPPDATA: "default" an existing folder, "trailing" the same with a
        # separator after it, "nested" a folder whose parents are missing, None unset.
        if localAppData == "nested":
            self.local = self.root / "nested" / "AppData" / "Local"
            env["LOCALAPPDATA"] = winPath(self.local)
        elif localAppData in ("default", "trailing"):
            self.local.mkdir()
            env["LOCALAPPDATA"] = winPath(self.local) + ("\\" if localAppData == "trailing" else "")
        elif localAppData is not None:
            env["LOCALAPPDATA"] = localAppData
        env.update(extraEnv or {})
        self.env = env
        self.cwd = cwd or self.root / "cwd"
        self.cwd.mkdir(exist_ok=True)
        self._startSession()
        self.started = time.monotonic()
        self._stderr = open(self.stderrPath, "wb")
        command = ["wine", str(exe or EXE)] if elevated else ["wine", str(LIMITED_START), winPath(exe or EXE)]
        self.process = subprocess.Popen(command, env=env, cwd=self.cwd,
                                        stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=self._stderr)

    def _startSession(self):
        """A wineserver that stays up for the whole run, so that the session
        is set up once, and LOCALAPPDATA taken out of the session's
        environment (Wine writes it anew at session start), so that the
        program sees the variable the test set or none."""
        quiet = dict(self.env, WINEDEBUG="-all")
        subprocess.run(["wineserver", "-p"], env=quiet, check=True, timeout=30)
        subprocess.run(["wine", "reg", "delete", r"HKCU\Volatile Environment", "/v", "LOCALAPPDATA", "/f"],
                       env=quiet, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=120)

    # -- reading ------------------------------------------------------------

    def stderr(self):
        return self.stderrPath.read_text(encoding="utf-8", errors="replace")

    def relay(self):
        return parseRelay(self.stderr())

    def programLines(self):
        """Standard error without Wine's own trace and warnings."""
        return [line for line in self.stderr().splitlines()
                if not re.match(r"^[0-9a-f]{4}:", line) and "wine32" not in line and "multiarch" not in line
                and "dpkg --add-architecture" not in line and "apt-get install wine32" not in line]

    def fake(self):
        if not self.fakeLog.exists():
            return []
        # Only whole lines: the fake may be writing the last one as it is read.
        text = self.fakeLog.read_bytes()
        complete = text[:text.rfind(b"\n") + 1].decode("utf-8")
        return [json.loads(line) for line in complete.splitlines() if line]

    def browser(self):
        return self.browserLog.read_text().splitlines() if self.browserLog.exists() else []

    def mainThread(self):
        """The thread that created the window titled Korvalinde."""
        for call in self.relay():
            if call.function == "CreateWindowExW" and call.string(2) == "Korvalinde":
                return call.thread
        return None

    def calls(self, function):
        thread = self.mainThread()
        return [c for c in self.relay() if c.function == function and c.thread == thread]

    def mainWindowCall(self):
        thread = self.mainThread()
        return next(c for c in self.relay() if c.thread == thread and c.function == "CreateWindowExW"
                    and c.string(2) == "Korvalinde")

    def waitForRelay(self, function, timeout=30, returned=False):
        def found():
            calls = [c for c in self.relay() if c.function == function and (not returned or c.retval is not None)]
            return calls or None
        return self._waitAlive(found, timeout, f"{function} in the relay trace")

    def waitForFake(self, predicate, timeout=30, what="a fake runtime call"):
        return self._waitAlive(lambda: next((e for e in self.fake() if predicate(e)), None), timeout, what)

    def _waitAlive(self, predicate, timeout, what):
        def check():
            value = predicate()
            if value is None and self.process.poll() is not None:
                value = predicate()  # the last lines may have landed as it ended
                if value is None:
                    raise AssertionError(f"the program ended ({self.process.returncode}) before {what}\n"
                                         + "\n".join(self.programLines()[-20:]))
            return value
        return waitFor(check, timeout, what)

    # -- acting ---------------------------------------------------------------

    def dismissMessageBox(self, timeout=30):
        """Presses Return until the message box has returned."""
        def returned():
            if any(c.retval is not None for c in self.relay() if c.function == "MessageBoxW"):
                return True
            self.x.xdotool("key", "Return")
            return False
        waitFor(returned, timeout, "the message box to be dismissed", interval=0.5)

    def takeActivationAway(self):
        """Another program's message box comes up over the window and is
        dismissed, so the window is deactivated and activated again."""
        other = subprocess.Popen(["wine", str(MESSAGE_BOX_PROBE)], env=dict(self.env, WINEDEBUG="-all"),
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            def ended():
                self.x.xdotool("key", "Return")
                return other.poll() is not None
            waitFor(ended, 30, "the other program's message box to be dismissed", interval=1)
        finally:
            if other.poll() is None:
                other.kill()
            other.wait()

    def closeMainWindow(self):
        """Alt+F4 on the main window, as a user closes it (xdotool's windowclose
        does not reach Wine's windows)."""
        self.x.xdotool("windowfocus", self.mainWindow(), check=True)
        self.x.xdotool("key", "alt+F4", check=True)

    def mainWindow(self, timeout=30):
        """The X window of the main window (the only visible one titled Korvalinde)."""
        def found():
            windows = self.x.xdotool("search", "--onlyvisible", "--name", "^Korvalinde$")
            return windows[0] if len(windows) == 1 else None
        return waitFor(found, timeout, "the main window", interval=0.2)

    def wait(self, timeout=60):
        try:
            return self.process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout} s")

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL, timeout=30)
        self._stderr.close()


class WineTestCase(unittest.TestCase):
    """One X server for the class; every run is closed after its test."""

    @classmethod
    def setUpClass(cls):
        if not EXE.is_file():
            raise AssertionError(f"no Korvalinde.exe at '{EXE}' (KORVALINDE_EXE)")
        basePrefix()
        cls.x = XServer()

    @classmethod
    def tearDownClass(cls):
        cls.x.stop()

    def start(self, name, **options):
        run = Run(f"{type(self).__name__}.{name}", self.x, **options)
        self.addCleanup(run.close)
        return run
