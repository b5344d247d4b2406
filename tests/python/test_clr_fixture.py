"""The `clr` fixture itself: the objects that exist once the module is imported are frozen, and the
collection after each test still finds every handle a test leaves behind, in a reference cycle or
not. Each case runs a small test file against conftest.py in a pytest of its own."""

import os
import re
import subprocess
import sys
from xml.etree import ElementTree

from support import STANDIN_PYTHON, TESTING_DIR, child_env

HERE = os.path.dirname(os.path.abspath(__file__))

TESTS = '''
import gc

import pytest

finalized = []
held = []  # made before the freeze
leaked = []


class Finalized:
    def __init__(self, tag):
        self.tag = tag

    def __del__(self):
        finalized.append(self.tag)


@pytest.fixture(autouse=True)
def release_leaks():
    """After the clr fixture's check: drops what a test kept and releases what it leaked, so that
    each leaking test fails on its own."""
    yield
    import _zorvik_standin
    import zorvik.gis
    dropped = [held.pop() for _ in list(held)]
    dropped += [vars(zorvik.gis).pop("_kept_by_test", None), globals().pop("kept", None)]
    for h in leaked:
        _zorvik_standin.release(h)
    leaked.clear()
    if any(dropped):
        del dropped
        gc.collect()


def line(clr):
    return clr.tt.gn_wrap(clr.gis.geometries.LineString, clr.new("Zorvik.Gis.Geometries.LineString"))


def cycle(*items):
    a, b = list(items), []
    a.append(b)
    b.append(a)
    return a


def test_garbage_before_the_first_clr_test():
    gc.disable()  # only the fixture collects until the freeze (the import would, too)
    cycle(Finalized("before"))


def test_the_freeze_collects_that_garbage_first(clr):
    gc.enable()
    assert finalized == ["before"] and gc.get_freeze_count() > 0


def test_wrapper_in_a_garbage_cycle(clr):
    cycle(line(clr), Finalized("cycle"))


def test_that_cycle_was_collected_when_its_test_ended(clr):
    assert finalized[-1] == "cycle" and clr.standin.live_handles() == 0


def test_handle_never_released(clr):
    leaked.append(clr.new("Zorvik.Gis.Geometries.LineString"))


def test_handle_never_released_in_a_garbage_cycle(clr):
    h = clr.new("Zorvik.Gis.Geometries.LineString")
    leaked.append(h)
    cycle(h, Finalized("handle"))


def test_wrapper_in_a_cycle_held_by_the_imported_module(clr):
    clr.gis._kept_by_test = cycle(line(clr))


def test_wrapper_in_a_cycle_held_by_this_module(clr):
    global kept
    kept = cycle(line(clr))


def test_wrapper_in_a_cycle_held_by_an_object_made_before_the_freeze(clr):
    held.append(cycle(line(clr)))


def test_after_the_leaks(clr):
    assert finalized[-1] == "handle" and clr.standin.live_handles() == 0
'''

# a handle left live fails the test that leaked it, at teardown; every other test passes
LEAKING = {"test_handle_never_released", "test_handle_never_released_in_a_garbage_cycle",
           "test_wrapper_in_a_cycle_held_by_the_imported_module", "test_wrapper_in_a_cycle_held_by_this_module",
           "test_wrapper_in_a_cycle_held_by_an_object_made_before_the_freeze"}
LIVE_AT_TEARDOWN = ("error", 'failed on teardown with "assert 1 == 0"')


def test_leaked_handles_fail_their_test_at_teardown(tmp_path):
    (tmp_path / "test_leaks.py").write_text(TESTS)
    env = child_env({"PYTHONPATH": os.pathsep.join([HERE, TESTING_DIR, STANDIN_PYTHON])})
    r = subprocess.run([sys.executable, "-m", "pytest", "-p", "conftest", "-p", "no:cacheprovider", "-p",
                        "no:xdist", "-q", "--junitxml=report.xml", "test_leaks.py"], cwd=tmp_path, env=env,
                       capture_output=True, text=True, timeout=120)
    found = {case.get("name"): [(p.tag, p.get("message")) for p in case]
             for case in ElementTree.parse(tmp_path / "report.xml").iter("testcase")}
    assert found == {name: [LIVE_AT_TEARDOWN] if name in LEAKING else []
                     for name in re.findall(r"^def (test_\w+)", TESTS, re.M)}, r.stdout + r.stderr
