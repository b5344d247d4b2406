#!/usr/bin/env python3
"""Cost of a str argument passed to .NET and a str result built back, per call, as a ratio to a
plain CPython C function that takes and returns the same str, measured in the same run.

The .NET side is the stand-in: the string converter lends .NET the str's own characters, .NET
reads them and builds the result through the registered str builder. Usage:

    python3 bench/bench_str.py [--build DIR] [--number N] [--repeat R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import sys
import timeit

import common


def best_per_call(fn, value, number, repeat):
    times = timeit.repeat(lambda: fn(value), number=number, repeat=repeat)
    return min(times) / number


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=100000)
    parser.add_argument("--repeat", type=int, default=7)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))

    cases = [
        ("ascii, 8 chars", "abcdefgh"),
        ("latin-1, 64 chars", "caf\xe9" * 16),
        ("ascii, 1000 chars", "x" * 1000),
        ("ucs-2, 1000 chars", "\u20ac" * 1000),
        ("ucs-4, 1000 chars", "\U0001F600" * 1000),
    ]
    for _, value in cases:
        assert tt.echo_string(value) == value and tt.identity(value) is value

    print("str argument to .NET and str result back, best of %d x %d calls (%s)"
          % (args.repeat, args.number, sys.executable))
    print("  %-20s %12s %12s %12s %10s %10s" % ("string", ".NET echo", "identity", "id+parsing", "ratio", "ratio/p"))
    for name, value in cases:
        # interleaved so that drift affects all three alike
        echo = best_per_call(tt.echo_string, value, args.number, args.repeat)
        plain = best_per_call(tt.identity, value, args.number, args.repeat)
        parsed = best_per_call(tt.identity_parsed, value, args.number, args.repeat)
        print("  %-20s %9.1f ns %9.1f ns %9.1f ns %10.1f %10.1f"
              % (name, echo * 1e9, plain * 1e9, parsed * 1e9, echo / plain, echo / parsed))
    print("  ratio: .NET echo / identity(METH_O); ratio/p: .NET echo / identity with the same keyword parsing")


if __name__ == "__main__":
    main()
