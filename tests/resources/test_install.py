"""`cmake --install` of the Linux build puts the program, its desktop entry and
its icons where desktops look for them."""
import configparser
import os
import shutil
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

BUILD = os.environ.get("KORVALINDE_BUILD", "")
CMAKE = os.environ.get("KORVALINDE_CMAKE", "cmake")
ARTWORK = Path(os.environ.get("KORVALINDE_ARTWORK", ""))
SIZES = (256, 64, 48, 32, 16)
APP_ID = os.environ.get("KORVALINDE_APP_ID", "")


class Install(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.root = Path(tempfile.mkdtemp(prefix="korvalinde-install-"))
        subprocess.run([CMAKE, "--install", BUILD, "--prefix", str(cls.root)], check=True,
                       stdout=subprocess.DEVNULL, timeout=120)

    @classmethod
    def tearDownClass(cls):
        shutil.rmtree(cls.root)

    def test_program(self):
        program = self.root / "bin" / "korvalinde"
        self.assertTrue(program.is_file() and os.access(program, os.X_OK))

    def test_desktop_entry(self):
        # Named for the application id, which the window's class and the catalogue entry carry too.
        entry_file = self.root / "share" / "applications" / f"{APP_ID}.desktop"
        text = entry_file.read_text(encoding="utf-8")
        self.assertTrue(text.startswith("[Desktop Entry]\n"))
        entry = configparser.ConfigParser(interpolation=None, strict=True)
        entry.optionxform = str  # keys are case-sensitive
        entry.read_string(text)
        self.assertEqual(entry.sections(), ["Desktop Entry"])
        values = dict(entry["Desktop Entry"])
        for key, value in {"Type": "Application", "Name": "Korvalinde", "Exec": "korvalinde",
                           "Icon": "korvalinde", "Terminal": "false", "StartupNotify": "true",
                           "StartupWMClass": APP_ID}.items():
            self.assertEqual(values.get(key), value, key)
        self.assertTrue(values["Categories"].endswith(";"))
        validate = shutil.which("desktop-file-validate")
        if validate:
            result = subprocess.run([validate, str(entry_file)],
                                    capture_output=True, text=True)
            self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_hicolor_icons_are_the_artwork(self):
        for size in SIZES:
            with self.subTest(size=size):
                icon = self.root / "share" / "icons" / "hicolor" / f"{size}x{size}" / "apps" / "korvalinde.png"
                data = icon.read_bytes()
                self.assertEqual(struct.unpack(">II", data[16:24]), (size, size))
                self.assertEqual(data, (ARTWORK / f"korvalinde-{size}.png").read_bytes())


if __name__ == "__main__":
    unittest.main(verbosity=2)
