"""Draws bitmap 1111, the skin of the server tree's scroll bars.

Nine square cells across, three rows down (rows: normal, hot, pressed):

    column 0 up arrow, 1 down arrow, 2 thumb, 3 track   (vertical bar)
    column 4 left arrow, 5 right arrow, 6 thumb, 7 track (horizontal bar)
    column 8 size box: row 0 for a box at the right, row 1 at the left

Dark slate and navy with gold edges, to sit beside the launcher's other
controls. The bars copy the cells without a colour key, so the skin has no
see-through (pure green) pixels. A vertical thumb repeats its middle rows
(all but three at each end) and a track repeats its whole cell, so those
stay the same along the bar.
"""

import os

from make_pictures import mix, write_bmp

CELL = 12
COLUMNS = 9
ROWS = 3
FILE_NAME = "scroll_skin.bmp"

NAVY = (12, 17, 31)
GROOVE = (20, 28, 46)
GROOVE_LINE = (36, 48, 74)
SLATE = (46, 60, 88)
SLATE_LIGHT = (70, 90, 128)
GOLD_DIM = (150, 116, 52)
GOLD = (214, 170, 74)
AMBER = (255, 196, 84)
AMBER_DEEP = (168, 104, 22)
PALE_GOLD = (255, 234, 170)


# Per look: body from, body to (across the cell), rim, glyph.
LOOKS = (
    (SLATE_LIGHT, SLATE, GOLD_DIM, GOLD),
    (mix(SLATE_LIGHT, PALE_GOLD, 0.18), SLATE_LIGHT, GOLD, AMBER),
    (AMBER, AMBER_DEEP, PALE_GOLD, NAVY),
)


def _track(across):
    """Track colour by the distance across the bar (0 .. CELL - 1)."""
    if across in (0, CELL - 1):
        return NAVY
    if across == CELL // 2 or across == CELL // 2 - 1:
        return GROOVE_LINE
    return mix(GROOVE, NAVY, abs(across - (CELL - 1) / 2) / (CELL / 2))


def _button(x, y, look, direction):
    """An arrow button: rounded rim, shaded body, a triangle pointing
    'up', 'down', 'left' or 'right'."""
    body_from, body_to, rim, glyph = look
    last = CELL - 1
    corner = (x in (0, last)) and (y in (0, last))
    if corner:
        return NAVY
    if x in (0, last) or y in (0, last):
        return rim
    # The triangle: three rows, 2 to 6 pixels wide, its tip towards the
    # direction it points.
    centre = (CELL - 1) / 2
    along, across = (y, x) if direction in ("up", "down") else (x, y)
    first = CELL // 2 - 2
    step = along - first if direction in ("up", "left") else first + 2 - along
    if 0 <= step <= 2 and abs(across - centre) <= step + 0.5:
        return glyph
    return mix(body_from, body_to, y / last if direction in ("left", "right") else x / last)


def _thumb(x, y, look, vertical):
    """A thumb cell: rounded gold-rimmed ends in the first and last three
    pixels along the bar, a body that does not change along the bar."""
    body_from, body_to, rim, glyph = look
    last = CELL - 1
    along, across = (y, x) if vertical else (x, y)
    if across in (0, last):
        return NAVY if along in (0, last) else rim
    if along in (0, last):
        return NAVY if across in (1, last - 1) else rim
    if across in (1, last - 1):
        return mix(rim, body_to, 0.35)
    if along in (1, last - 1) and across in (2, last - 2):
        return mix(rim, body_to, 0.35)
    # A lit ridge down the middle of the body.
    if across == CELL // 2 - 1:
        return mix(body_from, glyph, 0.35)
    return mix(body_from, body_to, across / last)


def _size_box(x, y, at_right):
    """Grip dots in the corner that the box sits in."""
    gx = x if at_right else CELL - 1 - x
    if (gx + y) >= CELL + 2 and (gx % 3 == 1) and (y % 3 == 1):
        return GOLD
    return mix(GROOVE, NAVY, 0.5)


# What each column draws, from the cell pixel (x, y) and the row's look.
COLUMN_PAINTERS = (
    lambda x, y, look: _button(x, y, look, "up"),
    lambda x, y, look: _button(x, y, look, "down"),
    lambda x, y, look: _thumb(x, y, look, True),
    lambda x, y, look: _track(x),
    lambda x, y, look: _button(x, y, look, "left"),
    lambda x, y, look: _button(x, y, look, "right"),
    lambda x, y, look: _thumb(x, y, look, False),
    lambda x, y, look: _track(y),
)


def skin_pixel(x, y):
    column, cx = divmod(x, CELL)
    row, cy = divmod(y, CELL)
    if column == 8:
        return _size_box(cx, cy, row != 1)
    return COLUMN_PAINTERS[column](cx, cy, LOOKS[row])


def write_scroll_skin(folder):
    write_bmp(os.path.join(folder, FILE_NAME), CELL * COLUMNS, CELL * ROWS, skin_pixel)
