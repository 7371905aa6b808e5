"""The Debian package made by CPack from this build: the files it holds and
their modes, its control fields, lintian, the AppStream and desktop-entry
validators, and the package installed with apt-get and started under Xvfb."""
import fcntl
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

BUILD = Path(os.environ.get("KORVALINDE_BUILD", ""))
CPACK = os.environ.get("KORVALINDE_CPACK", "cpack")
VERSION = os.environ.get("KORVALINDE_VERSION", "")
RELEASE_DATE = os.environ.get("KORVALINDE_RELEASE_DATE", "")
APP_ID = os.environ.get("KORVALINDE_APP_ID", "")
ARTWORK = Path(os.environ.get("KORVALINDE_ARTWORK", ""))
PACKAGE = f"korvalinde_{VERSION}_amd64.deb"
SIZES = (16, 32, 48, 64, 256)
# Test runs on one machine take turns at installing the package.
INSTALL_LOCK = Path(tempfile.gettempdir()) / "korvalinde-package-install.lock"

EXPECTED_FILES = {
    "usr/bin/korvalinde": 0o755,
    f"usr/share/applications/{APP_ID}.desktop": 0o644,
    f"usr/share/metainfo/{APP_ID}.metainfo.xml": 0o644,
    "usr/share/man/man1/korvalinde.1.gz": 0o644,
    "usr/share/doc/korvalinde/copyright": 0o644,
    "usr/share/doc/korvalinde/changelog.gz": 0o644,
    **{f"usr/share/icons/hicolor/{s}x{s}/apps/korvalinde.png": 0o644 for s in SIZES},
}

# The only lintian tags left, both notes (I:), and why they stay.
LINTIAN_NOTES = {
    # CPack strips with plain `strip`, which keeps the compiler's version note.
    "binary-has-unneeded-section": ".comment",
    # Not among Debian's default build flags: it binds every WebKitGTK symbol at start.
    "hardening-no-bindnow": "-z now",
}

folder = None


def setUpModule():
    global folder
    folder = Path(tempfile.mkdtemp(prefix="korvalinde-deb-"))
    folder.chmod(0o755)  # apt's download user reads the package from here
    subprocess.run([CPACK, "-G", "DEB", "--config", str(BUILD / "CPackConfig.cmake"), "-B", str(folder)],
                   check=True, stdout=subprocess.DEVNULL, timeout=300)
    subprocess.run(["dpkg-deb", "-x", PACKAGE, "root"], cwd=folder, check=True)


def tearDownModule():
    shutil.rmtree(folder, ignore_errors=True)


def run(*command, **options):
    return subprocess.run(command, capture_output=True, text=True, timeout=300, **options)


class Contents(unittest.TestCase):
    def test_file_name_and_files_with_their_modes_and_owner(self):
        self.assertTrue((folder / PACKAGE).is_file(), sorted(p.name for p in folder.iterdir()))
        listing = run("dpkg-deb", "--contents", str(folder / PACKAGE), check=True).stdout
        files, folders = {}, set()
        for line in listing.splitlines():
            mode, owner, _, _, _, path = line.split(maxsplit=5)
            path = path.removeprefix("./").rstrip("/")
            self.assertEqual(owner, "root/root", path)
            if mode.startswith("d"):
                self.assertEqual(mode, "drwxr-xr-x", path)
                folders.add(path)
            else:
                self.assertEqual(mode[0], "-", path)  # no links or devices
                files[path] = sum(1 << (8 - i) for i, c in enumerate(mode[1:]) if c != "-")
        self.assertEqual(files, EXPECTED_FILES)
        # Nothing beside the files' own folders.
        parents = {str(Path(p).parents[i]) for p in files for i in range(len(Path(p).parents) - 1)}
        self.assertEqual(folders - {""}, parents)

    def test_control_fields_with_computed_dependencies(self):
        fields = dict(re.findall(r"^(\S+): (.*)$", run("dpkg-deb", "--field", str(folder / PACKAGE),
                                                       check=True).stdout, re.M))
        self.assertEqual((fields["Package"], fields["Version"], fields["Architecture"]),
                         ("korvalinde", VERSION, "amd64"))
        depends = {d.split()[0] for d in fields["Depends"].split(", ")}
        # Read from the program's own libraries, versions included.
        for library in ("libc6", "libgtk-3-0", "libwebkit2gtk-4.1-0", "libstdc++6"):
            self.assertIn(library, depends)
        self.assertRegex(fields["Depends"], r"libwebkit2gtk-4\.1-0 \(>= [0-9.]+\)")
        # Named by the program beside what it links: video decoders, dictionaries.
        self.assertIn("gstreamer1.0-libav", depends)
        recommends = {r.split()[0] for r in fields["Recommends"].split(", ")}
        self.assertLessEqual({"xdg-utils", "hunspell-nl", "hunspell-en-us"}, recommends)
        self.assertRegex(fields["Maintainer"], r"^[^<>]+ <[^<>@ ]+@[^<>@ ]+>$")

    def test_program_is_stripped_and_icons_are_the_artwork(self):
        described = run("file", "-b", str(folder / "root/usr/bin/korvalinde"), check=True).stdout
        self.assertIn("ELF 64-bit", described)
        self.assertIn(", stripped", described)
        for size in SIZES:
            icon = folder / f"root/usr/share/icons/hicolor/{size}x{size}/apps/korvalinde.png"
            self.assertEqual(icon.read_bytes(), (ARTWORK / f"korvalinde-{size}.png").read_bytes(), size)


