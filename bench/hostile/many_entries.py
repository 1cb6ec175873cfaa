#!/usr/bin/env python3
"""Writes a sound ZIP archive of COUNT empty stored members named by seven digits, with a zip64
end record, in two passes that keep nothing: usage many_entries.py COUNT OUT."""
import struct
import sys
import zlib

NAME_LEN = 7
LOCAL_SIZE = 30 + NAME_LEN
BATCH = 100000


def batches(count, entry):
    for start in range(0, count, BATCH):
        yield b"".join(entry(i, b"%07d" % i) for i in range(start, min(count, start + BATCH)))


def main():
    count, out = int(sys.argv[1]), sys.argv[2]
    crc = zlib.crc32(b"")
    with open(out, "wb") as f:
        for chunk in batches(count, lambda i, name: struct.pack(
                "<IHHHHHIIIHH", 0x04034B50, 10, 0, 0, 0, 0x21, crc, 0, 0, NAME_LEN, 0) + name):
            f.write(chunk)
        directory_at = f.tell()
        for chunk in batches(count, lambda i, name: struct.pack(
                "<IHHHHHHIIIHHHHHII", 0x02014B50, 10, 10, 0, 0, 0, 0x21, crc, 0, 0, NAME_LEN, 0,
                0, 0, 0, 0, i * LOCAL_SIZE) + name):
            f.write(chunk)
        directory_size = f.tell() - directory_at
        record_at = f.tell()
        f.write(struct.pack("<IQHHIIQQQQ", 0x06064B50, 44, 45, 45, 0, 0, count, count,
                            directory_size, directory_at))
        f.write(struct.pack("<IIQI", 0x07064B50, 0, record_at, 1))
        f.write(struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, 0xFFFF, 0xFFFF, 0xFFFFFFFF,
                            0xFFFFFFFF, 0))


if __name__ == "__main__":
    main()
