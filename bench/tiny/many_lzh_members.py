#!/usr/bin/env python3
"""Writes a sound LZH archive of COUNT one-byte stored (-lh0-) members with level 0 headers,
named by seven digits: usage many_lzh_members.py COUNT OUT."""
import struct
import sys

BATCH = 100000
DATA = b"x"
CRC16_OF_DATA = 0x2200  # CRC-16 (ARC, reflected 0xA001) of b"x"


def member(i):
    name = b"%07d" % i
    body = b"-lh0-" + struct.pack("<IIIBBB", len(DATA), len(DATA), 0x5A210000, 0x20, 0,
                                  len(name)) + name + struct.pack("<H", CRC16_OF_DATA)
    return bytes([len(body), sum(body) & 0xFF]) + body + DATA


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    with open(out, "wb") as f:
        for start in range(0, count, BATCH):
            f.write(b"".join(member(i) for i in range(start, min(count, start + BATCH))))
        f.write(b"\0")


main()
