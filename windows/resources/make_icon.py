#!/usr/bin/env python3
"""Draws the program's 32 x 32 icon and writes it as a Windows .ico file:
a black frame with a see-through inside (the capture area) and a red
recording dot in its middle. Usage: make_icon.py OUTPUT.ico"""
import math
import struct
import sys

SIZE = 32


def pixel(x, y):
    """Colour of one pixel as (blue, green, red, alpha)."""
    cx = cy = (SIZE - 1) / 2
    # Red dot, antialiased over one pixel at its edge.
    distance = math.hypot(x - cx, y - cy)
    dot = max(0.0, min(1.0, 7.5 - distance))
    if dot > 0:
        return (40, 40, 220, round(255 * dot)) if dot < 1 else (40, 40, 220, 255)
    # The frame: three pixels of black at the edges.
    if x < 3 or y < 3 or x >= SIZE - 3 or y >= SIZE - 3:
        return (0, 0, 0, 255)
    # The inside is a pale tint, mostly transparent, like the window's hole.
    return (255, 230, 200, 64)


def main():
    rows = []
    for y in reversed(range(SIZE)):  # icon bitmaps are stored bottom-up
        rows.append(b"".join(struct.pack("4B", *pixel(x, y)) for x in range(SIZE)))
    colour = b"".join(rows)
    # The AND mask: all zero, the alpha channel decides what shows.
    mask = bytes(SIZE * SIZE // 8)
    header = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE * 2, 1, 32, 0, len(colour) + len(mask), 0, 0, 0, 0)
    image = header + colour + mask
    directory = struct.pack("<HHH", 0, 1, 1) + struct.pack("<BBBBHHII", SIZE, SIZE, 0, 0, 1, 32, len(image), 22)
    with open(sys.argv[1], "wb") as out:
        out.write(directory + image)


if __name__ == "__main__":
    main()
