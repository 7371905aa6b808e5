#!/usr/bin/env python3
"""Draws the Korvalinde mark: a linden leaf whose pale veins form a K.

Run it from anywhere; it rewrites resources/korvalinde-<N>.png for
N = 256, 64, 48, 32 and 16.  The pixels are reproducible (standard
library only), so `--check` can tell whether the committed images still
match this script.  The image data is packed with zopfli (Debian package
zopfli, from scripts/install-deps.sh) where it is installed: the same
zlib stream format, 3% smaller than zlib's best, which Korvalinde.exe
carries in its icon; without it, with zlib.

The three large sizes are drawn from shapes with 16x vertical and exact
horizontal coverage, with stroke widths and the midrib snapped to whole
pixels for each size.  The two small sizes are drawn by hand, pixel by
pixel, because a downscaled leaf turns to mush at 16 pixels.
"""
import math
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SIZES = (256, 64, 48, 32, 16)

# Palette: forest background, fresh leaf, pale veins.
BACK_TOP = (26, 84, 62)
BACK_BOTTOM = (12, 52, 38)
LEAF_LIGHT = (168, 214, 92)
LEAF_DARK = (104, 168, 56)
LEAF_SHADE = (86, 146, 46)  # the half beyond the midrib, turned from the light
LEAF_RIM = (56, 110, 40)
VEIN = (246, 242, 220)
VEIN_SOFT = (196, 226, 140)


def mix(a, b, t):
    return tuple(x + (y - x) * t for x, y in zip(a, b))


# --- PNG writing ------------------------------------------------------------

def image_rows(pixels, size):
    """The image data before compression: each row unfiltered (filter type
    none, the best for this flat art)."""
    rows = bytearray()
    for y in range(size):
        rows.append(0)  # filter: none
        for x in range(size):
            rows.extend(pixels[y * size + x])
    return bytes(rows)


def header_bytes(size):
    """8-bit RGB, no alpha: every pixel is opaque by construction."""
    return struct.pack(">IIBBBBB", size, size, 8, 2, 0, 0, 0)


def compressed(rows):
    zopfli = shutil.which("zopfli")
    if not zopfli:
        return zlib.compress(rows, 9)
    with tempfile.TemporaryDirectory() as folder:
        path = os.path.join(folder, "rows")
        with open(path, "wb") as f:
            f.write(rows)
        # 100 iterations: within a few bytes of 1000, in a tenth of the time.
        data = subprocess.run([zopfli, "--zlib", "--i100", "-c", path], check=True, capture_output=True).stdout
    assert zlib.decompress(data) == rows
    return data


def png_bytes(pixels, size):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header_bytes(size))
            + chunk(b"IDAT", compressed(image_rows(pixels, size))) + chunk(b"IEND", b""))


def png_image(data):
    """(IHDR, the image data decompressed, the other chunks' kinds) of a PNG file."""
    chunks, pos = [], 8
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        chunks.append((data[pos + 4:pos + 8], data[pos + 8:pos + 8 + length]))
        pos += 12 + length
    idat = b"".join(body for kind, body in chunks if kind == b"IDAT")
    header = chunks[0][1] if chunks and chunks[0][0] == b"IHDR" else b""
    return header, zlib.decompress(idat), [kind for kind, _ in chunks if kind not in (b"IHDR", b"IDAT")]


# --- Coverage rasteriser ----------------------------------------------------

