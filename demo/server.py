#!/usr/bin/env python3
"""The demo web application for Korvalinde.

    python3 demo/server.py [--port PORT]

Listens on 127.0.0.1 only. The application is http://127.0.0.1:PORT, by
default the dev builds' application address (preset dev-address in
CMakePresets.json); the same server answers as http://localhost:PORT,
which the browser counts as another origin, so cross-origin links and
window.open calls can be tried without the network.
"""
import argparse
import html
import http.server
import json
import pathlib
import urllib.parse

WWW = pathlib.Path(__file__).resolve().parent / "www"
PRESETS = pathlib.Path(__file__).resolve().parent.parent / "CMakePresets.json"
COOKIE = "korvalinde_demo_user"
LOGIN_DAYS = 30


def user_of(headers):
    for part in headers.get("Cookie", "").split(";"):
        name, _, value = part.strip().partition("=")
        if name == COOKIE and value:
            return urllib.parse.unquote(value)
    return None


class Demo(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def send(self, status, body, content_type="text/html; charset=utf-8", headers=()):
        data = body.encode() if isinstance(body, str) else body
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def page(self, name, **values):
        text = (WWW / name).read_text(encoding="utf-8")
        port = self.server.server_address[1]
        values = {"app": f"http://127.0.0.1:{port}", "other": f"http://localhost:{port}", **values}
        for key, value in values.items():
            text = text.replace("{{" + key + "}}", value)
        return text

    def do_GET(self):
        path = urllib.parse.urlsplit(self.path).path
        other_origin = self.headers.get("Host", "").startswith("localhost")
        if path == "/" and other_origin:
            self.send(200, self.page("elsewhere.html"))
        elif path == "/":
            user = user_of(self.headers)
            login = self.page("logged-in.html", user=html.escape(user)) if user else self.page("login-form.html")
            self.send(200, self.page("index.html", login=login))
        elif path in ("/second.html", "/popup.html", "/elsewhere.html"):
            self.send(200, self.page(path.lstrip("/")))
        elif path == "/style.css":
            self.send(200, (WWW / "style.css").read_bytes(), "text/css; charset=utf-8")
        else:
            self.send(404, "Not found", "text/plain; charset=utf-8")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        form = urllib.parse.parse_qs(self.rfile.read(length).decode())
        if self.path == "/login":
            user = form.get("name", [""])[0].strip()[:40] or "guest"
            cookie = (f"{COOKIE}={urllib.parse.quote(user)}; Max-Age={LOGIN_DAYS * 86400}; "
                      "Path=/; HttpOnly; SameSite=Lax")
            self.send(303, "", headers=[("Location", "/"), ("Set-Cookie", cookie)])
        elif self.path == "/logout":
            self.send(303, "", headers=[("Location", "/"), ("Set-Cookie", f"{COOKIE}=; Max-Age=0; Path=/")])
        else:
            self.send(404, "Not found", "text/plain; charset=utf-8")

    def log_message(self, format, *args):
        print(f"{self.headers.get('Host', '?')} {format % args}", flush=True)


def dev_port():
    """The port of the address the dev builds are configured with, written once in the presets."""
    presets = json.loads(PRESETS.read_text())["configurePresets"]
    address = next(p for p in presets if p["name"] == "dev-address")["cacheVariables"]["KORVALINDE_APP_ADDRESS"]
    return int(address.rsplit(":", 1)[1])


def main():
    parser = argparse.ArgumentParser(description="Korvalinde's demo web application")
    parser.add_argument("--port", type=int, default=None, help="default: the dev builds' port")
    port = parser.parse_args().port or dev_port()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Demo)
    print(f"Korvalinde demo: http://127.0.0.1:{port} (other origin: http://localhost:{port})", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
