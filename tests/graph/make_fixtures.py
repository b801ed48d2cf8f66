#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Writes the expected pictures of graph_test.cpp (fixtures/*.png) from the drawing rules,
not from the program's output: each picture below lists, in device pixels, what its
program must have drawn, worked out from the mapping and the surface's rules.

The mapping under the default scale of a W x H surface: device x = x, device y = H - y.

The surface's rules (src/common/host.h, src/surface/surface.cpp):
  line, pen 1      the pixels from the first point toward the second, the second excluded
                   (only axis-parallel and 45-degree lines are used here)
  line, pen 2      a band two pixels wide: a line along y covers rows y-1 and y, a line
                   along x columns x-1 and x, from the lower end up to the higher one, the
                   higher excluded
  box, pen 1       the border of the box between two corners, both included
  box, pen 2       the box from x1-1 .. x2 and y1-1 .. y2 less its inside x1+1 .. x2-2,
                   y1+1 .. y2-2 (x1 < x2, y1 < y2)
  fill, pen 1      the box between two corners, both included
  fill, pen 2      x1-1 .. x2, y1-1 .. y2
  text             the 5 x 7 glyphs of src/surface/font.cpp, 6 pixels a character, the
                   baseline on the row below the glyph's body
  erasable layer   inverts each pixel its figure covers
