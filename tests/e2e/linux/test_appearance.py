"""Light or dark as the desktop says: a settings portal of the test's own, on
the test's own session bus, answers org.freedesktop.appearance color-scheme
(1 dark, 2 light, 0 no preference) and says when it changes. The page's
prefers-color-scheme follows it, and so does the window, which asks the
window manager for the theme's dark variant (_GTK_THEME_VARIANT)."""
import os
import unittest

import harness as h

PORTAL = os.environ.get("KORVALINDE_SETTINGS_PORTAL", "")
DARK, LIGHT = 1, 2


class SettingsPortal(h.BusService):
    def __init__(self, bus, scheme, *options):
        super().__init__(bus, PORTAL, scheme, *options)

    def set(self, scheme):
        self.tell(f"set {scheme}")


class Appearance(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server = h.class_workspace(cls, "appearance.html")

    def start(self, *portal):
        """The program on a session bus of its own, with a settings portal
        started with `portal` (none: no portal at all); the program before
        it, which holds the profile, is ended first."""
        if getattr(self, "program", None):
            self.program.kill()
        bus = h.SessionBus()
        self.addCleanup(bus.close)
        if portal:
            self.portal = SettingsPortal(bus, *portal)
            self.addCleanup(self.portal.close)
        self.server.reports.clear()
        program = h.Program(self.workspace.display, self.workspace.recorder,
                            self.workspace.environment(DBUS_SESSION_BUS_ADDRESS=bus.address))
        self.addCleanup(program.kill)
        program.wait_window()
        self.program = program
        return program

    def schemes(self):
        """Whether the page was dark, at load and after each change."""
        return [r["dark"] for r in self.server.reports_of("scheme")]

    def variant(self, program):
        return self.workspace.display.run("xprop", "-id", program.window, "_GTK_THEME_VARIANT").strip()

    def test_the_page_and_the_window_follow_the_desktop(self):
        program = self.start(DARK)
        h.wait_for(lambda: self.schemes() and self.schemes()[-1], what="a dark page")
        self.assertIn('"dark"', self.variant(program))
        self.portal.set(LIGHT)
        h.wait_for(lambda: self.schemes()[-1] is False, what="the page light again")
        h.wait_for(lambda: '"dark"' not in self.variant(program), what="the window light again")
        self.portal.set(DARK)
        h.wait_for(lambda: self.schemes()[-1], what="the page dark again")

    def test_an_older_portal_and_none_at_all(self):
        # Before version 2 the portal has Read only, its value wrapped once more.
        self.start(DARK, "old")
        h.wait_for(lambda: self.schemes() and self.schemes()[-1], what="a dark page")
        # Without a portal the GTK theme decides: light here.
        for start in ((), (0,)):
            with self.subTest(portal=start):
                program = self.start(*start)
                h.wait_for(self.schemes, what="the page's scheme")
                self.assertEqual(self.schemes(), [False])
                self.assertNotIn('"dark"', self.variant(program))


if __name__ == "__main__":
    unittest.main()
