"""Find in the page, with the keys a user presses: Ctrl+F opens the bar with
its field ready, typing finds as one types and the bar says "N van M" (as a
screen reader reads it), Enter and F3 go to the next match and with Shift
to the one before, round past either end, a text that is not there says
"Niet gevonden", and Esc closes the bar and gives the page the keyboard
again. A page that takes Ctrl+F or F3 for itself keeps them."""
import time
import unittest

import harness as h


class FindInPage(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.bus, cls.program = h.run_on_own_bus(cls, "find.html")
        cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")
        cls.reader = h.ScreenReader(cls.bus)

    def press(self, *keys):
        # Keys go to the window under the pointer: there is no window manager to focus one.
        self.workspace.display.run("xdotool", "mousemove", "--window", self.program.window, "600", "400",
                                   "sleep", "0.1", "key", "--clearmodifiers", *keys)

    def type(self, text):
        self.workspace.display.run("xdotool", "type", "--delay", "40", text)

    def count(self):
        """What the bar says of the matches; None while no bar is on screen."""
        widgets = self.reader.widgets()
        if ("text", "Zoeken op de pagina") not in widgets:
            return None
        return next((name for role, name in widgets if role == "label"), "")

    def wait_count(self, expected):
        h.wait_for(lambda: self.count() == expected, what=f"the bar to say {expected!r}")

    def selected(self):
        """The match the page has selected now."""
        found = self.server.reports_of("selected")
        return found[-1]["id"] if found else None

    def bar_shown(self):
        """The bar takes its height from the page's."""
        resized = self.server.reports_of("resized")
        return bool(resized) and resized[-1]["innerHeight"] < self.ready["innerHeight"]

    def open_bar(self):
        """Ctrl+F, and the bar finds "kat" three times; closed again after the test."""
        self.press("ctrl+f")
        h.wait_for(self.bar_shown, what="the bar")
        self.addCleanup(self.close_bar)
        self.type("kat")
        self.wait_count("1 van 3")

    def close_bar(self):
        if self.bar_shown():
            self.press("Escape")
            h.wait_for(lambda: not self.bar_shown(), what="the bar closed")

    def reload(self):
        self.server.reports.clear()
        self.press("F5")
        self.server.wait_report("ready")

    def test_typing_finds_and_the_keys_go_round(self):
        self.reload()  # from the first match, whatever the page had selected
        self.press("ctrl+f")
        h.wait_for(self.bar_shown, what="the bar")
        self.addCleanup(self.close_bar)
        self.type("ka")
        self.wait_count("1 van 3")
        self.type("t")
        self.wait_count("1 van 3")
        h.wait_for(lambda: self.selected() == "m1", what="the first match selected")
        steps = [("Return", "m2", 2), ("Return", "m3", 3), ("Return", "m1", 1), ("shift+Return", "m3", 3),
                 ("shift+Return", "m2", 2), ("F3", "m3", 3), ("F3", "m1", 1), ("shift+F3", "m3", 3)]
        for key, match, number in steps:
            with self.subTest(key=key, match=match):
                self.press(key)
                self.wait_count(f"{number} van 3")
                h.wait_for(lambda: self.selected() == match, what=f"{match} selected")

    def test_a_text_not_on_the_page(self):
        self.open_bar()
        self.type("x")
        self.wait_count("Niet gevonden")
        self.press("BackSpace")
        h.wait_for(lambda: (self.count() or "").endswith(" van 3"), what="the matches again")

    def test_escape_gives_the_page_the_keyboard(self):
        self.open_bar()
        self.press("Escape")
        h.wait_for(lambda: not self.bar_shown(), what="the bar closed")
        before = h.wait_for(self.selected, what="a match selected")
        self.server.reports.clear()
        self.press("a")
        self.assertEqual(self.server.wait_report("key")["key"], "a")
        # F3 from the page goes on where the bar was, showing it again.
        self.press("F3")
        h.wait_for(self.bar_shown, what="the bar again")
        self.assertNotEqual(h.wait_for(self.selected, what="the next match selected"), before)
        # Ctrl+F takes the keyboard to the field again, and Esc back.
        self.press("ctrl+f")
        self.type("kat")
        self.wait_count("1 van 3")
        self.press("Escape")
        h.wait_for(lambda: not self.bar_shown(), what="the bar closed")

    def test_a_page_keeps_the_keys_it_takes(self):
        self.program.click(self.ready["keep"])
        self.server.wait_report("keeping")
        self.addCleanup(self.reload)  # a new page keeps nothing
        self.server.reports.clear()
        for key in ("ctrl+f", "F3"):
            with self.subTest(key=key):
                self.press(key)
                h.wait_for(lambda: any(r["key"] in ("f", "F3") for r in self.server.reports_of("key")),
                           what=f"{key} reaching the page")
                self.server.reports.clear()
        time.sleep(0.5)
        self.assertFalse(self.bar_shown())
        self.assertIsNone(self.count())
        self.press("b")  # still the page's keyboard
        self.assertEqual(self.server.wait_report("key")["key"], "b")


if __name__ == "__main__":
    unittest.main()
