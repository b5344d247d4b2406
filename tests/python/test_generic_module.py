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
