#!/usr/bin/env python3
"""Korvalinde's size and speed, each figure against its yardstick in the same run.

    python3 bench/run.py [--rounds 7] [--wine-rounds 25] [--linux build/linux-dev] [--windows build/windows]
                         [--only NAME ...]

Needs a linux-dev build (the program and bench/bare_webkit_window) and a
windows build (Korvalinde.exe, the Wine tests' message_box_probe.exe and
message_box_manifest_probe.exe beside the benchmark). Every round runs
each contender once, in an order that alternates from round to round; each
figure is the median with its min-max, and the ratio of medians with the
ratios of the single rounds. The machine's load moves the times, so read the
ratios. The Linux programs run under a private Xvfb with a session message
bus of their own, as on a desktop (--no-session-bus leaves it out). A
measurement, not a test.

Figures (NAME for --only):
  size     the stripped Korvalinde.exe with its resources / 200 KiB
  start    Linux: process start -> first request for the application page,
           against `chromium --app` with a fresh profile
  memory   Linux: PSS of the program and all its processes once the page has
           loaded, against chromium
  overhead Linux: start and memory against the bare WebKitGTK window, both in
           the same engine configuration, for each configuration
  bridge   Linux: 10,000 sequential klOpenExternal('ftp://x') round trips
           against script message -> evaluate round trips on the bare window
  wine     Wine: process start -> the missing-runtime box on screen (X
           MapNotify), against a program that shows only that box, and
           against the same program with Korvalinde's manifest; the Wine
           session runs on one processor (--wine-cpu)
"""
import argparse
import http.server
import json
import os
import pathlib
import queue
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time

ROOT = pathlib.Path(__file__).resolve().parent.parent
sys.path.insert(0, str(ROOT / "tests"))
from support import processes  # noqa: E402
from support.xvfb import Xvfb  # noqa: E402
SIZE_BUDGET = 200 * 1024
BRIDGE_CALLS = 10_000

PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>Benchmark page</title>
<h1>Korvalinde benchmark</h1>
<p>A small page with a little script, loaded by every contender.</p>
<ul>""" + b"".join(b"<li><a href='/p%d'>Item %d</a></li>" % (i, i) for i in range(50)) + b"""</ul>
<script>addEventListener('load', function () { fetch('/loaded', { method: 'POST' }); });</script>
"""
# Korvalinde's bound function, or the bare window's handler answered by
# window.__bareAnswer: one call at a time, each waiting for its answer.
BRIDGE_PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>Bridge benchmark</title>
<script>
var waiting = new Map();
window.__bareAnswer = function (id) { waiting.get(id)(); waiting.delete(id); };
function once(id) {
  if (window.klOpenExternal) return klOpenExternal('ftp://x').then(function () {}, function () {});
  return new Promise(function (resolve) { waiting.set(id, resolve); webkit.messageHandlers.bare.postMessage(id); });
}
addEventListener('load', async function () {
  for (var i = 0; i < 200; i++) await once(i);  // warm-up
  var start = performance.now();
  for (var i = 0; i < %d; i++) await once(i);
  fetch('/result', { method: 'POST', body: String(performance.now() - start) });
});
</script>
""" % BRIDGE_CALLS
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-gpu"]
# The engine configurations WebKitGTK offers, set the same way for both programs.
CONFIGURATIONS = {
    "DMA-BUF renderer": {"WEBKIT_DISABLE_DMABUF_RENDERER": "0"},
    "DMA-BUF renderer off": {"WEBKIT_DISABLE_DMABUF_RENDERER": "1"},
    "compositing off": {"WEBKIT_DISABLE_DMABUF_RENDERER": "1", "WEBKIT_DISABLE_COMPOSITING_MODE": "1"},
}


# ---- reporting --------------------------------------------------------------


class Figure:
    """Rounds of one contender against one yardstick; lower is better unless
    `higherIsBetter` (then the ratio is yardstick / contender)."""

    def __init__(self, title, contender, yardstick, unit, goal, higherIsBetter=False):
        self.title, self.contender, self.yardstick, self.unit, self.goal = title, contender, yardstick, unit, goal
        self.higherIsBetter = higherIsBetter
        self.rounds = []  # (contender value, yardstick value)

    def ratio(self, contender, yardstick):
        return yardstick / contender if self.higherIsBetter else contender / yardstick

    def report(self):
        if not self.rounds:
            return f"{self.title}: no rounds"
        mine = [r[0] for r in self.rounds]
        theirs = [r[1] for r in self.rounds]
        ratios = " ".join(f"{self.ratio(*r):.2f}" for r in self.rounds)

        def spread(values):
            return f"{statistics.median(values):.0f} {self.unit} ({min(values):.0f}-{max(values):.0f})"
        ratio = self.ratio(statistics.median(mine), statistics.median(theirs))
        return (f"{self.title}\n  {self.contender:28} {spread(mine)}\n  {self.yardstick:28} {spread(theirs)}\n"
                f"  ratio {ratio:.2f}x (goal {self.goal}); per round: {ratios}")


