#!/usr/bin/env python3
"""Writes installer.ico: the program icon, a blue box with a white downward
arrow, at 16x16 and 32x32 pixels in 32-bit colour. Kept as a script so the
icon can be regenerated and changed without an image editor."""
import struct
import sys


def pixels(size):
    rows = []
    for y in range(size):
        row = []
        for x in range(size):
            inside = 1 <= x < size - 1 and 1 <= y < size - 1
            u, v = x / size, y / size
            shaft = abs(u - 0.5) < 0.09 and 0.18 < v < 0.58
            head = v >= 0.5 and v < 0.82 and abs(u - 0.5) < (0.82 - v)
            if not inside:
                row.append((0, 0, 0, 0))
            elif shaft or head:
                row.append((255, 255, 255, 255))
            else:
                shade = int(150 + 80 * (1 - v))
                row.append((shade, 90, 30, 255))  # BGRA: a blue box
        rows.append(row)
    return rows


def image(size):
    header = struct.pack('<IiiHHIIiiII', 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    data = bytearray()
    for row in reversed(pixels(size)):  # bottom-up rows
        for b, g, r, a in row:
            data += bytes((b, g, r, a))
    mask_row = ((size + 31) // 32) * 4
    data += bytes(mask_row * size)  # the alpha channel decides; the mask is clear
    return header + bytes(data)


def main(path):
    sizes = [16, 32]
    images = [image(s) for s in sizes]
    out = struct.pack('<HHH', 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for s, img in zip(sizes, images):
        out += struct.pack('<BBBBHHII', s, s, 0, 0, 1, 32, len(img), offset)
        offset += len(img)
    for img in images:
        out += img
    with open(path, 'wb') as f:
        f.write(out)


if __name__ == '__main__':
    main(sys.argv[1] if len(sys.argv) > 1 else 'installer.ico')
