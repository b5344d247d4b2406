"""Set-up shared by the benchmarks: the build directory, the benchmark build of the stand-in
platform under it, and paired timing.

Every benchmark runs against the benchmark build of the stand-in interop assembly
(<build>/standin/bench-assemblies, standin/bench/): the same stand-in without its handle ledger,
call log, injected faults and locks, whose delegates for what the benchmarks call do the least
possible work, so that the figures are the module's and the interpreter's."""

import os
import statistics
import sys
import timeit

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def add_build_argument(parser):
    """--build DIR, by default $ZORVIK_BUILD_DIR or <repo>/build."""
    parser.add_argument("--build", default=os.environ.get("ZORVIK_BUILD_DIR", os.path.join(REPO, "build")))


def standin_env(build):
    """The variables that point the module at the benchmark build of the stand-in under `build`."""
    standin = os.path.join(build, "standin")
    assemblies = os.path.join(standin, "bench-assemblies")
    if not os.path.exists(os.path.join(assemblies, "gis", "WrpInterop.Zorvik.Gis.so")):
        raise SystemExit("no benchmark build of the stand-in under %s (build the target standin_bench_interop)" % build)
    return {
        "NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(standin, "runtime"),
        "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik": assemblies,
        "ZORVIK_STANDIN_CALL_LOG": "0",  # the delegates not covered by minimal ones log nothing
    }


def python_path(build, testing=False):
    """The folders a benchmark imports from: the module (the testing build with `testing`), the
    stand-in siblings and the benchmark peers."""
    return [os.path.join(build, "testing") if testing else build, os.path.join(build, "standin", "python"),
            os.path.join(build, "bench")]


def import_testtypes(build):
    """zorvik.gis._testtypes of the testing build under `build`, imported in this process."""
    os.environ.update(standin_env(build))
    sys.path[:0] = python_path(build, testing=True)
    import zorvik.gis._testtypes as tt
    return tt


def paired(statements, namespace, number, rounds):
    """Seconds per execution of each statement (name -> statement text, run by timeit in
    `namespace`), one sample per round; the rounds are interleaved (the order turning each round)
    so that drift of the machine affects every statement alike. Returns name -> list of samples."""
    timers = [(name, timeit.Timer(stmt, globals=namespace)) for name, stmt in statements.items()]
    samples = {name: [] for name, _ in timers}
    for r in range(rounds):
        turned = timers[r % len(timers):] + timers[:r % len(timers)]
        for name, timer in turned:
            samples[name].append(timer.timeit(number) / number)
    return samples


def median(values):
    return statistics.median(values)


def ratio(samples, a, b):
    """The median of the round-by-round ratios a / b."""
    return statistics.median(x / y for x, y in zip(samples[a], samples[b]))
