"""Errors that reach Python as they were raised: + of an enumerating collection whose enumeration
fails (a .NET exception, an element type that refuses its wrapper), a property setter whose
sibling converter fails without an error, and a one-shot iterator whose enumeration by .NET
failed, which a second enumeration refuses instead of reading what is left."""

import json
import subprocess
import sys

import pytest

from support import blocks_left, child_env, exact, new_collection

GENERIC = "Zorvik.WrpGen.Generic."
ENUMERATOR = GENERIC + "SiApiEnumerator_"
TOPOLOGY = "Zorvik.Gis.Topology."
GEOMETRY = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Topology_EF88FE1E"
COORDINATE = "Zorvik.Gis.Common.Coordinate"
BROKEN = exact("Proxy error(System.InvalidOperationException): broken")


# ---- + of an enumerating collection whose enumeration fails -------------------------------------

def generic(clr, name, handles):
    return clr.tt.gn_wrap(getattr(clr.gis._wrpgen._generic, name), new_collection(clr, handles))


def exterior_rings(clr, handles):
    clr.script(GEOMETRY, "get_ExteriorRings", object_type="Standin.Collection", items=handles)
    for h in handles:
        clr.standin.release(h)
    return clr.gis.topology.TopologyGeometry().exterior_rings


# (element hash, a collection of two elements)
ENUMERATING_COLLECTIONS = {
    "coordinates": ("62BB5C86", lambda clr: generic(clr, "_IReadOnlyColWrapper_62BB5C86", [
        clr.new(COORDINATE, text=t, struct=True) for t in "ab"])),
    "tree-nodes": ("604FE355", lambda clr: generic(clr, "_IReadOnlyColWrapper_604FE355", [
        clr.new(TOPOLOGY + "ContainmentTreeNode", text=t) for t in "ab"])),
    "exterior-rings": ("B9CAA82D", lambda clr: exterior_rings(clr, [
        clr.new(TOPOLOGY + "Chain", text=t) for t in "ab"])),
    "node-map": ("E66332DD", lambda clr: clr.tt.gn_wrap(clr.gis.topology.graph.NodeMap, new_collection(
        clr, [clr.new(TOPOLOGY + "Graph.Node", text=t) for t in "ab"], TOPOLOGY + "Graph.NodeMap"))),
    "edges": ("FD95F768", lambda clr: generic(clr, "_IColWrapper_FD95F768", [
        clr.new(TOPOLOGY + "Graph.Edge", text=t) for t in "ab"])),
}


@pytest.mark.parametrize("name", ENUMERATING_COLLECTIONS)
def test_concatenation_raises_the_enumeration_error_as_it_is(clr, name):
    hash_, make = ENUMERATING_COLLECTIONS[name]
    c = make(clr)
    clr.standin.set_throw(ENUMERATOR + hash_, "MoveNext", "System.InvalidOperationException", "broken")
    # + as * and copy() do: the .NET exception itself, no ValueError over it
    for operation in (lambda x: x + [1], lambda x: x + (1,), lambda x: x + iter([1]), lambda x: x * 2,
                      lambda x: x.copy()):
        with pytest.raises(RuntimeError, match=BROKEN) as e:
            operation(c)
        assert e.value.__cause__ is None and e.value.__context__ is None
    assert blocks_left([lambda x: x + [1]], c, RuntimeError, BROKEN) < 25
    clr.standin.clear_throw(ENUMERATOR + hash_, "MoveNext")
    assert [str(x) for x in c + [1]] == ["a", "b", "1"]


# Run in a process whose stand-in lacks a member of the element type's host: the collection is
# usable, but each element it yields refuses its wrapper with the host's TypeError.
REFUSED_ELEMENTS = r"""
import gc, json, sys
import _zorvik_standin as S
import zorvik.gis
import zorvik.gis._testtypes as tt

def collection(handles, type_name="Standin.Collection"):
    h = tt.gn_new_collection(type_name, [], handles)
    for e in handles:
        S.release(e)
    return h

def outcome(operation):
    try:
        operation()
    except Exception as e:
        return [type(e).__name__, str(e), e.__cause__ is None and e.__context__ is None]
    return None

if sys.argv[1] == "Edge":
    c = tt.gn_wrap(zorvik.gis._wrpgen._generic._IColWrapper_FD95F768,
                   collection([S.new_object("%(topology)sGraph.Edge", text="a")]))
elif sys.argv[1] == "Chain":
    ring = S.new_object("%(topology)sChain", text="a")
    S.script("%(geometry)s", "get_ExteriorRings", object_type="Standin.Collection", items=[ring])
    S.release(ring)
    c = zorvik.gis.topology.TopologyGeometry().exterior_rings
else:
    c = tt.gn_wrap(zorvik.gis.topology.graph.NodeMap,
                   collection([S.new_object("%(topology)sGraph.Node", text="a")], "%(topology)sGraph.NodeMap"))
results = [outcome(op) for op in (lambda: c + [], lambda: c + iter([1]), lambda: c * 2, c.copy)]
del c
gc.collect()
print(json.dumps({"results": results, "live": S.live_handles(), "faults": S.faults()}))
""" % {"geometry": GEOMETRY, "topology": TOPOLOGY}


