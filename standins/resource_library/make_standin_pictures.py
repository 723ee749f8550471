#!/usr/bin/env python3
"""Draws the pictures of the stand-in resource library.

    make_standin_pictures.py OUTPUT_DIR

writes OUTPUT_DIR/library_icon.ico (icon group 128, 32 x 32 and 16 x 16).
Its look differs from the launcher's own icon, so a test can tell which
module an icon came from. Bitmaps (plain BMPs with 40-byte headers, pure
green for see-through) are added here as the launcher's windows need them.
"""

import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "launcher", "resources"))
from make_pictures import write_ico  # noqa: E402
from scroll_skin_picture import write_scroll_skin  # noqa: E402


def library_icon_pixel(x, y, size):
    """An orange square with a white bar across its middle."""
    edge = max(1, size // 16)
    if x < edge or y < edge or x >= size - edge or y >= size - edge:
        return (120, 50, 0, 255)
    if size * 3 // 8 <= y < size * 5 // 8 and size // 4 <= x < size * 3 // 4:
        return (255, 255, 255, 255)
    return (240, 140, 20, 255)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    write_ico(os.path.join(argv[1], "library_icon.ico"), (32, 16), library_icon_pixel)
    write_scroll_skin(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
