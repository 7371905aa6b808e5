"""Downloads keep every file: the same attachment downloaded twice into a
download folder that already holds a file of that name gives two more files
under free names ("statement (1).pdf", "statement (2).pdf"), both complete,
the user's own file untouched, no temporary file left, and a message in the
window after each. A window a page opens for a download alone closes, and
the window that opened it tells about the download. Closing while a download
runs asks first: keeping it keeps the program (also once the download ended
meanwhile), stopping it closes, and leaves no temporary file behind."""
import hashlib
import time
import unittest

import harness as h

PAGE = (200, 0, 0)  # draft.html's background
BODY = bytes(range(256)) * 4096  # 1 MiB
USERS_FILE = b"the user's own statement"


def digest(data):
    return hashlib.sha256(data).hexdigest()


class Downloads:
    """A run of the program on draft.html with the attachments to download,
    into a download folder that holds the user's own statement.pdf."""

    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "draft.html", setup=cls.prepare)
        cls.main = cls.program.wait_window()
        cls.ready = cls.server.wait_report("ready")

    @classmethod
    def prepare(cls, workspace, server):
        server.downloads["/statement.pdf"] = ("statement.pdf", BODY)
        server.downloads["/broken.pdf"] = ("statement.pdf", BODY, "cut")
        server.downloads["/slow.pdf"] = ("statement.pdf", BODY, "stall")
        server.downloads["/held.pdf"] = ("statement.pdf", BODY, "hold")
        cls.folder = workspace.home / "Downloads"
        cls.folder.mkdir()
        (workspace.home / ".config").mkdir()
        (workspace.home / ".config" / "user-dirs.dirs").write_text('XDG_DOWNLOAD_DIR="$HOME/Downloads"\n')
        (cls.folder / "statement.pdf").write_bytes(USERS_FILE)

    def setUp(self):
        self.server.release.clear()  # a held download waits for the test

    def files(self):
        return {p.name: digest(p.read_bytes()) for p in self.folder.iterdir()}

    def free_name(self):
        """The name the next download gets: the first free "statement (N).pdf"."""
        return next(f"statement ({n}).pdf" for n in range(1, 1000)
                    if not (self.folder / f"statement ({n}).pdf").exists())

    def link(self, name="download"):
        """Where a link is in the window: below the message, once there is one."""
        layouts = self.server.reports_of("layout")
        if not layouts:
            return self.ready[name]
        link = dict(layouts[-1][name])
        link["y"] += self.program.geometry()[3] - layouts[-1]["height"]
        return link

    def notice(self):
        """The message above the page, as pixels; None while there is none."""
        if h.pixel(self.workspace.display.name, int(self.main), 5, 5) in (PAGE, None):
            return None
        return h.window_image(self.workspace.display.name, self.main, 0, 0, 600, 30)

    def under_way(self):
        h.wait_for(lambda: any(".korvalinde-deel" in p.name and p.stat().st_size > 0 for p in self.folder.iterdir()),
                   timeout=30, what="the download under way")

    def page_top(self):
        """Where the page begins below the messages above it."""
        return next((y for y in range(0, 300, 2) if h.pixel(self.workspace.display.name, int(self.main), 5, y) == PAGE),
                    None)

    def close_and_wait_for_the_question(self):
        below_notice = self.page_top()
        self.program.ask_window_manager_close()
        h.wait_for(lambda: (self.page_top() or 0) > below_notice + 20, what="the question about the download")
        return below_notice

    def answer(self, stop):
        """The question's buttons at the bar's right end: Openhouden, then Stoppen en sluiten."""
        width = self.program.geometry()[2]
        x = width - 80 if stop else width - 250
        self.workspace.display.run("xdotool", "mousemove", "--window", self.main, str(x), "24", "click", "1")


class DownloadsRun(Downloads, unittest.TestCase):
    # Each test downloads under the next free names, so each is told apart
    # from the last one's message, whichever ran before.
    def test_the_same_download_twice_keeps_every_file(self):
        expected = self.files()
        self.assertEqual(expected["statement.pdf"], digest(USERS_FILE))
        notices = [self.notice()]
        for number in (1, 2):
            with self.subTest(download=number):
                name = self.free_name()
                self.program.click(self.link())
                expected[name] = digest(BODY)
                h.wait_for(lambda: set(self.files()) == set(expected), timeout=30, what=f"{name} saved")
                self.assertEqual(self.files(), expected)
                notices.append(h.wait_for(lambda: self.notice() if self.notice() not in notices else None,
                                          what=f"a message about {name}"))
        self.assertTrue(self.program.running())

    def test_a_broken_download_is_reported_and_leaves_every_file_as_it_was(self):
        files, before = self.files(), self.notice()
        self.program.click(self.link("broken"))
        h.wait_for(lambda: self.notice() not in (None, before), timeout=30, what="the message about the failure")
        self.assertEqual(self.files(), files)

    def test_a_window_opened_for_a_download_alone_closes_and_its_opener_tells(self):
        before, name = self.notice(), self.free_name()
        self.program.click(self.link("download-window"))
        self.under_way()
        h.wait_for(lambda: self.program.windows() == [self.main], what="the download's window closed")
        self.server.release.set()  # the rest comes once its window is gone
        h.wait_for(lambda: (self.folder / name).exists(), timeout=30, what=f"{name} saved")
        self.assertEqual(digest((self.folder / name).read_bytes()), digest(BODY))
        h.wait_for(lambda: self.notice() not in (None, before), what="the message in the window that opened it")
        self.assertEqual(self.program.windows(), [self.main])

    def test_closing_during_a_download_asks_and_keeping_keeps_the_program(self):
        name = self.free_name()
        self.program.click(self.link("download-window"))
        self.under_way()
        below_notice = self.close_and_wait_for_the_question()
        # The download ends while the question is up: nothing closes by itself.
        self.server.release.set()
        h.wait_for(lambda: (self.folder / name).exists(), timeout=30, what=f"{name} saved")
        time.sleep(1)
        self.assertTrue(self.program.running())
        asking = self.page_top()  # the question's bar, and the download's message if it came first
        self.assertGreater(asking, below_notice + 20, "the question went by itself")
        self.answer(stop=False)
        h.wait_for(lambda: self.page_top() < asking - 20, what="the question gone")
        time.sleep(0.5)
        self.assertTrue(self.program.running())
        self.assertEqual(self.program.windows(), [self.main])


class StoppingADownload(Downloads, unittest.TestCase):
    def test_stopping_closes_and_leaves_no_temporary_file(self):
        files = self.files()
        self.program.click(self.link("slow"))
        self.under_way()
        self.close_and_wait_for_the_question()
        self.assertTrue(self.program.running())
        self.answer(stop=True)
        status, _, err = self.program.wait()
        self.assertEqual(status, 0, err)
        self.assertEqual(self.files(), files)

if __name__ == "__main__":
    unittest.main()
