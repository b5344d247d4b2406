"""Set-up shared by the benchmarks: the build directory and the stand-in platform under it."""

import os
import sys

REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def add_build_argument(parser):
    """--build DIR, by default $ZORVIK_BUILD_DIR or <repo>/build."""
    parser.add_argument("--build", default=os.environ.get("ZORVIK_BUILD_DIR", os.path.join(REPO, "build")))


def standin_env(build, bench=False):
    """The variables that point the module at the stand-in platform of `build`; with `bench`, the
    stand-in answers the reads of its bench lists from minimal delegates (no log, ledger or locks)."""
    standin = os.path.join(build, "standin")
    env = {
        "NETCORE_WRAPPER_NETCORE_DIR_zorvik": os.path.join(standin, "runtime"),
        "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik": os.path.join(standin, "assemblies"),
        "ZORVIK_STANDIN_CALL_LOG": "0",  # read when the stand-in library is loaded
    }
    if bench:
        env["ZORVIK_STANDIN_BENCH"] = "1"  # read when the stand-in library is loaded
    return env


def import_testtypes(build, bench=False):
    """zorvik.gis._testtypes of the testing build under `build`, imported in this process."""
    os.environ.update(standin_env(build, bench))
    sys.path[:0] = [os.path.join(build, "testing"), os.path.join(build, "standin", "python")]
    import zorvik.gis._testtypes as tt
    return tt
