"""The browser keys, pressed as a user would (xdotool through the X server):
back and forward after a script navigation, with the keys and the mouse's
side buttons; reload; zoom with the keys and with Ctrl and the wheel; print.
A page that takes a key for itself (preventDefault) keeps it, and the
developer tools' keys open nothing."""
import time
import unittest

import harness as h


class BrowserKeys(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "keys.html")
        cls.program.wait_window()
        cls.shown = cls.server.wait_report("shown")

    def setUp(self):
        self.server.reports.clear()

    def press(self, *keys):
        # Keys go to the window under the pointer: there is no window manager to focus one.
        self.workspace.display.run("xdotool", "mousemove", "--window", self.program.window, "600", "400",
                                   "sleep", "0.1", "key", "--clearmodifiers", *keys)

    def mouse(self, button):
        self.workspace.display.run("xdotool", "mousemove", "--window", self.program.window, "600", "400",
                                   "sleep", "0.1", "click", str(button))

    def assertNoReport(self, kind, seconds=1.0):
        time.sleep(seconds)
        self.assertEqual(self.server.reports_of(kind), [])

    def reload(self):
        self.server.reports.clear()
        self.press("ctrl+r")
        self.server.wait_report("shown")

    def wait_shown(self, where):
        """The next showing of the page, at home or away (after the script navigation)."""
        def find():
            shown = self.server.reports_of("shown")
            return shown and shown[-1]["href"].endswith("?away") == (where == "away") and shown[-1]
        found = h.wait_for(find, what=f"the page shown {where}")
        self.server.reports.clear()
        return found

    def test_back_and_forward_after_a_script_navigation(self):
        self.program.click(self.shown["away"])
        self.wait_shown("away")
        for step, where in ((["key", "alt+Left"], "home"), (["key", "alt+Right"], "away"), (["click", "8"], "home"),
                            (["click", "9"], "away"), (["key", "alt+Left"], "home")):
            with self.subTest(step=step):
                if step[0] == "key":
                    self.press(step[1])
                else:
                    self.mouse(step[1])
                self.wait_shown(where)

    def test_reload_with_and_without_the_cache(self):
        for keys in (["F5"], ["ctrl+r"], ["ctrl+F5"], ["ctrl+shift+r"]):
            with self.subTest(keys=keys):
                self.server.reports.clear()
                before = len(self.server.requested("/"))
                self.press(*keys)
                self.assertFalse(self.server.wait_report("shown")["persisted"])
                self.assertEqual(len(self.server.requested("/")), before + 1)

    def test_zoom_with_keys_and_wheel(self):
        width = 1320  # the page's width in CSS pixels at 100 %
        steps = [(["ctrl+plus"], 1.1), (["ctrl+equal"], 1.25), (["ctrl+minus"], 1.1), (["ctrl+0"], 1.0),
                 (["ctrl+minus"], 0.9), (["ctrl+0"], 1.0)]
        for keys, zoom in steps:
            with self.subTest(keys=keys):
                self.server.reports.clear()
                self.press(*keys)
                self.assertAlmostEqual(self.server.wait_report("resized")["innerWidth"], width / zoom, delta=1)
        # Ctrl and the wheel: up (button 4) zooms in, down (5) out.
        for button, zoom in ((4, 1.1), (5, 1.0)):
            with self.subTest(button=button):
                self.server.reports.clear()
                self.workspace.display.run("xdotool", "mousemove", "--window", self.program.window, "600", "400",
                                           "keydown", "ctrl", "click", str(button), "keyup", "ctrl")
                self.assertAlmostEqual(self.server.wait_report("resized")["innerWidth"], width / zoom, delta=1)

    def test_a_page_keeps_the_keys_it_takes(self):
        self.program.click(self.shown["keep"])
        self.server.wait_report("keeping")
        self.addCleanup(self.reload)  # a new page keeps nothing
        before = len(self.server.requested("/"))
        self.press("F5")
        self.assertEqual(self.server.wait_report("kept")["key"], "F5")
        self.press("ctrl+plus")
        h.wait_for(lambda: len(self.server.reports_of("kept")) == 2, what="the second key kept")
        self.assertNoReport("shown")
        self.assertEqual(self.server.reports_of("resized"), [])
        self.assertEqual(len(self.server.requested("/")), before)

    def test_developer_tools_stay_shut_and_print_asks(self):
        before = self.workspace.display.mapped_windows()
        for keys in (["F12"], ["ctrl+shift+i"], ["ctrl+shift+c"], ["ctrl+shift+j"]):
            self.press(*keys)
        time.sleep(1.5)
        self.assertEqual(self.workspace.display.mapped_windows() - before, set())
        self.press("ctrl+p")
        dialog = h.wait_for(lambda: self.workspace.display.mapped_windows() - before, what="the print dialog")
        self.assertTrue(dialog)
        self.press("Escape")
        h.wait_for(lambda: not (self.workspace.display.mapped_windows() - before), what="the print dialog gone")
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    unittest.main()