class Canvas:
    SUBROWS = 16

    def __init__(self, size, colour_at):
        self.size = size
        self.rgb = [colour_at(x + 0.5, y + 0.5) for y in range(size) for x in range(size)]

    def coverage(self, polygons):
        """Fraction of each pixel inside the polygons (even-odd rule)."""
        n = self.size
        cover = [0.0] * (n * n)
        edges = []
        for poly in polygons:
            edges.extend(zip(poly, poly[1:] + poly[:1]))
        weight = 1.0 / self.SUBROWS
        for py in range(n):
            for s in range(self.SUBROWS):
                y = py + (s + 0.5) * weight
                xs = sorted(x0 + (y - y0) * (x1 - x0) / (y1 - y0)
                            for (x0, y0), (x1, y1) in edges if (y0 <= y) != (y1 <= y))
                for a, b in zip(xs[::2], xs[1::2]):
                    self._span(cover, py * n, max(a, 0.0), min(b, float(n)), weight)
        return cover

    @staticmethod
    def _span(cover, row, a, b, weight):
        if b <= a:
            return
        first, last = int(a), min(int(b), int(math.ceil(b)) - 1)
        if first == last:
            cover[row + first] += (b - a) * weight
            return
        cover[row + first] += (first + 1 - a) * weight
        for x in range(first + 1, last):
            cover[row + x] += weight
        cover[row + last] += (b - last) * weight

    def fill(self, polygons, colour_at):
        n = self.size
        cover = self.coverage(polygons)
        for i, c in enumerate(cover):
            if c > 0.0:
                c = min(c, 1.0)
                x, y = i % n + 0.5, i // n + 0.5
                self.rgb[i] = mix(self.rgb[i], colour_at(x, y), c)

    def pixels(self):
        return [tuple(max(0, min(255, int(round(v)))) for v in p) for p in self.rgb]


# --- Shapes -----------------------------------------------------------------

def bezier(p0, p1, p2, p3, steps):
    out = []
    for i in range(steps):
        t = i / steps
        u = 1 - t
        out.append((u * u * u * p0[0] + 3 * u * u * t * p1[0] + 3 * u * t * t * p2[0] + t * t * t * p3[0],
                    u * u * u * p0[1] + 3 * u * u * t * p1[1] + 3 * u * t * t * p2[1] + t * t * t * p3[1]))
    return out


# Half of the leaf outline in leaf units (x right, y up, midrib on x = 0),
# from the tip down the left side to the notch where the stalk starts.
LEFT_HALF = (
    ((0.0, 1.0), (-0.12, 0.78), (-0.98, 0.52), (-0.97, -0.12)),
    ((-0.97, -0.12), (-0.96, -0.62), (-0.80, -0.94), (-0.50, -0.94)),
    ((-0.50, -0.94), (-0.22, -0.94), (-0.06, -0.80), (0.0, -0.66)),
)


def leaf_outline(steps, teeth, depth):
    """The outline, optionally serrated: `teeth` saw teeth per side pointing to the tip."""
    left = []
    for seg in LEFT_HALF:
        left.extend(bezier(*seg, steps))
    left.append(LEFT_HALF[-1][3])
    if teeth:
        left = serrate(left, teeth, depth)
    right = [(-x, y) for x, y in reversed(left[1:-1])]
    return left + right


def serrate(points, teeth, depth):
    lengths = [0.0]
    for (x0, y0), (x1, y1) in zip(points, points[1:]):
        lengths.append(lengths[-1] + math.hypot(x1 - x0, y1 - y0))
    total = lengths[-1]
    out = []
    for i, (x, y) in enumerate(points):
        a = points[max(i - 1, 0)]
        b = points[min(i + 1, len(points) - 1)]
        tx, ty = b[0] - a[0], b[1] - a[1]
        norm = math.hypot(tx, ty) or 1.0
        nx, ny = ty / norm, -tx / norm  # points inwards on this side
        s = lengths[i] / total
        phase = (s * teeth) % 1.0
        fade = min(1.0, s * 6, (1 - s) * 5)  # no teeth at the tip or the notch
        cut = depth * phase * fade
        out.append((x + nx * cut, y + ny * cut))
    return out


