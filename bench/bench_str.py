#!/usr/bin/env python3
"""Cost of a str argument passed to .NET and a str result built back, per call, as a ratio to a
plain CPython C function that takes and returns the same str, measured in the same run.

The .NET side is the benchmark build of the stand-in: the string converter lends .NET the str's
own characters, .NET copies them into its UTF-16 buffer and builds the result through the
registered str builder. Each figure is the median of interleaved rounds, each ratio the median of
the rounds' ratios. Usage:

    python3 bench/bench_str.py [--build DIR] [--number N] [--rounds R]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build (the testing build under DIR/testing is used)."""

import argparse
import os
import sys

import common

CASES = [
    ("ascii, 8 chars", "abcdefgh"),
    ("latin-1, 64 chars", "caf\xe9" * 16),
    ("ascii, 1000 chars", "x" * 1000),
    ("ucs-2, 1000 chars", "\u20ac" * 1000),
    ("ucs-4, 1000 chars", "\U0001F600" * 1000),
]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=100000)
    parser.add_argument("--rounds", "--repeat", type=int, default=9)
    args = parser.parse_args()
    tt = common.import_testtypes(os.path.abspath(args.build))

    for _, value in CASES:
        assert tt.echo_string(value) == value and tt.identity(value) is value

    print("str argument to .NET and str result back, median of %d interleaved rounds of %d calls (%s)"
          % (args.rounds, args.number, sys.executable))
    print("  %-20s %12s %12s %12s %10s %10s" % ("string", ".NET echo", "identity", "id+parsing", "ratio", "ratio/p"))
    for name, value in CASES:
        ns = {"echo": tt.echo_string, "identity": tt.identity, "parsed": tt.identity_parsed, "value": value}
        s = common.paired({"echo": "echo(value)", "identity": "identity(value)", "parsed": "parsed(value)"}, ns,
                          args.number, args.rounds)
        print("  %-20s %9.1f ns %9.1f ns %9.1f ns %10.1f %10.1f"
              % (name, common.median(s["echo"]) * 1e9, common.median(s["identity"]) * 1e9,
                 common.median(s["parsed"]) * 1e9, common.ratio(s, "echo", "identity"),
                 common.ratio(s, "echo", "parsed")))
    print("  ratio: .NET echo / identity(METH_O); ratio/p: .NET echo / identity with the same keyword parsing")


if __name__ == "__main__":
    main()
