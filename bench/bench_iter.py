#!/usr/bin/env python3
"""Iterating a .NET list through _IterWrapper, and reading it by len() and indexing, as ratios to
the same loops over a Python list of the same ints, measured in the same run.

The .NET side is the stand-in (an ArrayList of boxed ints; each element is built through the write
callbacks). Its enumerator copies the elements when it is made and releases the copies with itself;
"next() only" times the loop over an enumerator made beforehand. Usage:

    python3 bench/bench_iter.py [--build DIR] [--count N] [--repeat R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import sys
import time

import common


def iterate(seq):
    total = 0
    for v in seq:
        total += v
    return total


def index_all(seq):
    total = 0
    for i in range(len(seq)):
        total += seq[i]
    return total


def next_only(make, repeat):
    times = []
    for _ in range(repeat):
        it = make()
        start = time.perf_counter()
        for _ in it:
            pass
        times.append(time.perf_counter() - start)
        del it
    return min(times)


def best(fn, seq, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        fn(seq)
        times.append(time.perf_counter() - start)
    return min(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--count", type=int, default=1000000)
    parser.add_argument("--repeat", type=int, default=5)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))

    values = list(range(args.count))
    clr_list = tt.make("arrlist", values)
    expected = sum(values)
    assert iterate(clr_list) == expected and index_all(clr_list) == expected

    print("%d ints, best of %d runs (%s)" % (args.count, args.repeat, sys.executable))
    print("  %-22s %12s %12s %12s %8s" % ("loop", ".NET list", "Python list", "per element", "ratio"))
    rows = [
        ("for v in x", best(iterate, clr_list, args.repeat), best(iterate, values, args.repeat)),
        ("next() only", next_only(lambda: iter(clr_list), args.repeat), next_only(lambda: iter(values), args.repeat)),
        ("len() and x[i]", best(index_all, clr_list, args.repeat), best(index_all, values, args.repeat)),
    ]
    for name, clr, plain in rows:
        print("  %-22s %10.3f s %10.3f s %9.1f ns %8.1f"
              % (name, clr, plain, clr / args.count * 1e9, clr / plain))


if __name__ == "__main__":
    main()
