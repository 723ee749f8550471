#!/usr/bin/env python3
"""Draws the skinned message box and progress bar pictures of the stand-in
resource library.

    make_skinned_controls.py OUTPUT_DIR

writes, as 24-bit BMPs with 40-byte headers (pure green = see-through):
  message_box.bmp           bitmap 1119, the message box's background
  ok_normal.bmp, ok_pressed.bmp, ok_hover.bmp              1122, 1120, 1121
  cancel_normal.bmp, cancel_pressed.bmp, cancel_hover.bmp  1162, 1161, 1163
  bar_empty.bmp, bar_file.bmp, bar_total.bmp               1089, 1088, 1160

The look is the launcher's: deep navy panels with a gold rim, amber and
steel-blue bevelled buttons, glowing progress bars. Each button face keeps
its own base colour, so tests and screenshots can tell them apart.
"""

import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "launcher", "resources"))
from make_pictures import KEY, mix, write_bmp  # noqa: E402

BOX_WIDTH, BOX_HEIGHT = 360, 185
BUTTON_WIDTH, BUTTON_HEIGHT = 94, 28
BAR_WIDTH, BAR_HEIGHT = 410, 12

GOLD = (214, 170, 72)
GOLD_DARK = (120, 88, 30)


def not_key(colour):
    """Pure green is reserved for see-through pixels."""
    return (colour[0], 254, colour[2]) if colour == KEY else colour


def inside_rounded(x, y, width, height, radius):
    """Distance-based test of a pixel centre against a rounded rectangle."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    return math.hypot(x + 0.5 - cx, y + 0.5 - cy) <= radius


def edge_distance(x, y, width, height, radius):
    """How far a pixel lies inside the rounded outline (0 at the rim)."""
    cx = min(max(x + 0.5, radius), width - radius)
    cy = min(max(y + 0.5, radius), height - radius)
    corner = radius - math.hypot(x + 0.5 - cx, y + 0.5 - cy)
    straight = min(x + 0.5, y + 0.5, width - x - 0.5, height - y - 0.5)
    return min(corner if (cx != x + 0.5 or cy != y + 0.5) else straight, straight)


def message_box_pixel(x, y):
    if not inside_rounded(x, y, BOX_WIDTH, BOX_HEIGHT, 12):
        return KEY
    rim = edge_distance(x, y, BOX_WIDTH, BOX_HEIGHT, 12)
    if rim < 1.5:
        return GOLD_DARK
    if rim < 3:
        return GOLD
    if y < 28:
        # Title band: slate with a soft sheen.
        return not_key(mix((52, 66, 96), (30, 40, 64), y / 28.0))
    if y < 30:
        return mix(GOLD, GOLD_DARK, (y - 28) / 2.0)
    # Body: deep navy, lighter towards the top, with a faint inset panel
    # behind the message.
    body = mix((26, 36, 60), (10, 14, 26), (y - 30) / (BOX_HEIGHT - 30.0))
    if 12 <= x < BOX_WIDTH - 12 and 52 <= y < 138:
        panel_rim = min(x - 12, BOX_WIDTH - 13 - x, y - 52, 137 - y)
        if panel_rim == 0:
            return (58, 72, 104)
        return mix(body, (6, 10, 20), 0.35)
    return not_key(body)


def button_pixel(base, light, dark, glyph, pressed=False):
    """A bevelled, rounded button face drawn around a glyph."""

    def pixel(x, y):
        if not inside_rounded(x, y, BUTTON_WIDTH, BUTTON_HEIGHT, 6):
            return KEY
        rim = edge_distance(x, y, BUTTON_WIDTH, BUTTON_HEIGHT, 6)
        if rim < 1:
            return dark
        top, bottom = (dark, light) if pressed else (light, dark)
        if rim < 2:
            return top if y < BUTTON_HEIGHT / 2 else bottom
        # A gentle vertical gradient around the face's own base colour.
        shade = mix(mix(base, light, 0.25), mix(base, dark, 0.25), y / float(BUTTON_HEIGHT))
        if glyph(x, y):
            return (250, 246, 232)
        return not_key(shade)

    return pixel


def check_glyph(x, y):
    """A check mark in the middle of the face."""
    cx, cy = BUTTON_WIDTH / 2.0, BUTTON_HEIGHT / 2.0
    px, py = x + 0.5 - cx, y + 0.5 - cy
    return _near_segment(px, py, (-7, 0), (-2, 5)) or _near_segment(px, py, (-2, 5), (8, -6))


def cross_glyph(x, y):
    """An X in the middle of the face."""
    cx, cy = BUTTON_WIDTH / 2.0, BUTTON_HEIGHT / 2.0
    px, py = x + 0.5 - cx, y + 0.5 - cy
    return _near_segment(px, py, (-6, -6), (6, 6)) or _near_segment(px, py, (-6, 6), (6, -6))


def _near_segment(px, py, a, b, width=1.3):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / float(dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy)) <= width


def bar_pixel(low, high, glow):
    """A bar with a bright top line fading into a darker bottom."""

    def pixel(x, y):
        if y == 0 or y == BAR_HEIGHT - 1:
            return (8, 10, 18)
        t = (y - 1) / float(BAR_HEIGHT - 3)
        colour = mix(high, low, t)
        if y == 2:
            colour = mix(colour, glow, 0.5)
        return not_key(colour)

    return pixel


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]

    def save(name, width, height, pixel):
        write_bmp(os.path.join(out, name), width, height, pixel)

    save("message_box.bmp", BOX_WIDTH, BOX_HEIGHT, message_box_pixel)
    amber = ((200, 142, 36), (246, 204, 110), (110, 72, 14))
    save("ok_normal.bmp", BUTTON_WIDTH, BUTTON_HEIGHT, button_pixel(*amber, check_glyph))
    save("ok_pressed.bmp", BUTTON_WIDTH, BUTTON_HEIGHT,
         button_pixel((150, 98, 22), (200, 150, 60), (80, 50, 8), check_glyph, pressed=True))
    save("ok_hover.bmp", BUTTON_WIDTH, BUTTON_HEIGHT,
         button_pixel((236, 178, 58), (255, 228, 150), (140, 96, 24), check_glyph))
    steel = ((66, 88, 124), (122, 146, 184), (30, 40, 62))
    save("cancel_normal.bmp", BUTTON_WIDTH, BUTTON_HEIGHT, button_pixel(*steel, cross_glyph))
    save("cancel_pressed.bmp", BUTTON_WIDTH, BUTTON_HEIGHT,
         button_pixel((40, 54, 80), (84, 104, 138), (18, 24, 40), cross_glyph, pressed=True))
    save("cancel_hover.bmp", BUTTON_WIDTH, BUTTON_HEIGHT,
         button_pixel((92, 122, 170), (150, 178, 220), (40, 56, 86), cross_glyph))
    save("bar_empty.bmp", BAR_WIDTH, BAR_HEIGHT, bar_pixel((16, 22, 36), (40, 52, 76), (60, 74, 100)))
    save("bar_file.bmp", BAR_WIDTH, BAR_HEIGHT, bar_pixel((150, 96, 12), (250, 196, 72), (255, 240, 190)))
    save("bar_total.bmp", BAR_WIDTH, BAR_HEIGHT, bar_pixel((20, 110, 150), (90, 200, 240), (200, 240, 255)))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
