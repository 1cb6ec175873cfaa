#!/usr/bin/env python3
"""Writes one member file of the run benchmarks' archives, the same bytes for the same arguments.

    make_member.py KIND SIZE SEED OUTPUT

KIND is log (a server log: time stamps, levels, addresses, request paths; packs about 8:1),
table (rows of numbers and names separated by commas; about 3:1), words (lines of words; about
3:1) or random (bytes that do not pack at all, as photographs or packed files inside an archive).
"""
import random
import sys

WORDS = (
    "archive member header table window thread budget folder stream block level method "
    "decoder reader writer buffer record verdict report check test sound damaged skipped "
    "collection length offset marker filter signal order worker pool share queue result"
).split()
PATHS = ["/", "/index.html", "/api/v1/items", "/static/app.js", "/login", "/search", "/img/logo.png"]
LEVELS = ["INFO"] * 8 + ["WARN", "DEBUG", "ERROR"]


def log_lines(rng):
    t = 1_700_000_000.0
    while True:
        t += rng.expovariate(40.0)
        yield "%.3f %s 10.%d.%d.%d %s %s %d %d %.1fms\n" % (
            t, rng.choice(LEVELS), rng.randrange(256), rng.randrange(256), rng.randrange(256),
            rng.choice(("GET", "GET", "GET", "POST")), rng.choice(PATHS),
            rng.choice((200, 200, 200, 304, 404, 500)), rng.randrange(100000), rng.random() * 300)


def table_lines(rng):
    row = 0
    while True:
        row += 1
        yield "%d,%s,%s,%d,%.4f,%.2f\n" % (
            row, rng.choice(WORDS), rng.choice(WORDS), rng.randrange(10**6), rng.random(),
            rng.gauss(100, 15))


def word_lines(rng):
    while True:
        yield " ".join(rng.choice(WORDS) for _ in range(rng.randint(6, 14))) + "\n"


def main():
    kind, size, seed, output = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
    rng = random.Random(seed)
    with open(output, "wb") as out:
        if kind == "random":
            out.write(rng.randbytes(size))
            return
        lines = {"log": log_lines, "table": table_lines, "words": word_lines}[kind](rng)
        chunk, written = [], 0
        for line in lines:
            chunk.append(line)
            written += len(line)
            if written >= size or len(chunk) == 4096:
                data = "".join(chunk).encode()
                out.write(data[: size - (written - len(data))] if written > size else data)
                chunk = []
                if written >= size:
                    break


main()
