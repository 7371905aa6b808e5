"""One run of the program on a page whose links and windows try the trust
rule: links whose way out no page script can judge beforehand (a closed
shadow root, a click handler that swaps in another site, a frame's link
aimed at the whole window) open in the browser once and the window stays;
a redirect and a script's own navigation still take the window along; and
a window of the application whose page moved to another site may open
nothing without a click, and once after one."""
import time
import unittest

import harness as h

OTHER = h.OTHER_ORIGIN


class TrustRun(h.ClickRun, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "trust.html")
        cls.main = cls.program.wait_window()
        cls.cases = cls.server.wait_report("ready")["cases"]

    def test_links_the_page_script_cannot_judge_open_once_and_the_window_stays(self):
        requests = len(self.server.requests)
        for name, address in (("closed", f"{OTHER}/closed"), ("rewritten", f"{OTHER}/rewritten"),
                              ("frame", f"{OTHER}/top")):
            with self.subTest(name):
                before = len(self.opened())
                self.program.click(self.cases[name], window=self.main)
                h.wait_for(lambda: len(self.opened()) > before, what=f"the opener for {name}")
                time.sleep(0.7)  # a second call, or a navigation, would have come by now
                self.assertEqual(self.opened()[before:], [[address]])
                self.still_on_the_application()
        # The other site heard of none of them (its frame loaded with the
        # page): each was decided before the engine started anything.
        asked = {r["path"] for r in self.server.requests[requests:] if r["host"] == f"localhost:{h.PORT}"}
        self.assertEqual(asked, set())

    def test_a_redirect_and_a_scripts_navigation_take_the_window_along(self):
        for name in ("redirect", "scripted"):
            with self.subTest(name):
                before, shown = len(self.opened()), len(self.server.reports_of("ready"))
                self.program.click(self.cases[name], window=self.main)
                landed = h.wait_for(lambda: next((r for r in self.server.reports_of("landed")
                                                  if r["href"].endswith(f"via={name}")), None), what=f"{name} landing")
                self.assertEqual(landed["href"], f"{OTHER}/landed.html?via={name}")
                h.wait_for(lambda: len(self.server.reports_of("ready")) == shown + 1, what="back on the application")
                self.assertEqual(self.opened()[before:], [])

    def close(self, window):
        h.send_delete_window(self.workspace.display.name, int(window))
        h.wait_for(lambda: window not in self.program.windows(), what="the window closed")

    def test_a_window_whose_page_moved_elsewhere_opens_nothing_unasked_and_once_after_a_click(self):
        before = len(self.opened())
        windows = set(self.program.windows())
        self.program.click(self.cases["open"], window=self.main)
        moved = self.server.wait_report("moved")
        self.assertEqual(moved["href"], f"{OTHER}/moved.html")
        self.assertEqual(moved["outcomes"], ["rejected", "rejected"])
        [popup] = h.wait_for(lambda: set(self.program.windows()) - windows, what="the window on screen")
        self.addCleanup(self.close, popup)  # it would lie over the main window
        time.sleep(0.7)
        self.assertEqual(self.opened()[before:], [])
        self.program.click(moved["call"], window=popup)
        self.assertEqual(self.server.wait_report("clicked")["outcomes"], ["resolved", "rejected"])
        self.assertEqual(self.opened()[before:], [["https://example.com/clicked"]])



class TrustRunEnds(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "trust.html")
        cls.program.wait_window()
        cls.server.wait_report("ready")

    def test_closing_ends_the_program(self):
        self.program.close_window()
        status, _, err = self.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
