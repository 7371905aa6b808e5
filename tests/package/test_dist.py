"""The Windows release folder made by the `dist` target: Korvalinde.exe as built,
beside a SHA256SUMS file that `sha256sum -c` accepts, in a folder named for the version."""
import hashlib
import os
import subprocess
import unittest
from pathlib import Path

BUILD = os.environ.get("KORVALINDE_BUILD", "")
CMAKE = os.environ.get("KORVALINDE_CMAKE", "cmake")
EXE = Path(os.environ.get("KORVALINDE_EXE", ""))
DIST = Path(os.environ.get("KORVALINDE_DIST_DIR", ""))
VERSION = os.environ.get("KORVALINDE_VERSION", "")


class Dist(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        # A file left from an earlier run must not survive into the release.
        DIST.mkdir(parents=True, exist_ok=True)
        (DIST / "stale.txt").write_text("left over")
        subprocess.run([CMAKE, "--build", BUILD, "--target", "dist"], check=True,
                       stdout=subprocess.DEVNULL, timeout=240)

    def test_folder_is_named_for_the_version_and_holds_only_the_two_files(self):
        self.assertEqual(DIST.name, f"korvalinde-{VERSION}-windows-x64")
        self.assertEqual(sorted(p.name for p in DIST.iterdir()), ["Korvalinde.exe", "SHA256SUMS"])

    def test_exe_is_the_built_one(self):
        self.assertEqual((DIST / "Korvalinde.exe").read_bytes(), EXE.read_bytes())

    def test_checksums_verify(self):
        digest = hashlib.sha256(EXE.read_bytes()).hexdigest()
        self.assertEqual((DIST / "SHA256SUMS").read_text(), f"{digest}  Korvalinde.exe\n")
        result = subprocess.run(["sha256sum", "--check", "--strict", "SHA256SUMS"], cwd=DIST,
                                capture_output=True, text=True)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "Korvalinde.exe: OK\n")


if __name__ == "__main__":
    unittest.main(verbosity=2)
