"""The engine's questions as the program's own, in Dutch, read as a screen
reader reads them and answered with the keys a user presses: a page's
alert, confirm and prompt name the site by its host; the leave-page question
has the program's fixed text, never the page's own; a site's sign-in says
why it asks again after a wrong password. Esc cancels each of them. A
question whose page crashed goes with it, and one still open when the
window closes ends with the program."""
import os
import signal
import unittest

import harness as h

SITE = h.APP_ADDRESS.removeprefix("http://")
USER, PASSWORD = "jan", "geheim"
RETRY = "De gebruikersnaam of het wachtwoord klopt niet. Probeer het opnieuw."


class Questions(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.bus, cls.program = h.run_on_own_bus(cls, "questions.html")
        cls.server.protected["/private.html"] = (USER, PASSWORD)
        cls.program.wait_window()
        cls.rects = cls.server.wait_report("ready")
        cls.reader = h.ScreenReader(cls.bus)

    def setUp(self):
        self.server.reports.clear()

    def ask(self, element):
        """Clicks the page's element and waits for the question it brings:
        the question's window and its widgets as (role, name)."""
        before = self.shown_before = self.workspace.display.mapped_windows()
        self.program.click(self.rects[element])
        [window] = h.wait_for(lambda: self.workspace.display.mapped_windows() - before, what=f"the {element} question")
        self.assertEqual(self.workspace.display.run("xdotool", "getwindowname", window).strip(), "Korvalinde")

        def question():
            widgets = self.reader.widgets()
            start = next((i for i, (role, _) in enumerate(widgets) if role in ("alert", "dialog")), None)
            return start is not None and widgets[start + 1:]
        return window, h.wait_for(question, what=f"the {element} question read out")

    def keys(self, window, *keys, typed=""):
        """Keys to the question's window: there is no window manager to give it the keyboard."""
        display = self.workspace.display
        display.run("xdotool", "windowfocus", "--sync", window)
        if typed:
            display.run("xdotool", "type", "--delay", "30", typed)
        display.run("xdotool", "key", *keys)

    def assertNoEnglish(self, widgets):
        names = " ".join(name for _, name in widgets)
        for word in ("JavaScript", "http", "Cancel", "Close", "Leave", "Stay", "Username", "Password"):
            self.assertNotIn(word, names)

    def test_alert_confirm_prompt(self):
        cases = [  # element, keys, typed, the page's answer, the question's texts
            ("alert", ["Return"], "", None, [f"{SITE} meldt:", "Je bestelling is verstuurd.", "OK"]),
            ("alert", ["Escape"], "", None, []),
            ("confirm", ["Return"], "", True,
             [f"{SITE} vraagt:", "Wil je de bestelling versturen?", "Annuleren", "OK"]),
            ("confirm", ["Escape"], "", False, []),
            ("prompt", ["Return"], "Jan", "Jan", [f"{SITE} vraagt:", "Hoe heet je?", "Annuleren", "OK"]),
            ("prompt", ["Return"], "", "Piet", []),  # the page's default text
            ("prompt", ["Escape"], "Jan", None, []),
        ]
        for element, keys, typed, value, texts in cases:
            with self.subTest(question=element, keys=keys, typed=typed):
                self.server.reports.clear()
                window, widgets = self.ask(element)
                names = [name for _, name in widgets]
                for text in texts:
                    self.assertIn(text, names)
                self.assertNoEnglish(widgets)
                self.keys(window, *keys, typed=typed)
                answered = self.server.wait_report("answered")
                self.assertEqual((answered["question"], answered.get("value")), (element, value))
                h.wait_for(lambda: window not in self.workspace.display.mapped_windows(), what="the question gone")

    def test_leave_page_in_the_programs_words(self):
        self.program.click(self.rects["draft"])
        self.workspace.display.run("xdotool", "type", "--delay", "30", "Beste Jan,")
        h.wait_for(lambda: any(r["value"] == "Beste Jan," for r in self.server.reports_of("typed")), what="the draft")
        for keys, left in ((["Escape"], False), (["Return"], True)):
            with self.subTest(keys=keys):
                window, widgets = self.ask("leave")
                names = [name for _, name in widgets]
                for text in ("Wil je deze pagina verlaten?",
                             "Wijzigingen die je hebt gemaakt, worden misschien niet opgeslagen.", "Blijven",
                             "Verlaten"):
                    self.assertIn(text, names)
                self.assertNotIn("wereldprijs", " ".join(names))
                self.assertNoEnglish(widgets)
                self.keys(window, *keys)
                h.wait_for(lambda: window not in self.workspace.display.mapped_windows(), what="the question gone")
                if left:
                    self.assertTrue(self.server.wait_report("ready")["href"].endswith("/?left"))
                else:
                    self.program.click(self.rects["draft"])  # still the page with the draft
                    self.workspace.display.run("xdotool", "type", "!")
                    h.wait_for(lambda: any(r["value"] == "Beste Jan,!" for r in self.server.reports_of("typed")),
                               what="the draft still there")

    def sign_in(self, window, password):
        self.keys(window, "Tab", typed=USER)  # from the name to the password
        self.workspace.display.run("xdotool", "type", "--delay", "30", password)
        self.workspace.display.run("xdotool", "key", "Return")

    def test_sign_in_says_why_it_asks_again(self):
        window, widgets = self.ask("private")
        names = [name for _, name in widgets]
        for text in (f"Inloggen bij {SITE}", "Gebruikersnaam", "Wachtwoord", "Annuleren", "Inloggen"):
            self.assertIn(text, names)
        self.assertNotIn(RETRY, names)
        self.assertNoEnglish(widgets)
        # A wrong password: asked again, saying why.
        self.sign_in(window, "fout")
        h.wait_for(lambda: RETRY in [name for _, name in self.reader.widgets()], what="the sign-in again, saying why")
        [again] = h.wait_for(lambda: self.workspace.display.mapped_windows() - self.shown_before,
                             what="the sign-in's window")
        # Esc: the page stays as it was.
        self.keys(again, "Escape")
        h.wait_for(lambda: not (self.workspace.display.mapped_windows() - self.shown_before), what="the sign-in gone")
        self.assertEqual(self.server.reports_of("signed-in"), [])
        # Asked anew, the right password opens the page.
        window, widgets = self.ask("private")
        self.assertNotIn(RETRY, [name for _, name in widgets])
        self.sign_in(window, PASSWORD)
        self.server.wait_report("signed-in")
        self.server.wait_report("ready")  # back on the page of questions (private.html)

    def test_a_crashed_page_takes_its_question_along(self):
        window, _ = self.ask("alert")
        for pid in h.web_processes(self.program.process.pid):
            os.kill(pid, signal.SIGKILL)
        h.wait_for(lambda: window not in self.workspace.display.mapped_windows(), what="the question gone")
        self.server.wait_report("ready")  # the page back, as after any crash
        self.assertTrue(self.program.running())


class ClosingWithAQuestionOpen(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "questions.html")
        cls.program.wait_window()
        cls.rects = cls.server.wait_report("ready")

    def test_closing_with_a_question_open_ends_the_program(self):
        before = self.workspace.display.mapped_windows()
        self.program.click(self.rects["prompt"])
        h.wait_for(lambda: self.workspace.display.mapped_windows() - before, what="the prompt")
        self.program.close_window()
        status, _, err = self.program.wait()
        self.assertEqual(status, 0, err)


if __name__ == "__main__":
    unittest.main()
