"""Drives the real Linux program under Xvfb against a local test web application.

The program is built with a loopback application address; the test server
listens on that port and answers both http://127.0.0.1:PORT (the application)
and http://localhost:PORT (another origin). A recording xdg-open placed first
on PATH stands in for the desktop's opener.

Each test runs in a network of its own (tests/support/own_network.py), where
its server alone has that port, and with its own X server and home, so the
tests can run at the same time.
"""
import ast
import base64
import ctypes
import ctypes.util
import http.server
import json
import os
import pathlib
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parents[2]))
from support import processes  # noqa: E402
from support.waiting import wait_for  # noqa: E402,F401  (the tests' own name for it)
from support.xvfb import Xvfb  # noqa: E402

PROGRAM = os.environ.get("KORVALINDE_PROGRAM", "")
APP_ADDRESS = os.environ.get("KORVALINDE_APP_ADDRESS", "")
PORT = int(APP_ADDRESS.rsplit(":", 1)[1]) if re.fullmatch(r"http://127\.0\.0\.1:\d+", APP_ADDRESS) else 0
OTHER_ORIGIN = f"http://localhost:{PORT}"
PAGES = pathlib.Path(__file__).resolve().parent / "pages"
SCREEN = (1600, 1000)


def program_tree(root):
    """The program's process and all its descendants (the web and network processes)."""
    return processes.tree(root)


def web_processes(root):
    """Pids of WebKit's web processes below the program (the sandbox may sit between)."""
    return processes.descendants_named(root, "WebKitWebProces")


class Display(Xvfb):
    """A private X server, with what the tests ask of it."""

    def __init__(self, size=SCREEN):
        super().__init__(size)

    def run(self, *command):
        return subprocess.run(command, env={**os.environ, "DISPLAY": self.name},
                              capture_output=True, text=True, check=False).stdout

    def stacking(self):
        """The root's children from the bottom of the stack to the top, as
        xdotool names them (decimal ids)."""
        x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                                   ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                                   ctypes.POINTER(ctypes.c_uint)]
        x11.XFree.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        display = x11.XOpenDisplay(self.name.encode())
        try:
            root, parent, count = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_uint()
            children = ctypes.POINTER(ctypes.c_ulong)()
            if not x11.XQueryTree(display, x11.XDefaultRootWindow(display), ctypes.byref(root), ctypes.byref(parent),
                                  ctypes.byref(children), ctypes.byref(count)):
                return []
            order = [str(children[i]) for i in range(count.value)]
            if children:
                x11.XFree(children)
            return order
        finally:
            x11.XCloseDisplay(display)

    def above(self, upper, lower):
        """Whether window `upper` is stacked above window `lower`."""
        order = self.stacking()
        return str(upper) in order and str(lower) in order and order.index(str(upper)) > order.index(str(lower))

    def focus(self):
        return self.run("xdotool", "getwindowfocus").strip()

    def mapped_windows(self):
        """Ids of the root's children that are on screen (menus included)."""
        tree = self.run("xwininfo", "-root", "-children")
        ids = re.findall(r"^\s+(0x[0-9a-f]+)", tree, re.M)
        return {i for i in ids if "IsViewable" in self.run("xwininfo", "-id", i)}


