#!/usr/bin/env python3
"""Draws the notice panel's two bitmaps as 32-bit BMP files.

    make_bitmaps.py OUTPUT_DIR

writes OUTPUT_DIR/panel.bmp (256 x 92) and OUTPUT_DIR/bar.bmp (170 x 34).

Colour rules the panel code relies on, checked before anything is written:
- the panel's pixel (0, 0) holds the key colour, pure green; the key colour
  marks only the rounded-off pixels of the two top corners;
- the bar track is one colour of its own, found at (75, 33), inside the box of
  170 x 34 pixels at (73, 32) and nowhere else in the panel.
Only the standard library is used, so the build needs nothing but python3.
"""

import math
import os
import struct
import sys

PANEL_SIZE = (256, 92)
BAR_SIZE = (170, 34)
TRACK_BOX = (73, 32, 170, 34)  # left, top, width, height
TRACK_PROBE = (75, 33)

KEY = (0, 255, 0)
TRACK = (9, 11, 17)
CORNER_RADIUS = 5
TRACK_RADIUS = 3


def lerp(a, b, t):
    return tuple(int(round(x + (y - x) * t)) for x, y in zip(a, b))


def in_rounded_rect(x, y, left, top, width, height, radius, round_bottom=True):
    """True when pixel (x, y) lies in the rectangle with rounded corners."""
    right, bottom = left + width - 1, top + height - 1
    if not (left <= x <= right and top <= y <= bottom):
        return False
    cx = min(max(x, left + radius), right - radius)
    if round_bottom:
        cy = min(max(y, top + radius), bottom - radius)
    else:
        cy = max(y, top + radius)
    return (x - cx) ** 2 + (y - cy) ** 2 <= radius * radius + radius


def panel_pixel(x, y):
    width, height = PANEL_SIZE
    if not in_rounded_rect(x, y, 0, 0, width, height, CORNER_RADIUS, round_bottom=False):
        return KEY
    # Frame: one light line around the shape, a darker line inside it.
    if not in_rounded_rect(x, y, 1, 1, width - 2, height - 2, CORNER_RADIUS - 1, round_bottom=False):
        return (104, 140, 196)
    left, top, tw, th = TRACK_BOX
    if in_rounded_rect(x, y, left, top, tw, th, TRACK_RADIUS):
        return TRACK
    # A thin rim around the track, just outside its box.
    if in_rounded_rect(x, y, left - 1, top - 1, tw + 2, th + 2, TRACK_RADIUS + 1):
        return (70, 92, 130)
    # Title strip with a highlight line under it.
    if y < 20:
        return lerp((58, 82, 128), (40, 58, 96), y / 19)
    if y == 20:
        return (96, 128, 180)
    # Badge on the left: a gold disc with an exclamation mark.
    cx, cy, r = 38, 52, 22
    d = math.hypot(x - cx, y - cy)
    if d <= r - 0.5:
        mark = (35 <= x <= 41 and 37 <= y <= 57) or (35 <= x <= 41 and 61 <= y <= 67)
        if mark:
            return (30, 36, 56)
        if d >= r - 2.5:
            return (176, 118, 20)
        return lerp((250, 206, 84), (226, 156, 32), (y - (cy - r)) / (2 * r))
    # Body: a dark gradient below the title strip.
    return lerp((34, 48, 78), (20, 28, 48), (y - 21) / (height - 22))


def bar_pixel(x, y):
    width, height = BAR_SIZE
    base = lerp((36, 150, 250), (92, 226, 148), x / (width - 1))
    # Lighter upper half gives the bar a rounded look.
    shade = 1.0 + 0.35 * max(0.0, 1.0 - abs(y - height * 0.3) / (height * 0.45))
    if (x + y) % 14 < 5:  # diagonal stripes
        shade += 0.12
    if y in (0, height - 1):
        shade -= 0.3
    return tuple(min(255, int(c * shade)) for c in base)


def draw(size, pixel):
    width, height = size
    return [[pixel(x, y) for x in range(width)] for y in range(height)]


def check_panel(rows):
    width, height = PANEL_SIZE
    assert rows[0][0] == KEY, "the key colour must sit at (0, 0)"
    probe = rows[TRACK_PROBE[1]][TRACK_PROBE[0]]
    assert probe == TRACK, "the track colour must sit at the probe pixel"
    left, top, tw, th = TRACK_BOX
    for y in range(height):
        for x in range(width):
            colour = rows[y][x]
            inside_box = left <= x < left + tw and top <= y < top + th
            if colour == TRACK:
                assert inside_box, "track colour outside its box at (%d, %d)" % (x, y)
            if colour == KEY:
                top_corner = y < CORNER_RADIUS and (x < CORNER_RADIUS or x >= width - CORNER_RADIUS)
                assert top_corner, "key colour away from the top corners at (%d, %d)" % (x, y)


def write_bmp(path, rows):
    """Bottom-up 32-bit BI_RGB bitmap (the fourth byte is unused)."""
    height, width = len(rows), len(rows[0])
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b in row:
            pixels += bytes((b, g, r, 0))
    header_size = 14 + 40
    file_header = struct.pack("<2sIHHI", b"BM", header_size + len(pixels), 0, 0, header_size)
    info_header = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 32, 0, len(pixels),
                              2835, 2835, 0, 0)
    with open(path + ".tmp", "wb") as out:
        out.write(file_header + info_header + pixels)
    os.replace(path + ".tmp", path)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_bitmaps.py OUTPUT_DIR\n")
        return 2
    out_dir = argv[1]
    os.makedirs(out_dir, exist_ok=True)
    panel = draw(PANEL_SIZE, panel_pixel)
    check_panel(panel)
    write_bmp(os.path.join(out_dir, "panel.bmp"), panel)
    write_bmp(os.path.join(out_dir, "bar.bmp"), draw(BAR_SIZE, bar_pixel))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
