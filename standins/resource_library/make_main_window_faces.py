#!/usr/bin/env python3
"""Draws the faces of the main window's skinned buttons for the stand-in
resource library.

    make_main_window_faces.py OUTPUT_DIR

writes face_<id>.bmp for every face id of the main window's button layout
tables (normal, pressed, hover and disabled of each button): 24-bit BMPs
with 40-byte headers, pure green where the button is see-through. Every
button has its own base colour and glyph; hover is lighter, pressed darker
with the bevel turned in, disabled grey, so every face can be told apart.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "launcher", "resources"))
from make_pictures import KEY, mix, write_bmp  # noqa: E402
from make_skinned_controls import _near_segment, edge_distance, inside_rounded, not_key  # noqa: E402

GLYPH = (250, 246, 232)


def glyph_play(px, py, w, h):
    s = min(w, h) / 5.0
    return -s * 0.6 <= px and abs(py) <= (s * 0.9 - (px + s * 0.6) * 0.8)


def glyph_square(px, py, w, h):
    s = min(w, h) / 6.0
    return abs(px) <= s and abs(py) <= s


def glyph_gear(px, py, w, h):
    r = math.hypot(px, py)
    angle = math.atan2(py, px)
    outer = 8 + (2 if math.cos(angle * 6) > 0.3 else 0)
    return 3.5 <= r <= outer


def glyph_ring(px, py, w, h):
    r = math.hypot(px, py)
    s = min(w, h) / 2.0
    return s * 0.42 <= r <= s * 0.55 and math.atan2(py, px) > -2.2


def glyph_plus(px, py, w, h):
    return (abs(px) <= 1.5 and abs(py) <= 8) or (abs(py) <= 1.5 and abs(px) <= 8)


def glyph_coin(px, py, w, h):
    r = math.hypot(px, py)
    return 6 <= r <= 8.5 or (abs(px) <= 1 and abs(py) <= 4)


def glyph_house(px, py, w, h):
    roof = py <= 0 and abs(px) <= 9 + py and py >= -9
    body = 0 < py <= 8 and abs(px) <= 6 and not (abs(px) <= 2 and py > 3)
    return roof or body


def glyph_bubble(px, py, w, h):
    box = inside_rounded(px + 10, py + 7, 20, 12, 4) and not inside_rounded(px + 8, py + 5, 16, 8, 2)
    tail = 2 <= py <= 9 and -6 <= px <= -6 + (9 - py)
    return box or tail


def glyph_headset(px, py, w, h):
    r = math.hypot(px, py + 1)
    band = 7 <= r <= 9 and py <= 1
    cups = 0 <= py <= 6 and 6 <= abs(px) <= 9
    return band or cups


def glyph_dash(px, py, w, h):
    return abs(px) <= 6 and 3 <= py <= 5


def glyph_cross(px, py, w, h):
    return _near_segment(px, py, (-5, -5), (5, 5), 1.2) or _near_segment(px, py, (-5, 5), (5, -5), 1.2)


def glyph_arrow_down(px, py, w, h):
    shaft = abs(px) <= 1.5 and -7 <= py <= 2
    head = 0 <= py <= 7 and abs(px) <= 7 - py
    return shaft or head


STATES = {
    "normal": lambda base: (base, mix(base, (255, 255, 255), 0.45), mix(base, (0, 0, 0), 0.5), False),
    "hover": lambda base: (mix(base, (255, 255, 255), 0.25), mix(base, (255, 255, 255), 0.6),
                           mix(base, (0, 0, 0), 0.35), False),
    "pressed": lambda base: (mix(base, (0, 0, 0), 0.3), mix(base, (255, 255, 255), 0.2),
                             mix(base, (0, 0, 0), 0.65), True),
    "disabled": lambda base: ((96, 100, 108), (130, 134, 140), (50, 52, 58), False),
}


def face(width, height, radius, base, glyph, state):
    """A bevelled rounded face (a circle when radius is half the size)."""
    colour, light, dark, pressed = STATES[state](base)
    glyph_colour = GLYPH if state != "disabled" else (170, 172, 176)

    def pixel(x, y):
        if not inside_rounded(x, y, width, height, radius):
            return KEY
        rim = edge_distance(x, y, width, height, radius)
        if rim < 1:
            return dark
        top, bottom = (dark, light) if pressed else (light, dark)
        if rim < 2.5:
            return top if y < height / 2 else bottom
        if glyph(x + 0.5 - width / 2.0, y + 0.5 - height / 2.0, width, height):
            return glyph_colour
        return not_key(mix(mix(colour, light, 0.2), mix(colour, dark, 0.2), y / float(height)))

    return pixel


# (width, height, corner radius, base colour, glyph, ids: normal, pressed, hover, disabled)
BUTTONS = [
    (125, 125, 62, (212, 150, 40), glyph_play, (1062, 1064, 1063, 1964)),    # start game
    (52, 50, 10, (176, 52, 40), glyph_square, (1090, 1092, 1091, 1965)),     # stop
    (92, 28, 6, (70, 92, 128), glyph_gear, (1100, 1102, 1101, 1103)),        # settings
    (111, 40, 8, (30, 132, 140), glyph_plus, (1093, 1095, 1094, 1096)),      # registration
    (111, 40, 8, (196, 120, 24), glyph_coin, (1084, 1086, 1085, 1087)),      # recharge
    (111, 40, 8, (44, 80, 160), glyph_house, (1065, 1067, 1066, 1068)),      # official site
    (111, 40, 8, (112, 64, 150), glyph_bubble, (1075, 1077, 1076, 1078)),    # forum
    (111, 40, 8, (40, 130, 90), glyph_headset, (1079, 1081, 1080, 1082)),    # customer service
    (27, 27, 5, (52, 64, 90), glyph_dash, (1059, 1961, 1060, 1962)),         # minimise
    (27, 27, 5, (150, 40, 40), glyph_cross, (1058, 1070, 1069, 1963)),       # close
    (92, 28, 6, (36, 110, 190), glyph_arrow_down, (1000, 1002, 1001, 1003)),  # download link
]
# The updating indicator shows one face while busy and one dim face for the rest.
INDICATOR = (125, 125, 62, (30, 150, 190), glyph_ring, 1083, 1966)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    out = argv[1]
    for width, height, radius, base, glyph, ids in BUTTONS:
        for state, face_id in zip(("normal", "pressed", "hover", "disabled"), ids):
            write_bmp(os.path.join(out, "face_%d.bmp" % face_id), width, height,
                      face(width, height, radius, base, glyph, state))
    width, height, radius, base, glyph, busy, idle = INDICATOR
    write_bmp(os.path.join(out, "face_%d.bmp" % busy), width, height, face(width, height, radius, base, glyph, "normal"))
    write_bmp(os.path.join(out, "face_%d.bmp" % idle), width, height, face(width, height, radius, base, glyph, "pressed"))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
