#!/usr/bin/env python3
"""Draws the node pictures of the links window's tree (24-bit BMP, standard library only).

pow-kole.bmp  a record that is in the local collection: a filled green disc
pow-pust.bmp  a record that is not: an empty ring

Run from this folder: python3 draw_links_bitmaps.py
"""
from draw_form_bitmaps import write_bmp

WHITE = (255, 255, 255)
GREEN = (0, 150, 60)
DARK_GREEN = (0, 90, 30)
GREY = (128, 128, 128)


def disc(filled):
    n = 16
    px = [[WHITE] * n for _ in range(n)]
    c = 7.5
    for y in range(n):
        for x in range(n):
            d = ((x - c) ** 2 + (y - c) ** 2) ** 0.5
            if 5.0 <= d <= 6.5:
                px[y][x] = DARK_GREEN if filled else GREY
            elif d < 5.0 and filled:
                px[y][x] = GREEN
    return px


if __name__ == "__main__":
    write_bmp("pow-kole.bmp", disc(True))
    write_bmp("pow-pust.bmp", disc(False))