@pytest.mark.parametrize("element, missing", [
    ("Chain", "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Chain_B9CAA82D:get_IsClosed"),
    ("Node", "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_Node_E66332DD:get_IsIsolated"),
    ("Edge", "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_Edge_FD95F768:get_Label"),
])
def test_concatenation_raises_a_refused_element_type_error_as_it_is(element, missing):
    r = subprocess.run([sys.executable, "-c", REFUSED_ELEMENTS, element], capture_output=True, text=True,
                       timeout=60, env=child_env({"ZORVIK_STANDIN_MISSING": missing}))
    assert r.returncode == 0, r.stdout + r.stderr
    found = json.loads(r.stdout.splitlines()[-1])
    interop, member = missing.split(":")
    refused = ["TypeError", "While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Gis)' type, an "
               "error occurred - Method '%s' not found (error=-2146233069)" % (interop, member), True]
    assert found == {"results": [refused] * 4, "live": 0, "faults": []}


# ---- property setters whose sibling converter fails without an error ---------------------------

@pytest.fixture
def quenby():
    import zorvik.quenby
    yield zorvik.quenby
    zorvik.quenby._set_success_answer(1)


# (owner, property, its delegate, the sibling's value given a stand-in font handle)
SETTERS = {
    "font": (lambda gis: gis.painting.PaintEngineState(), "font", "set_Font", lambda q, h: q.Font.from_handle(h)),
    "color": (lambda gis: gis.rendering.symbolizers.SimpleLine(), "color", "set_Color",
              lambda q, h: q.Color(0xFF102030)),
}


@pytest.mark.parametrize("name", SETTERS)
def test_a_setter_whose_sibling_converter_fails_quietly_raises_system_error(clr, quenby, name):
    make, attribute, delegate, value = SETTERS[name]
    owner = make(clr.gis)
    h = clr.new("System.Drawing.Font")
    v = value(quenby, h)
    failed = exact("an argument converter failed without an error")
    quenby._set_success_answer(0)  # failure, with no error set
    with pytest.raises(SystemError, match=failed) as e:
        setattr(owner, attribute, v)
    assert e.value.__cause__ is None and e.value.__context__ is None
    assert blocks_left([lambda o: setattr(o, attribute, v)], owner, SystemError, failed) < 25
    assert clr.calls(delegate) == []
    quenby._set_success_answer(1)
    setattr(owner, attribute, v)
    assert len(clr.calls(delegate)) == 1
    del v
    clr.standin.release(h)


# ---- one-shot iterators whose enumeration by .NET failed ---------------------------------------

USED_UP = "already enumerated to its end"


def failing_generator():
    yield 0.5
    raise LookupError("stopped")


class FailingOnce:
    """An iterator class whose second item fails; it would go on with a third."""

    def __init__(self):
        self.n = 0

    def __iter__(self):
        return self

    def __next__(self):
        self.n += 1
        if self.n == 2:
            raise LookupError("stopped")
        if self.n > 3:
            raise StopIteration
        return float(self.n)


def refused_item_generator():
    yield 0.5
    yield "x"
    yield 1.5


# (a one-shot iterator, the error its first enumeration ends in, untyped: the step that fails)
ONE_SHOT_FAILURES = {
    "generator": (failing_generator, LookupError, "^stopped$", 1),
    "iterator-class": (FailingOnce, LookupError, "^stopped$", 1),
    "refused-item": (refused_item_generator, TypeError, exact("numeric argument expected, got 'str'"), None),
}


def read_doubles(clr, obj):
    """The items an IEnumerable<double> parameter reads from obj."""
    return clr.tt.gn_read("1BA766B5", obj).splitlines()[1:]


@pytest.mark.parametrize("name", ONE_SHOT_FAILURES)
def test_a_failed_enumeration_uses_a_one_shot_iterator_up(clr, name):
    make, error, message, _ = ONE_SHOT_FAILURES[name]
    it = make()
    with pytest.raises(error, match=message):
        read_doubles(clr, it)
    for _ in range(2):
        with pytest.raises(RuntimeError, match=USED_UP):
            read_doubles(clr, it)
    assert read_doubles(clr, [0.5, 1.5]) == read_doubles(clr, [0.5, 1.5]) == ["0.5", "1.5"]  # a list reads again

    def cycle(_):
        fresh = make()
        with pytest.raises(error, match=message):
            read_doubles(clr, fresh)
        read_doubles(clr, fresh)

    assert blocks_left([cycle], None, RuntimeError, USED_UP) < 25


@pytest.mark.parametrize("name", [n for n, case in ONE_SHOT_FAILURES.items() if case[3] is not None])
def test_the_untyped_enumerator_refuses_it_after_a_failed_enumeration(clr, name):
    make, error, message, failing_step = ONE_SHOT_FAILURES[name]
    tt = clr.tt
    it = make()
    status, got, exc = tt.ucol("get_enumerator", it)
    assert status == 0 and got is it and exc is None
    steps = [tt.iter_step(got) for _ in range(failing_step + 1)]
    assert steps[:failing_step] == [(0, 0.5 if name == "generator" else 1.0, None)]
    status, item, exc = steps[failing_step]
    assert (status, item, type(exc)) == (2, None, error)
    del got, exc
    status, got, exc = tt.ucol("get_enumerator", it)
    assert status == -1 and got is None
    assert isinstance(exc, RuntimeError) and USED_UP in str(exc)