def quad(p, q, w0, w1):
    """A stroke from p to q whose width tapers from w0 to w1."""
    dx, dy = q[0] - p[0], q[1] - p[1]
    norm = math.hypot(dx, dy)
    nx, ny = -dy / norm, dx / norm
    return [(p[0] + nx * w0 / 2, p[1] + ny * w0 / 2), (q[0] + nx * w1 / 2, q[1] + ny * w1 / 2),
            (q[0] - nx * w1 / 2, q[1] - ny * w1 / 2), (p[0] - nx * w0 / 2, p[1] - ny * w0 / 2)]


def disc(c, r, steps=24):
    return [(c[0] + r * math.cos(2 * math.pi * i / steps), c[1] + r * math.sin(2 * math.pi * i / steps))
            for i in range(steps)]


def vertical_gradient(top, bottom, size):
    return lambda x, y: mix(top, bottom, y / size)


# Per-size choices for the drawn sizes: how big the leaf is, where it sits,
# the whole-pixel stroke widths, and which details survive at that size.
DRAWN = {
    256: dict(scale=100, centre_x=128, centre_y=118, midrib=10, arm=(13, 8), stalk=9,
              teeth=11, depth=0.035, side_veins=True, rim=3.0),
    64: dict(scale=25, centre_x=32, centre_y=29.5, midrib=3, arm=(3.6, 2.4), stalk=3,
             teeth=0, depth=0, side_veins=False, rim=1.0),
    48: dict(scale=19, centre_x=24, centre_y=22, midrib=2, arm=(2.6, 2.0), stalk=2,
             teeth=0, depth=0, side_veins=False, rim=0.0),
}


def draw(size):
    p = DRAWN[size]
    s, cx, cy = p["scale"], p["centre_x"], p["centre_y"]
    # An odd midrib sits on a pixel centre, an even one on a pixel edge: either way its sides are on edges.
    mid_x = math.floor(cx) + (0.5 if p["midrib"] % 2 else 0.0)

    def at(x, y):
        return (mid_x + x * s, cy - y * s)

    canvas = Canvas(size, vertical_gradient(BACK_TOP, BACK_BOTTOM, size))
    outline = [at(x, y) for x, y in leaf_outline(48, p["teeth"], p["depth"])]
    notch = at(0.0, -0.66)

    if p["rim"]:
        canvas.fill([grow(outline, p["rim"])], lambda x, y: LEAF_RIM)

    top, bottom = cy - s, cy + s

    def leaf_colour(x, y):
        base = mix(LEAF_LIGHT, LEAF_DARK, (y - top) / (bottom - top))
        return mix(base, LEAF_SHADE, 0.55) if x > mid_x else base

    canvas.fill([outline], leaf_colour)

    if p["side_veins"]:
        veins = []
        for y0, (x1, y1) in ((0.36, (-0.58, 0.66)), (-0.04, (-0.74, 0.28)), (-0.42, (-0.72, -0.16))):
            veins.append(quad(at(0.0, y0), at(x1, y1), 6, 2.5))
        canvas.fill(veins, lambda x, y: VEIN_SOFT)

    # The stalk leaves the notch and bends a little to the left.
    half = p["midrib"] / 2
    canvas.fill([quad(at(0.0, -0.56), at(-0.16, -1.12), p["stalk"], p["stalk"] * 0.8)], lambda x, y: VEIN)

    # The K: midrib as its stem, two veins on the shaded side as its arms.
    stem = [(mid_x - half, at(0, 0.86)[1]), (mid_x + half, at(0, 0.86)[1]),
            (mid_x + half, notch[1]), (mid_x - half, notch[1])]
    w0, w1 = p["arm"]
    joint = at(0.0, -0.02)
    upper_end, lower_end = at(0.60, 0.54), at(0.62, -0.52)
    arms = [quad(joint, upper_end, w0, w1), quad(at(0.12, 0.10), lower_end, w0, w1),
            disc(upper_end, w1 / 2), disc(lower_end, w1 / 2)]
    canvas.fill([stem], lambda x, y: VEIN)
    for shape in arms:
        canvas.fill([shape], lambda x, y: VEIN)
    canvas.fill([disc(at(0, 0.86), half)], lambda x, y: VEIN)
    return canvas.pixels()


