#!/usr/bin/env python3
"""Makes the damaged copies of an installer for robustness.sh.

  damage.py start INSTALLER             where the archive starts
  damage.py cases INSTALLER START LONG  the cases, one per line
  damage.py make INSTALLER OUT START CASE...   writes one damaged copy

Cases: "flip POSITION XOR" (one byte changed), "cut LENGTH" (the file cut
short) and "gap POSITION LENGTH" (some of the files' packed data taken out,
the header kept intact and readable).
"""
import binascii
import random
import struct
import sys

SIGNATURE = b'7z\xbc\xaf\x27\x1c'
PACKED_HEADER = 0x17  # the header's first byte when the header is packed
PACK_INFO = 0x06


def archive_start(data):
    """The signature whose start record points at a next header that ends
    exactly at the end of the file."""
    at = data.find(SIGNATURE)
    while at >= 0:
        if at + 32 <= len(data):
            offset, size = struct.unpack_from('<QQ', data, at + 12)
            if at + 32 + offset + size == len(data):
                return at
        at = data.find(SIGNATURE, at + 1)
    return None


def read_number(b, at):
    """A 7z number at `at`: (value, bytes it takes)."""
    first, mask, value = b[at], 0x80, 0
    for i in range(8):
        if first & mask == 0:
            return value | (first & (mask - 1)) << (8 * i), i + 1
        value |= b[at + 1 + i] << (8 * i)
        mask >>= 1
    return value, 9


def encode_number(value):
    for n in range(8):
        if value < 1 << (7 * (n + 1)):
            return bytes([(0xFF00 >> n) & 0xFF | value >> (8 * n)]) + value.to_bytes(8, 'little')[:n]
    return b'\xff' + value.to_bytes(8, 'little')


def files_data(data, start):
    """The files' packed data, [from, end): everything before a plain
    header; before the packed header's own stream when it is packed."""
    data_from = start + 32
    header = data_from + struct.unpack_from('<Q', data, start + 12)[0]
    if data[header] == PACKED_HEADER:
        return data_from, data_from + read_number(data, header + 2)[0]
    return data_from, header


def cases(data, start, long_form):
    size = len(data)
    n = size - start
    data_from, data_end = files_data(data, start)
    d = data_end - data_from
    if long_form:
        for p in range(start, size):
            yield 'flip', p, 0xFF
        for length in range(start, size):
            yield 'cut', length
        for at in range(data_from, data_end):
            for length in sorted({1, 2, 16, data_end - at}):
                if at + length <= data_end:
                    yield 'gap', at, length
        return
    # One position in each of 40 equal stretches: the start record, the
    # packed data and the header all get some.
    rnd = random.Random(20240601)
    for k in range(40):
        lo, hi = start + n * k // 40, start + n * (k + 1) // 40
        yield 'flip', rnd.randrange(lo, max(hi, lo + 1)), 0xFF if k % 2 == 0 else 0x01
    for k in range(10):
        yield 'cut', start + n * k // 10 + rnd.randrange(0, max(n // 10, 1))
    # One byte, a few, everything after some point, and all of the data.
    for at, length in ((data_from, 1), (data_from + d // 2, 1), (data_from + d // 3, max(d // 4, 1)),
                       (data_end - 1, 1), (data_from + d // 2, d - d // 2), (data_from, d)):
        yield 'gap', at, length


def take_out(b, start, at, length):
    """Removes b[at:at+length] from the files' packed data. The header stays
    readable: a packed header's stream moves down by the bytes taken out,
    and the start record points at the header again, both with correct
    CRCs. Only the files' data is short."""
    offset = struct.unpack_from('<Q', b, start + 12)[0]
    header = start + 32 + offset - length
    del b[at:at + length]
    if b[header] == PACKED_HEADER:
        assert b[header + 1] == PACK_INFO
        position, width = read_number(b, header + 2)
        assert position >= length
        b[header + 2:header + 2 + width] = encode_number(position - length)
    size = len(b) - header
    struct.pack_into('<QQ', b, start + 12, offset - length, size)
    struct.pack_into('<I', b, start + 28, binascii.crc32(bytes(b[header:])))
    struct.pack_into('<I', b, start + 8, binascii.crc32(bytes(b[start + 12:start + 32])))


def main(argv):
    data = bytearray(open(argv[2], 'rb').read())
    if argv[1] == 'start':
        at = archive_start(data)
        if at is not None:
            print(at)
    elif argv[1] == 'cases':
        for case in cases(data, int(argv[3]), argv[4] == '1'):
            print(*case)
    elif argv[1] == 'make':
        out, start, kind, args = argv[3], int(argv[4]), argv[5], [int(a) for a in argv[6:]]
        if kind == 'flip':
            data[args[0]] ^= args[1]
        elif kind == 'cut':
            del data[args[0]:]
        else:
            take_out(data, start, args[0], args[1])
        open(out, 'wb').write(data)
    else:
        sys.exit('unknown command ' + argv[1])


if __name__ == '__main__':
    main(sys.argv)
