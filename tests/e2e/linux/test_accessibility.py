"""Assistive technology finds the program: on a desktop session's bus the
accessibility registry lists it with its window, and WebKit's processes get
the environment the user gave, a user's NO_AT_BRIDGE=1 included."""
import pathlib
import subprocess
import unittest

import harness as h

ROOT = "/org/a11y/atspi/accessible/root"


class SessionBus(h.SessionBus):
    """The accessibility bus and its registry start on the session bus when
    the first program asks for them."""

    def accessibility_bus(self):
        return self.call(self.address, "org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")

    def registered(self):
        """{application name: (bus name, path)} of what the registry lists."""
        a11y = self.accessibility_bus()
        found = {}
        for name, path in self.call(a11y, "org.a11y.atspi.Registry", ROOT, "org.a11y.atspi.Accessible.GetChildren"):
            found[self.name(a11y, name, path)] = (name, path)
        return found

    def name(self, a11y, name, path):
        return self.call(a11y, name, path, "org.freedesktop.DBus.Properties.Get", "org.a11y.atspi.Accessible", "Name")

    def window_names(self, application):
        a11y = self.accessibility_bus()
        name, path = application
        children = self.call(a11y, name, path, "org.a11y.atspi.Accessible.GetChildren")
        return [self.name(a11y, child, child_path) for child, child_path in children]

def children_environments(program):
    """The environment of each process the program started (WebKit's among them)."""
    environments = []
    for pid in h.program_tree(program.process.pid)[1:]:
        try:
            raw = pathlib.Path(f"/proc/{pid}/environ").read_bytes()
        except OSError:
            continue
        environments.append(dict(item.split("=", 1) for item in raw.decode(errors="replace").split("\0") if "=" in item))
    return environments


class AccessibleRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace = h.Workspace()
        cls.addClassCleanup(cls.workspace.close)
        cls.bus = SessionBus()
        cls.addClassCleanup(cls.bus.close)
        cls.server = h.AppServer()
        cls.addClassCleanup(cls.server.close)

    def start(self, **environment):
        self.server.reports.clear()
        program = h.Program(self.workspace.display, self.workspace.recorder,
                            self.workspace.environment(DBUS_SESSION_BUS_ADDRESS=self.bus.address, **environment))
        self.addCleanup(program.kill)
        program.wait_window()
        self.server.wait_report("ready")
        return program

    def test_users_switch_keeps_the_bridge_out(self):
        # The registry may still list the program of another test that just ended.
        h.wait_for(lambda: "korvalinde" not in self.bus.registered(), what="no program in the registry")
        program = self.start(NO_AT_BRIDGE="1")
        self.assertNotIn("korvalinde", self.bus.registered())
        environments = children_environments(program)
        self.assertGreaterEqual(len(environments), 2, "WebKit's web and network processes")
        self.assertTrue(all(env.get("NO_AT_BRIDGE") == "1" for env in environments))

    def test_registry_lists_the_program_with_its_window(self):
        program = self.start()
        application = h.wait_for(lambda: self.bus.registered().get("korvalinde"), what="the program in the registry")
        self.assertEqual(h.wait_for(lambda: self.bus.window_names(application), what="its window"), ["Korvalinde"])
        children = children_environments(program)
        self.assertGreaterEqual(len(children), 2, "WebKit's web and network processes")
        self.assertEqual([env["NO_AT_BRIDGE"] for env in children if "NO_AT_BRIDGE" in env], [])


if __name__ == "__main__":
    unittest.main()
