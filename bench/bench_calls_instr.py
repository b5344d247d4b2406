#!/usr/bin/env python3
"""Instructions per call of the statements of bench/bench_calls.py (the binding and every peer),
counted by valgrind's callgrind: the stable figure beside the times.

Each statement runs in two processes under callgrind, as the body of a loop that runs N and 2N
times after a warm-up (so that the interpreter has specialised the call); the difference of the
two processes' instruction totals over N is the statement's instructions per loop step. No client
request marks anything: the two processes run the same start-up and warm-up, so they cancel. The
figures are net of the loop itself (a loop of `pass`, counted alike). Hash randomisation and the
cyclic collector are off in the measured processes. The layer rows (those of bench/bench_layer.py)
loop over a layer of FEATURES features, the binding's and the C-API iterator peer's, and give
the instructions per feature. Usage:

    python3 bench/bench_calls_instr.py [--build DIR] [--number N] [--jobs J] [--only TEXT]

DIR defaults to $ZORVIK_BUILD_DIR or <repo>/build; --only keeps the rows whose name holds TEXT."""

import argparse
import concurrent.futures
import gc
import os
import re
import subprocess
import sys

import bench_calls
import common

WARM_UP = 2000
LOOP = "loop"  # the key of the loop of `pass`
FEATURES = 1000
# name, the binding's loop, the peers' by form (those of bench_layer.py)
LAYER_ROWS = [
    ("layer loop per feature", "for f in layer: f.get_value('name')",
     {"meth_o": "for f in players: f.get_value_o('name')", "varargs": "for f in players: f.get_value('name')"}),
    ("layer iteration alone", "for f in layer: pass", {"meth_o": "for f in players: pass"}),
]


def namespace(build):
    ns = bench_calls.namespace(build)
    import bench_capi_peer as capi
    ns["layer"] = ns["gis"].VectorLayer.open("bench:%d" % FEATURES, None)
    ns["players"] = capi.open_layer("bench:%d" % FEATURES)
    return ns


def statements(ns):
    out = bench_calls.statements(ns)
    for name, binding, peers in LAYER_ROWS:
        out[name] = binding
        for form, stmt in peers.items():
            out[name + "|" + form] = stmt
    return out


def divisor(key):
    """Calls per loop step: the features of a layer row's loop, else 1."""
    return FEATURES if key.split("|")[0] in {r[0] for r in LAYER_ROWS} else 1


def child(build, key, count):
    """Runs statement `key` WARM_UP times, then `count` times (in the process callgrind counts)."""
    ns = namespace(build)
    stmt = "pass" if key == LOOP else statements(ns)[key]
    exec("def run(n):\n    for _ in range(n):\n        %s\n" % stmt, ns)
    run = ns["run"]
    gc.collect()
    gc.disable()
    run(WARM_UP)
    run(count)


def collected(build, key, count):
    """The instruction total of a child process under callgrind."""
    env = dict(os.environ, PYTHONHASHSEED="0")
    cmd = ["valgrind", "--tool=callgrind", "--callgrind-out-file=/dev/null", sys.executable,
           os.path.abspath(__file__), "--build", build, "--child", key, str(count)]
    proc = subprocess.run(cmd, env=env, capture_output=True, text=True)
    match = re.search(r"Collected\s*:\s*(\d+)", proc.stderr)
    if proc.returncode != 0 or match is None:
        raise SystemExit("callgrind run of %r failed (%d):\n%s" % (key, proc.returncode, proc.stderr[-3000:]))
    return int(match.group(1))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    common.add_build_argument(parser)
    parser.add_argument("--number", type=int, default=20000)
    parser.add_argument("--jobs", type=int, default=4)
    parser.add_argument("--only", default="")
    parser.add_argument("--child", nargs=2, metavar=("KEY", "COUNT"), help=argparse.SUPPRESS)
    args = parser.parse_args()
    build = os.path.abspath(args.build)
    if args.child:
        child(build, args.child[0], int(args.child[1]))
        return

    ns = namespace(build)
    keys = [k for k in statements(ns) if args.only in k.split("|")[0]]
    keys.append(LOOP)
    n = args.number
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        steps = {k: max(n // divisor(k), 10) for k in keys}
        runs = {(k, c): pool.submit(collected, build, k, c * steps[k]) for k in keys for c in (1, 2)}
        per_step = {k: (runs[k, 2].result() - runs[k, 1].result()) / steps[k] for k in keys}
    loop = per_step.pop(LOOP)
    ir = {k: (v - loop) / divisor(k) for k, v in per_step.items()}

    def ir_of(key):
        return "%7.0f" % ir[key] if key in ir else "%7s" % "-"

    print("instructions per call under callgrind, net of the loop (%.0f per step), from %d and %d calls (%s)"
          % (loop, n, 2 * n, sys.executable))
    print("  %-33s %7s | %-10s %7s %6s | %7s %6s | %7s %6s | %7s %7s %7s"
          % ("case", "binding", "fastest", "Ir", "x", "VARARGS", "x", "pybind", "x", "fastcall", "meth_o", "vector"))
    for name in [r[0] for r in bench_calls.ROWS] + [r[0] for r in LAYER_ROWS]:
        if name not in ir:
            continue
        forms = [f for f in bench_calls.FAST_FORMS if name + "|" + f in ir]
        best = min(forms, key=lambda f: ir[name + "|" + f])

        def x(form):
            key = name + "|" + form
            return "%6.2f" % (ir[name] / ir[key]) if key in ir and ir[key] > 0 else "%6s" % "-"

        print("  %-33s %s | %-10s %s %s | %s %s | %s %s | %s %s %s"
              % (name, ir_of(name), best, ir_of(name + "|" + best), x(best), ir_of(name + "|varargs"), x("varargs"),
                 ir_of(name + "|pybind11"), x("pybind11"), ir_of(name + "|fastcall"), ir_of(name + "|meth_o"),
                 ir_of(name + "|vectorcall")))
    print("  (the layer rows: per feature, over a layer of %d features)" % FEATURES)
    if "group" in ir and "single" in ir:
        print("  Extent.grow(e, 1.0, 2.0): the group %.0f, its (x, y) overload alone %.0f (%.2fx)"
              % (ir["group"], ir["single"], ir["group"] / ir["single"]))


if __name__ == "__main__":
    main()