class Validators(unittest.TestCase):
    def test_lintian_finds_nothing_beyond_two_known_notes(self):
        result = run("lintian", "--info", "--display-info", "--pedantic", str(folder / PACKAGE))
        tags = re.findall(r"^([EWIPX]): korvalinde: (\S+)", result.stdout, re.M)
        print("lintian:", tags)
        self.assertEqual({name for _, name in tags} - set(LINTIAN_NOTES), set(), result.stdout + result.stderr)
        self.assertEqual({level for level, _ in tags} - {"I"}, set(), result.stdout)
        self.assertIn(result.returncode, (0, 2), result.stderr)  # 2: tags below warnings only

    def test_appstream_metainfo_validates_and_names_this_release(self):
        path = folder / f"root/usr/share/metainfo/{APP_ID}.metainfo.xml"
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", "--no-color", str(path))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        component = ElementTree.parse(path).getroot()
        self.assertEqual(component.get("type"), "desktop-application")
        self.assertEqual(component.findtext("id"), APP_ID)
        self.assertEqual(component.findtext("name"), "Korvalinde")
        self.assertTrue(component.findtext("summary"))
        self.assertTrue(component.findall("description/p"))
        launchable = component.findtext("launchable[@type='desktop-id']")
        self.assertTrue((folder / "root/usr/share/applications" / launchable).is_file(), launchable)
        self.assertRegex(component.findtext("screenshots/screenshot[@type='default']/image"), r"^https://")
        self.assertEqual(component.find("content_rating").get("type"), "oars-1.1")
        releases = component.findall("releases/release")
        self.assertEqual([(r.get("version"), r.get("date")) for r in releases], [(VERSION, RELEASE_DATE)])

    def test_desktop_entry_validates(self):
        result = run("desktop-file-validate", str(folder / f"root/usr/share/applications/{APP_ID}.desktop"))
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")  # no hints either

    def test_changelog_and_manual_page_read_back(self):
        changelog = run("dpkg-parsechangelog", "-l", str(folder / "root/usr/share/doc/korvalinde/changelog.gz"),
                        check=True).stdout
        self.assertIn(f"Version: {VERSION}\n", changelog)
        self.assertIn("Source: korvalinde\n", changelog)
        self.assertRegex(changelog, r"Date: \w{3}, \d\d \w{3} " + RELEASE_DATE[:4])
        page = run("man", "-l", "-Tutf8", str(folder / "root/usr/share/man/man1/korvalinde.1.gz"),
                   env={**os.environ, "MANWIDTH": "80"})
        self.assertEqual(page.returncode, 0, page.stderr)
        self.assertEqual(page.stderr, "")
        self.assertIn("korvalinde", page.stdout)


@unittest.skipUnless(re.fullmatch(r"http://127\.0\.0\.1:\d+", os.environ.get("KORVALINDE_APP_ADDRESS", "")),
                     "starting the installed program needs the local test application (preset linux-dev)")
@unittest.skipUnless(os.geteuid() == 0, "installing with apt-get needs root")
class Installed(unittest.TestCase):
    """apt-get installs the package; the installed program shows the application.
    Any korvalinde package installed before is replaced, and removed afterwards."""

    @classmethod
    def setUpClass(cls):
        lock = open(INSTALL_LOCK, "w")
        cls.addClassCleanup(lock.close)
        fcntl.flock(lock, fcntl.LOCK_EX)
        cls.addClassCleanup(cls.purge)
        result = run("apt-get", "install", "-y", "--no-install-recommends", "-o", "DPkg::Lock::Timeout=240",
                     f"./{PACKAGE}", cwd=folder, env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})
        if result.returncode != 0:
            raise AssertionError(result.stdout + result.stderr)

    @classmethod
    def purge(cls):
        run("apt-get", "purge", "-y", "-o", "DPkg::Lock::Timeout=240", "korvalinde",
            env={**os.environ, "DEBIAN_FRONTEND": "noninteractive"})

    def test_1_installed_files_belong_to_the_package(self):
        status = run("dpkg-query", "-W", "-f", "${Status} ${Version}", "korvalinde").stdout
        self.assertEqual(status, f"install ok installed {VERSION}")
        owned = set(run("dpkg-query", "-L", "korvalinde", check=True).stdout.split())
        self.assertLessEqual({"/" + p for p in EXPECTED_FILES}, owned)
        # The desktop entry's Exec finds the installed program.
        self.assertEqual(shutil.which("korvalinde", path="/usr/local/bin:/usr/bin:/bin"), "/usr/bin/korvalinde")

    def test_2_installed_program_shows_the_application(self):
        import harness as h
        workspace, server, program = h.start_run(type(self), "blank.html")
        program.wait_window()
        self.assertEqual(server.wait_report("ready")["href"], f"{h.APP_ADDRESS}/")
        self.assertEqual(program.geometry(), (140, 70, 1320, 860))
        self.assertIn("Icon (256 x 256)",
                      workspace.display.run("xprop", "-len", "8", "-id", program.window, "_NET_WM_ICON"))
        program.close_window()
        self.assertEqual(program.wait()[0], 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
