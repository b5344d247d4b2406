#!/usr/bin/env python3
"""Iterating a .NET ArrayList through the _interop wrappers (_ArrListWrapper, its enumerator an
_IterWrapper), and reading it by len() and indexing, as ratios to the same loops over a Python
list of the same ints, measured in the same run.

The .NET side is the benchmark build of the stand-in: a bench ArrayList whose element i is the int
i, built through the write callbacks as .NET builds an element it hands over; its enumerator
holds a count and a position. "next() only" times the loop over an enumerator made beforehand.
Each figure is the median of interleaved rounds, each ratio the median of the rounds' ratios.
Usage:

    python3 bench/bench_iter.py [--build DIR] [--count N] [--rounds R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import statistics
import sys
import time

import common


def iterate(seq):
    total = 0
    for v in seq:
        total += v
    return total


def next_only(seq):
    it = iter(seq)
    start = time.perf_counter()
    for _ in it:
        pass
    return time.perf_counter() - start


def index_all(seq):
    total = 0
    for i in range(len(seq)):
        total += seq[i]
    return total


def timed(fn):
    def run(seq):
        start = time.perf_counter()
        fn(seq)
        return time.perf_counter() - start
    return run


LOOPS = [("for v in x", timed(iterate)), ("next() only", next_only), ("len() and x[i]", timed(index_all))]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--rounds", "--repeat", type=int, default=7)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))

    values = list(range(args.count))
    clr_list = tt.bench_list("arrlist", args.count)
    expected = sum(values)
    assert type(clr_list).__name__ == "_ArrListWrapper" and type(iter(clr_list)).__name__ == "_IterWrapper"
    assert iterate(clr_list) == expected and index_all(clr_list) == expected

    print("%d ints, median of %d interleaved rounds (%s)" % (args.count, args.rounds, sys.executable))
    print("  %-22s %12s %12s %12s %8s" % ("loop", ".NET list", "Python list", "per element", "ratio"))
    for name, loop in LOOPS:
        clr, plain = [], []
        for r in range(args.rounds):
            pair = (loop(clr_list), loop(values)) if r % 2 == 0 else tuple(reversed((loop(values), loop(clr_list))))
            clr.append(pair[0])
            plain.append(pair[1])
        print("  %-22s %10.3f s %10.3f s %9.1f ns %8.1f"
              % (name, statistics.median(clr), statistics.median(plain), statistics.median(clr) / args.count * 1e9,
                 statistics.median(c / p for c, p in zip(clr, plain))))


if __name__ == "__main__":
    main()