def grow(outline, by):
    """The outline pushed outwards by `by` pixels from the leaf's centre of mass."""
    cx = sum(x for x, _ in outline) / len(outline)
    cy = sum(y for _, y in outline) / len(outline)
    out = []
    for x, y in outline:
        d = math.hypot(x - cx, y - cy) or 1.0
        out.append((x + (x - cx) / d * by, y + (y - cy) / d * by))
    return out


# --- Hand-drawn small sizes -------------------------------------------------
# . background (gradient), l leaf, d the leaf's shaded half, k vein.

PIXELS_32 = """
................................
................................
...............ld...............
..............lldd..............
.............llkkdd.............
...........llllkkdddd...........
..........lllllkkddddd..........
........lllllllkkddddddd........
.......llllllllkkdddddddd.......
......lllllllllkkdddddkkdd......
.....llllllllllkkddddkkdddd.....
.....llllllllllkkdddkkddddd.....
....lllllllllllkkddkkddddddd....
....lllllllllllkkdkkdddddddd....
....lllllllllllkkkkddddddddd....
....lllllllllllkkkkddddddddd....
....lllllllllllkkdkkdddddddd....
....lllllllllllkkddkkddddddd....
....lllllllllllkkdddkkdddddd....
....lllllllllllkkddddkkddddd....
....lllllllllllkkdddddkkdddd....
....lllllllllllkkddddddddddd....
.....llllllllllkkdddddddddd.....
.....llllllllllkkdddddddddd.....
......llllllll.kk.dddddddd......
.......llllll..kk..dddddd.......
..............kk................
..............kk................
.............kk.................
................................
................................
................................
"""

PIXELS_16 = """
................
........l.......
......llkdd.....
.....lllkddd....
....llllkddkd...
...lllllkdkddd..
...lllllkkdddd..
..llllllkdddddd.
..llllllkkddddd.
..llllllkdkdddd.
...lllllkddkdd..
...lllllkddddd..
....lll.k.ddd...
........k.......
........k.......
................
"""


def hand_drawn(art, size):
    rows = [r for r in art.strip("\n").split("\n")]
    assert len(rows) == size and all(len(r) == size for r in rows), f"{size}: art must be {size}x{size}"
    back = vertical_gradient(BACK_TOP, BACK_BOTTOM, size)
    top, bottom = 1, size - 4

    def colour(ch, x, y):
        t = min(max((y - top) / (bottom - top), 0.0), 1.0)
        if ch == "l":
            return mix(LEAF_LIGHT, LEAF_DARK, t)
        if ch == "d":
            return mix(mix(LEAF_LIGHT, LEAF_DARK, t), LEAF_SHADE, 0.55)
        if ch == "k":
            return VEIN
        return back(x + 0.5, y + 0.5)

    px = [colour(ch, x, y) for y, row in enumerate(rows) for x, ch in enumerate(row)]
    return [tuple(int(round(v)) for v in p) for p in px]


def render(size):
    if size == 32:
        return hand_drawn(PIXELS_32, 32)
    if size == 16:
        return hand_drawn(PIXELS_16, 16)
    return draw(size)


def main(argv):
    check = "--check" in argv
    stale = []
    if not check and not shutil.which("zopfli"):
        print("zopfli is not installed: the images are packed with zlib, 3% larger", file=sys.stderr)
    for size in SIZES:
        pixels = render(size)
        path = os.path.join(HERE, f"korvalinde-{size}.png")
        if check:
            # The same image, however its data was packed.
            with open(path, "rb") as f:
                committed = png_image(f.read())
            if committed != (header_bytes(size), image_rows(pixels, size), [b"IEND"]):
                stale.append(path)
        else:
            with open(path, "wb") as f:
                f.write(png_bytes(pixels, size))
    for path in stale:
        print(f"{path} differs from what make_artwork.py draws", file=sys.stderr)
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
