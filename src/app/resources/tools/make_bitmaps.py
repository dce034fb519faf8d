#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws Kymata's bitmaps, cursors and icons and writes them next to this folder.

    python3 src/app/resources/tools/make_bitmaps.py [--preview DIR]

Model symbols and markers (symbol_*, marker_*) are monochrome XBM files: set
bits are the black picture, clear bits the white ground, so the program can
draw them as masks in any pen colour. Palette buttons (tool_*, button_*) are
small grey PNG files, cursors (cursor_*) RGBA PNG files with black digits on a
white rim, icons (icon_*) colour PNG files. docs/glossary.md gives each one's
name in the original program. --preview writes enlarged PNG copies of
everything for looking at them.
"""

import os
import struct
import sys
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

# --- a tiny raster ---------------------------------------------------------


class Canvas:
    def __init__(self, w, h, fill=0):
        self.w, self.h = w, h
        self.px = [[fill] * w for _ in range(h)]

    def set(self, x, y, v=1):
        if 0 <= x < self.w and 0 <= y < self.h:
            self.px[y][x] = v

    def get(self, x, y):
        return self.px[y][x]

    def line(self, x0, y0, x1, y1, v=1):
        dx, dy = abs(x1 - x0), -abs(y1 - y0)
        sx, sy = (1 if x0 < x1 else -1), (1 if y0 < y1 else -1)
        err = dx + dy
        while True:
            self.set(x0, y0, v)
            if x0 == x1 and y0 == y1:
                break
            e2 = 2 * err
            if e2 >= dy:
                err += dy
                x0 += sx
            if e2 <= dx:
                err += dx
                y0 += sy

    def rect(self, x0, y0, x1, y1, v=1):
        self.line(x0, y0, x1, y0, v)
        self.line(x1, y0, x1, y1, v)
        self.line(x1, y1, x0, y1, v)
        self.line(x0, y1, x0, y0, v)

    def fill(self, x0, y0, x1, y1, v=1):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.set(x, y, v)

    def disc(self, cx, cy, r, v=1):
        for y in range(self.h):
            for x in range(self.w):
                if (x - cx) ** 2 + (y - cy) ** 2 <= r * r:
                    self.set(x, y, v)

    def ring(self, cx, cy, rx, ry, v=1, width=1.0):
        for y in range(self.h):
            for x in range(self.w):
                d = ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2
                inner = ((rx - width) / rx) ** 2
                if inner <= d <= 1.0:
                    self.set(x, y, v)

    def text(self, x, y, s, v=1):
        for ch in s:
            glyph = FONT[ch]
            for gy, row in enumerate(glyph):
                for gx, c in enumerate(row):
                    if c == "X":
                        self.set(x + gx, y + gy, v)
            x += len(glyph[0]) + 1
        return x

    def blit(self, other, ox, oy, mapping=None):
        for y in range(other.h):
            for x in range(other.w):
                v = other.get(x, y)
                if v:
                    self.set(ox + x, oy + y, mapping.get(v, v) if mapping else v)


def text_width(s):
    return sum(len(FONT[c][0]) + 1 for c in s) - 1


# 3 x 5 letters (g has a descender), enough for the marker words and digits.
FONT = {
    "L": ["X..", "X..", "X..", "X..", "XXX"],
    "e": ["...", ".X.", "XXX", "X..", ".XX"],
    "f": [".X", "X.", "XX", "X.", "X."],
    "t": [".X.", "XXX", ".X.", ".X.", "..X"],
    "R": ["XX.", "X.X", "XX.", "X.X", "X.X"],
    "i": ["X", ".", "X", "X", "X"],
    "g": ["...", ".XX", "X.X", ".XX", "..X", "XX."],
    "h": ["X..", "X..", "XX.", "X.X", "X.X"],
    "0": [".X.", "X.X", "X.X", "X.X", ".X."],
    "1": [".X", "XX", ".X", ".X", ".X"],
}

# --- writers ---------------------------------------------------------------


def write_xbm(path, name, c):
    data = []
    for y in range(c.h):
        for bx in range(0, c.w, 8):
            b = 0
            for i in range(8):
                if bx + i < c.w and c.get(bx + i, y):
                    b |= 1 << i
            data.append(b)
    lines = [f"#define {name}_width {c.w}", f"#define {name}_height {c.h}",
             f"static unsigned char {name}_bits[] = {{"]
    for i in range(0, len(data), 12):
        chunk = ", ".join(f"0x{b:02x}" for b in data[i:i + 12])
        lines.append("   " + chunk + ("," if i + 12 < len(data) else " };"))
    with open(path, "w") as f:
        f.write("\n".join(lines) + "\n")


def write_png(path, w, h, rgba_rows):
    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rgba_rows)

    def chunk(tag, body):
        return (struct.pack(">I", len(body)) + tag + body
                + struct.pack(">I", zlib.crc32(tag + body) & 0xFFFFFFFF))

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(raw, 9))
    png += chunk(b"IEND", b"")
    with open(path, "wb") as f:
        f.write(png)


def write_canvas_png(path, c, palette, scale=1):
    rows = []
    for y in range(c.h):
        row = []
        for x in range(c.w):
            row.extend([palette[c.get(x, y)]] * scale)
        rows.extend([row] * scale)
    write_png(path, c.w * scale, c.h * scale, rows)


MONO = {0: (255, 255, 255, 255), 1: (0, 0, 0, 255)}

# Palette buttons: 0 face grey, 1 black picture, 2 white light edge, 3 dark edge.
GREY = {0: (192, 192, 192, 255), 1: (0, 0, 0, 255), 2: (255, 255, 255, 255),
        3: (128, 128, 128, 255)}

# --- model symbols ---------------------------------------------------------


def b_mass():
    c = Canvas(16, 16)
    c.disc(7.5, 7.5, 7.9)
    c.fill(3, 5, 4, 8, 0)  # highlight on the left
    c.set(5, 4, 0)
    return c


def b_ground():
    c = Canvas(16, 16)
    c.fill(7, 1, 8, 11)     # post
    c.fill(5, 1, 10, 2)     # cap
    c.fill(1, 12, 14, 14)   # wide foot
    for x in range(2, 15, 3):
        c.set(x, 15)        # hatching under the foot
    return c


def b_norm():
    return Canvas(2, 2)


def b_hammer(left):
    c = Canvas(14, 16)
    c.fill(2, 1, 11, 4)     # head
    c.fill(6, 5, 7, 11)     # handle
    if left:
        c.line(2, 13, 11, 13)
        c.line(2, 13, 4, 11)
        c.line(2, 13, 4, 15)
    else:
        c.line(2, 13, 11, 13)
        c.line(11, 13, 9, 11)
        c.line(11, 13, 9, 15)
    return c


def b_bow():
    c = Canvas(12, 12)
    c.ring(5.5, 9, 5.5, 7, width=1.2)
    c.fill(0, 9, 11, 11, 0)  # keep only the upper half of the ring
    c.line(0, 10, 11, 10)
    c.set(0, 9)
    c.set(11, 9)
    return c


def b_energy():
    c = Canvas(12, 16)
    c.line(8, 0, 3, 6)
    c.line(3, 6, 8, 6)
    c.line(8, 6, 5, 11)
    c.line(9, 0, 4, 6)
    c.line(9, 6, 6, 11)
    c.line(5, 11, 5, 15)
    c.line(6, 11, 6, 15)
    c.line(2, 12, 5, 15)
    c.line(9, 12, 6, 15)
    return c


def b_gum():
    c = Canvas(12, 12)
    c.ring(5.5, 5.5, 5.6, 4.2, width=1.6)
    c.line(3, 2, 8, 9)  # the twist of the band
    return c


def input_symbol(c, x, y):
    """A hatched box (the input): 11 x 9 at (x, y)."""
    c.rect(x, y, x + 10, y + 8)
    for k in range(-8, 11, 3):
        for t in range(9):
            px, py = x + k + t, y + 8 - t
            if x < px < x + 10 and y < py < y + 8:
                c.set(px, py)


def speaker(c, x, y):
    """A loudspeaker: 12 x 12 at (x, y)."""
    c.fill(x, y + 4, x + 3, y + 7)
    for i in range(5):
        c.line(x + 4 + i, y + 4 - i, x + 4 + i, y + 7 + i)
    c.line(x + 10, y + 3, x + 10, y + 8)
    c.set(x + 11, y + 1)
    c.set(x + 11, y + 10)


def fader(c, x, y, h=14):
    """A slider in its slot: 7 wide, h high at (x, y)."""
    c.line(x + 3, y, x + 3, y + h - 1)
    c.line(x + 2, y, x + 4, y)
    c.line(x + 2, y + h - 1, x + 4, y + h - 1)
    k = y + h // 2 - 2
    c.fill(x, k, x + 6, k + 3)
    c.line(x + 1, k + 1, x + 5, k + 1, 0)


# The leader line of each marker ends next to the corner of its mass's box,
# which lies at a fixed point of the bitmap (the drawing offsets put it there).

def b_inpl():
    c = Canvas(34, 16)
    input_symbol(c, 0, 0)
    c.text(12, 2, "Left")
    c.line(10, 8, 13, 11)
    c.line(13, 11, 28, 11)
    c.line(28, 11, 30, 13)
    return c


def b_inpr():
    c = Canvas(36, 18)
    input_symbol(c, 0, 9)
    c.text(12, 11, "Right")
    c.line(10, 9, 13, 6)
    c.line(13, 6, 28, 6)
    c.line(28, 6, 31, 3)
    return c


def b_outl():
    c = Canvas(30, 20)
    speaker(c, 17, 0)
    c.text(1, 1, "Left")
    c.line(16, 6, 12, 10)
    c.line(12, 10, 5, 10)
    c.line(5, 10, 4, 14)
    return c


def b_outr():
    c = Canvas(36, 20)
    speaker(c, 23, 8)
    c.text(1, 13, "Right")
    c.line(22, 13, 18, 9)
    c.line(18, 9, 6, 9)
    c.line(6, 9, 4, 3)
    return c


def b_accl():
    c = Canvas(40, 36)
    fader(c, 0, 0, 16)
    c.text(9, 2, "Left")
    # long leader: past the input marker below, down to the mass
    c.line(7, 8, 35, 8)
    c.line(35, 8, 35, 26)
    c.line(35, 26, 32, 29)
    return c


def b_accl2():
    c = Canvas(34, 16)
    fader(c, 0, 0, 14)
    c.text(9, 2, "Left")
    c.line(7, 9, 27, 9)
    c.line(27, 9, 30, 12)
    return c


def b_accr():
    c = Canvas(40, 34)
    fader(c, 0, 18, 16)
    c.text(9, 28, "Right")
    c.line(7, 26, 35, 26)
    c.line(35, 26, 35, 4)
    c.line(35, 4, 32, 1)
    return c


def b_accr2():
    c = Canvas(36, 18)
    fader(c, 0, 4, 14)
    c.text(9, 11, "Right")
    c.line(7, 8, 27, 8)
    c.line(27, 8, 31, 4)
    return c


SYMBOLS = {
    "symbol_mass": b_mass, "symbol_ground": b_ground, "symbol_norm": b_norm,
    "symbol_hammer_left": lambda: b_hammer(True), "symbol_hammer_right": lambda: b_hammer(False),
    "symbol_bow": b_bow, "symbol_energy": b_energy, "symbol_gum": b_gum,
    "marker_input_left": b_inpl, "marker_input_right": b_inpr,
    "marker_output_left": b_outl, "marker_output_right": b_outr,
    "marker_fader_left_on_input": b_accl, "marker_fader_left": b_accl2,
    "marker_fader_right_on_input": b_accr, "marker_fader_right": b_accr2,
}

# --- palette buttons -------------------------------------------------------


def button(h, picture):
    """A raised light-grey 48 x h button with picture(c) drawn in black on it."""
    c = Canvas(48, h, 0)
    picture(c)
    c.line(0, 0, 47, 0, 2)
    c.line(0, 0, 0, h - 1, 2)
    c.line(0, h - 1, 47, h - 1, 3)
    c.line(47, 0, 47, h - 1, 3)
    c.line(1, h - 2, 46, h - 2, 3)
    c.line(46, 1, 46, h - 2, 3)
    return c


def arrow_pointer(c, x, y):
    for i in range(8):
        c.line(x, y + i, x + i, y + i)
    c.line(x + 3, y + 8, x + 5, y + 12)
    c.line(x + 4, y + 8, x + 6, y + 12)


def keycap(c, x, y):
    c.rect(x, y, x + 8, y + 8)
    c.rect(x + 2, y + 1, x + 6, y + 5)
    c.line(x + 1, y + 7, x + 7, y + 7)


def t_select(c):
    for x in range(8, 40, 3):
        c.set(x, 3)
        c.set(x, 20)
    for y in range(3, 21, 3):
        c.set(8, y)
        c.set(39, y)
    arrow_pointer(c, 22, 7)


def t_mass(c):
    m = b_mass()
    c.blit(m, 16, 4)


def t_link(c):
    c.line(10, 19, 37, 4)
    c.line(11, 19, 38, 4)
    c.disc(24, 11.5, 2.6)


def t_ground(c):
    c.blit(b_ground(), 16, 4)


def t_text(c):
    c.fill(16, 4, 31, 6)
    c.fill(22, 7, 25, 19)
    c.fill(20, 19, 27, 19)


def t_marker(symbol):
    def draw(c):
        sym = SYMBOLS[symbol]()
        # centre the picture part of the marker on the 14-pixel button
        c.blit(crop(sym), max(2, (48 - crop(sym).w) // 2), max(1, (14 - crop(sym).h) // 2))
    return draw


def crop(c):
    xs = [x for y in range(c.h) for x in range(c.w) if c.get(x, y)]
    ys = [y for y in range(c.h) for x in range(c.w) if c.get(x, y)]
    out = Canvas(max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)
    for y in range(out.h):
        for x in range(out.w):
            out.set(x, y, c.get(min(xs) + x, min(ys) + y))
    return out


def t_marker_small(kind, word):
    def draw(c):
        if kind == "out":
            speaker(c, 8, 1)
        elif kind == "inp":
            c.rect(8, 2, 16, 10)
            for k in range(-6, 9, 3):
                for t in range(7):
                    px, py = 9 + k + t, 9 - t
                    if 8 < px < 16 and 2 < py < 10:
                        c.set(px, py)
        else:
            fader(c, 9, 1, 12)
        c.text(22, 4, word)
    return draw


def t_rendd(c):  # a chip
    c.fill(10, 7, 21, 16)
    for x in range(11, 21, 3):
        c.line(x, 4, x, 6)
        c.line(x, 17, x, 19)
    keycap(c, 29, 7)


def t_rendf(c):  # a disk
    c.rect(9, 3, 24, 19)
    c.fill(12, 3, 21, 8)
    c.fill(18, 4, 19, 7, 0)
    c.rect(12, 12, 21, 19)
    c.set(9, 3, 0)
    keycap(c, 29, 7)


def t_rends(c):  # a memory chip: a row of little ones on a strip
    c.rect(7, 14, 25, 17)
    for x in (8, 14, 20):
        c.fill(x, 7, x + 4, 12)
        c.line(x + 1, 13, x + 1, 13)
        c.line(x + 3, 13, x + 3, 13)
    for x in range(9, 25, 2):
        c.set(x, 18)
    keycap(c, 29, 7)


def t_rendl(c):  # a loudspeaker
    speaker(c, 12, 6)
    c.line(26, 8, 26, 15)
    keycap(c, 31, 7)


def view_window(c, x, y):
    c.rect(x, y, x + 21, y + 17)
    c.fill(x, y, x + 21, y + 2)
    c.disc(x + 6, y + 9, 2.2)
    c.disc(x + 15, y + 8, 2.2)
    c.disc(x + 10, y + 14, 1.8)
    c.line(x + 6, y + 9, x + 15, y + 8)
    c.line(x + 15, y + 8, x + 10, y + 14)


def t_rendv(c):
    view_window(c, 8, 3)
    keycap(c, 33, 7)


def t_3dxy(c):
    c.ring(16, 11, 9, 6, width=1.8)
    c.fill(14, 9, 18, 13, 0)
    c.line(23, 14, 26, 17)
    c.line(23, 14, 20, 16)
    c.line(9, 8, 6, 5)
    c.line(9, 8, 12, 6)
    arrow_pointer(c, 31, 5)


def t_3dzoom(c):
    cx, cy = 16, 11
    c.line(cx - 8, cy, cx + 8, cy)
    c.line(cx, cy - 8, cx, cy + 8)
    for dx, dy in ((-8, 0), (8, 0), (0, -8), (0, 8)):
        px, py = cx + dx, cy + dy
        if dx:
            s = 1 if dx < 0 else -1
            c.line(px, py, px + 2 * s, py - 2)
            c.line(px, py, px + 2 * s, py + 2)
        else:
            s = 1 if dy < 0 else -1
            c.line(px, py, px - 2, py + 2 * s)
            c.line(px, py, px + 2, py + 2 * s)
    arrow_pointer(c, 31, 5)


def t_3drendv(c):
    view_window(c, 13, 3)


TOOLS = {
    "tool_select": (24, t_select), "tool_mass": (24, t_mass), "tool_link": (24, t_link),
    "tool_ground": (24, t_ground), "tool_text": (24, t_text),
    "tool_output_left": (14, t_marker_small("out", "Left")),
    "tool_output_right": (14, t_marker_small("out", "Right")),
    "tool_input_left": (14, t_marker_small("inp", "Left")),
    "tool_input_right": (14, t_marker_small("inp", "Right")),
    "tool_fader_left": (14, t_marker_small("acc", "Left")),
    "tool_fader_right": (14, t_marker_small("acc", "Right")),
    "button_render_dsp": (24, t_rendd), "button_render_disk": (24, t_rendf),
    "button_render_ram": (24, t_rends),
    "button_render_ram_ready": (24, t_rendl), "button_render_3d_view": (24, t_rendv),
    "tool_3d_rotate": (24, t_3dxy), "tool_3d_zoom": (24, t_3dzoom),
    "button_3d_restart": (24, t_3drendv),
}

# --- cursors and icons -----------------------------------------------------

# Digit positions (x, y, digit) of the three render cursors; they take turns
# while a model renders, so each shows a different scatter.
CURSOR_DIGITS = {
    "cursor_render_1": [(6, 5, "0"), (17, 3, "1"), (24, 10, "0"), (10, 14, "1"),
                     (19, 18, "0"), (5, 23, "1"), (25, 24, "1")],
    "cursor_render_2": [(11, 3, "1"), (22, 6, "0"), (4, 11, "0"), (15, 12, "0"),
                     (26, 16, "1"), (9, 22, "1"), (20, 25, "0")],
    "cursor_render_3": [(4, 4, "1"), (14, 7, "0"), (25, 3, "0"), (21, 14, "1"),
                     (7, 17, "0"), (15, 23, "1"), (26, 23, "0")],
}


def cursor(digits):
    c = Canvas(32, 32)
    for x, y, d in digits:
        c.text(x, y, d)
    c.set(16, 16)  # the hot spot
    rim = Canvas(32, 32)
    for y in range(32):
        for x in range(32):
            if c.get(x, y):
                for dy in (-1, 0, 1):
                    for dx in (-1, 0, 1):
                        rim.set(x + dx, y + dy)
    out = Canvas(32, 32)
    for y in range(32):
        for x in range(32):
            out.set(x, y, 1 if c.get(x, y) else (2 if rim.get(x, y) else 0))
    return out


CURSOR_COLOURS = {0: (0, 0, 0, 0), 1: (0, 0, 0, 255), 2: (255, 255, 255, 255)}


def icon1():
    # masses joined by springs on a grey ground: the editor's picture
    c = Canvas(32, 32, 0)
    c.rect(0, 0, 31, 31, 4)
    pts = [(7, 8), (24, 7), (8, 24), (24, 24)]
    for a, b in ((0, 1), (0, 2), (1, 3), (2, 3), (0, 3)):
        c.line(*pts[a], *pts[b], 3)
    for x, y in pts:
        c.disc(x, y, 4.2, 1)
        c.set(x - 2, y - 1, 2)
        c.set(x - 2, y, 2)
    c.disc(24, 24, 4.2, 5)
    c.set(22, 23, 2)
    return c, {0: (192, 192, 192, 255), 1: (0, 0, 128, 255), 2: (255, 255, 255, 255),
               3: (0, 0, 0, 255), 4: (64, 64, 64, 255), 5: (192, 0, 0, 255)}


def iconv():
    # a small perspective network: the 3D view's picture
    c = Canvas(32, 32, 0)
    c.rect(0, 0, 31, 31, 4)
    c.fill(1, 1, 30, 4, 6)
    pts = [(6, 22), (16, 26), (26, 22), (8, 13), (17, 9), (25, 13)]
    for a, b in ((0, 1), (1, 2), (0, 3), (2, 5), (3, 4), (4, 5), (1, 4)):
        c.line(*pts[a], *pts[b], 3)
    for i, (x, y) in enumerate(pts):
        c.disc(x, y, 2.6, 5 if i == 4 else 1)
        c.set(x - 1, y - 1, 2)
    return c, {0: (0, 0, 0, 255), 1: (0, 160, 0, 255), 2: (255, 255, 255, 255),
               3: (255, 255, 0, 255), 4: (128, 128, 128, 255), 5: (255, 0, 0, 255),
               6: (0, 0, 128, 255)}


# --- main ------------------------------------------------------------------


def main():
    preview = None
    if len(sys.argv) == 3 and sys.argv[1] == "--preview":
        preview = sys.argv[2]
        os.makedirs(preview, exist_ok=True)
    for d in ("bitmaps", "cursors", "icons"):
        os.makedirs(os.path.join(OUT, d), exist_ok=True)
    for name, make in SYMBOLS.items():
        c = make()
        write_xbm(os.path.join(OUT, "bitmaps", name + ".xbm"), name, c)
        if preview:
            write_canvas_png(os.path.join(preview, name + ".png"), c, MONO, 8)
    for name, (h, picture) in TOOLS.items():
        c = button(h, picture)
        write_canvas_png(os.path.join(OUT, "bitmaps", name + ".png"), c, GREY)
        if preview:
            write_canvas_png(os.path.join(preview, name + ".png"), c, GREY, 6)
    for name, digits in CURSOR_DIGITS.items():
        c = cursor(digits)
        write_canvas_png(os.path.join(OUT, "cursors", name + ".png"), c, CURSOR_COLOURS)
        if preview:
            pal = dict(CURSOR_COLOURS)
            pal[0] = (0, 128, 128, 255)
            write_canvas_png(os.path.join(preview, name + ".png"), c, pal, 6)
    for name, make in (("icon_program", icon1), ("icon_3d_view", iconv)):
        c, pal = make()
        write_canvas_png(os.path.join(OUT, "icons", name + ".png"), c, pal)
        if preview:
            write_canvas_png(os.path.join(preview, name + ".png"), c, pal, 8)
    write_qrc()


def write_qrc():
    files = sorted(os.path.join(d, f) for d in ("bitmaps", "cursors", "icons")
                   for f in os.listdir(os.path.join(OUT, d)))
    with open(os.path.join(OUT, "kymata_bitmaps.qrc"), "w") as f:
        f.write('<!DOCTYPE RCC>\n<RCC version="1.0">\n<qresource prefix="/">\n')
        for name in files:
            f.write(f"    <file>{name}</file>\n")
        f.write("</qresource>\n</RCC>\n")


if __name__ == "__main__":
    main()
