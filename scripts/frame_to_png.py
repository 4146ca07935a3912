#!/usr/bin/env python3
"""Writes part of an X screen as a PNG file.

Reads the screen image that Xvfb keeps in its frame-buffer directory
(-fbdir; the file is in XWD format) and writes the rectangle LEFT,TOP,
RIGHT,BOTTOM of it as an RGB PNG. Only the standard library is used, so
that taking the documentation's screenshots needs no image package.

  frame_to_png.py XWD_FILE LEFT,TOP,RIGHT,BOTTOM OUT.png
"""
import struct
import sys
import zlib


def read_screen(path):
    data = open(path, 'rb').read()
    fields = struct.unpack('>25I', data[:100])
    header_size, version, _fmt, _depth, width, height = fields[:6]
    byte_order, bits_per_pixel, bytes_per_line = fields[7], fields[11], fields[12]
    red_mask, green_mask, blue_mask = fields[14:17]
    ncolors = fields[19]
    if version != 7 or bits_per_pixel != 32:
        sys.exit('%s: not a 32-bit XWD image' % path)
    pixels = data[header_size + 12 * ncolors:]
    return width, height, bytes_per_line, byte_order, (red_mask, green_mask, blue_mask), pixels


def shift_of(mask):
    shift = 0
    while mask and not mask & 1:
        mask >>= 1
        shift += 1
    return shift


def crop_rgb(screen, left, top, right, bottom):
    width, height, stride, byte_order, masks, pixels = screen
    left, top = max(0, left), max(0, top)
    right, bottom = min(width, right), min(height, bottom)
    unpack = '<I' if byte_order == 0 else '>I'
    shifts = [shift_of(m) for m in masks]
    rows = []
    for y in range(top, bottom):
        row = bytearray()
        for x in range(left, right):
            (value,) = struct.unpack_from(unpack, pixels, y * stride + 4 * x)
            row += bytes((value & m) >> s for m, s in zip(masks, shifts))
        rows.append(bytes(row))
    return right - left, bottom - top, rows


def write_png(path, width, height, rows):
    def chunk(kind, body):
        return (struct.pack('>I', len(body)) + kind + body +
                struct.pack('>I', zlib.crc32(kind + body) & 0xFFFFFFFF))
    raw = b''.join(b'\x00' + row for row in rows)
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n')
        out.write(chunk(b'IHDR', struct.pack('>IIBBBBB', width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b'IDAT', zlib.compress(raw, 9)))
        out.write(chunk(b'IEND', b''))


def main():
    if len(sys.argv) != 4:
        sys.exit(__doc__)
    left, top, right, bottom = (int(v) for v in sys.argv[2].split(','))
    width, height, rows = crop_rgb(read_screen(sys.argv[1]), left, top, right, bottom)
    if width <= 0 or height <= 0:
        sys.exit('empty rectangle')
    write_png(sys.argv[3], width, height, rows)


if __name__ == '__main__':
    main()
