#!/usr/bin/env python3
"""Writes a cabinet of FOLDERS folders from a file's bytes, cut into equal parts, one file each.

    make_cab.py METHOD FOLDERS INPUT OUTPUT

METHOD is mszip (each 32 KiB block deflated with zlib, the folder's last 32 KiB as its
dictionary, as MSZIP compressors do), stored, or lzx (uncompressed LZX blocks: libmspack's LZX
decoder is what reads them, but no LZX compressor is packaged for Debian). Every data block has
its checksum. gcab writes single-folder MSZIP cabinets; this writes the several-folder ones.
"""
import array
import functools
import operator
import struct
import sys
import zlib

FRAME = 32768


def checksum(data, seed=0):
    words = len(data) // 4
    total = seed
    for (w,) in struct.iter_unpack("<I", data[: words * 4]):
        total ^= w
    tail = 0
    for b in data[words * 4 :]:
        tail = tail << 8 | b
    return total ^ tail


def fast_checksum(data):
    # XOR of the little-endian 64-bit words, folded: the same as checksum() on whole words.
    whole = len(data) // 8 * 8
    wide = functools.reduce(operator.xor, array.array("Q", data[:whole]), 0)
    return checksum(data[whole:], (wide ^ (wide >> 32)) & 0xFFFFFFFF)


def mszip_blocks(data):
    history = b""
    for at in range(0, len(data), FRAME):
        chunk = data[at : at + FRAME]
        if history:
            c = zlib.compressobj(6, zlib.DEFLATED, -15, zdict=history)
        else:
            c = zlib.compressobj(6, zlib.DEFLATED, -15)
        yield b"CK" + c.compress(chunk) + c.flush(zlib.Z_FINISH), len(chunk)
        history = (history + chunk)[-FRAME:]


def stored_blocks(data):
    for at in range(0, len(data), FRAME):
        chunk = data[at : at + FRAME]
        yield chunk, len(chunk)


def lzx_blocks(data):
    # One uncompressed LZX block per 16 MiB - 2 (its length is 24 bits, kept even), each a
    # header of 32 bits (E8 flag, type 3, length; padded to the next 16-bit word), the three
    # repeated offsets and the bytes; the stream is cut where each 32 KiB of output ends.
    stream = bytearray()
    ends = []
    first = True
    step = (1 << 24) - 2
    for at in range(0, len(data), step):
        part = data[at : at + step]
        value = (3 << 24) | len(part)  # the first block's leading E8 bit is 0
        nbits = 28 if first else 27
        word = value << (32 - nbits)
        stream += struct.pack("<HH", word >> 16, word & 0xFFFF)
        stream += struct.pack("<III", 1, 1, 1)
        start = len(stream)
        stream += part
        if len(part) % 2:
            stream += b"\0"
        for out in range(0, len(part), FRAME):
            ends.append((start + min(out + FRAME, len(part)), min(FRAME, len(part) - out)))
        ends[-1] = (len(stream), ends[-1][1])
        first = False
    at = 0
    for end, frame in ends:
        yield bytes(stream[at:end]), frame
        at = end


def main():
    method, folders, src, dst = sys.argv[1], int(sys.argv[2]), sys.argv[3], sys.argv[4]
    data = open(src, "rb").read()
    make, compression = {"mszip": (mszip_blocks, 1), "stored": (stored_blocks, 0),
                         "lzx": (lzx_blocks, 0x1503)}[method]
    size = (len(data) + folders - 1) // folders
    parts = [data[i * size : (i + 1) * size] for i in range(folders)]
    names = [b"part%05d.bin\0" % i for i in range(folders)]
    header = 36
    folder_table = 8 * folders
    file_table = sum(16 + len(n) for n in names)
    at = header + folder_table + file_table
    folder_entries, file_entries, blocks = [], [], []
    for i, part in enumerate(parts):
        made = list(make(part))
        folder_entries.append(struct.pack("<IHH", at, len(made), compression))
        for payload, uncompressed in made:
            sizes = struct.pack("<HH", len(payload), uncompressed)
            block = struct.pack("<I", checksum(sizes, fast_checksum(payload))) + sizes + payload
            blocks.append(block)
            at += len(block)
        file_entries.append(struct.pack("<IIHHHH", len(part), 0, i, 0x2A21, 0x6000, 0x20) + names[i])
    out = open(dst, "wb")
    out.write(b"MSCF" + struct.pack("<IIIIIBBHHHHH", 0, at, 0, header + folder_table, 0, 3, 1,
                                    folders, folders, 0, 0x7AB, 0))
    for entry in folder_entries + file_entries + blocks:
        out.write(entry)


if __name__ == "__main__":
    main()
