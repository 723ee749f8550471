"""Draws the main window's pictures of the stand-in resource library.

    frame.png       PNG 1153: the launcher's frame, 1122 x 692, 32-bit with
                    alpha (soft rounded edge and shadow, dark navy body, gold
                    trim, the title band and the panels that lie under the
                    main window's controls)
    tree_row.bmp    bitmap 1157: a server row of the tree
    tree_hover.bmp  bitmap 1158: the row under the mouse
    tree_select.bmp bitmap 1112: the selected row

The main window lies over the frame 10 pixels right and 20 down, so a control
at (x, y) of the main window sits over (x + 10, y + 20) of the frame. The
tree copies its rows with black as the see-through colour and lies over the
key colour, so the row bitmaps use pure green, never black, where nothing is
drawn. Only the standard library is used.
"""

import math
import os
import struct
import zlib

from make_pictures import KEY, blend, write_bmp

WIDTH = 1122
HEIGHT = 692
# Where the main window's client area starts inside the frame.
INSET_X = 10
INSET_Y = 20

SHADOW = 7  # pixels of soft shadow outside the body
RADIUS = 22

NAVY_TOP = (22, 32, 58)
NAVY_BOTTOM = (9, 13, 26)
PANEL = (16, 24, 44)
PANEL_EDGE = (92, 78, 46)
GOLD = (214, 170, 74)
GOLD_LIGHT = (255, 226, 140)
GOLD_DEEP = (140, 98, 34)
SLATE = (44, 58, 86)


def _rounded_distance(x, y, left, top, right, bottom, radius):
    """Signed distance from the edge of a rounded rectangle (negative inside)."""
    cx = min(max(x, left + radius), right - radius)
    cy = min(max(y, top + radius), bottom - radius)
    inside_core = left + radius <= x <= right - radius or top + radius <= y <= bottom - radius
    if inside_core:
        return max(left - x, x - right, top - y, y - bottom)
    return math.hypot(x - cx, y - cy) - radius


# A 5 x 7 pixel font for the few capitals the pictures write.
GLYPHS = {
    "A": ("01110", "10001", "10001", "11111", "10001", "10001", "10001"),
    "E": ("11111", "10000", "10000", "11110", "10000", "10000", "11111"),
    "H": ("10001", "10001", "10001", "11111", "10001", "10001", "10001"),
    "L": ("10000", "10000", "10000", "10000", "10000", "10000", "11111"),
    "N": ("10001", "11001", "10101", "10011", "10001", "10001", "10001"),
    "O": ("01110", "10001", "10001", "10001", "10001", "10001", "01110"),
    "R": ("11110", "10001", "10001", "11110", "10100", "10010", "10001"),
    "S": ("01111", "10000", "10000", "01110", "00001", "00001", "11110"),
    "T": ("11111", "00100", "00100", "00100", "00100", "00100", "00100"),
    "V": ("10001", "10001", "10001", "10001", "10001", "01010", "00100"),
    "W": ("10001", "10001", "10001", "10101", "10101", "10101", "01010"),
    " ": ("00000",) * 7,
}


class Lettering:
    """A word of the pixel font at a scale, answering 'is (x, y) ink?'."""

    def __init__(self, word, left, top, scale, spacing=1):
        self.word, self.left, self.top, self.scale, self.spacing = word, left, top, scale, spacing
        self.width = len(word) * (5 + spacing) * scale - spacing * scale
        self.height = 7 * scale

    def ink(self, x, y):
        gx = (x - self.left) // self.scale
        gy = (y - self.top) // self.scale
        if x < self.left or y < self.top or gy >= 7:
            return False
        index, column = divmod(gx, 5 + self.spacing)
        if index >= len(self.word) or column >= 5:
            return False
        return GLYPHS[self.word[index]][gy][column] == "1"


TITLE = Lettering("VARNHOLT", 0, 58, 9, 2)
TITLE.left = (WIDTH - TITLE.width) // 2
SERVERS_LABEL = Lettering("SERVERS", 0, 230, 2)
SERVERS_LABEL.left = 575 + (165 - SERVERS_LABEL.width) // 2

