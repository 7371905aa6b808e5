"""One run of the program on a page of the links users meet in web
applications (a web component, an image map, an SVG chart, a middle click, a
share button, a link in a mail shown in a frame, a widget's new window, tel:
and app links, window.close(), links the page's own handler cancels or stops
on its way up, a double click), clicked with the mouse one after the other.
After each, the desktop was asked to open each address exactly once (or not
at all), and the window still shows the application: its page answers the
click on the beacon."""
import time
import unittest

import harness as h

OTHER = h.OTHER_ORIGIN
CASES = [
    # (element, mouse button, clicks, what the desktop is asked to open)
    ("shadow", 1, 1, [f"{OTHER}/shadow"]),
    ("area", 1, 1, [f"{OTHER}/area"]),
    ("svg", 1, 1, [f"{OTHER}/svg"]),
    ("middle", 2, 1, [f"{OTHER}/middle"]),
    ("share", 1, 1, [f"{OTHER}/share"]),
    ("mail", 1, 1, [f"{OTHER}/mail-link"]),
    ("widget", 1, 1, [f"{OTHER}/widget-page"]),
    ("tel", 1, 1, []),
    ("zoom", 1, 1, []),
    ("close", 1, 1, []),
    ("cancelled", 1, 1, []),
    ("stopped", 1, 1, [f"{OTHER}/stopped"]),  # no script judges it: the window's own rule does
    ("double", 1, 2, [f"{OTHER}/double"]),  # one act, one open
]


class RoutingRun(h.ClickRun, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "routing.html")
        cls.program.wait_window()
        cls.cases = cls.server.wait_report("ready")["cases"]

    def test_each_case_opens_its_address_once_and_the_window_stays(self):
        for name, button, clicks, expected in CASES:
            with self.subTest(name):
                before = len(self.opened())
                self.program.click(self.cases[name], button=button, times=clicks)
                if expected:
                    h.wait_for(lambda: len(self.opened()) > before, what=f"the opener for {name}")
                time.sleep(0.7)  # a second call, or a navigation, would have come by now
                self.assertEqual(self.opened()[before:], [[address] for address in expected])
                self.still_on_the_application()
                self.assertEqual(self.program.windows(), [self.program.window])
        # None of those addresses was loaded by the program itself.
        foreign = [r for r in self.server.requests if r["host"] == f"localhost:{h.PORT}" and r["path"] != "/widget.html"]
        self.assertEqual(foreign, [])
        self.assertEqual(len(self.server.requested("/")), 1)
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    unittest.main()
