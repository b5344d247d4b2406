#!/usr/bin/env python3
"""Import time of zorvik.gis against the stand-in platform, as a ratio to importing
enum, decimal, datetime and uuid in a fresh interpreter, both measured in the same run.

Each figure is the median wall time of fresh interpreter processes. Usage:

    python3 bench/bench_import.py [--build DIR] [--repeat N]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build."""

import argparse
import os
import statistics
import subprocess
import sys
import time

import common


def measure(code, env, repeat):
    times = []
    for _ in range(repeat):
        start = time.perf_counter()
        subprocess.run([sys.executable, "-c", code], env=env, check=True)
        times.append(time.perf_counter() - start)
    return statistics.median(times)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--repeat", type=int, default=15)
    args = parser.parse_args()

    build = os.path.abspath(args.build)
    env = dict(os.environ)
    env["PYTHONPATH"] = os.pathsep.join([build, os.path.join(build, "standin", "python")])
    env.update(common.standin_env(build))

    cases = [
        ("interpreter only", "pass"),
        ("enum, decimal, datetime, uuid", "import enum, decimal, datetime, uuid"),
        ("zorvik.gis", "import zorvik.gis"),
    ]
    measure("import zorvik.gis", env, 1)  # fails loudly if the build is not usable; warms caches
    # Interleave the rounds so that drift of the machine affects every case alike.
    samples = {name: [] for name, _ in cases}
    for _ in range(args.repeat):
        for name, code in cases:
            samples[name].append(measure(code, env, 1))
    medians = {name: statistics.median(values) for name, values in samples.items()}

    base = medians["enum, decimal, datetime, uuid"]
    print("import times, median of %d fresh processes (%s)" % (args.repeat, sys.executable))
    for name, _ in cases:
        print("  %-32s %8.2f ms" % (name, medians[name] * 1000.0))
    print("  ratio zorvik.gis / stdlib imports: %.2f" % (medians["zorvik.gis"] / base))
    net = medians["zorvik.gis"] - medians["interpreter only"]
    net_base = base - medians["interpreter only"]
    if net_base > 0:
        print("  ratio without interpreter start-up: %.2f" % (net / net_base))


if __name__ == "__main__":
    main()
