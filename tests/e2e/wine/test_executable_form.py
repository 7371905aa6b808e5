"""The form of Korvalinde.exe, read from the file: a 64-bit windowed PE32+
with no exports that needs nothing but Windows' own DLLs."""

import os
import re
import struct
import subprocess
import tempfile
import unittest
from pathlib import Path

from wine_harness import EXE

IMAGE_FILE_MACHINE_AMD64 = 0x8664
PE32_PLUS = 0x20B
IMAGE_SUBSYSTEM_WINDOWS_GUI = 2
# The most the stripped executable, resources and all, may weigh.
SIZE_BUDGET = 200 * 1024

# Windows' own libraries; the C runtime may come as msvcrt or as the UCRT's api sets.
SYSTEM_DLLS = {"kernel32.dll", "user32.dll", "advapi32.dll", "ole32.dll", "oleaut32.dll", "gdi32.dll",
               "comctl32.dll", "shlwapi.dll", "msvcrt.dll", "ucrtbase.dll", "ntdll.dll", "combase.dll",
               "version.dll", "shcore.dll", "dwmapi.dll", "uxtheme.dll"}


def headers(path):
    data = path.read_bytes()
    pe = struct.unpack_from("<I", data, 0x3C)[0]
    if data[pe:pe + 4] != b"PE\0\0":
        raise AssertionError("no PE signature")
    machine, = struct.unpack_from("<H", data, pe + 4)
    optional = pe + 24
    magic, = struct.unpack_from("<H", data, optional)
    subsystem, = struct.unpack_from("<H", data, optional + 68)
    export_rva, export_size = struct.unpack_from("<II", data, optional + 112)  # data directory 0
    return machine, magic, subsystem, export_rva, export_size


def imports(path):
    """{dll name (lower case): [function names]} from objdump's import tables."""
    objdump = os.environ.get("KORVALINDE_OBJDUMP") or "x86_64-w64-mingw32-objdump"
    text = subprocess.run([objdump, "-p", str(path)], capture_output=True, text=True, check=True).stdout
    table, current = {}, None
    for line in text.splitlines():
        if match := re.match(r"\s*DLL Name: (\S+)", line):
            current = table.setdefault(match.group(1).lower(), [])
        elif current is not None and (match := re.match(r"\t[0-9a-f]+\t\s*\d+\s+(\w+)$", line)):
            current.append(match.group(1))
        elif not line.strip():
            current = None
    return table


class ExecutableForm(unittest.TestCase):

    def test_64_bit_windowed_without_exports(self):
        machine, magic, subsystem, export_rva, export_size = headers(EXE)
        self.assertEqual(machine, IMAGE_FILE_MACHINE_AMD64)
        self.assertEqual(magic, PE32_PLUS)
        self.assertEqual(subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI)
        self.assertEqual((export_rva, export_size), (0, 0), "the program exports something")

    def test_imports_only_system_dlls(self):
        table = imports(EXE)
        self.assertIn("kernel32.dll", table)
        foreign = [dll for dll in table if dll not in SYSTEM_DLLS and not dll.startswith("api-ms-win-")]
        self.assertEqual(foreign, [], "needs a DLL that Windows does not have")
        # The message box and the shell are looked up by name when first used.
        self.assertNotIn("shell32.dll", table)
        self.assertNotIn("MessageBoxW", table.get("user32.dll", []))
        self.assertTrue(table.get("user32.dll"), "objdump's import list was not read")

    def test_stripped_size_within_budget(self):
        strip = os.environ.get("KORVALINDE_STRIP") or "x86_64-w64-mingw32-strip"
        with tempfile.TemporaryDirectory() as folder:
            stripped = Path(folder) / EXE.name
            subprocess.run([strip, "-o", str(stripped), str(EXE)], check=True)
            size = stripped.stat().st_size
        self.assertLessEqual(size, SIZE_BUDGET, f"the stripped executable weighs {size:,} bytes")


if __name__ == "__main__":
    unittest.main()
