"""Spelling in text fields, typed as a user types: a misspelt word gets
WebKit's red underline, in the languages of the user's locale and in Dutch
whatever the locale (the dictionaries install-deps.sh installs, as the
package recommends them)."""
import subprocess
import time
import unittest

import harness as h

# Word by field of spelling.html.
WORDS = {"nonsense": "qzxvbnmw", "dutch": "gisteren", "english": "yesterday"}


def red_pixels(png):
    """How many pixels of a PNG are the underline's red (black text on white has none)."""
    rgb = subprocess.run(["convert", "png:-", "rgb:-"], input=png, capture_output=True, check=True).stdout
    return sum(1 for i in range(0, len(rgb), 3) if rgb[i] > 150 and rgb[i + 1] < 110 and rgb[i + 2] < 110)


class Spelling(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server = h.class_workspace(cls, "spelling.html")

    def underlined(self, locale):
        """Which of the words typed in a run under `locale` are underlined."""
        self.server.reports.clear()
        environment = self.workspace.environment(LANG=locale, LANGUAGE="", LC_ALL="", LC_MESSAGES="")
        program = h.Program(self.workspace.display, self.workspace.recorder, environment)
        self.addCleanup(program.kill)
        program.wait_window()
        fields = self.server.wait_report("ready")
        for field, word in WORDS.items():
            program.click(fields[field])
            # The space ends the word: WebKit checks a word once it is typed.
            self.workspace.display.run("xdotool", "type", "--delay", "30", word + " ")
            h.wait_for(lambda: any(r["value"] == word + " " for r in self.server.reports_of("typed")),
                       what=f"{word} typed")

        def red(field):
            rect = fields[field]
            png = h.window_image(self.workspace.display.name, program.window, int(rect["x"]), int(rect["y"]),
                                 int(rect["width"]), int(rect["height"]))
            return red_pixels(png)
        # The nonsense is underlined in every language: once it is drawn, so are the others.
        h.wait_for(lambda: red("nonsense") > 10, what="the nonsense underlined")
        time.sleep(0.5)
        marked = {word: red(field) > 10 for field, word in WORDS.items()}
        program.close_window()
        program.wait()
        return {word for word, underlined in marked.items() if underlined}

    def test_the_locales_language_and_dutch(self):
        for locale, underlined in (("en_US.UTF-8", {"qzxvbnmw"}), ("C.UTF-8", {"qzxvbnmw", "yesterday"})):
            with self.subTest(locale=locale):
                self.assertEqual(self.underlined(locale), underlined)


if __name__ == "__main__":
    unittest.main()
