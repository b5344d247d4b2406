#!/usr/bin/env python3
"""Building a str from the UTF-16 units .NET hands over: the module's str builder against
PyUnicode_DecodeUTF16 on the same units, both looped in C in the same run (no .NET call).

    python3 bench/bench_str_builder.py [--build DIR] [--number N] [--repeat R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import sys

import common

CASES = [
    ("8 ascii", "abcdefgh"),
    ("64 ascii", "abcdefgh" * 8),
    ("8 latin-1", "\xe9t\xe9 \xe0 l\xe0"),
    ("64 greek", "".join(chr(0x3B1 + i % 24) for i in range(64))),
    ("8 with a pair", "abc\U0001F600def"),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))

    print("str from UTF-16 units, best of %d runs of %d (%s)" % (args.repeat, args.number, sys.executable))
    print("  %-16s %12s %12s %14s" % ("units", "builder", "decoder", "builder/decoder"))
    for name, text in CASES:
        units = text.encode("utf-16-le")
        best = {}
        for _ in range(args.repeat):  # interleaved rounds
            for decoder in (False, True):
                t = tt.bench_str_build(units, args.number, decoder) / args.number
                best[decoder] = min(best.get(decoder, t), t)
        print("  %-16s %9.1f ns %9.1f ns %14.2f" % (name, best[False] * 1e9, best[True] * 1e9, best[False] / best[True]))


if __name__ == "__main__":
    main()
