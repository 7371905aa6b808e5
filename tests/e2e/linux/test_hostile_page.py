"""A hostile page: attach fields in every spelling never reach the mail
program, and a flood of 100,000 calls (50,000 accepted, then 50,000 refused)
neither freezes the window nor leaves memory behind."""
import os
import pathlib
import sys
import threading
import time
import unittest

import harness as h

# A debug build under AddressSanitizer: slower, and freed memory is held back
# on purpose, so only what the flood does is checked, not how fast or how much,
# with fewer calls on the same paths.
SANITIZED = os.environ.get("KORVALINDE_SANITIZED") == "1"
FLOOD_CALLS = int(os.environ.get("KORVALINDE_FLOOD_CALLS", "5000" if SANITIZED else "50000"))  # in each phase
MIB = 1 << 20
FLOOD_LINK = ["https://example.com/flood"]  # what the flood has the desktop open


def memory(root):
    """PSS of the program's processes, and the part of it not backed by files.
    The library pages' share depends on what else runs on the machine, so
    the test holds the second to its bound."""
    pss = private = 0
    for pid in h.program_tree(root):
        try:
            rollup = pathlib.Path(f"/proc/{pid}/smaps_rollup").read_text()
        except OSError:
            continue  # gone meanwhile
        for line in rollup.splitlines():
            name, _, value = line.partition(":")
            if name == "Pss":
                pss += int(value.split()[0]) * 1024
            elif name in ("Pss_Anon", "Pss_Shmem"):
                private += int(value.split()[0]) * 1024
    return pss, private


class HostilePageRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "hostile.html")
        cls.program.wait_window()
        cls.server.wait_report("ready")

    def opened(self):
        return self.workspace.recorder.calls()

    def test_no_attach_field_reaches_the_mail_program_in_any_spelling(self):
        def mail():  # the page's calls as it loads, whether the flood ran yet or not
            return [call for call in self.opened() if call != FLOOD_LINK]
        h.wait_for(lambda: len(mail()) >= 8, timeout=30, what="eight opener calls")
        self.assertEqual(sorted(mail()), [["mailto:a@example.com"]] + [["mailto:a@example.com?subject=x"]] * 7)

    def flood(self, round, widths):
        """Runs one round of the page's flood, resizing the window during each
        phase; how each phase settled, and how long the page took to see the
        new size."""
        self.server.command = f"flood {FLOOD_CALLS} round {round}"
        response = {}
        for phase, width in widths.items():
            h.wait_for(lambda: any(r["round"] == round and r["phase"] == phase
                                   for r in self.server.reports_of("flooding")),
                       timeout=120, what=f"the {phase} flood")
            time.sleep(0.3)
            asked = time.monotonic()
            self.workspace.display.run("xdotool", "windowsize", self.program.window, str(width), "800")
            h.wait_for(lambda: any(r["width"] == width for r in self.server.reports_of("resized")),
                       timeout=120, what=f"the page to see the window at {width} pixels")
            response[phase] = time.monotonic() - asked
        results = h.wait_for(lambda: next((r["results"] for r in self.server.reports_of("flooded")
                                           if r["round"] == round), None), timeout=300, what="the flood to settle")
        return results, response

    def settled_memory(self, bound):
        """Memory once it is at most `bound` (not from files), or after 30 s."""
        deadline = time.monotonic() + 30
        while True:
            now = memory(self.program.process.pid)
            if now[1] <= bound or time.monotonic() > deadline:
                return now
            time.sleep(0.5)

    def test_a_flood_settles_keeps_the_window_responsive_and_gives_memory_back(self):
        time.sleep(1)  # the limit's last burst is over
        pid = self.program.process.pid
        before = memory(pid)
        peak, sampling = list(before), threading.Event()

        def sample():
            while not sampling.wait(0.2):
                peak[:] = [max(p, n) for p, n in zip(peak, memory(pid))]
        sampler = threading.Thread(target=sample, daemon=True)
        sampler.start()
        results, response = self.flood(1, {"accepted": 1200, "refused": 1100})
        sampling.set()
        sampler.join()
        after = self.settled_memory(before[1] + 64 * MIB)
        again, _ = self.flood(2, {"accepted": 1000, "refused": 900})
        after_again = self.settled_memory(after[1])

        def mib(pair):
            return f"{pair[0] / MIB:.0f} MiB ({pair[1] / MIB:.0f} MiB not from files)"
        print(f"\n{FLOOD_CALLS} calls in each phase: settled in "
              + ", ".join(f"{p} {results[p]['ms'] / 1000:.2f} s" for p in results)
              + "; resize reached the page in " + ", ".join(f"{p} {response[p] * 1000:.0f} ms" for p in response)
              + f"; PSS before {mib(before)}, peak {mib(peak)}, after {mib(after)},"
              f" after a second flood {mib(after_again)}", file=sys.stderr)
        for phase in results:
            with self.subTest(phase):
                self.assertEqual(results[phase], {**results[phase], "resolved": FLOOD_CALLS, "rejected": 0})
                self.assertEqual(again[phase], {**again[phase], "resolved": FLOOD_CALLS, "rejected": 0})
                if not SANITIZED:
                    self.assertLess(response[phase], 1.0)
        if not SANITIZED:
            # The web process keeps the high-water mark of its script heap (a
            # second flood takes no more), so memory comes back to near the
            # mark rather than to the start; how near depends on when the
            # engine collects. What must hold is that nothing stays behind
            # per call: 100,000 more calls add less than 170 bytes each.
            self.assertLessEqual(after[1], before[1] + 256 * MIB)
            self.assertLessEqual(after_again[1], after[1] + 16 * MIB)
        # The desktop was asked a few times a second at most.
        flood_seconds = sum(r["ms"] for r in (*results.values(), *again.values())) / 1000
        floods = [c for c in self.opened() if c == FLOOD_LINK]
        self.assertLessEqual(len(floods), 5 * (int(flood_seconds) + 4))
        self.assertTrue(self.program.running())
        self.program.close_window()
        self.assertEqual(self.program.wait()[0], 0)


if __name__ == "__main__":
    unittest.main()