# Panels under the main window's controls, in frame coordinates:
# (left, top, right, bottom, radius).
PANELS = (
    (28, 220, 563, 555, 8),     # the web page
    (569, 224, 746, 554, 8),    # the server tree with its label
    (64, 578, 586, 628, 6),     # the two progress bars and their texts
)
START_PLATE = (INSET_X + 678 + 62, INSET_Y + 527 + 62, 67)  # centre x, y, radius
EMBLEM = (930, 392, 128)


def _body_colour(x, y):
    colour = blend(NAVY_TOP, NAVY_BOTTOM, y / HEIGHT)
    # A soft glow behind the title.
    glow = max(0.0, 1.0 - math.hypot((x - WIDTH / 2) / 520.0, (y - 90) / 120.0))
    colour = blend(colour, (46, 64, 110), glow * 0.55)
    return colour


def _title_band(x, y, colour):
    # The band's lower rule, a double gold line across the frame.
    if 150 <= y <= 151 and 40 <= x <= WIDTH - 40:
        fade = min(1.0, (x - 40) / 140.0, (WIDTH - 40 - x) / 140.0)
        return blend(colour, GOLD, fade)
    if y == 154 and 120 <= x <= WIDTH - 120:
        fade = min(1.0, (x - 120) / 140.0, (WIDTH - 120 - x) / 140.0)
        return blend(colour, GOLD_DEEP, fade)
    if TITLE.ink(x, y):
        t = (y - TITLE.top) / TITLE.height
        return blend(GOLD_LIGHT, GOLD_DEEP, t)
    # A dark outline around the letters.
    if TITLE.top - 2 <= y <= TITLE.top + TITLE.height + 2 and TITLE.left - 2 <= x <= TITLE.left + TITLE.width + 2:
        for dx, dy in ((2, 2), (3, 3)):
            if TITLE.ink(x - dx, y - dy):
                return blend(colour, (0, 0, 8), 0.7)
    # Small diamonds at both ends of the title.
    for cx in (TITLE.left - 40, TITLE.left + TITLE.width + 40):
        d = abs(x - cx) + abs(y - (TITLE.top + TITLE.height // 2))
        if d <= 9:
            return blend(GOLD_LIGHT, GOLD, d / 9.0)
    return colour


def _panels(x, y, colour):
    if SERVERS_LABEL.ink(x, y):
        return GOLD
    for left, top, right, bottom, radius in PANELS:
        d = _rounded_distance(x, y, left, top, right, bottom, radius)
        if d <= 0.0:
            inner = blend(PANEL, (24, 36, 64), (bottom - y) / max(1, bottom - top) * 0.6)
            if d > -1.5:
                return blend(PANEL_EDGE, GOLD, 0.3)
            return inner
        if d < 3.0:  # a faint shadow around each panel
            return blend(colour, (2, 4, 10), (3.0 - d) / 3.0 * 0.6)
    return colour


def _start_plate(x, y, colour):
    cx, cy, r = START_PLATE
    d = math.hypot(x - cx, y - cy)
    if d > r + 2:
        return colour
    if d > r:
        return blend(GOLD_DEEP, colour, (d - r) / 2.0)
    if d > r - 4:
        return blend(GOLD_LIGHT, GOLD_DEEP, (d - (r - 4)) / 4.0)
    return blend((30, 44, 78), (10, 14, 28), d / r)


def _emblem(x, y, colour):
    cx, cy, r = EMBLEM
    d = math.hypot(x - cx, y - cy)
    if d > r + 3:
        return colour
    if d > r:
        return blend(GOLD, colour, (d - r) / 3.0)
    if d > r - 3:
        return GOLD
    if r - 12 < d <= r - 9:
        return GOLD_DEEP
    # Inside: a night sky over two mountain ridges.
    u, v = x - cx, y - cy
    far = 12 + 26 * math.cos(u / 36.0) + 4 * math.sin(u / 7.0)
    near = 56 + 14 * math.sin(u / 23.0 + 1.0)
    if v > near:
        return blend((18, 22, 36), (6, 8, 14), (v - near) / 60.0)
    if v > far:
        snow = v < far + 5 and far < -6
        return (200, 210, 228) if snow else blend(SLATE, (20, 28, 46), (v - far) / 60.0)
    sky = blend((60, 84, 140), (14, 20, 40), (v + r) / (2.0 * r))
    # A few stars.
    if (int(x) * 7919 + int(y) * 104729) % 997 == 0:
        return (235, 235, 210)
    moon = math.hypot(u + 48, v + 58)
    if moon < 16 and math.hypot(u + 42, v + 62) >= 14:
        return GOLD_LIGHT
    return sky


def frame_pixel(x, y):
    """(r, g, b, a) of the frame at (x, y)."""
    left, top, right, bottom = SHADOW, SHADOW - 3, WIDTH - 1 - SHADOW, HEIGHT - 1 - SHADOW - 2
    d = _rounded_distance(x + 0.5, y + 0.5, left, top, right, bottom, RADIUS)
    if d > 0.0:
        # The drop shadow, a little lower than the body.
        ds = _rounded_distance(x + 0.5, y - 2.5, left, top, right, bottom, RADIUS)
        alpha = max(0.0, 1.0 - ds / SHADOW) ** 2 * 110 if ds > 0 else 110
        if d < 1.0:  # the soft edge of the body itself
            body = blend(GOLD_DEEP, GOLD, 0.5)
            a = (1.0 - d) * 255 + d * alpha
            return tuple(int(c) for c in body) + (int(a),)
        return (0, 0, 0, int(alpha))
    if d > -2.0:
        colour = blend(GOLD_DEEP, GOLD, 0.5)
    elif d > -3.0:
        colour = (6, 8, 16)
    elif -8.0 >= d > -10.0:  # the inner gold trim
        colour = blend(GOLD, GOLD_LIGHT, 0.3 if d > -9 else 0.0)
    else:
        colour = _body_colour(x, y)
        colour = _title_band(x, y, colour)
        colour = _panels(x, y, colour)
        colour = _start_plate(x, y, colour)
        colour = _emblem(x, y, colour)
    return tuple(int(round(c)) for c in colour) + (255,)


def write_png(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b, a); 8-bit RGBA, no filtering."""
    raw = bytearray()
    for y in range(height):
        raw.append(0)
        for x in range(width):
            raw += bytes(pixel(x, y))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)
    data = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    data += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(data)


ROW_WIDTH = 164
ROW_HEIGHT = 26

ROW_LOOKS = {
    # fill top, fill bottom, rim
    "tree_row.bmp": ((34, 46, 74), (22, 30, 52), (62, 74, 100)),
    "tree_hover.bmp": ((52, 70, 110), (32, 44, 74), GOLD_DEEP),
    "tree_select.bmp": ((150, 112, 40), (92, 64, 20), GOLD_LIGHT),
}


def _row_pixel(look):
    top_colour, bottom_colour, rim = look

    def pixel(x, y):
        d = _rounded_distance(x + 0.5, y + 0.5, 0.5, 0.5, ROW_WIDTH - 0.5, ROW_HEIGHT - 0.5, 6)
        if d > 0.0:
            return KEY
        if d > -1.2:
            return tuple(int(c) for c in rim)
        colour = blend(top_colour, bottom_colour, y / ROW_HEIGHT)
        # Never pure black: the tree copies its rows with black see-through.
        return tuple(max(1, int(c)) for c in colour)

    return pixel


def write_window_pictures(folder):
    write_png(os.path.join(folder, "frame.png"), WIDTH, HEIGHT, frame_pixel)
    for name, look in ROW_LOOKS.items():
        write_bmp(os.path.join(folder, name), ROW_WIDTH, ROW_HEIGHT, _row_pixel(look))
