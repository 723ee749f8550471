#!/usr/bin/env python3
"""Turns packages made by 7zz into packages whose header asks the reader for
far more memory than the file needs: make_hostile_packages.py FOLDER.

Each is a well-formed package with one number of its header changed, and the
header's size and CRC in the start header set to match:
  header-600m.7z  the compressed header claims 600 MiB unpacked (from header.7z)
  ppmd-1g.7z      the PPMd coder's memory setting says 1 GiB (from ppmd.7z)
  ppmd-4g.7z      ... says the largest setting, just under 4 GiB
  bcj2-1g.7z      a BCJ2 intermediate stream claims 1 GiB (from bcj2-plain.7z)
"""
import struct
import sys
import zlib

folder = sys.argv[1]


def read_number(data, at):
    """A 7z number at `at`: (value, position after it)."""
    first = data[at]
    mask, extra = 0x80, 0
    while extra < 8 and first & mask:
        extra += 1
        mask >>= 1
    value = int.from_bytes(data[at + 1:at + 1 + extra], "little")
    if extra < 8:
        value |= (first & (mask - 1)) << (8 * extra)
    return value, at + 1 + extra


def number(value):
    for extra in range(8):
        if value < 1 << (8 * extra + 7 - extra):
            first = (0xFF << (8 - extra)) & 0xFF | (value >> (8 * extra))
            return bytes([first]) + (value & ((1 << (8 * extra)) - 1)).to_bytes(extra, "little")
    return b"\xff" + value.to_bytes(8, "little")


def rewrite_header(source, target, patch):
    data = bytearray(open(f"{folder}/{source}", "rb").read())
    assert data[:6] == b"7z\xbc\xaf\x27\x1c"
    offset, size = struct.unpack_from("<QQ", data, 12)
    start = 32 + offset
    header = patch(bytes(data[start:start + size]))
    data = data[:start] + header
    struct.pack_into("<QQI", data, 12, offset, len(header), zlib.crc32(header))
    struct.pack_into("<I", data, 8, zlib.crc32(bytes(data[12:32])))
    open(f"{folder}/{target}", "wb").write(data)


def find_once(header, pattern):
    at = header.find(pattern)
    assert at >= 0 and header.find(pattern, at + 1) < 0, pattern
    return at + len(pattern)


def encoded_header_claims(size):
    def patch(header):
        assert header[0] == 0x17  # the header itself is a packed stream
        # The LZMA coder (flags, id 03 01 01, five bytes of properties), then
        # the unpack sizes, one per coder.
        at = find_once(header, b"\x23\x03\x01\x01\x05") + 5
        assert header[at] == 0x0C
        _, end = read_number(header, at + 1)
        return header[:at + 1] + number(size) + header[end:]
    return patch


def ppmd_memory(size):
    def patch(header):
        assert header[0] == 0x01  # a plain header
        at = find_once(header, b"\x23\x03\x04\x01\x05") + 1  # order, then memory
        return header[:at] + struct.pack("<I", size) + header[at + 4:]
    return patch


def bcj2_stream_claims(size):
    def patch(header):
        assert header[0] == 0x01
        # The BCJ2 coder comes last: four input streams and one output, then
        # three bonds and four packed streams, all small numbers.
        at = find_once(header, b"\x14\x03\x03\x01\x1b\x04\x01") + 10
        assert header[at] == 0x0C
        _, end = read_number(header, at + 1)  # the first coder's output
        return header[:at + 1] + number(size) + header[end:]
    return patch


rewrite_header("header.7z", "header-600m.7z", encoded_header_claims(600 << 20))
rewrite_header("ppmd.7z", "ppmd-1g.7z", ppmd_memory(1 << 30))
rewrite_header("ppmd.7z", "ppmd-4g.7z", ppmd_memory(0xFFFFFFFF - 36))
rewrite_header("bcj2-plain.7z", "bcj2-1g.7z", bcj2_stream_claims(1 << 30))
