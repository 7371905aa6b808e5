"""The program on a page of links: placement, link routing, window.open, the
context menu, and closing. The tests that keep the page share one run; a
navigation away and the close each have a run of their own."""
import time
import unittest

import harness as h

# Arguments GTK would act on if it read the command line, and an address.
ARGUMENTS = ["--display=:9999", "--help", f"{h.OTHER_ORIGIN}/from-argv", "--g-fatal-warnings"]


class Links:
    """A run of the program on the page of links."""

    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "links.html", arguments=ARGUMENTS)
        cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")
        # The page's two window.open calls as it loads reach the opener
        # before the tests count what they open.
        h.wait_for(lambda: len(cls.workspace.recorder.calls()) >= 2, what="two opener calls")

    def opened(self):
        return self.workspace.recorder.calls()


# The page stays the page of links: leaving it and closing have runs of their own.
class LinksRun(Links, unittest.TestCase):

    def test_window_is_centred_at_its_size_and_has_the_icon(self):
        # Screen 1600x1000: ((1600-1320)/2, (1000-860)/2)
        self.assertEqual(self.program.geometry(), (140, 70, 1320, 860))
        icons = self.workspace.display.run("xprop", "-len", "8", "-id", self.program.window, "_NET_WM_ICON")
        self.assertIn("Icon (256 x 256)", icons)

    def test_arguments_change_nothing(self):
        self.assertEqual(self.server.requests[0]["path"], "/")
        self.assertEqual(self.server.requests[0]["host"], f"127.0.0.1:{h.PORT}")
        self.assertEqual(self.server.requested("/from-argv", host=f"localhost:{h.PORT}"), [])
        self.assertEqual(self.ready["klOpenExternal"], "function")

    def test_window_open_elsewhere_goes_to_the_opener_and_returns_null(self):
        self.assertTrue(self.ready["openedCross"])
        self.assertTrue(self.ready["openedMailto"])
        expected = [[f"{h.OTHER_ORIGIN}/opened?via=open"], ["mailto:someone@example.com?subject=Hallo"]]
        # The page's calls as it loads, among those of the links the other tests click.
        h.wait_for(lambda: len(self.opened()) >= 2, what="two opener calls")
        self.assertEqual(sorted(c for c in self.opened() if c in expected), sorted(expected))
        self.assertEqual(self.server.requested("/opened?via=open", host=f"localhost:{h.PORT}"), [])

    def test_right_click_opens_no_menu_but_reaches_the_page(self):
        before = self.workspace.display.mapped_windows()
        self.program.click(self.ready["plain"], button=3)
        self.assertEqual(self.server.wait_report("contextmenu")["target"], "plain")
        time.sleep(1)  # WebKit would have shown its menu by now (it does without the handler)
        self.assertEqual(self.workspace.display.mapped_windows() - before, set())

    def test_cross_origin_click_opens_outside_once(self):
        calls_before = len(self.opened())
        self.program.click(self.ready["cross"])
        # The page's own listener on the link runs first: the page has the first say.
        self.assertFalse(self.server.wait_report("cross-click")["defaultPrevented"])
        h.wait_for(lambda: len(self.opened()) > calls_before, what="the opener")
        time.sleep(0.5)  # a second call would have arrived by now
        self.assertEqual(self.opened()[calls_before:], [[f"{h.OTHER_ORIGIN}/elsewhere?q=1&r=%C3%A9"]])
        self.assertEqual(self.server.requested("/elsewhere?q=1&r=%C3%A9", host=f"localhost:{h.PORT}"), [])
        self.assertEqual(self.program.zombie_children(), [])
        self.assertTrue(self.program.running())

    def test_mailto_link_goes_to_the_mail_program_and_the_page_stays(self):
        calls_before = len(self.opened())
        self.program.click(self.ready["mail"])
        h.wait_for(lambda: len(self.opened()) > calls_before, what="the opener")
        time.sleep(0.5)
        self.assertEqual(self.opened()[calls_before:], [["mailto:someone@example.com?subject=Link"]])
        # Still the page of links, not an error page: its links answer.
        self.program.click(self.ready["plain"], button=3)
        self.server.wait_report("contextmenu")


class SameOriginLink(Links, unittest.TestCase):
    def test_same_origin_link_navigates_inside(self):
        calls_before = len(self.opened())
        self.program.click(self.ready["same"])
        second = self.server.wait_report("second")
        self.assertEqual(second["href"], f"{h.APP_ADDRESS}/second.html")
        self.assertEqual(second["klOpenExternal"], "function")
        self.assertEqual(len(self.server.requested("/second.html")), 1)
        self.assertEqual(len(self.opened()), calls_before)


class ClosingTheWindow(Links, unittest.TestCase):
    def test_closing_the_window_ends_the_program_with_status_0(self):
        self.program.close_window()
        status, _, _ = self.program.wait()
        self.assertEqual(status, 0)


class LaptopScreen(unittest.TestCase):
    def place(self, panel=None):
        """The window's geometry on a 1366x768 screen; with `panel` (its
        height), a desktop that keeps a panel at the top, as the window
        manager tells it in _NET_WORKAREA."""
        workspace = h.Workspace(screen=(1366, 768))
        self.addCleanup(workspace.close)
        if panel:
            # GDK believes a work area from a window manager it can find: the
            # root window stands in for that manager's check window.
            root = int(workspace.display.run("xwininfo", "-root").split("Window id: ")[1].split()[0], 16)
            h.set_root_window_property(workspace.display.name, "_NET_SUPPORTING_WM_CHECK", root)
            for name, form, value in (("_NET_SUPPORTED", "32a", "_NET_WORKAREA"),
                                      ("_NET_WORKAREA", "32c", f"0, {panel}, 1366, {768 - panel}")):
                workspace.display.run("xprop", "-root", "-f", name, form, "-set", name, value)
        server = h.AppServer()
        self.addCleanup(server.close)
        program = h.Program(workspace.display, workspace.recorder, workspace.environment())
        self.addCleanup(program.kill)
        program.wait_window()
        server.wait_report("ready")
        geometry = program.geometry()
        program.close_window()
        self.assertEqual(program.wait()[0], 0)
        return geometry

    def test_window_fits_a_screen_lower_than_it(self):
        # Centred across; as high as the screen, from its top.
        self.assertEqual(self.place(), ((1366 - 1320) // 2, 0, 1320, 768))

    def test_window_stays_below_a_top_panel(self):
        self.assertEqual(self.place(panel=32), ((1366 - 1320) // 2, 32, 1320, 768 - 32))


if __name__ == "__main__":
    unittest.main()
