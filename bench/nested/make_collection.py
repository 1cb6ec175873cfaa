#!/usr/bin/env python3
"""Makes the collections of bench/nested in FOLDER: a ZIP of COUNT LZH archives (copies of one,
made by jlha from text) and an LZH of COUNT ZIP archives (copies of one, deflated text), each
inner archive also as a file of its own (FOLDER/lzh/, FOLDER/zip/) for the check of them as
separate files; and a nested bomb, bomb.zip: four levels of 16 ZIPs each, 64 MiB of zeros at
the bottom (42.zip's shape, smaller).
Usage: make_collection.py FOLDER TEXT COUNT"""
import os
import runpy
import shutil
import subprocess
import sys
import types
import zipfile

# The LZH and ZIP writers of the nested-check fixtures.
HERE = os.path.dirname(os.path.abspath(__file__))
fixtures = types.SimpleNamespace(
    **runpy.run_path(os.path.join(HERE, "../../tests/check/fixtures/nested/make-fixtures.py")))


def main():
    folder, text_path, count = sys.argv[1], sys.argv[2], int(sys.argv[3])
    text = open(text_path, "rb").read()
    parts = [text[i * len(text) // 4:(i + 1) * len(text) // 4] for i in range(4)]
    work = os.path.join(folder, "make")
    os.makedirs(work)
    for i, part in enumerate(parts):
        with open(os.path.join(work, f"PART{i}.TXT"), "wb") as f:
            f.write(part)
    subprocess.run(["jlha", "a", "inner.lzh"] + [f"PART{i}.TXT" for i in range(4)], cwd=work,
                   check=True, stdout=subprocess.DEVNULL)
    inner_lzh = open(os.path.join(work, "inner.lzh"), "rb").read()
    inner_zip = fixtures.zip_of([(f"part{i}.txt", p) for i, p in enumerate(parts)],
                                method=zipfile.ZIP_DEFLATED)
    shutil.rmtree(work)
    for kind, data in (("lzh", inner_lzh), ("zip", inner_zip)):
        os.makedirs(os.path.join(folder, kind))
        for i in range(count):
            with open(os.path.join(folder, kind, f"g{i:03}.{kind}"), "wb") as f:
                f.write(data)
    with open(os.path.join(folder, "outer.zip"), "wb") as f:
        f.write(fixtures.zip_of([(f"disk/g{i:03}.lzh", inner_lzh) for i in range(count)],
                                method=zipfile.ZIP_STORED))
    with open(os.path.join(folder, "outer.lzh"), "wb") as f:
        f.write(fixtures.lzh([(f"G{i:03}.ZIP", inner_zip) for i in range(count)]))
    level = fixtures.zip_of([("zeros.bin", bytes(64 << 20))], method=zipfile.ZIP_DEFLATED)
    for depth in range(4):
        level = fixtures.zip_of([(f"l{depth}-{i:02}.zip", level) for i in range(16)],
                                method=zipfile.ZIP_DEFLATED)
    with open(os.path.join(folder, "bomb.zip"), "wb") as f:
        f.write(level)


if __name__ == "__main__":
    main()
