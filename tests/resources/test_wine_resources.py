"""Korvalinde.exe under Wine: its window wears the executable's icon, and the
manifest's DPI awareness reaches the process. A copy with the resource
directory cut off still runs, with the default icon.

Needs tests/e2e/wine on the module path (wine_harness) and KORVALINDE_EXE,
KORVALINDE_ARTWORK like the other Wine tests.
"""
import os
import re
import struct
import subprocess
import unittest
import zlib
from pathlib import Path

import pefile

import wine_harness
from wine_harness import WineTestCase

IMAGE_ICON = 1
LR_DEFAULTSIZE_SHARED = 0x0040 | 0x8000
ARTWORK = Path(os.environ.get("KORVALINDE_ARTWORK", ""))
# Wine's user32 reads the manifest setting at start-up and says so on its
# graphics trace channel; without it Wine reports every process as DPI aware,
# so what the process reports about itself would prove nothing here.
TRACE = "+relay,trace+graphics"
AWARENESS_LINE = re.compile(r'^([0-9a-f]{4}):trace:graphics:dpiaware_init got dpiAwareness=L"([^"]*)"$', re.M)


def artworkPixels(size):
    """The committed image as rows of (r, g, b); make_artwork.py writes unfiltered rows."""
    data = (ARTWORK / f"korvalinde-{size}.png").read_bytes()
    idat, pos = b"", 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        if data[pos + 4:pos + 8] == b"IDAT":
            idat += data[pos + 8:pos + 8 + length]
        pos += 12 + length
    raw, stride = zlib.decompress(idat), 1 + 3 * size
    rows = []
    for y in range(size):
        row = raw[y * stride:(y + 1) * stride]
        assert row[0] == 0, "expected unfiltered rows"
        rows.append([tuple(row[1 + 3 * x:4 + 3 * x]) for x in range(size)])
    return rows


def windowIcon(x, window):
    """_NET_WM_ICON of an X window: {(width, height): rows of (a, r, g, b)}."""
    out = subprocess.run(["xprop", "-id", window, "-notype", "-f", "_NET_WM_ICON", "32c", "_NET_WM_ICON"],
                         env=dict(os.environ, DISPLAY=x.display), capture_output=True, text=True,
                         timeout=20).stdout
    values = [int(v) for v in re.findall(r"\d+", out.partition("=")[2])]
    icons = {}
    while values:
        width, height, values = values[0], values[1], values[2:]
        pixels, values = values[:width * height], values[width * height:]
        icons[(width, height)] = [[((p >> 24) & 255, (p >> 16) & 255, (p >> 8) & 255, p & 255)
                                   for p in pixels[y * width:(y + 1) * width]] for y in range(height)]
    return icons


def isArtwork(shown):
    """Whether an icon's pixels are the 32-pixel image.

    NOTE: Wine 8 swaps red and blue when it decodes an RGB (no alpha) PNG
    icon entry; Windows does not. Either order counts as the artwork."""
    as_rgb = [[(r, g, b) for _, r, g, b in row] for row in shown]
    as_bgr = [[(b, g, r) for _, r, g, b in row] for row in shown]
    return artworkPixels(32) in (as_rgb, as_bgr)


class ExecutableResources(WineTestCase):

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        # The same program without resources: its resource directory entry emptied.
        cls.plain = wine_harness.WORK / "Korvalinde-without-resources.exe"
        pe = pefile.PE(str(wine_harness.EXE))
        directory = pe.OPTIONAL_HEADER.DATA_DIRECTORY[pefile.DIRECTORY_ENTRY["IMAGE_DIRECTORY_ENTRY_RESOURCE"]]
        directory.VirtualAddress, directory.Size = 0, 0
        pe.write(str(cls.plain))
        pe.close()

    def iconLoads(self, run):
        loads = [c for c in run.calls("LoadImageW") if c.value(1) == 1]
        self.assertTrue(loads, "icon resource 1 was never loaded")
        for load in loads:
            # UINT arguments: the relay trace shows the whole register.
            self.assertEqual([load.value(n) & 0xFFFFFFFF for n in (2, 3, 4, 5)], [IMAGE_ICON, 0, 0, LR_DEFAULTSIZE_SHARED])
        return loads

    def awareness(self, run):
        """What Wine read from the program's own manifest, on the program's main thread."""
        thread = run.mainThread()
        return [value for t, value in AWARENESS_LINE.findall(run.stderr()) if t == thread]

    def mainWindow(self):
        """The widest window titled Korvalinde: the message box has the same caption."""
        def widest():
            widths = {}
            for window in self.x.xdotool("search", "--onlyvisible", "--name", "^Korvalinde$"):
                geometry = self.x.xdotool("getwindowgeometry", "--shell", window)
                widths[window] = int(dict(g.split("=") for g in geometry)["WIDTH"])
            return max(widths, key=widths.get) if widths and max(widths.values()) > 1000 else None
        return wine_harness.waitFor(widest, 30, "the main window", interval=0.2)

    def endThroughMessageBox(self, run):
        # No runtime is registered: the missing-runtime box, with the main window behind it.
        run.waitForRelay("MessageBoxW")
        icons = windowIcon(self.x, self.mainWindow())
        run.dismissMessageBox()
        self.assertEqual(run.wait(), 0, run.programLines())
        return icons

    def test_window_icon_and_dpi_awareness_come_from_the_resources(self):
        run = self.start("with_resources", extraEnv={"WINEDEBUG": TRACE})
        icons = self.endThroughMessageBox(run)

        for load in self.iconLoads(run):
            self.assertNotEqual(load.retval, 0, "LoadImageW found no icon 1")
        self.assertEqual(self.awareness(run), ["permonitorv2,system"])

        # The title-bar icon is the 32-pixel image, pixel for pixel and opaque.
        self.assertIn((32, 32), icons)
        shown = icons[(32, 32)]
        self.assertTrue(all(a == 255 for row in shown for a, _, _, _ in row), "the window icon has transparent pixels")
        self.assertTrue(isArtwork(shown), "the window icon is not the 32-pixel artwork")

    def test_without_resources_the_default_icon_and_the_same_program(self):
        run = self.start("without_resources", extraEnv={"WINEDEBUG": TRACE}, exe=self.plain)
        icons = self.endThroughMessageBox(run)

        for load in self.iconLoads(run):
            self.assertEqual(load.retval, 0)
        self.assertEqual(self.awareness(run), [])
        self.assertEqual(wine_harness.waitFor(run.browser, 15, "the recording browser"), [wine_harness.DOWNLOAD_LINK])
        self.assertFalse(isArtwork(icons.get((32, 32), [])), "the artwork without the resources")

if __name__ == "__main__":
    unittest.main(verbosity=2)
