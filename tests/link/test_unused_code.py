"""What the toolchain's linker keeps of a program: what it uses, not what its
objects merely hold (lld drops only COMDAT sections, which mingw-lld-link.py
makes of every function and datum); and a symbol defined twice is still an
error, as it was before the sections were COMDAT."""

import os
import shlex
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

FIXTURE = Path(__file__).with_name("fixture.cpp")
CXX = os.environ.get("KORVALINDE_CXX", "x86_64-w64-mingw32-g++-win32")
CXX_FLAGS = shlex.split(os.environ.get("KORVALINDE_CXX_FLAGS", "-Oz -ffunction-sections -fdata-sections"))
LINK_FLAGS = shlex.split(os.environ.get("KORVALINDE_EXE_LINKER_FLAGS", ""))


def compile(source, folder, name):
    obj = folder / f"{name}.obj"
    subprocess.run([CXX, *CXX_FLAGS, "-c", str(source), "-o", str(obj)], check=True)
    return obj


def link(objects, folder):
    exe = folder / "fixture.exe"
    result = subprocess.run([CXX, *LINK_FLAGS, *map(str, objects), "-o", str(exe)],
                            capture_output=True, text=True)
    return result, exe


class UnusedCode(unittest.TestCase):

    def test_only_what_the_program_uses_is_linked(self):
        with tempfile.TemporaryDirectory() as name:
            folder = Path(name)
            result, exe = link([compile(FIXTURE, folder, "fixture")], folder)
            self.assertEqual(result.returncode, 0, result.stderr)
            data = exe.read_bytes()
        cases = [("used function", 0x1BADC0DE, True), ("unused function", 0x2BADC0DE, False),
                 ("static function only an unused one calls", 0x3BADC0DE, False),
                 ("unused data", 0x4BADC0DE, False), ("unused constants", 0x5BADC0DE, False),
                 ("used data", 0x6BADC0DE, True)]
        for label, constant, kept in cases:
            with self.subTest(label):
                self.assertEqual(struct.pack("<I", constant) in data, kept)

    def test_a_function_defined_twice_is_an_error(self):
        with tempfile.TemporaryDirectory() as name:
            folder = Path(name)
            second = folder / "second.cpp"
            second.write_text('extern "C" int usedFunction(int x) { return x; }\n')
            result, _ = link([compile(FIXTURE, folder, "fixture"), compile(second, folder, "second")], folder)
        self.assertNotEqual(result.returncode, 0)
        self.assertIn("usedFunction", result.stderr)


if __name__ == "__main__":
    unittest.main()
