#!/usr/bin/env python3
"""Draws the default bitmaps of the form elements (24-bit BMP, standard library only).

usun.bmp      the remove button of a dynamic form part: a red cross
szczegol.bmp  the button that opens a sub-form window: a small window with text lines
khw.bmp       the authority look-up of a query row: a card-index box with a card and a lens

The bottom-left pixel holds the background colour, which speed buttons draw transparent.
Run from this folder: python3 draw_form_bitmaps.py
"""
import struct

GREY = (192, 192, 192)
RED = (200, 0, 0)
DARK_RED = (128, 0, 0)
BLACK = (0, 0, 0)
WHITE = (255, 255, 255)
NAVY = (0, 0, 128)


def write_bmp(path, pixels):
    h = len(pixels)
    w = len(pixels[0])
    row_bytes = (w * 3 + 3) & ~3
    data = bytearray()
    for row in reversed(pixels):  # BMP rows run bottom-up
        line = bytearray()
        for r, g, b in row:
            line += bytes((b, g, r))
        line += b"\0" * (row_bytes - len(line))
        data += line
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, w, h, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    with open(path, "wb") as f:
        f.write(header + info + data)


def usun():
    n = 16
    px = [[GREY] * n for _ in range(n)]
    for i in range(3, 13):
        for d in (0, 1):
            for (x, y) in ((i + d, i), (n - 1 - i - d, i)):
                if 0 <= x < n:
                    px[y][x] = RED
    for (x, y) in ((3, 3), (12, 3), (3, 12), (12, 12)):
        px[y][x] = DARK_RED
    return px


def szczegol():
    n = 16
    px = [[GREY] * n for _ in range(n)]
    for y in range(2, 14):
        for x in range(1, 15):
            px[y][x] = WHITE
    for x in range(1, 15):  # frame and title bar
        px[2][x] = px[13][x] = BLACK
        px[3][x] = px[4][x] = NAVY
    for y in range(2, 14):
        px[y][1] = px[y][14] = BLACK
    for y in (7, 9, 11):  # lines of text
        for x in range(3, 12 if y != 11 else 9):
            px[y][x] = BLACK
    return px


def khw():
    n = 16
    px = [[GREY] * n for _ in range(n)]
    for y in range(1, 9):  # the card, standing in its box
        for x in range(2, 10):
            px[y][x] = BLACK if y == 1 or x in (2, 9) else WHITE
    for y in (3, 5):  # lines of the heading
        for x in range(4, 8):
            px[y][x] = NAVY
    for y in range(7, 14):  # the box
        for x in range(1, 11):
            px[y][x] = DARK_RED if y in (7, 13) or x in (1, 10) else RED
    ring = ((10, 7), (11, 7), (12, 7), (9, 8), (13, 8), (9, 9), (13, 9), (9, 10), (13, 10),
            (10, 11), (11, 11), (12, 11))
    for (x, y) in ring:  # the lens over the box's corner
        px[y][x] = BLACK
    for y in range(8, 11):
        for x in range(10, 13):
            px[y][x] = WHITE
    for i in range(3):  # its handle
        px[12 + i][13 + i - 1] = px[12 + i][13 + i] = BLACK
    return px


if __name__ == "__main__":
    write_bmp("usun.bmp", usun())
    write_bmp("szczegol.bmp", szczegol())
    write_bmp("khw.bmp", khw())
