"""A page calling klOpenExternal with bad input: each call gets the bridge's
answer, nothing unsafe reaches the opener, and the program keeps running."""
import unittest

import harness as h

MISMATCH = {"outcome": "rejected", "message": "function arguments mismatch"}
OPENED = {"outcome": "resolved", "value": None}  # the opener takes it or drops it in silence


def decoder_error(*fragments):
    return {"outcome": "rejected", "contains": ["[json.exception.", *fragments]}


EXPECTED = {
    "no arguments": MISMATCH,
    "two arguments": MISMATCH,
    "number": decoder_error("type must be string, but is number"),
    "object": decoder_error("type must be string, but is object"),
    "null": decoder_error("type must be string, but is null"),
    "very long": OPENED,
    "too large": {"outcome": "rejected", "message": "function arguments too large"},
    "NUL": OPENED,
    "lone surrogate": decoder_error("surrogate"),
    "javascript": OPENED,
    "file": OPENED,
    "capitals": OPENED,
    "leading space": OPENED,
    "shell characters": OPENED,
    "mailto attachment": OPENED,
}

# What the opener may receive, each as its single argument: the accepted
# addresses with unsafe bytes encoded and the attachment field dropped.
EXPECTED_OPENED = sorted([
    ["https://example.com/" + "a" * 100000],
    ["https://example.com/a%20b%22c%7Cd;e$(touch%20/tmp/x)%60id%60"],
    ["mailto:a@example.com?subject=Hi"],
])


class BadInputRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "badinput.html")
        cls.program.wait_window()
        cls.results = cls.server.wait_report("results", timeout=60)["results"]
        cls.frame = cls.server.wait_report("frame")

    def test_each_call_gets_the_bridges_answer(self):
        self.assertEqual(sorted(self.results), sorted(EXPECTED))
        for name, expected in EXPECTED.items():
            with self.subTest(name):
                got = self.results[name]
                self.assertEqual(got["outcome"], expected["outcome"])
                if "message" in expected:
                    self.assertEqual(got["message"], expected["message"])
                for fragment in expected.get("contains", []):
                    self.assertIn(fragment, got["message"])
                if "value" in expected:
                    self.assertIsNone(got["value"])

    def test_a_frame_cannot_call_on_its_own_or_forge_a_call(self):
        self.assertEqual(self.frame["outcome"], "rejected")
        self.assertEqual(self.frame["message"], "klOpenExternal refused: this page may call it only in answer to "
                                                "the user's click or key press")

    def test_only_safe_addresses_reach_the_opener_and_the_program_runs_on(self):
        h.wait_for(lambda: len(self.workspace.recorder.calls()) >= len(EXPECTED_OPENED), what="the opener")
        self.assertEqual(sorted(self.workspace.recorder.calls()), EXPECTED_OPENED)
        self.assertTrue(self.program.running())
        self.program.close_window()
        self.assertEqual(self.program.wait()[0], 0)


if __name__ == "__main__":
    unittest.main()
