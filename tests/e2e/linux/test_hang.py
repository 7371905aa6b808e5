"""A web process that stops answering (stopped with SIGSTOP) is the user's to
decide: the question appears above the page once WebKit finds the process
unresponsive, and goes away by itself when it answers again (SIGCONT), the
typed draft still there; never a crash, never the end of the program."""
import os
import signal
import time
import unittest

import harness as h

PAGE = (200, 0, 0)  # draft.html's background


class HangRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "draft.html")
        cls.main = cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")

    def question_shown(self):
        """The question sits above the page, where the page's colour was."""
        return h.pixel(self.workspace.display.name, int(self.main), 5, 5) not in (PAGE, None)

    def stop_until_asked(self):
        """Stops the web process and gives WebKit input to notice it by; its pid."""
        [pid] = h.wait_for(lambda: h.web_processes(self.program.process.pid) or None, what="the web process")
        os.kill(pid, signal.SIGSTOP)
        try:
            # WebKit notices when input goes unanswered for a few seconds.
            self.workspace.display.run("xdotool", "windowfocus", self.main, "type", "x")
            h.wait_for(self.question_shown, timeout=30, what="the question")
        except BaseException:
            os.kill(pid, signal.SIGCONT)
            raise
        return pid

    def test_a_stopped_web_process_asks_and_the_question_goes_when_it_answers(self):
        loads = len(self.server.requested("/"))
        self.program.click(self.ready["draft"])
        self.workspace.display.run("xdotool", "key", "ctrl+a", "type", "--delay", "20", "niet kwijtraken")
        h.wait_for(lambda: any(r.get("value") == "niet kwijtraken" for r in self.server.reports_of("draft")),
                   what="the draft typed")
        self.assertFalse(self.question_shown())
        pid = self.stop_until_asked()
        try:
            time.sleep(1)
            self.assertTrue(self.program.running())
        finally:
            os.kill(pid, signal.SIGCONT)
        h.wait_for(lambda: not self.question_shown(), timeout=30, what="the question gone")
        self.server.reports.clear()
        draft = h.wait_for(lambda: self.server.reports_of("draft"), what="the page reporting again")
        self.assertTrue(draft[-1]["value"].startswith("niet kwijtraken"), draft[-1])
        self.assertEqual(len(self.server.requested("/")), loads, "the page was loaded again")
        self.assertTrue(self.program.running())

    def test_reloading_starts_the_page_in_a_new_web_process(self):
        loads = len(self.server.requested("/"))
        pid = self.stop_until_asked()
        # "Opnieuw laden", the last button at the bar's right end.
        width = self.program.geometry()[2]
        self.workspace.display.run("xdotool", "mousemove", "--window", self.main, str(width - 60), "24", "click", "1")
        h.wait_for(lambda: len(self.server.requested("/")) == loads + 1, timeout=30, what="the page loaded again")
        h.wait_for(lambda: not self.question_shown(), what="the question gone")
        self.assertNotIn(pid, h.web_processes(self.program.process.pid))
        self.assertTrue(self.program.running())


if __name__ == "__main__":
    unittest.main()
