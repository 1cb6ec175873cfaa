#!/usr/bin/env python3
"""Wraps an xz stream in a ZIP archive as one member of method 95 (xz): usage
xz_member_zip.py XZ_FILE ORIGINAL_FILE NAME OUT."""
import struct
import sys
import zlib


def main():
    xz_path, original_path, name, out = sys.argv[1], sys.argv[2], sys.argv[3].encode(), sys.argv[4]
    packed = open(xz_path, "rb").read()
    original = open(original_path, "rb").read()
    crc = zlib.crc32(original)
    local = struct.pack("<IHHHHHIIIHH", 0x04034B50, 63, 0, 95, 0, 0x21, crc, len(packed),
                        len(original), len(name), 0) + name
    central = struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 63, 63, 0, 95, 0, 0x21, crc,
                          len(packed), len(original), len(name), 0, 0, 0, 0, 0, 0) + name
    with open(out, "wb") as f:
        f.write(local + packed)
        at = f.tell()
        f.write(central)
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 1, 1, len(central), at, 0))


main()