# ---- Linux ------------------------------------------------------------------


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, port):
        super().__init__(("127.0.0.1", port), Handler)
        self.page = PAGE
        self.reset()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def reset(self, page=PAGE):
        self.page = page
        self.firstRequest = None
        self.requested, self.loaded, self.resulted = threading.Event(), threading.Event(), threading.Event()
        self.result = None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, body=b""):
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        if self.path != "/":
            return self.reply(404)
        if self.server.firstRequest is None:
            self.server.firstRequest = time.monotonic()
            self.server.requested.set()
        self.reply(200, self.server.page)

    def do_POST(self):
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/loaded":
            self.server.loaded.set()
        elif self.path == "/result":
            self.server.result = float(body)
            self.server.resulted.set()
        self.reply(204)


def applicationAddress(build):
    """The loopback application address the build was configured with (preset linux-dev)."""
    cache = (build / "CMakeCache.txt").read_text() if (build / "CMakeCache.txt").is_file() else ""
    found = re.search(r"^KORVALINDE_APP_ADDRESS:\w+=(http://127\.0\.0\.1:(\d+))$", cache, re.M)
    if not found:
        sys.exit(f"{build} has no loopback application address: build the linux-dev preset first")
    return found.group(1), int(found.group(2))


class Linux:
    def __init__(self, build, chromium, sessionBus):
        address, port = applicationAddress(build)
        self.programs = {"korvalinde": [str(build / "src" / "gtk" / "korvalinde")],
                         "bare": [str(build / "bench" / "bare_webkit_window"), address + "/"]}
        for command in self.programs.values():
            if not pathlib.Path(command[0]).is_file():
                sys.exit(f"{command[0]} is missing: build the linux-dev preset first")
        self.programs["chromium"] = [chromium, *CHROMIUM_FLAGS, "--user-data-dir={home}/chromium",
                                     f"--app={address}/"]
        if os.geteuid() == 0:
            self.programs["chromium"].insert(1, "--no-sandbox")
        self.server = Server(port)
        self.xvfb = Xvfb()
        self.display = self.xvfb.name
        # A desktop session has a message bus; without one, GLib starts a bus
        # of its own (dbus-launch) inside every program's start-up.
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                    stdout=subprocess.PIPE, text=True) if sessionBus else None
        self.busAddress = self.bus.stdout.readline().strip() if self.bus else None
        self.scratch = pathlib.Path(tempfile.mkdtemp(prefix="korvalinde-bench-"))
        self.runs = 0

    def close(self):
        self.xvfb.close()
        if self.bus:
            self.bus.terminate()
            self.bus.wait()
        self.server.shutdown()
        shutil.rmtree(self.scratch, ignore_errors=True)

    def environment(self, extra):
        env = {k: v for k, v in os.environ.items() if not k.startswith(("WEBKIT_", "XDG_"))
               and k not in ("LOCALAPPDATA", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        if self.busAddress:
            env["DBUS_SESSION_BUS_ADDRESS"] = self.busAddress
        self.runs += 1
        home = self.scratch / f"home-{self.runs}"  # a fresh profile every run
        home.mkdir()
        return {**env, **extra, "DISPLAY": self.display, "HOME": str(home)}

    def run(self, name, extra=None, page=PAGE, settle=2.0):
        """(ms to the first request, MiB of PSS once loaded or ms the page reported)."""
        env = self.environment(extra or {})
        command = [part.replace("{home}", env["HOME"]) for part in self.programs[name]]
        self.server.reset(page)
        start = time.monotonic()
        process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        try:
            if not self.server.requested.wait(30):
                raise RuntimeError(f"{name} did not ask for the page")
            startup = (self.server.firstRequest - start) * 1000
            if page is BRIDGE_PAGE:
                if not self.server.resulted.wait(300):
                    raise RuntimeError(f"{name} did not finish the bridge calls")
                return round(startup), round(self.server.result)
            if not self.server.loaded.wait(30):
                raise RuntimeError(f"{name} did not load the page")
            time.sleep(settle)  # let the processes settle after the load
            return round(startup), round(sum(processes.pss_kib(pid) for pid in processes.tree(process.pid)) / 1024, 1)
        finally:
            os.killpg(process.pid, signal.SIGKILL)
            process.wait()


# ---- Wine -------------------------------------------------------------------


class Wine:
    """All programs in one Wine session that stays up for the whole run, as
    on a desktop: one prefix, one wineserver with its services and desktop
    process already running, one X server and one watcher of its windows.

    The session runs on one processor. A start under Wine is thousands of
    synchronous round trips between the program, wineserver and the X
    server; spread over processors, each one waits for another processor to
    wake, which on a virtual machine costs more than the work: unpinned, the
    same box takes 3-4 times as long and single runs spread twofold, so the
    figure would measure the machine's wake-ups, not the programs."""

    def __init__(self, build, cpu):
        self.programs = {"Korvalinde.exe": build / "src" / "win32" / "Korvalinde.exe",
                         "message box only": build / "tests" / "e2e" / "wine" / "message_box_probe.exe",
                         "box with manifest": build / "bench" / "message_box_manifest_probe.exe"}
        for path in self.programs.values():
            if not path.is_file():
                sys.exit(f"{path} is missing: build the windows preset first")
        os.environ.setdefault("KORVALINDE_WINE_WORK", str(build / "bench" / "wine-work"))
        sys.path.insert(0, str(ROOT / "tests" / "e2e" / "wine"))
        import wine_harness
        self.harness = wine_harness
        self.root = wine_harness.WORK / "bench"
        shutil.rmtree(self.root, ignore_errors=True)
        self.root.mkdir(parents=True)
        prefix = wine_harness.Prefix(self.root)
        # Should a box be answered after all, the download link goes nowhere.
        prefix.addKey("user", r"Software\Wine\WineBrowser", {"Browsers": "/bin/true"})
        # The X server and wineserver inherit the processor, the programs get
        # it from taskset; this script and its watcher run anywhere.
        mine = os.sched_getaffinity(0)
        cpus = mine if cpu == "all" else {max(mine) if cpu == "last" else int(cpu)}
        self.pinned = ["taskset", "--cpu-list", ",".join(str(c) for c in sorted(cpus))]
        os.sched_setaffinity(0, cpus)
        try:
            self.x = wine_harness.XServer()
            env = {k: v for k, v in os.environ.items()
                   if not k.startswith(("WINE", "KORVALINDE_FAKE_WEBVIEW2_")) and k != "LOCALAPPDATA"}
            self.env = dict(env, WINEPREFIX=str(prefix.path), DISPLAY=self.x.display, WINEDEBUG="-all",
                            WINEDLLOVERRIDES="mscoree,mshtml=")
            subprocess.run(["wineserver", "-p"], env=self.env, check=True, timeout=30)
        finally:
            os.sched_setaffinity(0, mine)
        # Every window mapped on the display, stamped as xev reports it, so
        # that looking at one window never delays the time of the next.
        self.maps = queue.Queue()
        self.watcher = subprocess.Popen(["stdbuf", "-oL", "xev", "-display", self.x.display, "-root", "-event",
                                         "substructure"], stdout=subprocess.PIPE, text=True)
        threading.Thread(target=self.watch, daemon=True).start()
        time.sleep(0.3)  # xev has selected the root window's events

    def close(self):
        self.watcher.kill()
        self.watcher.wait()
        subprocess.run(["wineserver", "-k"], env=self.env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                       timeout=30)
        self.x.stop()

    def watch(self):
        """(time, window) of each top-level window mapped; override-redirect ones left out."""
        lines = iter(self.watcher.stdout)
        for line in lines:
            if line.startswith("MapNotify event"):
                mapped = time.monotonic()
                detail = next(lines, "")  # "event 0x.., window 0x.., override NO"
                if "override NO" in detail:
                    self.maps.put((mapped, detail.split("window ")[1].split(",")[0]))

    def isMessageBox(self, window):
        """Wine gives a message box a fixed size (the same minimum and maximum)."""
        hints = subprocess.run(["xprop", "-display", self.x.display, "-id", window, "WM_NORMAL_HINTS"],
                               capture_output=True, text=True).stdout
        sizes = [line.split(":")[1].strip() for line in hints.splitlines()
                 if "minimum size" in line or "maximum size" in line]
        return len(sizes) == 2 and sizes[0] == sizes[1]

    def run(self, name):
        """ms from the process start to its message box mapped."""
        time.sleep(0.5)  # the last run's process is gone and the server quiet
        while not self.maps.empty():
            self.maps.get_nowait()
        started = time.monotonic()
        process = subprocess.Popen([*self.pinned, "wine", str(self.programs[name])], env=self.env, cwd=self.root,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            deadline = started + 60
            while True:
                try:
                    mapped, window = self.maps.get(timeout=max(0.0, deadline - time.monotonic()))
                except queue.Empty:
                    raise RuntimeError(f"{name} showed no message box") from None
                if self.isMessageBox(window):
                    return round((mapped - started) * 1000)
        finally:
            process.kill()
            process.wait()


def strippedSize(path):
    with tempfile.TemporaryDirectory() as folder:
        stripped = pathlib.Path(folder) / path.name
        subprocess.run(["x86_64-w64-mingw32-strip", "-o", str(stripped), str(path)], check=True)
        return stripped.stat().st_size


# ---- the figures ------------------------------------------------------------


def interleaved(rounds, names, measure, label):
    """Yields {name: measure(name)} per round, the order reversed every other round."""
    for number in range(rounds):
        results = {}
        for name in names if number % 2 == 0 else list(reversed(names)):
            results[name] = measure(name)
            print(f"{label}: round {number + 1} {name:16} {results[name]}", flush=True)
        yield results


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--wine-rounds", type=int, default=25,
                        help="rounds of the wine figures, whose runs are short")
    parser.add_argument("--wine-cpu", default="last",
                        help="the processor the Wine session runs on: a number, 'last' or 'all' (not pinned)")
    parser.add_argument("--linux", type=pathlib.Path, default=ROOT / "build" / "linux-dev")
    parser.add_argument("--windows", type=pathlib.Path, default=ROOT / "build" / "windows")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--no-session-bus", action="store_true",
                        help="run the Linux programs without a session message bus, as on a bare server")
    parser.add_argument("--only", nargs="*", default=["size", "start", "memory", "overhead", "bridge", "wine"])
    options = parser.parse_args()
    # Stopped from outside: still end the X server, bus and programs it started.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(1))
    wanted = set(options.only)
    figures = []

    if "size" in wanted:
        exe = options.windows.resolve() / "src" / "win32" / "Korvalinde.exe"
        size = strippedSize(exe)
        figure = Figure("Korvalinde.exe stripped, with resources", "Korvalinde.exe", "200 KiB", "bytes", "<= 1.00")
        figure.rounds.append((size, SIZE_BUDGET))
        figures.append(figure)
        print(f"size: {size:,} bytes, {SIZE_BUDGET - size:,} bytes below 200 KiB", flush=True)

    if wanted & {"start", "memory", "overhead", "bridge"}:
        linux = Linux(options.linux.resolve(), options.chromium, not options.no_session_bus)
        try:
            if wanted & {"start", "memory"}:
                start = Figure("Linux start -> first request for the page", "korvalinde", "chromium --app", "ms",
                               "<= 0.80")
                memory = Figure("Linux memory, PSS of all processes, page loaded", "korvalinde", "chromium",
                                "MiB", "<= 0.65")
                for r in interleaved(options.rounds, ["korvalinde", "chromium"], linux.run, "start, memory"):
                    start.rounds.append((r["korvalinde"][0], r["chromium"][0]))
                    memory.rounds.append((r["korvalinde"][1], r["chromium"][1]))
                figures += [f for f, key in ((start, "start"), (memory, "memory")) if key in wanted]

            if "overhead" in wanted:
                for label, extra in CONFIGURATIONS.items():
                    start = Figure(f"Linux own overhead, start, {label}", "korvalinde", "bare WebKitGTK window",
                                   "ms", "<= 1.05")
                    memory = Figure(f"Linux own overhead, memory, {label}", "korvalinde", "bare WebKitGTK window",
                                    "MiB", "(shown for reference)")
                    for r in interleaved(options.rounds, ["korvalinde", "bare"],
                                         lambda name: linux.run(name, extra), label):
                        start.rounds.append((r["korvalinde"][0], r["bare"][0]))
                        memory.rounds.append((r["korvalinde"][1], r["bare"][1]))
                    figures += [start, memory]

            if "bridge" in wanted:
                bridge = Figure(f"Linux bridge, {BRIDGE_CALLS:,} sequential round trips", "korvalinde",
                                "bare script message -> evaluate", "ms", ">= 1.00 (as fast)", higherIsBetter=True)
                for r in interleaved(options.rounds, ["korvalinde", "bare"],
                                     lambda name: linux.run(name, page=BRIDGE_PAGE)[1], "bridge"):
                    bridge.rounds.append((r["korvalinde"], r["bare"]))
                figures.append(bridge)
        finally:
            linux.close()

    if "wine" in wanted:
        wine = Wine(options.windows.resolve(), options.wine_cpu)
        try:
            box = Figure("Wine start -> missing-runtime box on screen", "Korvalinde.exe", "message box only", "ms",
                         "<= 1.20")
            own = Figure("Wine start -> missing-runtime box on screen, the manifest's cost apart", "Korvalinde.exe",
                         "box with manifest", "ms", "(shown for reference)")
            for _ in range(2):  # warm-up: the session's first windows, the files in the page cache
                for name in wine.programs:
                    wine.run(name)
            for r in interleaved(options.wine_rounds, list(wine.programs), wine.run, "wine"):
                box.rounds.append((r["Korvalinde.exe"], r["message box only"]))
                own.rounds.append((r["Korvalinde.exe"], r["box with manifest"]))
            figures += [box, own]
        finally:
            wine.close()

    print()
    for figure in figures:
        print(figure.report())


if __name__ == "__main__":
    main()