Usage: make_fixtures.py [DIR]   (default: the fixtures folder beside this script)
"""
import os
import re
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
FONT = os.path.join(HERE, "..", "..", "src", "surface", "font.cpp")


def load_font():
    rows = re.findall(r"^\s*\{((?:0x[0-9a-f]{2}, ){8}0x[0-9a-f]{2})\},", open(FONT).read(), re.M)
    assert len(rows) == 96, len(rows)
    return [[int(v, 16) for v in r.split(", ")] for r in rows]


GLYPHS = load_font()


class Picture:
    def __init__(self, w, h):
        self.w, self.h = w, h
        self.black = set()

    def set(self, x, y, invert=False):
        if 0 <= x < self.w and 0 <= y < self.h:
            if invert:
                self.black ^= {(x, y)}
            else:
                self.black.add((x, y))

    def area(self, xs, ys, invert=False):
        for x in xs:
            for y in ys:
                self.set(x, y, invert)

    def line(self, x1, y1, x2, y2, invert=False):
        dx, dy = x2 - x1, y2 - y1
        assert dx == 0 or dy == 0 or abs(dx) == abs(dy), "only straight and 45-degree lines"
        n = max(abs(dx), abs(dy))
        sx, sy = (dx > 0) - (dx < 0), (dy > 0) - (dy < 0)
        for k in range(n):
            self.set(x1 + k * sx, y1 + k * sy, invert)

    def thick_line(self, x1, y1, x2, y2):
        if y1 == y2:
            self.area(range(min(x1, x2), max(x1, x2)), (y1 - 1, y1))
        else:
            assert x1 == x2
            self.area((x1 - 1, x1), range(min(y1, y2), max(y1, y2)))

    def box(self, x1, y1, x2, y2):
        x1, x2, y1, y2 = min(x1, x2), max(x1, x2), min(y1, y2), max(y1, y2)
        for x in range(x1, x2 + 1):
            self.set(x, y1)
            self.set(x, y2)
        for y in range(y1, y2 + 1):
            self.set(x1, y)
            self.set(x2, y)

    def thick_box(self, x1, y1, x2, y2):
        x1, x2, y1, y2 = min(x1, x2), max(x1, x2), min(y1, y2), max(y1, y2)
        for x in range(x1 - 1, x2 + 1):
            for y in range(y1 - 1, y2 + 1):
                if not (x1 + 1 <= x <= x2 - 2 and y1 + 1 <= y <= y2 - 2):
                    self.set(x, y)

    def fill(self, x1, y1, x2, y2, invert=False):
        self.area(range(min(x1, x2), max(x1, x2) + 1), range(min(y1, y2), max(y1, y2) + 1),
                  invert)

    def thick_fill(self, x1, y1, x2, y2, invert=False):
        self.area(range(min(x1, x2) - 1, max(x1, x2) + 1),
                  range(min(y1, y2) - 1, max(y1, y2) + 1), invert)

    def text(self, x, y, s):
        for i, c in enumerate(s):
            rows = GLYPHS[ord(c) - 32 if 32 <= ord(c) < 127 else 95]
            for r, bits in enumerate(rows):
                for b in range(5):
                    if bits & (0x10 >> b):
                        self.set(x + 6 * i + b, y - 7 + r)
        return x + 6 * len(s)

    def png(self):
        raw = b""
        for y in range(self.h):
            raw += b"\0" + bytes(0 if (x, y) in self.black else 255 for x in range(self.w))
        def chunk(kind, data):
            body = kind + data
            return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
        return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", self.w, self.h, 8, 0, 0, 0, 0))
                + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def lines(p):
    p.line(4, 4, 20, 4)      # move(4, 44); draw(20, 44)
    p.line(20, 4, 20, 18)    # draw(20, 30): the joint (20, 4) drawn once
    p.line(20, 18, 34, 4)    # draw(34, 44)
    p.line(40, 8, 50, 18)    # move(40, 40); draw(50, 30)
    p.line(60, 38, 50, 38)   # move(60, 10); draw(50, 10): leftward, x 60 .. 51
    p.line(60, 46, 60, 40)   # move(60, 2); draw(60, 8): upward, y 46 .. 41


def rectangles(p):
    p.box(4, 18, 20, 8)          # rectangle(4, 20, 40, 30): corners (4, 30) and (20, 40)
    p.line(20, 8, 20, 28)        # draw(20, 20) from the second corner
    p.fill(26, 8, 40, 18)        # rectangle(26, 40, 30, 40, false): (26, 40) and (40, 30)
    p.box(0, 43, 10, 48)         # rectangle(0, 10, 0, 5): (0, 5) and (10, 0), row 48 outside
    p.thick_fill(46, 18, 60, 8)  # thickline(true); rectangle(46, 60, 40, 30, false)
    p.thick_box(46, 34, 60, 24)  # rectangle(46, 60, 24, 14): (46, 14) and (60, 24)
    p.thick_box(26, 34, 40, 36)  # rectangle(26, 40, 12, 14, true): (26, 14) and (40, 12)


def thick(p):
    p.thick_line(4, 8, 30, 8)    # thickline(true); move(4, 40); draw(30, 40)
    p.thick_line(30, 8, 30, 38)  # draw(30, 10)
    p.line(40, 8, 60, 8)         # thickline(false); move(40, 40); draw(60, 40)


def points(p):
    p.set(10, 8)               # point(10, 40, 0)
    p.box(17, 5, 23, 11)       # point(20, 40, 3): half-size 3 around (20, 8)
    p.fill(31, 5, 37, 11)      # point(34, 40, -3)
    p.box(46, 6, 50, 10)       # move(48, 40); point(2) at the pen
    p.box(9, 27, 11, 29)       # point(10, 20, 1)
    p.fill(19, 27, 21, 29)     # point(20, 20, -1)
    p.line(20, 28, 40, 28)     # draw(40, 20) from the last point


def erasable_base(p):
    p.line(4, 24, 60, 24)      # move(4, 24); draw(60, 24)
    p.line(4, 38, 60, 38)      # after erasable(false): move(4, 10); draw(60, 10)
    p.line(60, 38, 60, 28)     # draw(60, 20): an odd number of actions under the layer


def erasable_shown(p):
    erasable_base(p)
    p.line(32, 4, 32, 44, invert=True)  # erasable(true); move(32, 44); draw(32, 4)


def erasable_box_erased(p):
    p.fill(10, 28, 30, 8)      # rectangle(10, 30, 40, 20, false): (10, 20) and (30, 40)


def erasable_box_shown(p):
    erasable_box_erased(p)
    # erasable(true); thickline(true); rectangle(20, 40, 30, 10, false): (20, 10), (40, 30)
    p.thick_fill(20, 38, 40, 18, invert=True)


def objects_hidden(p):
    p.line(4, 8, 20, 8)        # object 0: move(4, 40); draw(20, 40)
    p.line(4, 28, 20, 28)      # object 2: move(4, 20); draw(20, 20); object 1 hidden


def objects_shown(p):
    objects_hidden(p)
    p.line(4, 18, 20, 18)      # object 1: move(4, 30); draw(20, 30)
    p.line(20, 28, 30, 28)     # draw(30, 20) from where object 2 left the pen


def scale(p):
    # scale(0, 32, 0, 24): two pixels a unit, device y = 48 - 2y.
    p.line(16, 24, 48, 24)     # move(8, 12); draw(24, 12), redrawn at the new scale
    p.line(48, 24, 48, 40)     # draw(24, 4) from the pen, still at user (24, 12)


def text(p):
    x = p.text(2, 8, "Ab")     # move(2, 40); textout("Ab")
    p.text(x, 8, "g")          # textout("g") goes on at the pen
    p.text(2, 28, "x=1")       # textout(2, 20, "x=1")


def title(p):
    # 120 x 80, scale(0, 10, 0, 10): the title at user (0.5, 9), device (6, 8).
    p.text(6, 8, "Hi")


def example(p):
    p.line(10, 28, 30, 8)      # move(10, 20); draw(30, 40)


FIXTURES = {
    "lines": (64, 48, lines),
    "rectangles": (64, 48, rectangles),
    "thick": (64, 48, thick),
    "points": (64, 48, points),
    "erasable_shown": (64, 48, erasable_shown),
    "erasable_erased": (64, 48, erasable_base),
    "erasable_box_shown": (64, 48, erasable_box_shown),
    "erasable_box_erased": (64, 48, erasable_box_erased),
    "objects_hidden": (64, 48, objects_hidden),
    "objects_shown": (64, 48, objects_shown),
    "scale": (64, 48, scale),
    "text": (64, 48, text),
    "title": (120, 80, title),
    "example": (64, 48, example),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "fixtures")
    os.makedirs(out, exist_ok=True)
    for name, (w, h, draw) in FIXTURES.items():
        p = Picture(w, h)
        draw(p)
        with open(os.path.join(out, name + ".png"), "wb") as f:
            f.write(p.png())


if __name__ == "__main__":
    main()
