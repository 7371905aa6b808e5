"""One run of the program whose page opens windows of its own origin: a
target="_blank" link, a nested window.open, window.close() and the user's
close, and closing the main window while one is still open."""
import unittest

import harness as h

EXTERNAL = "https://example.com/from-popup?n={}"


class PopupsRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "popups.html")
        cls.main = cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")
        cls.popups = {}  # n -> window id

    def open_popup(self, n, click):
        """Clicks whatever opens window n; its report once the page has loaded."""
        before = set(self.program.windows())
        click()
        report = self.server.wait_report(f"popup-{n}")
        new = h.wait_for(lambda: set(self.program.windows()) - before, what=f"window {n} on screen")
        self.assertEqual(len(new), 1)
        self.popups[n] = new.pop()
        return report

    def wait_windows(self, expected):
        h.wait_for(lambda: sorted(self.program.windows()) == sorted(expected), what=f"windows {expected}")

    def test_1_blank_link_opens_a_window_beside_the_page(self):
        report = self.open_popup(1, lambda: self.program.click(self.ready["first"]))
        self.assertEqual(report["href"], f"{h.APP_ADDRESS}/popup.html?n=1")
        self.assertEqual(len(self.server.requested("/popup.html?n=1")), 1)
        # The main window kept its page and place; the new one has the default size and the icon.
        self.assertEqual(len(self.server.requested("/")), 1)
        self.assertEqual(self.program.geometry(), (140, 70, 1320, 860))
        self.assertEqual(self.program.geometry(self.popups[1])[2:], (1320, 860))
        icons = self.workspace.display.run("xprop", "-len", "8", "-id", self.popups[1], "_NET_WM_ICON")
        self.assertIn("Icon (256 x 256)", icons)

    def test_2_popup_routes_like_the_main_window(self):
        result = self.server.wait_report("external-1")
        self.assertEqual(result, {"kind": "external-1", "href": f"{h.APP_ADDRESS}/popup.html?n=1",
                                  "outcome": "resolved", "value": None})
        self.assertTrue(self.server.wait_report("popup-1")["crossOpen"])
        expected = [[EXTERNAL.format(1)], [f"{h.OTHER_ORIGIN}/from-popup?n=1"]]
        h.wait_for(lambda: len(self.workspace.recorder.calls()) >= 2, what="two opener calls")
        self.assertEqual(sorted(self.workspace.recorder.calls()), sorted(expected))
        self.assertEqual(self.server.requested("/from-popup?n=1", host=f"localhost:{h.PORT}"), [])

    def test_3_nested_window_open_returns_the_window_at_the_asked_size(self):
        first = self.server.wait_report("popup-1")
        report = self.open_popup(2, lambda: self.program.click(first["nested"], window=self.popups[1]))
        self.assertEqual(report["opener"], f"{h.APP_ADDRESS}/popup.html?n=1")
        self.assertEqual(self.program.geometry(self.popups[2])[2:], (480, 360))
        self.assertEqual(self.server.wait_report("handle-1")["search"], "?n=2")
        self.assertEqual(self.server.wait_report("external-2")["value"], None)
        self.assertEqual(len(self.program.windows()), 3)

    def test_4_window_close_from_the_page_closes_only_that_window(self):
        second = self.server.wait_report("popup-2")
        self.program.click(second["close"], window=self.popups[2])
        self.wait_windows([self.main, self.popups[1]])
        self.assertTrue(self.program.running())

    def test_5_the_users_close_closes_only_that_window(self):
        h.send_delete_window(self.workspace.display.name, int(self.popups[1]))
        self.wait_windows([self.main])
        self.assertTrue(self.program.running())
        # The main window still opens windows once the others are gone.
        self.open_popup(9, lambda: self.program.click(self.ready["later"]))

    def test_6_closing_the_main_window_ends_the_program_with_status_0(self):
        self.assertEqual(len(self.program.windows()), 2)
        self.program.close_window()
        status, _, err = self.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
