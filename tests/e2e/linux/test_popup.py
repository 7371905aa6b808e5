"""The windows a page of the application opens: a target="_blank" link, a
nested window.open, window.close() and the user's close, and closing the main
window while one is still open. Each test is a run of the program of its own."""
import unittest

import harness as h

EXTERNAL = "https://example.com/from-popup?n={}"


class Popups:
    """One run of the program on popups.html, and the windows its pages open."""

    def __init__(self, test):
        self.test = test
        self.workspace = h.Workspace()
        test.addCleanup(self.workspace.close)
        self.server = h.AppServer(home="popups.html")
        test.addCleanup(self.server.close)
        self.program = h.Program(self.workspace.display, self.workspace.recorder, self.workspace.environment())
        test.addCleanup(self.program.kill)
        self.main = self.program.wait_window()
        self.ready = self.server.wait_report("ready")
        self.popups = {}  # n -> window id

    def open_popup(self, n, click):
        """Clicks whatever opens window n; its report once the page has loaded."""
        before = set(self.program.windows())
        click()
        report = self.server.wait_report(f"popup-{n}")
        new = h.wait_for(lambda: set(self.program.windows()) - before, what=f"window {n} on screen")
        self.test.assertEqual(len(new), 1)
        self.popups[n] = new.pop()
        return report

    def open_first(self):
        """Window 1, from the main page's target="_blank" link."""
        return self.open_popup(1, lambda: self.program.click(self.ready["first"]))

    def open_nested(self):
        """Window 2, from window 1's window.open."""
        first = self.server.wait_report("popup-1")
        return self.open_popup(2, lambda: self.program.click(first["nested"], window=self.popups[1]))

    def wait_windows(self, expected):
        h.wait_for(lambda: sorted(self.program.windows()) == sorted(expected), what=f"windows {expected}")


class PopupWindows(unittest.TestCase):
    def test_a_blank_link_opens_a_window_beside_the_page(self):
        run = Popups(self)
        report = run.open_first()
        self.assertEqual(report["href"], f"{h.APP_ADDRESS}/popup.html?n=1")
        self.assertEqual(len(run.server.requested("/popup.html?n=1")), 1)
        # The main window kept its page and place; the new one has the default size and the icon.
        self.assertEqual(len(run.server.requested("/")), 1)
        self.assertEqual(run.program.geometry(), (140, 70, 1320, 860))
        self.assertEqual(run.program.geometry(run.popups[1])[2:], (1320, 860))
        icons = run.workspace.display.run("xprop", "-len", "8", "-id", run.popups[1], "_NET_WM_ICON")
        self.assertIn("Icon (256 x 256)", icons)

    def test_a_popup_routes_like_the_main_window(self):
        run = Popups(self)
        run.open_first()
        result = run.server.wait_report("external-1")
        self.assertEqual(result, {"kind": "external-1", "href": f"{h.APP_ADDRESS}/popup.html?n=1",
                                  "outcome": "resolved", "value": None})
        self.assertTrue(run.server.wait_report("popup-1")["crossOpen"])
        expected = [[EXTERNAL.format(1)], [f"{h.OTHER_ORIGIN}/from-popup?n=1"]]
        h.wait_for(lambda: len(run.workspace.recorder.calls()) >= 2, what="two opener calls")
        self.assertEqual(sorted(run.workspace.recorder.calls()), sorted(expected))
        self.assertEqual(run.server.requested("/from-popup?n=1", host=f"localhost:{h.PORT}"), [])

    def test_a_nested_window_open_returns_the_window_at_the_asked_size(self):
        run = Popups(self)
        run.open_first()
        report = run.open_nested()
        self.assertEqual(report["opener"], f"{h.APP_ADDRESS}/popup.html?n=1")
        self.assertEqual(run.program.geometry(run.popups[2])[2:], (480, 360))
        self.assertEqual(run.server.wait_report("handle-1")["search"], "?n=2")
        self.assertEqual(run.server.wait_report("external-2")["value"], None)
        self.assertEqual(len(run.program.windows()), 3)

    def test_window_close_from_the_page_closes_only_that_window(self):
        run = Popups(self)
        run.open_first()
        second = run.open_nested()
        run.program.click(second["close"], window=run.popups[2])
        run.wait_windows([run.main, run.popups[1]])
        self.assertTrue(run.program.running())

    def test_the_users_close_closes_only_that_window(self):
        run = Popups(self)
        run.open_first()
        h.send_delete_window(run.workspace.display.name, int(run.popups[1]))
        run.wait_windows([run.main])
        self.assertTrue(run.program.running())
        # The main window still opens windows once the others are gone.
        run.open_popup(9, lambda: run.program.click(run.ready["later"]))

    def test_closing_the_main_window_with_a_popup_open_ends_the_program_with_status_0(self):
        run = Popups(self)
        run.open_first()
        self.assertEqual(len(run.program.windows()), 2)
        run.program.close_window()
        status, _, err = run.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
