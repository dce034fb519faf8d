#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the desktop icons of Kymata: the program icon's picture (four masses joined by
springs on a grey ground, one of them red) at 64 and 128 pixels, smoothed,
and copies the 32-pixel program icon (icon_program) itself.

    python3 data/icons/make_icons.py
"""

import math
import os
import shutil
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
PROGRAM_ICON = os.path.join(HERE, "..", "..", "src", "app", "resources", "icons",
                            "icon_program.png")
# The program's bitmap tool already writes PNG files.
sys.path.insert(0, os.path.join(HERE, "..", "..", "src", "app", "resources", "tools"))
from make_bitmaps import write_png  # noqa: E402

GROUND = (192, 192, 192)
NAVY = (0, 0, 128)
WHITE = (255, 255, 255)
BLACK = (0, 0, 0)
FRAME = (64, 64, 64)
RED = (192, 0, 0)

# The program icon's layout on its 32-pixel grid.
MASSES = [(7, 8), (24, 7), (8, 24), (24, 24)]
SPRINGS = [(0, 1), (0, 2), (1, 3), (2, 3), (0, 3)]
RADIUS = 4.2


def seg_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def colour_at(x, y):
    """The colour of a point in the program icon's 32-unit coordinates (pixel centres at +0.5)."""
    if x < 1 or y < 1 or x > 31 or y > 31:
        return FRAME
    for i, (mx, my) in enumerate(MASSES):
        cx, cy = mx + 0.5, my + 0.5
        d = math.hypot(x - cx, y - cy)
        if d <= RADIUS + 0.3:
            # the highlight on the upper left, as on the editor's mass symbol
            if math.hypot(x - (cx - 1.7), y - (cy - 1.2)) <= 0.9:
                return WHITE
            return RED if i == 3 else NAVY
    for a, b in SPRINGS:
        (ax, ay), (bx, by) = MASSES[a], MASSES[b]
        if seg_distance(x, y, ax + 0.5, ay + 0.5, bx + 0.5, by + 0.5) <= 0.55:
            return BLACK
    return GROUND


def draw(size, samples=4):
    unit = 32.0 / size
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            for sy in range(samples):
                for sx in range(samples):
                    c = colour_at((px + (sx + 0.5) / samples) * unit,
                                  (py + (sy + 0.5) / samples) * unit)
                    for k in range(3):
                        acc[k] += c[k]
            n = samples * samples
            row.append(tuple(round(v / n) for v in acc) + (255,))
        rows.append(row)
    return rows


def main():
    shutil.copyfile(PROGRAM_ICON, os.path.join(HERE, "kymata-32.png"))
    for size in (64, 128):
        write_png(os.path.join(HERE, f"kymata-{size}.png"), size, size, draw(size))


if __name__ == "__main__":
    main()
