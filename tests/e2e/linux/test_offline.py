"""The application's server cannot be reached: the program shows its own page,
retries with a back-off, and the application comes back by itself, in every
window of the program on one back-off."""
import time
import unittest

import harness as h

LOGIN = ("Set-Cookie", "login=alice; Max-Age=3600; Path=/; HttpOnly")
OFFLINE_BACKGROUND = (0xF4, 0xF1, 0xEA)
OFFLINE_BUTTON = (0x2B, 0x5F, 0x8A)


class Offline(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace = h.Workspace()
        cls.addClassCleanup(cls.workspace.close)

    def setUp(self):
        self.closers = []

    def tearDown(self):
        for close in reversed(self.closers):
            close()

    def serve(self, **options):
        server = h.AppServer(**options)
        self.closers.append(server.close)
        return server

    def dead_server(self):
        dead = h.DeadServer()
        self.closers.append(dead.close)
        return dead

    def start(self):
        program = h.Program(self.workspace.display, self.workspace.recorder, self.workspace.environment())
        self.closers.append(program.kill)
        program.wait_window()
        return program

    def colour(self, program, x=10, y=10):
        return h.pixel(self.workspace.display.name, int(program.window), x, y)

    def wait_offline_page(self, program):
        h.wait_for(lambda: self.colour(program) == OFFLINE_BACKGROUND, what="the offline page")

    def click_retry(self, program):
        """Clicks the offline page's button, found by its colour down the
        middle; the time of the click. A retry that has just failed may still
        be putting the offline page back, so the button is waited for."""
        x = program.geometry()[2] // 2

        def button():
            return next((y for y in range(0, program.geometry()[3], 4) if self.colour(program, x, y) == OFFLINE_BUTTON),
                        None)

        y = h.wait_for(button, timeout=10, what="the button on the offline page")
        clicked = time.monotonic()
        program.click({"x": x, "y": y, "width": 0, "height": 0})
        return clicked

    def close(self, program):
        program.close_window()
        self.assertEqual(program.wait()[0], 0)

    def test_start_without_the_server_then_the_application_loads_by_itself_with_its_login(self):
        server = self.serve(home_headers=[LOGIN])
        program = self.start()
        server.wait_report("ready")
        self.close(program)
        server.close()

        program = self.start()  # nothing listens: connections are refused
        self.wait_offline_page(program)
        dead = self.dead_server()
        time.sleep(10)
        dead.close()
        # Retries after 1, 2 and 4 s (the first one may fall before the count
        # began). On a busy machine the window may become active only after the
        # first failure, and activation retries at once: one attempt more, at
        # the start; the back-off after it must hold all the same.
        # One attempt may open more than one connection at once.
        attempts = [t for n, t in enumerate(dead.times) if n == 0 or t - dead.times[n - 1] > 0.5]
        gaps = [later - earlier for earlier, later in zip(attempts, attempts[1:])]
        self.assertIn(len(attempts), (2, 3, 4), dead.times)
        backoff = gaps[-2:]
        self.assertTrue(all(gap > 1.5 for gap in backoff), gaps)
        self.assertTrue(all(later > 1.6 * earlier for earlier, later in zip(backoff, backoff[1:])), gaps)
        self.assertEqual(self.colour(program), OFFLINE_BACKGROUND)

        up = time.monotonic()
        server = self.serve()
        ready = server.wait_report("ready", timeout=20)  # the next retry is 8 s after the last
        self.assertLess(time.monotonic() - up, 9)
        self.assertEqual(ready["href"], f"{h.APP_ADDRESS}/")
        self.assertEqual(server.requested("/")[0]["cookie"], "login=alice")
        self.close(program)

    def test_a_server_error_shows_the_servers_page_and_is_not_retried(self):
        server = self.serve(home="servererror.html", statuses={"/": 500})
        program = self.start()
        server.wait_report("server-error-page")
        time.sleep(3)
        self.assertEqual(len(server.requested("/")), 1)
        self.assertNotEqual(self.colour(program), OFFLINE_BACKGROUND)
        self.close(program)

    def test_a_link_followed_while_the_server_is_down_comes_back_by_the_button(self):
        server = self.serve(home="links.html")
        program = self.start()
        same = server.wait_report("ready")["same"]
        server.close()
        dead = self.dead_server()
        program.click(same)
        self.wait_offline_page(program)
        # Retries after 1, 2 and 4 s; the next one would come 8 s later.
        h.wait_for(lambda: len(dead.times) >= 4, timeout=15, what="three retries")
        dead.close()
        server = self.serve(home="links.html")
        pressed = self.click_retry(program)
        server.wait_report("second", timeout=10)
        self.assertLess(time.monotonic() - pressed, 4)
        self.assertEqual(len(server.requested("/second.html")), 1)
        self.close(program)

    def test_every_window_comes_back_by_itself_on_one_back_off(self):
        server = self.serve(home="watching.html")
        program = self.start()
        ready = server.wait_report("ready")
        before = set(program.windows())
        program.click(ready["open"])
        server.wait_report("document")
        document = h.wait_for(lambda: next(iter(set(program.windows()) - before), None), what="the document's window")
        server.close()
        dead = self.dead_server()
        # Both pages load again once their server is gone, the document 1.5 s after the main page.
        # Looked at where the other window does not cover it.
        for window, x, y in ((program.window, 1200, 800), (document, 10, 10)):
            h.wait_for(lambda: h.pixel(self.workspace.display.name, int(window), x, y) == OFFLINE_BACKGROUND,
                       what="the offline page in every window")
        time.sleep(8)
        dead.close()
        main = [t for t, path in dead.requests if path == "/"]
        opened = [t for t, path in dead.requests if path == "/watching.html?document"]
        # The document's load failing, then its retries: each with one of the
        # main window's, on the schedule the main window began.
        self.assertGreaterEqual(len(opened), 3, dead.requests)
        for retry in opened[1:]:
            self.assertLess(min(abs(retry - other) for other in main), 0.3, dead.requests)

        up = time.monotonic()
        server = self.serve(home="watching.html")
        for kind in ("ready", "document"):
            self.assertEqual(server.wait_report(kind, timeout=20)["kind"], kind)
        print(f"every window back {time.monotonic() - up:.1f} s after the server")
        self.close(program)


if __name__ == "__main__":
    unittest.main()
