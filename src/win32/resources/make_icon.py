#!/usr/bin/env python3
"""Packs PNG images into one .ico file, in the order given.

usage: make_icon.py OUT.ico IMAGE.png...

Each entry keeps its PNG as is (Windows reads PNG-compressed icon entries);
the directory declares 32 bits per pixel and one plane, and records 256 as 0
because the format's width and height fields are one byte each.
"""
import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"


def png_size(data, name):
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        raise SystemExit(f"{name}: not a PNG file")
    width, height = struct.unpack(">II", data[16:24])
    if width != height or not 1 <= width <= 256:
        raise SystemExit(f"{name}: icon images are squares of 1 to 256 pixels, not {width}x{height}")
    return width


def icon_file(images):
    header = struct.pack("<HHH", 0, 1, len(images))
    offset = len(header) + 16 * len(images)
    entries, blobs = b"", b""
    for name, data in images:
        side = png_size(data, name) % 256
        entries += struct.pack("<BBBBHHII", side, side, 0, 0, 1, 32, len(data), offset)
        blobs += data
        offset += len(data)
    return header + entries + blobs


def main(argv):
    if len(argv) < 3:
        raise SystemExit(__doc__.strip().splitlines()[2])
    images = []
    for name in argv[2:]:
        with open(name, "rb") as f:
            images.append((name, f.read()))
    with open(argv[1], "wb") as f:
        f.write(icon_file(images))


if __name__ == "__main__":
    main(sys.argv)
