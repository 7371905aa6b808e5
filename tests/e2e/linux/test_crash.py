"""One run of the program whose web process is killed: the page comes back
with a working bridge three times, and the fourth crash within a minute
ends the program as a late failure."""
import os
import pathlib
import signal
import unittest

import harness as h

OPENED = ["https://example.com/after-load"]


def web_processes(root):
    """Pids of WebKit's web processes below the program (the sandbox may sit between)."""
    children = {}
    for stat in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            text = stat.read_text()
        except OSError:
            continue
        name = text[text.index("(") + 1:text.rindex(")")]
        parent = int(text.rsplit(")", 1)[1].split()[1])
        children.setdefault(parent, []).append((int(stat.parent.name), name))
    found, todo = [], [root]
    while todo:
        for pid, name in children.get(todo.pop(), []):
            todo.append(pid)
            if name.startswith("WebKitWebProces"):
                found.append(pid)
    return found


class CrashRun(unittest.TestCase):
    def test_web_process_crashes_reload_the_page_three_times_then_end_the_program(self):
        workspace, server, program = h.start_run(type(self), "crash.html")
        program.wait_window()

        def opened(count):
            h.wait_for(lambda: len([r for r in server.reports if r["kind"] == "opened"]) >= count,
                       timeout=30, what=f"{count} page loads with a working bridge")

        opened(1)
        for crash in range(1, 4):
            with self.subTest(crash=crash):
                [pid] = h.wait_for(lambda: web_processes(program.process.pid) or None, what="the web process")
                os.kill(pid, signal.SIGKILL)
                opened(crash + 1)
                self.assertTrue(program.running())
        outcomes = [(r["outcome"], r["value"]) for r in server.reports if r["kind"] == "opened"]
        self.assertEqual(outcomes, [("resolved", None)] * 4)
        self.assertEqual(len(server.requested("/")), 4)
        h.wait_for(lambda: len(workspace.recorder.calls()) == 4, what="four opener calls")
        self.assertEqual(workspace.recorder.calls(), [OPENED] * 4)

        [pid] = h.wait_for(lambda: web_processes(program.process.pid) or None, what="the web process")
        os.kill(pid, signal.SIGKILL)
        status, _, err = program.wait(timeout=30)
        self.assertEqual(status, 1, err)
        self.assertIn("Browser process failed with 00000000\n", err)


if __name__ == "__main__":
    unittest.main()
