#!/usr/bin/env python3
"""Writes one sound bzip2 stream of many small blocks: the input is cut into pieces of BLOCK
bytes, each piece is compressed alone (level 1) and its one block is taken out of that stream at
its bit position; the blocks follow each other behind one header, and the end carries their
combined CRC. (bzip2 itself never writes a block under 100k of input.)

Usage: tiny_blocks_bzip2.py INPUT BLOCK OUT"""

import bz2
import sys

BLOCK_MAGIC = 0x314159265359
END_MAGIC = 0x177245385090


def block_bits(piece):
    """The bits of the one block of `piece` compressed alone, as a string of 0 and 1, and its
    CRC."""
    stream = bz2.compress(piece, 1)
    bits = bin(int.from_bytes(stream, "big"))[2:].zfill(len(stream) * 8)
    # The end magic and the combined CRC end the stream, padded to a byte.
    end = bits.rindex(format(END_MAGIC, "048b"))
    block = bits[32:end]
    assert int(block[:48], 2) == BLOCK_MAGIC
    return block, int(block[48:80], 2)


def main():
    source, size, out = sys.argv[1], int(sys.argv[2]), sys.argv[3]
    data = open(source, "rb").read()
    parts = ["".join(format(c, "08b") for c in b"BZh1")]
    combined = 0
    for at in range(0, len(data), size):
        block, crc = block_bits(data[at:at + size])
        parts.append(block)
        combined = ((combined << 1 | combined >> 31) & 0xFFFFFFFF) ^ crc
    parts.append(format(END_MAGIC, "048b") + format(combined, "032b"))
    bits = "".join(parts)
    bits += "0" * (-len(bits) % 8)
    with open(out, "wb") as f:
        f.write(int(bits, 2).to_bytes(len(bits) // 8, "big"))


main()
