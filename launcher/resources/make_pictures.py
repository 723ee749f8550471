#!/usr/bin/env python3
"""Writes the launcher's pictures, and the writers that draw them.

    make_pictures.py launcher-icon OUTPUT.ico

draws the launcher's application icon (32 x 32 and 16 x 16, 32-bit colour
with alpha). Other scripts import write_bmp and write_ico.

Bitmaps are plain BMP files with a 40-byte header, 24-bit colour, bottom-up
rows; pure green (0, 255, 0) is the colour that the launcher treats as
see-through. Only the standard library is used.
"""

import math
import os
import struct
import sys

KEY = (0, 255, 0)


def blend(a, b, t):
    """Colour a moved the share t (clamped to 0..1) of the way to b."""
    t = max(0.0, min(1.0, t))
    return tuple(a[i] + (b[i] - a[i]) * t for i in range(3))


def mix(a, b, t):
    """blend() rounded to whole channel values, for a pixel."""
    return tuple(int(round(c)) for c in blend(a, b, t))


def _bmp_rows_24(width, height, pixel):
    """Bottom-up rows of 24-bit BGR pixels, each padded to 4 bytes."""
    pad = (4 - (width * 3) % 4) % 4
    rows = []
    for y in range(height - 1, -1, -1):
        row = bytearray()
        for x in range(width):
            r, g, b = pixel(x, y)
            row += bytes((b, g, r))
        rows.append(bytes(row) + b"\0" * pad)
    return b"".join(rows)


def write_bmp(path, width, height, pixel):
    """pixel(x, y) -> (r, g, b), (0, 0) at the top left."""
    data = _bmp_rows_24(width, height, pixel)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    head = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(data), 0, 0, 14 + len(info))
    _write(path, head + info + data)


def _icon_image(size, pixel):
    """One icon image: 40-byte header (height doubled for the mask), 32-bit
    BGRA rows bottom-up, then the 1-bit mask (set where alpha is 0)."""
    colour = bytearray()
    mask = bytearray()
    mask_stride = ((size + 31) // 32) * 4
    for y in range(size - 1, -1, -1):
        bits = bytearray(mask_stride)
        for x in range(size):
            r, g, b, a = pixel(x, y, size)
            colour += bytes((b, g, r, a))
            if a == 0:
                bits[x // 8] |= 0x80 >> (x % 8)
        mask += bits
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    return info + bytes(colour) + bytes(mask)


def write_ico(path, sizes, pixel):
    """pixel(x, y, size) -> (r, g, b, a) for each square size."""
    images = [_icon_image(size, pixel) for size in sizes]
    head = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, image in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size % 256, size % 256, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    _write(path, head + entries + b"".join(images))


def _write(path, data):
    folder = os.path.dirname(path)
    if folder:
        os.makedirs(folder, exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def launcher_icon_pixel(x, y, size):
    """A round badge, deep blue into teal, with a light arrow pointing down
    (an update coming in)."""
    c = (size - 1) / 2.0
    dx, dy = x - c, y - c
    radius = size / 2.0 - 0.5
    distance = math.hypot(dx, dy)
    if distance > radius:
        return (0, 0, 0, 0)
    t = y / (size - 1)
    r, g, b = int(20 + 10 * t), int(60 + 110 * t), int(150 + 40 * t)
    u, v = dx / radius, dy / radius
    shaft = abs(u) < 0.16 and -0.6 < v < 0.15
    head = v >= 0.05 and v < 0.6 and abs(u) < (0.6 - v) * 0.9
    if shaft or head:
        r, g, b = 235, 245, 250
    alpha = 255 if distance < radius - 1 else 160
    return (r, g, b, alpha)


def main(argv):
    if len(argv) == 3 and argv[1] == "launcher-icon":
        write_ico(argv[2], (32, 16), launcher_icon_pixel)
        return 0
    sys.stderr.write(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
