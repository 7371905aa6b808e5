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

    def test_1_links_the_page_script_cannot_judge_open_once_and_the_window_stays(self):
        for name, address in (("closed", f"{OTHER}/closed"), ("rewritten", f"{OTHER}/rewritten"),
                              ("frame", f"{OTHER}/top")):
            with self.subTest(name):
                before = len(self.opened())
                self.program.click(self.cases[name], window=self.main)
                h.wait_for(lambda: len(self.opened()) > before, what=f"the opener for {name}")
                time.sleep(0.7)  # a second call, or a navigation, would have come by now
                self.assertEqual(self.opened()[before:], [[address]])
                self.still_on_the_application()
        # The other site heard of none of them: each was decided before the
        # engine started anything.
        asked = {r["path"] for r in self.server.requests if r["host"] == f"localhost:{h.PORT}"}
        self.assertEqual(asked, {"/top_link.html"})

    def test_2_a_redirect_and_a_scripts_navigation_take_the_window_along(self):
        for n, name in enumerate(("redirect", "scripted"), 2):
            with self.subTest(name):
                before = len(self.opened())
                self.program.click(self.cases[name], window=self.main)
                landed = h.wait_for(lambda: next((r for r in self.server.reports_of("landed")
                                                  if r["href"].endswith(f"via={name}")), None), what=f"{name} landing")
                self.assertEqual(landed["href"], f"{OTHER}/landed.html?via={name}")
                h.wait_for(lambda: len(self.server.reports_of("ready")) == n, what="back on the application")
                self.assertEqual(self.opened()[before:], [])

    def test_3_a_window_whose_page_moved_elsewhere_opens_nothing_unasked_and_once_after_a_click(self):
        before = len(self.opened())
        windows = set(self.program.windows())
        self.program.click(self.cases["open"], window=self.main)
        moved = self.server.wait_report("moved")
        self.assertEqual(moved["href"], f"{OTHER}/moved.html")
        self.assertEqual(moved["outcomes"], ["rejected", "rejected"])
        [popup] = h.wait_for(lambda: set(self.program.windows()) - windows, what="the window on screen")
        time.sleep(0.7)
        self.assertEqual(self.opened()[before:], [])
        self.program.click(moved["call"], window=popup)
        self.assertEqual(self.server.wait_report("clicked")["outcomes"], ["resolved", "rejected"])
        self.assertEqual(self.opened()[before:], [["https://example.com/clicked"]])

    def test_4_closing_ends_the_program(self):
        self.program.close_window()
        status, _, err = self.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