class _Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def _record(self):
        self.server.record({"method": self.command, "host": self.headers.get("Host", ""),
                            "path": self.path, "cookie": self.headers.get("Cookie", "")})

    def _send(self, status, body=b"", content_type="text/html; charset=utf-8", headers=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        self._record()
        path = urllib.parse.urlsplit(self.path).path
        if path == "/command":
            self._send(200, self.server.command.encode(), content_type="text/plain")
            return
        if path == "/held":  # a page's long poll: answered once the test lets one go
            answered = self.server.held.acquire(timeout=60)
            self._send(200 if answered else 504, b"held" if answered else b"", content_type="text/plain",
                       headers=[("Access-Control-Allow-Origin", "*")])
            return
        if path == "/redirect":  # to the address in "to"
            target = urllib.parse.parse_qs(urllib.parse.urlsplit(self.path).query).get("to", ["/"])[0]
            self._send(302, headers=[("Location", target)])
            return
        if path in self.server.files:
            content_type, body = self.server.files[path]
            self._send(200, body, content_type=content_type)
            return
        if path in self.server.downloads:
            name, body, *cut = self.server.downloads[path]
            attachment = [("Content-Disposition", f'attachment; filename="{name}"')]
            if not cut:
                self._send(200, body, content_type="application/octet-stream", headers=attachment)
                return
            # Half the body, then the connection breaks, as a server going down mid-download.
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            for header, value in attachment:
                self.send_header(header, value)
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            if cut == ["hold"]:  # the rest once the test releases it
                self.server.release.wait(120)
                self.wfile.write(body[len(body) // 2:])
                return
            if cut == ["stall"]:  # a slow server: the rest never comes while the test runs
                self.server.closing.wait(120)
            self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
            return
        if path in self.server.protected and not self._signed_in(self.server.protected[path]):
            self._send(401, b"not signed in", headers=[("WWW-Authenticate", 'Basic realm="Korvalinde test"')])
            return
        name = self.server.home if path == "/" else path.lstrip("/")
        page = PAGES / name
        if "/" in name or not page.is_file():
            self._send(404, b"not found")
            return
        self._send(self.server.statuses.get(path, 200), page.read_bytes(),
                   headers=self.server.home_headers if path == "/" else ())

    def _signed_in(self, credentials):
        given = self.headers.get("Authorization", "")
        return given == "Basic " + base64.b64encode(":".join(credentials).encode()).decode()

    def do_POST(self):
        self._record()
        body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
        if self.path == "/report":
            self.server.report(json.loads(body))
        self._send(204)


class AppServer(http.server.ThreadingHTTPServer):
    """The test web application: serves pages/, records requests and reports."""

    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, home="blank.html", home_headers=(), statuses=None):
        super().__init__(("127.0.0.1", PORT), _Handler)
        self.home = home
        self.home_headers = list(home_headers)
        self.statuses = dict(statuses or {})  # path -> HTTP status sent with its page
        # path -> (file name, body[, "cut" | "stall" | "hold"]) sent as an attachment, or half of it
        # (the rest of a held one once `release` is set)
        self.downloads = {}
        self.files = {}  # path -> (content type, body) made by the test, such as its videos
        self.protected = {}  # path -> (user, password) of HTTP Basic authentication
        self.closing = threading.Event()
        self.release = threading.Event()
        self.requests = []
        self.reports = []
        self.connections = []
        self.command = ""  # what a page polling /command is told to do next
        self.held = threading.Semaphore(0)  # one release answers one request for /held
        self._lock = threading.Lock()
        threading.Thread(target=self.serve_forever, daemon=True).start()

    def record(self, request):
        with self._lock:
            self.requests.append(request)

    def report(self, report):
        with self._lock:
            self.reports.append(report)

    def requested(self, path, host=f"127.0.0.1:{PORT}"):
        with self._lock:
            return [r for r in self.requests if r["path"] == path and r["host"] == host and r["method"] == "GET"]

    def wait_report(self, kind, timeout=15.0):
        def find():
            with self._lock:
                return next((r for r in self.reports if r.get("kind") == kind), None)
        return wait_for(find, timeout, f"a '{kind}' report")

    def get_request(self):
        connection, address = super().get_request()
        with self._lock:
            self.connections.append(connection)
        return connection, address

    def reports_of(self, kind):
        with self._lock:
            return [r for r in self.reports if r.get("kind") == kind]

    def close(self):
        """Stops listening and hangs up on kept-alive connections too, as a
        server that went down would."""
        self.closing.set()
        self.shutdown()
        self.server_close()
        with self._lock:
            for connection in self.connections:
                try:
                    connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass
            self.connections.clear()


class DeadServer:
    """Listens on the application's port, reads each request and hangs up
    without an answer (a server restarting behind its socket), recording when
    each connection came, and when each request for a path came."""

    def __init__(self):
        self.socket = socket.create_server(("127.0.0.1", PORT), reuse_port=False)
        self.times = []
        self.requests = []  # (time, path)
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()

    def _serve(self):
        while True:
            try:
                connection, _ = self.socket.accept()
            except OSError:
                return
            self.times.append(time.monotonic())
            with connection:
                connection.settimeout(5)
                try:
                    request = connection.recv(65536).split(b"\r\n", 1)[0].split()
                except OSError:
                    continue
                if len(request) == 3:
                    self.requests.append((time.monotonic(), request[1].decode()))

    def close(self):
        if self.socket.fileno() == -1:
            return
        self.socket.shutdown(socket.SHUT_RDWR)
        self.socket.close()
        self._thread.join(timeout=10)


# Xlib's default answer to an error (a window not yet on screen) ends the process.
_IGNORE_X_ERROR = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)


def window_image(display_name, window, x, y, width, height):
    """The pixels of a part of a window, as PNG bytes (ImageMagick's import)."""
    return subprocess.run(["import", "-display", display_name, "-window", str(window), "-crop",
                           f"{width}x{height}+{x}+{y}", "png:-"], capture_output=True, check=True).stdout


def pixel(display_name, window, x, y):
    """The colour at (x, y) of a window, as (red, green, blue) at 24 bits a
    pixel; None while the window is not on screen."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
    x11.XSetErrorHandler(ctypes.cast(_IGNORE_X_ERROR, ctypes.c_void_p))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XGetImage.restype = ctypes.c_void_p
    x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                              ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
    x11.XGetPixel.restype = ctypes.c_ulong
    x11.XGetPixel.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.c_int]
    x11.XDestroyImage.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    try:
        image = x11.XGetImage(display, window, x, y, 1, 1, 0xFFFFFFFF, 2)  # AllPlanes, ZPixmap
        if not image:
            return None
        value = x11.XGetPixel(image, 0, 0)
        x11.XDestroyImage(image)
        return (value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF
    finally:
        x11.XCloseDisplay(display)


class Recorder:
    """An xdg-open that appends its arguments, as a JSON list, to a file."""

    def __init__(self, folder):
        self.bin = folder / "bin"
        self.bin.mkdir()
        self.log = folder / "opened.jsonl"
        script = self.bin / "xdg-open"
        script.write_text("#!/usr/bin/python3\nimport json, sys\n"
                          f"with open({str(self.log)!r}, 'a') as f:\n"
                          "    f.write(json.dumps(sys.argv[1:]) + '\\n')\n")
        script.chmod(0o755)

    def calls(self):
        if not self.log.exists():
            return []
        return [json.loads(line) for line in self.log.read_text().splitlines()]


class Program:
    """One run of the built program."""

    def __init__(self, display, recorder, environment, arguments=(), cwd=None):
        # No session bus but the test's own: another test's program there
        # would take this start over. No XDG folder either but those below
        # the test's home, which tests running at the same time never share.
        env = {k: v for k, v in os.environ.items()
               if k not in ("DISPLAY", "WAYLAND_DISPLAY", "LOCALAPPDATA", "DBUS_SESSION_BUS_ADDRESS")
               and not k.startswith("XDG_")}
        env["PATH"] = f"{recorder.bin}:{env.get('PATH', '/usr/bin:/bin')}"
        if display:
            env["DISPLAY"] = display.name
        env.update(environment)
        self.display = display
        self.process = subprocess.Popen([PROGRAM, *arguments], env=env, cwd=cwd, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        self.window = None

    def windows(self):
        """The program's windows on screen, by their title: the program's
        name alone, or after a page's title."""
        return self.display.run("xdotool", "search", "--onlyvisible", "--name", "Korvalinde$").split()

    def wait_window(self):
        def find():
            found = self.windows()
            return found[0] if found else None
        self.window = wait_for(find, 15, "the program's window")
        return self.window

    def geometry(self, window=None):
        out = self.display.run("xdotool", "getwindowgeometry", "--shell", window or self.window)
        values = dict(line.split("=", 1) for line in out.split())
        return tuple(int(values[k]) for k in ("X", "Y", "WIDTH", "HEIGHT"))

    def click(self, rect, button=1, window=None, times=1):
        """Clicks the middle of a page element's rectangle (CSS pixels = window pixels);
        `times` 2 is a double click."""
        x = int(rect["x"] + rect["width"] / 2)
        y = int(rect["y"] + rect["height"] / 2)
        self.display.run("xdotool", "mousemove", "--window", window or self.window, str(x), str(y),
                         "sleep", "0.1", "click", "--repeat", str(times), "--delay", "120", str(button))

    def zombie_children(self):
        return processes.zombie_children(self.process.pid)

    def running(self):
        return self.process.poll() is None

    def close_window(self):
        """Destroys the window from outside, as xdotool windowclose does."""
        self.display.run("xdotool", "windowclose", self.window)

    def ask_window_manager_close(self):
        """Sends WM_DELETE_WINDOW, what a window manager's close button sends."""
        send_delete_window(self.display.name, int(self.window))

    def wait(self, timeout=15):
        try:
            out, err = self.process.communicate(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            raise
        return self.process.returncode, out, err

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.communicate()


def set_root_window_property(display_name, name, value):
    """Sets a property of type WINDOW (one window id) on the root window, as
    a window manager sets its check window; xprop cannot write that type."""
    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XChangeProperty.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_int,
                                    ctypes.c_int, ctypes.c_void_p, ctypes.c_int]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    window = ctypes.c_ulong(value)
    x11.XChangeProperty(display, x11.XDefaultRootWindow(display), x11.XInternAtom(display, name.encode(), 0),
                        33, 32, 0, ctypes.byref(window), 1)  # XA_WINDOW, PropModeReplace
    x11.XSync(display, 0)
    x11.XCloseDisplay(display)


def send_delete_window(display_name, window):
    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                    ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
    x11.XFlush.argtypes = [ctypes.c_void_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(display_name.encode())
    event = Event()
    event.xclient.type = 33  # ClientMessage
    event.xclient.window = window
    event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
    event.xclient.format = 32
    event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
    x11.XSendEvent(display, window, 0, 0, ctypes.byref(event))
    x11.XFlush(display)
    x11.XCloseDisplay(display)


class StartupMessages:
    """Records the startup-notification messages (_NET_STARTUP_INFO) that X
    clients send to the root window, as a desktop's launch feedback sees them:
    a list of texts such as 'remove: ID=...'."""

    def __init__(self, display_name):
        self.messages = []
        self._parts = {}
        self._stop = threading.Event()
        x11 = self._x11 = ctypes.CDLL(ctypes.util.find_library("X11"))
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XDefaultRootWindow.restype = ctypes.c_ulong
        x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
        x11.XInternAtom.restype = ctypes.c_ulong
        x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        x11.XPending.argtypes = [ctypes.c_void_p]
        x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
        x11.XFlush.argtypes = [ctypes.c_void_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._display = x11.XOpenDisplay(display_name.encode())
        self._begin = x11.XInternAtom(self._display, b"_NET_STARTUP_INFO_BEGIN", 0)
        self._more = x11.XInternAtom(self._display, b"_NET_STARTUP_INFO", 0)
        x11.XSelectInput(self._display, x11.XDefaultRootWindow(self._display), 1 << 22)  # PropertyChangeMask
        x11.XFlush(self._display)
        self._thread = threading.Thread(target=self._read, daemon=True)
        self._thread.start()

    def _read(self):
        event = (ctypes.c_long * 24)()
        while not self._stop.is_set():
            if not self._x11.XPending(self._display):
                time.sleep(0.02)
                continue
            self._x11.XNextEvent(self._display, event)
            if event[0] & 0xFFFFFFFF != 33:  # ClientMessage
                continue
            # type, serial, send_event, display, window, message_type, format, then 20 bytes of text
            window, kind = event[4], event[5]
            if kind not in (self._begin, self._more):
                continue
            text = self._parts.pop(window, b"") if kind == self._more else b""
            text += ctypes.string_at(ctypes.addressof(event) + 7 * 8, 20)
            if b"\0" in text:
                self.messages.append(text.split(b"\0", 1)[0].decode())
            else:
                self._parts[window] = text

    def close(self):
        self._stop.set()
        self._thread.join(timeout=5)
        self._x11.XCloseDisplay(self._display)


class SessionBus:
    """A desktop session's message bus of its own."""

    def __init__(self):
        # The accessibility bus it starts puts its socket in the runtime
        # folder, else in the home's cache, which tests at the same time share.
        self.runtime = tempfile.mkdtemp(prefix="korvalinde-bus-")
        self.process = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address"],
                                        env={**os.environ, "XDG_RUNTIME_DIR": self.runtime},
                                        stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()

    def call(self, address, destination, path, method, *arguments):
        """The reply as a Python value: gdbus prints GVariant text, which for
        strings, numbers, object paths, lists and tuples reads as Python once
        the type words (objectpath, uint32, @a(so) before an empty list) and
        variant brackets go."""
        out = subprocess.run(["gdbus", "call", "--address", address, "--dest", destination, "--object-path", path,
                              "--method", method, *arguments], capture_output=True, text=True, check=True).stdout
        return ast.literal_eval(re.sub(r"objectpath |uint32 |@\S+ |[<>]", "", out))[0]

    def close(self):
        self.process.terminate()
        self.process.wait(timeout=10)
        self.process.stdout.close()
        shutil.rmtree(self.runtime, ignore_errors=True)


class BusService:
    """A desktop service of the test's own (a program built beside the
    tests) on a session bus: started with `arguments`, ready once it says
    so, told what to do a line at a time on its standard input."""

    def __init__(self, bus, program, *arguments):
        self.process = subprocess.Popen([program, *map(str, arguments)],
                                        env={**os.environ, "DBUS_SESSION_BUS_ADDRESS": bus.address},
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        assert self.process.stdout.readline().strip() == "ready"

    def tell(self, line):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()

    def close(self):
        self.process.kill()
        self.process.wait()
        self.process.stdin.close()
        self.process.stdout.close()


class ScreenReader:
    """What assistive technology reads of the program on a session bus's
    accessibility bus: the role and name of each widget on screen, as a
    screen reader announces them (the page's own content, which WebKit's web
    process serves, left out)."""

    ROOT = "/org/a11y/atspi/accessible/root"
    SHOWING = 25  # AT-SPI's state bit

    def __init__(self, bus):
        self.bus = bus

    def _accessible(self, a11y, name, path, method, *arguments):
        return self.bus.call(a11y, name, path, f"org.a11y.atspi.Accessible.{method}", *arguments)

    def _property(self, a11y, name, path, what):
        return self.bus.call(a11y, name, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible",
                             what)

    def widgets(self, application="korvalinde"):
        """[(role, name)] of the program's showing widgets, depth first; [] until it is registered."""
        a11y = self.bus.call(self.bus.address, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        for name, path in self._accessible(a11y, "org.a11y.atspi.Registry", self.ROOT, "GetChildren"):
            try:
                if self._property(a11y, name, path, "Name") == application:
                    return self._walk(a11y, name, path)[1:]
            except subprocess.CalledProcessError:
                continue  # an application that has just gone
        return []

    def _walk(self, a11y, name, path):
        states = self._accessible(a11y, name, path, "GetState")
        if not states[0] & (1 << self.SHOWING) and path != self.ROOT:
            return []
        found = [(self._accessible(a11y, name, path, "GetRoleName"), self._property(a11y, name, path, "Name"))]
        for child, child_path in self._accessible(a11y, name, path, "GetChildren"):
            if child == name:
                found += self._walk(a11y, child, child_path)
        return found


class Workspace:
    """A temporary home for one test class: recorder, display, server."""

    def __init__(self, with_display=True, screen=SCREEN):
        self.folder = pathlib.Path(tempfile.mkdtemp(prefix="korvalinde-e2e-"))
        self.recorder = Recorder(self.folder)
        self.display = Display(screen) if with_display else None
        self.home = self.folder / "home"
        self.home.mkdir()

    def environment(self, **extra):
        # A home of its own, so the tests can see everything the program writes.
        env = {"HOME": str(self.home)}
        env.update(extra)
        return env

    def close(self):
        if self.display:
            self.display.close()
        shutil.rmtree(self.folder, ignore_errors=True)


class ClickRun:
    """For a test class whose page reports "beacon-N" for the N-th click on
    its beacon (cls.cases["beacon"]): what the desktop was asked to open, and
    whether the main window still shows the application."""

    beacons = 0

    def opened(self):
        return self.workspace.recorder.calls()

    def still_on_the_application(self):
        type(self).beacons += 1
        self.program.click(self.cases["beacon"], window=self.program.window)
        beacon = self.server.wait_report(f"beacon-{type(self).beacons}")
        self.assertEqual(beacon["href"], f"{APP_ADDRESS}/")


def class_workspace(test_class, home):
    """Workspace and test server for a test class that starts its own runs,
    both cleaned up with the class."""
    workspace = Workspace()
    test_class.addClassCleanup(workspace.close)
    server = AppServer(home=home)
    test_class.addClassCleanup(server.close)
    return workspace, server


def run_on_own_bus(test_class, home):
    """Workspace, test server, a session bus of its own and the program on
    it, for a test class that checks one run; each cleaned up with the class."""
    bus = SessionBus()
    test_class.addClassCleanup(bus.close)
    workspace, server = class_workspace(test_class, home)
    program = Program(workspace.display, workspace.recorder, workspace.environment(DBUS_SESSION_BUS_ADDRESS=bus.address))
    test_class.addClassCleanup(program.kill)
    return workspace, server, bus, program


def start_run(test_class, home, arguments=(), setup=None):
    """Workspace, test server and program for a test class that checks one run,
    each cleaned up with the class, also when the start itself fails.
    `setup(workspace, server)` runs before the program starts."""
    workspace = Workspace()
    test_class.addClassCleanup(workspace.close)
    server = AppServer(home=home)
    test_class.addClassCleanup(server.close)
    if setup:
        setup(workspace, server)
    program = Program(workspace.display, workspace.recorder, workspace.environment(), arguments=arguments)
    test_class.addClassCleanup(program.kill)
    return workspace, server, program
