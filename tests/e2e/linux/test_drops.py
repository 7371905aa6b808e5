"""Files and links dragged from another program (a file manager's or a
browser's drag source, moved with the mouse) and dropped on the program's
windows. A file reaches the page's drop zone as a browser hands it over (the
zone's drop event, with the file in dataTransfer.files) and, anywhere else,
nothing happens; a link to another origin goes to the desktop once, and one
of the application's opens in the window, as a browser does. The same in a
window the page opened."""
import os
import select
import subprocess
import time
import unittest

import harness as h

DRAG_SOURCE = os.environ.get("KORVALINDE_DRAG_SOURCE", "")
CONTENT = "omzet 42\n"


class DropsRun(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.workspace, cls.server, cls.program = h.start_run(cls, "drops.html")
        cls.main = cls.program.wait_window()
        cls.page = cls.server.wait_report("ready-main")
        cls.file = cls.workspace.home / "kwartaal cijfers.txt"
        cls.file.write_text(CONTENT)
        cls.expected_file = {"name": cls.file.name, "size": len(CONTENT), "text": CONTENT}

    def opened(self):
        return self.workspace.recorder.calls()

    def page_windows(self):
        """The program's windows that show a page (GTK's drag and drop keeps
        a window of 1 by 1 pixel off screen). A window going away as it is
        looked at is no longer one of them."""
        shown = set()
        for window in self.program.windows():
            try:
                if self.program.geometry(window)[2] > 1:
                    shown.add(window)
            except KeyError:  # gone between the search and the question
                pass
        return shown

    def drag(self, address, window, rect):
        """Drags `address` from the other program's window at the top left of
        the screen onto the middle of `rect` in `window`, and lets go."""
        display = self.workspace.display
        source = subprocess.Popen([DRAG_SOURCE, address], env={**os.environ, "DISPLAY": display.name},
                                  stdout=subprocess.PIPE, text=True)
        try:
            self.assertEqual(self.said(source), "ready")
            left, top, _, _ = self.program.geometry(window)
            x, y = left + int(rect["x"] + rect["width"] / 2), top + int(rect["y"] + rect["height"] / 2)
            display.run("xdotool", "mousemove", "60", "30", "mousedown", "1", "sleep", "0.2",
                        "mousemove", "80", "40", "sleep", "0.2", "mousemove", str(x - 60), str(y), "sleep", "0.3", "mousemove", str(x - 30), str(y), "sleep", "0.3", "mousemove", str(x - 10), str(y), "sleep", "0.3",
                        "mousemove", str(x), str(y), "sleep", "0.5", "mouseup", "1")
            self.assertEqual(self.said(source), "end")
        finally:
            source.kill()
            source.wait()
            source.stdout.close()

    def said(self, source, timeout=15):
        ready, _, _ = select.select([source.stdout], [], [], timeout)
        return source.stdout.readline().strip() if ready else None

    def beacon(self, page, window, rect, timeout=15):
        """Clicks the beacon of `page` ("main" or "popup"); its report of the click."""
        start = len(self.server.reports)
        self.program.click(rect, window=window)
        return h.wait_for(lambda: next((r for r in self.server.reports[start:]
                                        if r.get("kind", "").startswith(f"beacon-{page}-")), None),
                          timeout=timeout, what=f"the {page} page's beacon")

    def still_shows(self, page, window, rect, href=f"{h.APP_ADDRESS}/"):
        """The window's page is still the one it showed, and answers a click."""
        self.assertEqual(self.beacon(page, window, rect)["href"], href)

    def test_a_file_on_the_pages_drop_zone_reaches_its_drop_event(self):
        opened = len(self.opened())
        self.server.reports.clear()
        self.drag(self.file.as_uri(), self.main, self.page["zone"])
        drop = self.server.wait_report("drop-main")
        self.assertEqual(drop["files"], [self.expected_file])
        self.assertEqual(drop["types"], ["Files"])
        self.still_shows("main", self.main, self.page["beacon"])
        self.assertEqual(len(self.opened()), opened)

    def test_a_file_anywhere_else_does_nothing(self):
        opened, loads = len(self.opened()), len(self.server.requested("/"))
        self.server.reports.clear()
        self.drag(self.file.as_uri(), self.main, self.page["beacon"])  # a button, not a drop zone
        time.sleep(1)  # the file would be shown by now
        self.still_shows("main", self.main, self.page["beacon"])
        self.assertEqual(self.server.reports_of("drop-main"), [])
        self.assertEqual(len(self.server.requested("/")), loads)
        self.assertEqual(len(self.opened()), opened)

    def test_a_link_to_another_origin_goes_to_the_desktop_once(self):
        link = f"{h.OTHER_ORIGIN}/dropped?n=3"
        opened = len(self.opened())
        self.drag(link, self.main, self.page["beacon"])
        h.wait_for(lambda: len(self.opened()) > opened, what="the opener")
        time.sleep(0.7)  # a second call would have come by now
        self.assertEqual(self.opened()[opened:], [[link]])
        self.still_shows("main", self.main, self.page["beacon"])
        self.assertEqual([r for r in self.server.requests if r["host"] == f"localhost:{h.PORT}"], [])

    def test_the_same_in_a_window_the_page_opened(self):
        opened = len(self.opened())
        self.server.reports.clear()
        self.program.click(self.page["open"], window=self.main)
        page = self.server.wait_report("ready-popup")
        popup = h.wait_for(lambda: self.page_windows() - {self.main}, what="the window on screen").pop()
        self.drag(self.file.as_uri(), popup, page["zone"])
        self.assertEqual(self.server.wait_report("drop-popup")["files"], [self.expected_file])
        self.drag(self.file.as_uri(), popup, page["beacon"])
        link = f"{h.OTHER_ORIGIN}/dropped?n=4"
        self.drag(link, popup, page["beacon"])
        h.wait_for(lambda: len(self.opened()) > opened, what="the opener")
        self.assertEqual(self.opened()[opened:], [[link]])
        self.still_shows("popup", popup, page["beacon"], href=f"{h.APP_ADDRESS}/drops.html?popup")
        self.assertEqual(len(self.server.reports_of("drop-popup")), 1)
        h.send_delete_window(self.workspace.display.name, int(popup))
        h.wait_for(lambda: self.page_windows() == {self.main}, what="the window closed")

    def test_a_link_of_the_application_opens_in_the_window(self):
        link = f"{h.APP_ADDRESS}/drops.html?dropped"
        opened = len(self.opened())
        self.drag(link, self.main, self.page["beacon"])
        self.assertEqual(self.server.wait_report("ready-dropped")["href"], link)
        self.addCleanup(self.back_to_the_page)
        self.assertEqual(self.page_windows(), {self.main})
        self.assertEqual(len(self.opened()), opened)
        self.assertTrue(self.program.running())

    def back_to_the_page(self):
        """The page the other tests expect, loaded as the test loaded the other."""
        self.server.reports.clear()
        self.drag(f"{h.APP_ADDRESS}/", self.main, self.page["beacon"])
        self.server.wait_report("ready-main")

if __name__ == "__main__":
    unittest.main()
