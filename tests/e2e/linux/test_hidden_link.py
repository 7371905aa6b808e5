"""One run of the program on a page with a link to another site that no page
script can see (in a closed shadow root), clicked while the page waits on a
request of its own. The window's own rule sends the address to the desktop
once and leaves the page exactly as it was: the request it was waiting on is
still answered, the page still answers a click, and the other site never
hears of the link. A few rounds, the last a double click: stopping the
window's load once it had started also stopped the page's own requests, and
only in some runs did it show."""
import time
import unittest

import harness as h

ROUNDS = 3


class HiddenLinkRun(h.ClickRun, unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "hidden_link.html")
        cls.program.wait_window()
        cls.cases = cls.server.wait_report("ready")["cases"]

    def test_the_address_goes_to_the_desktop_once_and_the_page_stays_as_it_was(self):
        hidden = f"{h.OTHER_ORIGIN}/hidden"
        for n in range(1, ROUNDS + 1):
            with self.subTest(round=n):
                h.wait_for(lambda: self.server.requested(f"/held?n={n}"), what=f"the page's request {n}")
                before = len(self.opened())
                self.program.click(self.cases["hidden"], times=2 if n == ROUNDS else 1)
                h.wait_for(lambda: len(self.opened()) > before, what="the opener")
                time.sleep(0.7)  # a second call, or a navigation, would have come by now
                self.assertEqual(self.opened()[before:], [[hidden]])
                self.server.held.release()
                self.assertEqual(self.server.wait_report(f"held-{n}")["outcome"], "held")
                self.still_on_the_application()
        self.assertEqual(self.server.requested("/hidden", host=f"localhost:{h.PORT}"), [])
        self.assertEqual(len(self.server.requested("/")), 1)


if __name__ == "__main__":
    unittest.main()
