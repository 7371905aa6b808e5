#!/usr/bin/env python3
"""Start-up time and memory of the Linux program against `chromium --app`.

    python3 bench/linux_startup.py [--program build/linux-dev/src/gtk/korvalinde] [--rounds 5]

Both load the same page from a local server at the program's application
address (a linux-dev build: http://127.0.0.1:47613), each with a fresh profile,
under a private Xvfb. Measured per run:
  - time from process start to the server seeing the request for the page;
  - memory once the page has loaded: the sum of PSS over the process and all
    its descendants (WebKit's web and network processes, Chromium's renderer,
    GPU and utility processes).
Prints the medians and the ratios korvalinde / chromium. Not a test.

Chromium runs with --disable-gpu; WebKit under Xvfb composites with Mesa's
software GL instead, which costs its web process about 90 MiB. The run
"korvalinde-nocomp" (WEBKIT_DISABLE_COMPOSITING_MODE=1) shows that share.
"""
import argparse
import http.server
import os
import pathlib
import shutil
import signal
import statistics
import subprocess
import tempfile
import threading
import time

PORT = 47613
ADDRESS = f"http://127.0.0.1:{PORT}"
PAGE = b"""<!doctype html>
<meta charset="utf-8">
<title>Benchmark page</title>
<h1>Korvalinde benchmark</h1>
<p>A small page with a little script, loaded by both contenders.</p>
<ul>""" + b"".join(b"<li><a href='/p%d'>Item %d</a></li>" % (i, i) for i in range(50)) + b"""</ul>
<script>addEventListener('load', function () { fetch('/loaded', { method: 'POST' }); });</script>
"""
CHROMIUM_FLAGS = ["--no-first-run", "--disable-background-networking", "--disable-component-update",
                  "--disable-sync", "--disable-gpu"]


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self):
        super().__init__(("127.0.0.1", PORT), Handler)
        self.reset()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def reset(self):
        self.first_request = None
        self.loaded = threading.Event()
        self.requested = threading.Event()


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
        if self.path == "/":
            if self.server.first_request is None:
                self.server.first_request = time.monotonic()
                self.server.requested.set()
            self.reply(200, PAGE)
        else:
            self.reply(404)

    def do_POST(self):
        self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/loaded":
            self.server.loaded.set()
        self.reply(204)


def start_xvfb():
    read, write = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1600x1000x24", "-nolisten", "tcp", "-noreset"],
                            pass_fds=[write], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        return xvfb, ":" + pipe.readline().strip()


def descendants(root):
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(stat.parent.name))
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def pss_kib(pid):
    try:
        for line in pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text().splitlines():
            if line.startswith("Pss:"):
                return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure(server, command, env):
    server.reset()
    start = time.monotonic()
    process = subprocess.Popen(command, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               start_new_session=True)
    try:
        if not server.requested.wait(30) or not server.loaded.wait(30):
            raise RuntimeError(f"{command[0]} did not load the page")
        startup = server.first_request - start
        time.sleep(2)  # let the processes settle after the load
        pids = descendants(process.pid)
        memory = sum(pss_kib(pid) for pid in pids)
        return startup, memory, len(pids)
    finally:
        os.killpg(process.pid, signal.SIGKILL)
        process.wait()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--program", default="build/linux-dev/src/gtk/korvalinde")
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--rounds", type=int, default=5)
    options = parser.parse_args()
    program = str(pathlib.Path(options.program).resolve())

    server = Server()
    xvfb, display = start_xvfb()
    scratch = pathlib.Path(tempfile.mkdtemp(prefix="korvalinde-bench-"))
    results = {"korvalinde": [], "korvalinde-nocomp": [], "chromium": []}
    try:
        for round_number in range(options.rounds):
            env = {k: v for k, v in os.environ.items()
                   if k not in ("LOCALAPPDATA", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "WAYLAND_DISPLAY")}
            env["DISPLAY"] = display
            chromium = [options.chromium, *CHROMIUM_FLAGS, "--user-data-dir={home}/chromium", f"--app={ADDRESS}/"]
            if os.geteuid() == 0:
                chromium.insert(1, "--no-sandbox")
            # Alternate which goes first, so neither always gets the warmer caches.
            order = [("korvalinde", [program], {}), ("korvalinde-nocomp", [program],
                     {"WEBKIT_DISABLE_COMPOSITING_MODE": "1"}), ("chromium", chromium, {})]
            for name, command, extra in order if round_number % 2 == 0 else reversed(order):
                home = scratch / f"{name}-{round_number}"  # a fresh profile every run
                home.mkdir()
                command = [part.replace("{home}", str(home)) for part in command]
                startup, memory, count = measure(server, command, {**env, **extra, "HOME": str(home)})
                results[name].append((startup, memory))
                print(f"round {round_number + 1} {name:17}: start-up {startup * 1000:6.0f} ms, "
                      f"memory {memory / 1024:6.1f} MiB in {count} processes", flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
        server.shutdown()
        shutil.rmtree(scratch, ignore_errors=True)

    medians = {name: (statistics.median(r[0] for r in runs), statistics.median(r[1] for r in runs))
               for name, runs in results.items()}
    print()
    for name, (startup, memory) in medians.items():
        print(f"median {name:17}: start-up {startup * 1000:6.0f} ms, memory {memory / 1024:6.1f} MiB")
    c = medians["chromium"]
    for name in ("korvalinde", "korvalinde-nocomp"):
        k = medians[name]
        print(f"ratio {name}/chromium: start-up {k[0] / c[0]:.2f}, memory {k[1] / c[1]:.2f}")


if __name__ == "__main__":
    main()
