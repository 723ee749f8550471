#!/usr/bin/env python3
"""Draws the main window's pictures of the stand-in resource library.

    make_window_pictures.py OUTPUT_DIR

writes frame.png (PNG 1153) and the server tree's row bitmaps (1157, 1158,
1112) into OUTPUT_DIR; see window_pictures.py.
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "launcher", "resources"))
sys.path.insert(0, HERE)
from window_pictures import write_window_pictures  # noqa: E402


def main(argv):
    if len(argv) != 2:
        sys.stderr.write(__doc__)
        return 2
    os.makedirs(argv[1], exist_ok=True)
    write_window_pictures(argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
