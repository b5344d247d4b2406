"""The module zorvik.gis._wrpgen._generic: its types in creation order, their names, bases, marks,
method tables and representation."""

import json
import os
import re

import pytest

MODEL = os.path.join(os.path.dirname(__file__), "..", "..", "model", "generic.json")
CAST_MEMBERS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable", "get_type"]
MODULE = "zorvik.gis._wrpgen._generic"


def creation_order():
    with open(MODEL) as f:
        return json.load(f)["types"]


@pytest.fixture
def g(clr):
    return clr.gis._wrpgen._generic


def iter_and_iterable(names):
    return [n for n in names if n.startswith(("_IterWrapper_", "_IterableWrapper_"))]


def test_module_holds_the_enumerable_and_enumerator_types_in_creation_order(g):
    names = [n for n in vars(g) if not n.startswith("__")]
    expected = iter_and_iterable(creation_order())
    assert names == expected
    assert len(names) == 66
    assert sum(n.startswith("_IterWrapper_") for n in names) == 53
    assert names[0] == "_IterableWrapper_A2577A3F" and names[-1] == "_IterWrapper_44B4EBA9"
    assert names.index("_IterWrapper_770E650B") < names.index("_IterableWrapper_D5792BD7")
    assert not [v for v in vars(g).values() if callable(v) and not isinstance(v, type)]


def test_hashes_without_types_are_absent(g):
    for h in ["FCB07591", "D28651D3", "0FAA222E", "458F1F42", "5AAC0041", "7781FAA9", "89AB50BB", "EF88FE1E"]:
        assert not [n for n in vars(g) if n.endswith(h)]


@pytest.mark.parametrize("name", iter_and_iterable(creation_order()))
def test_type_names_bases_and_marks(clr, g, name):
    t = getattr(g, name)
    interop = clr.gis._wrpgen._interop
    assert t.__name__ == name and t.__module__ == MODULE
    assert t.__bases__ == (object,)
    d = vars(t)
    additional, implicit = d["_additional_interfaces"], d["_implicit_interfaces"]
    assert additional is not implicit and additional == implicit
    if name.startswith("_IterWrapper_"):
        assert additional == {interop._IterWrapper, interop._IDisposableWrapper}
    else:
        assert additional == {interop._IterableWrapper}
    assert d["_zorvik_clr_host"] is None and d["_zorvik_clr_castable_obj"] is None
    with pytest.raises(TypeError):
        type("Sub", (t,), {})


@pytest.mark.parametrize("name", ["_IterWrapper_62BB5C86", "_IterableWrapper_62BB5C86"])
def test_method_table_order(g, name):
    t = getattr(g, name)
    methods = [k for k, v in vars(t).items() if not k.startswith("__") or k in ("__enter__", "__exit__")]
    methods = [k for k in methods if k not in ("_additional_interfaces", "_implicit_interfaces", "_zorvik_clr_host",
                                               "_zorvik_clr_castable_obj")]
    expected = CAST_MEMBERS + (["__enter__", "__exit__"] if name.startswith("_IterWrapper_") else [])
    assert methods == expected
    assert isinstance(vars(t)["_type_of"], staticmethod)
    assert not isinstance(vars(t)["_cast_from"], (staticmethod, classmethod))


def test_default_representation(g):
    t = g._IterableWrapper_62BB5C86
    obj = t.__new__(t)
    assert re.fullmatch(r"<%s\._IterableWrapper_62BB5C86 object at 0x[0-9a-f]+>" % re.escape(MODULE), repr(obj))
    assert str(obj) == repr(obj)
    del obj


def test_list_and_read_only_types_are_ready_and_marked_before_they_join(clr, g):
    # _ListWrapper_62BB5C86 is reached through the elements of an enumerator of List of Coordinate
    inner = clr.tt.gn_new_collection("System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]", [], [])
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner])
    clr.standin.release(inner)
    (lst,) = list(clr.tt.gn_wrap(g._IterWrapper_9DFEBCC6, outer))
    t = type(lst)
    assert t.__name__ == "_ListWrapper_62BB5C86" and not hasattr(g, t.__name__)
    interop = clr.gis._wrpgen._interop
    marks = vars(t)["_additional_interfaces"]
    assert {m for m in marks if m.__module__ != MODULE} == {interop._IListWrapper, interop._IColWrapper,
                                                              interop._IterableWrapper}
    by_name = {m.__name__: m for m in marks if m.__module__ == MODULE}
    assert sorted(by_name) == ["_IReadOnlyColWrapper_62BB5C86", "_IReadOnlyListWrapper_62BB5C86",
                               "_IterableWrapper_62BB5C86"]
    assert by_name["_IterableWrapper_62BB5C86"] is g._IterableWrapper_62BB5C86
    ro = by_name["_IReadOnlyListWrapper_62BB5C86"]
    assert {m.__name__ for m in vars(ro)["_implicit_interfaces"]} == {
        "_IterableWrapper", "_IterableWrapper_62BB5C86", "_IReadOnlyColWrapper_62BB5C86"}
    assert vars(t)["_zorvik_clr_host"] is None
    with pytest.raises(TypeError, match="^type has no available constructor$"):
        t()
