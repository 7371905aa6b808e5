"""Where the profile folder goes, and that the website data lives there: a
login cookie set in one run is sent in the next run on the same profile."""
import unittest

import harness as h

LOGIN = ("Set-Cookie", "login=alice; Max-Age=3600; Path=/; HttpOnly")


class ProfileRuns(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # Registered as they are made, so a failed start still cleans up.
        cls.workspace = h.Workspace()
        cls.addClassCleanup(cls.workspace.close)
        cls.server = h.AppServer()
        cls.addClassCleanup(cls.server.close)

    def run_once(self, close="windowclose", **environment):
        """Starts the program, waits for the page and closes the window; the cookie the page saw."""
        self.server.requests.clear()
        self.server.reports.clear()
        program = h.Program(self.workspace.display, self.workspace.recorder,
                            self.workspace.environment(**environment), cwd=self.workspace.folder)
        try:
            program.wait_window()
            self.server.wait_report("ready")
            if close == "windowclose":
                program.close_window()
            else:
                program.ask_window_manager_close()
            self.assertEqual(program.wait()[0], 0)
        finally:
            program.kill()
        return self.server.requested("/")[0]["cookie"]

    def assertHoldsWebsiteData(self, folder):
        self.assertTrue((folder / "cookies.sqlite").is_file(), f"no cookie store in {folder}")
        self.assertTrue((folder / "cache").is_dir(), f"no cache in {folder}")

    def assertNothingElseInHome(self, profile):
        home = self.workspace.home
        strays = [p for p in home.rglob("*")
                  if ("webkit" in p.name.lower() or "korvalinde" in p.name.lower())
                  and profile not in (p, *p.parents)]
        self.assertEqual(strays, [])

    def test_local_app_data_profile_keeps_a_login_across_runs(self):
        parent = self.workspace.folder / "local" / "missing-parent"
        profile = parent / "Korvalinde"
        self.server.home_headers = [LOGIN]
        try:
            self.assertEqual(self.run_once(close="wm", LOCALAPPDATA=str(parent)), "")
        finally:
            self.server.home_headers = []
        self.assertHoldsWebsiteData(profile)
        self.assertNothingElseInHome(profile)
        # A trailing separator names the same folder.
        self.assertEqual(self.run_once(LOCALAPPDATA=str(parent) + "/"), "login=alice")
        self.assertEqual(sorted(p.name for p in parent.iterdir()), ["Korvalinde"])

    def test_without_local_app_data_the_xdg_data_home_is_used(self):
        xdg = self.workspace.folder / "xdg-data"
        self.assertEqual(self.run_once(XDG_DATA_HOME=str(xdg)), "")
        self.assertHoldsWebsiteData(xdg / "Korvalinde")

    def test_without_either_the_home_folder_is_used(self):
        profile = self.workspace.home / ".local" / "share" / "Korvalinde"
        self.assertEqual(self.run_once(), "")
        self.assertHoldsWebsiteData(profile)
        self.assertNothingElseInHome(profile)


if __name__ == "__main__":
    unittest.main()
