"""One run of the program whose web process is killed: the page comes back
with a working bridge three times, and the fourth crash within a minute
ends the program as a late failure."""
import os
import signal
import unittest

import harness as h

OPENED = "https://example.com/after-load?load="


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
                [pid] = h.wait_for(lambda: h.web_processes(program.process.pid) or None, what="the web process")
                os.kill(pid, signal.SIGKILL)
                opened(crash + 1)
                self.assertTrue(program.running())
        outcomes = [(r["outcome"], r["value"]) for r in server.reports if r["kind"] == "opened"]
        self.assertEqual(outcomes, [("resolved", None)] * 4)
        self.assertEqual(len(server.requested("/")), 4)
        h.wait_for(lambda: len(workspace.recorder.calls()) == 4, what="four opener calls")
        opened = [address for [address] in workspace.recorder.calls()]
        self.assertEqual([address.startswith(OPENED) for address in opened], [True] * 4)
        self.assertEqual(len(set(opened)), 4)

        [pid] = h.wait_for(lambda: h.web_processes(program.process.pid) or None, what="the web process")
        os.kill(pid, signal.SIGKILL)
        status, _, err = program.wait(timeout=30)
        self.assertEqual(status, 1, err)
        self.assertIn("Browser process failed with 00000000\n", err)


if __name__ == "__main__":
    unittest.main()
