"""Fixtures of the Python tests: the testing build of zorvik.gis against the stand-in platform.

ZORVIK_BUILD_DIR names the build tree (default <repo>/build). Tests that import zorvik.gis in
this process get it through the `clr` fixture; start-up failures and whatever else needs a fresh
process run a scenario of scenarios.py there, through `run_scenario` / `import_chain`. What the
tests share besides fixtures is in support.py."""

import atexit
import gc
import os
import subprocess
import sys

import pytest

import support
from support import (ASSEMBLY_ROOT, ASSEMBLY_VAR, RUNTIME_ROOT, RUNTIME_VAR, STANDIN_PYTHON, TESTING_DIR, child_env,
                     printed, scenario_command, variant_runtime)

for _path in (STANDIN_PYTHON, TESTING_DIR):
    if _path not in sys.path:
        sys.path.insert(0, _path)
os.environ[RUNTIME_VAR] = RUNTIME_ROOT
os.environ[ASSEMBLY_VAR] = ASSEMBLY_ROOT


def pytest_configure(config):
    config.addinivalue_line("markers", "refcounts: the module measures the interpreter's reference total")
    if hasattr(config, "workerinput"):
        # An xdist worker receives its next tests on another thread, whose allocations would move
        # the memory blocks a test measures: the test's thread keeps the GIL until it blocks.
        sys.setswitchinterval(60)
        # An xdist worker's sys.stdin is a file that execnet opens on fd 0 (by then /dev/null) and
        # never closes: close it at exit, or the debug interpreter reports it unclosed.
        atexit.register(_close_worker_stdin)


def _close_worker_stdin():
    if sys.stdin is not None and sys.stdin is not sys.__stdin__:
        sys.stdin.close()


def pytest_collection_modifyitems(items):
    # A module that measures the reference total (support.growth) is marked, so that the debug
    # run can take it out of the xdist workers, whose message thread moves that total.
    for item in items:
        module = getattr(item, "module", None)
        measures = (getattr(module, "growth", None), getattr(module, "assert_no_leak", None))
        if support.growth in measures or support.assert_no_leak in measures:
            item.add_marker(pytest.mark.refcounts)


@pytest.fixture
def standin_variant():
    """standin_variant(name) -> runtime root of a wrapper library variant (no_is_domain_initialized,
    no_load, load_fails, init_fails)."""
    return variant_runtime


def _run_scenario(name, *args, env=None, timeout=60):
    return subprocess.run(scenario_command(name, *args), env=child_env(env), capture_output=True, text=True,
                          timeout=timeout)


@pytest.fixture
def run_scenario():
    """run_scenario(name, *args, env=None) -> CompletedProcess of scenarios.NAME(*args) in a fresh
    process with the testing build and the stand-in platform; env values of None remove the variable."""
    return _run_scenario


def _import_chain(env=None, attempts=1, path_first=None, missing_on_first=None):
    results = printed(_run_scenario("import_chain", attempts, path_first, missing_on_first, env=env), "CHAIN")
    return results if attempts > 1 else results[0]


@pytest.fixture
def import_chain():
    """import_chain(env=None, attempts=1, path_first=None, missing_on_first=None) -> exception
    chain(s) of `import zorvik.gis` in a fresh process (scenarios.import_chain)."""
    return _import_chain


def _unbound_host(missing, steps):
    results = printed(_run_scenario("generic_unbound_host", steps, env={"ZORVIK_STANDIN_MISSING": missing}),
                      "RESULTS")
    assert results.pop("faults") == []
    assert results.pop("live") == 0
    return results


@pytest.fixture
def unbound_host():
    """unbound_host(missing, steps) -> what scenarios.generic_unbound_host(steps) found in a fresh
    process whose stand-in lacks the delegates `missing` (ZORVIK_STANDIN_MISSING); it must end with
    no live handles and no ledger faults."""
    return _unbound_host


_frozen = False


class _Clr:
    def __init__(self):
        global _frozen
        import _zorvik_standin
        import zorvik.gis
        import zorvik.gis._testtypes
        if not _frozen:
            # Once, right after the import: what lives now (the module tree, the collected tests)
            # leaves the collector's reach, so the collection after each test walks only what the
            # tests made since. Garbage of earlier tests is collected first, not frozen.
            gc.collect()
            gc.freeze()
            _frozen = True
        self.standin = _zorvik_standin
        self.gis = zorvik.gis
        self.tt = zorvik.gis._testtypes

    def new(self, type_name, **kw):
        return self.standin.new_object(type_name, **kw)

    def calls(self, member):
        return [c for c in self.standin.call_log() if c.endswith("." + member)]

    def script(self, interop_type, member, *value, **kw):
        """What the member delegate `member` ("call_000_GetValue", "get_Name", "ctor_000_Feature", ...)
        of the host of `interop_type` answers from now on: `value` (None, bool, int, float, str, bytes),
        or a new object each call (object_type=".NET name", assignable=..., text=..., items=[handle or
        None, ...]); throw_after=(exc_type, message) reports that exception after the answer is
        written; keep="Slot" (or ("Slot", argument position)) keeps the Python object it is given on
        the object it makes or on its own, kept="Slot" answers that object as itself (a setter given
        a list or stream keeps it for its getter unscripted; standin/platform/standin_control.h).
        The fixture clears every script at the end."""
        self.standin.script(interop_type, member, *value, **kw)

    def args(self, member):
        """The arguments the stand-in logged for each call of the delegate `member`, oldest first:
        "a, b" of "Type.member(a, b)" (forms in standin/platform/standin_control.h)."""
        mark = "." + member + "("
        return [e[e.index(mark) + len(mark):-1] for e in self.standin.arg_log() if mark in e]


@pytest.fixture
def clr():
    """zorvik.gis imported in this process against the stand-in; at the end every .NET handle
    must be released and the ledger must hold no faults."""
    env = _Clr()
    env.standin.reset()
    yield env
    gc.collect()
    faults = env.standin.faults()
    live = env.standin.live_handles()
    env.standin.reset()
    assert faults == []
    assert live == 0


@pytest.fixture
def env(clr):
    """clr for the leak tests: no call log, an empty argument log, and no injected faults left."""
    clr.standin.set_call_logging(False)
    clr.tt.clear_arg_log()
    yield clr
    clr.standin.set_call_logging(True)
    clr.standin.clear_injected()


@pytest.fixture
def tt(clr):
    return clr.tt
