#!/usr/bin/env python3
"""Import time of zorvik.gis, whose import builds the whole module tree, against importing enum,
decimal, datetime and uuid, each in a fresh interpreter, measured in the same run.

The .NET side is the benchmark build of the stand-in. Every round starts one fresh process per case
(the cases in turn, the order turning each round); a figure is the median wall time of its
processes, a ratio the median of the rounds' ratios. Usage:

    python3 bench/bench_import.py [--build DIR] [--rounds N]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build."""

import argparse
import os
import statistics
import subprocess
import sys
import time

import common

GOAL = 1.5  # zorvik.gis / the standard library imports, at most

# A fresh process that imports the whole tree and reports how many modules of it sys.modules holds.
TREE = ("import sys, zorvik.gis; "
        "print(sum(1 for m in sys.modules if m == 'zorvik.gis' or m.startswith('zorvik.gis.')))")


def measure(code, env):
    start = time.perf_counter()
    subprocess.run([sys.executable, "-c", code], env=env, check=True, stdout=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--rounds", "--repeat", type=int, default=21)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    env = dict(os.environ)
    env.update(common.standin_env(build))
    env["PYTHONPATH"] = os.pathsep.join(common.python_path(build)[:2])

    # Fails loudly if the build is not usable; warms the file caches.
    modules = int(subprocess.run([sys.executable, "-c", TREE], env=env, check=True, capture_output=True,
                                 text=True).stdout)
    cases = [
        ("interpreter only", "pass"),
        ("enum, decimal, datetime, uuid", "import enum, decimal, datetime, uuid"),
        ("zorvik.gis", "import zorvik.gis"),
    ]
    samples = {name: [] for name, _ in cases}
    for r in range(args.rounds):
        for name, code in cases[r % len(cases):] + cases[:r % len(cases)]:
            samples[name].append(measure(code, env))

    base, gis, bare = (samples[n] for n in ("enum, decimal, datetime, uuid", "zorvik.gis", "interpreter only"))
    ratio = statistics.median(g / b for g, b in zip(gis, base))
    print("import times, median of %d fresh processes each, interleaved (%s)" % (args.rounds, sys.executable))
    for name, _ in cases:
        print("  %-32s %8.2f ms" % (name, statistics.median(samples[name]) * 1000.0))
    print("  zorvik.gis builds %d modules of the tree" % modules)
    print("  ratio zorvik.gis / stdlib imports: %.2f (goal at most %.1f: %s)" % (ratio, GOAL, "met" if ratio <= GOAL else
                                                                             "missed"))
    net = [(g - i) / (b - i) for g, b, i in zip(gis, base, bare) if b > i]
    if net:
        print("  ratio without interpreter start-up: %.2f" % statistics.median(net))


if __name__ == "__main__":
    main()
