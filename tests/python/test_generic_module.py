"""The module zorvik.gis._wrpgen._generic: its types in creation order, their names, bases, marks,
method tables, slots and representation."""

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


def extra_interfaces():
    with open(MODEL) as f:
        return json.load(f)["extra_interfaces"]


PREFIXES = ["_IterWrapper_", "_IterableWrapper_", "_ListWrapper_", "_IListWrapper_", "_IColWrapper_", "_ArrayWrapper_",
            "_IReadOnlyListWrapper_", "_IReadOnlyColWrapper_"]


def prefix_of(name):
    (prefix,) = [p for p in PREFIXES if name.startswith(p)]
    return prefix


def test_module_holds_all_generic_types_at_their_places(g):
    names = [n for n in vars(g) if not n.startswith("__")]
    assert names == creation_order()
    counts = {p: sum(prefix_of(n) == p for n in names) for p in PREFIXES}
    assert counts == {"_IterWrapper_": 53, "_IterableWrapper_": 13, "_ListWrapper_": 12, "_IListWrapper_": 2,
                      "_IColWrapper_": 1, "_ArrayWrapper_": 11, "_IReadOnlyListWrapper_": 13,
                      "_IReadOnlyColWrapper_": 3}
    # The list, array and read-only types sit among the enumerable ones, not after them.
    assert names[:5] == ["_IterableWrapper_A2577A3F", "_IReadOnlyListWrapper_62BB5C86", "_IReadOnlyColWrapper_62BB5C86",
                         "_IterableWrapper_62BB5C86", "_ListWrapper_C5531421"]
    assert names.index("_IListWrapper_CBE911FC") == 49 and names.index("_ArrayWrapper_77F1A941") == 61
    assert names[-1] == "_IterWrapper_44B4EBA9"
    assert not [v for v in vars(g).values() if callable(v) and not isinstance(v, type)]


def test_hashes_without_types_are_absent(g):
    for h in ["FCB07591", "D28651D3", "0FAA222E", "458F1F42", "5AAC0041", "7781FAA9", "89AB50BB", "EF88FE1E"]:
        assert not [n for n in vars(g) if n.endswith(h)]


COMMON_MARKS = {"_IterWrapper_": ["_IterWrapper", "_IDisposableWrapper"],
                "_ListWrapper_": ["_IterableWrapper", "_IListWrapper", "_IColWrapper"],
                "_ArrayWrapper_": ["_IterableWrapper", "_IListWrapper", "_IColWrapper"]}


@pytest.mark.parametrize("name", creation_order())
def test_type_names_bases_and_marks(clr, g, name):
    t = getattr(g, name)
    interop = clr.gis._wrpgen._interop
    assert t.__name__ == name and t.__module__ == MODULE
    assert t.__bases__ == ((interop._ArrayWrapper,) if name.startswith("_ArrayWrapper_") else (object,))
    d = vars(t)
    additional, implicit = d["_additional_interfaces"], d["_implicit_interfaces"]
    assert additional is not implicit and additional == implicit
    common = {getattr(interop, n) for n in COMMON_MARKS.get(prefix_of(name), ["_IterableWrapper"])}
    assert additional == common | {getattr(g, n) for n in extra_interfaces().get(name, [])}
    assert d["_zorvik_clr_host"] is None and d["_zorvik_clr_castable_obj"] is None
    with pytest.raises(TypeError):
        type("Sub", (t,), {})


# Method table after the cast members (then the getter "length"), and the protocol slots each kind
# sets, by one type of each kind.
SURFACES = {
    "_IterWrapper_62BB5C86": (["__enter__", "__exit__"], {"__iter__", "__next__"}),
    "_IterableWrapper_62BB5C86": ([], {"__iter__"}),
    "_ListWrapper_62BB5C86": (
        ["extend", "append", "insert", "remove", "pop", "clear", "index", "count", "sort", "reverse", "copy",
         "contains", "length"],
        {"__len__", "__getitem__", "__setitem__", "__delitem__", "__contains__", "__add__", "__mul__", "__rmul__",
         "__iadd__", "__imul__", "__iter__"}),
    "_IListWrapper_CBE911FC": (
        ["extend", "insert", "pop", "index", "count", "sort", "reverse", "copy", "append", "remove", "clear",
         "contains", "length"],
        {"__len__", "__getitem__", "__setitem__", "__delitem__", "__contains__", "__add__", "__mul__", "__rmul__",
         "__iadd__", "__imul__", "__iter__"}),
    "_IColWrapper_FD95F768": (
        ["append", "remove", "clear", "extend", "contains", "count", "copy", "length"],
        {"__len__", "__contains__", "__add__", "__mul__", "__rmul__", "__iadd__", "__imul__", "__iter__"}),
    "_ArrayWrapper_62BB5C86": (
        ["index", "count", "sort", "reverse", "copy", "contains", "length"],
        {"__len__", "__getitem__", "__setitem__", "__delitem__", "__contains__", "__add__", "__mul__", "__rmul__",
         "__iter__"}),
    "_IReadOnlyListWrapper_62BB5C86": (
        ["index", "count", "copy", "contains", "length"],
        {"__len__", "__getitem__", "__contains__", "__add__", "__mul__", "__rmul__", "__iter__"}),
    "_IReadOnlyColWrapper_604FE355": (
        ["count", "copy", "contains", "length"],
        {"__len__", "__contains__", "__add__", "__mul__", "__rmul__", "__iter__"}),
}
PROTOCOL = {"__len__", "__getitem__", "__setitem__", "__delitem__", "__contains__", "__add__", "__radd__", "__mul__",
            "__rmul__", "__iadd__", "__imul__", "__iter__", "__next__"}
MARKS = ("_additional_interfaces", "_implicit_interfaces", "_zorvik_clr_host", "_zorvik_clr_castable_obj")


@pytest.mark.parametrize("name", list(SURFACES))
def test_method_table_order_and_slots(g, name):
    t = getattr(g, name)
    members, slots = SURFACES[name]
    d = vars(t)
    methods = [k for k in d if (not k.startswith("__") or k in ("__enter__", "__exit__")) and k not in MARKS]
    assert methods == CAST_MEMBERS + members
    assert isinstance(d["_type_of"], staticmethod)
    assert not isinstance(d["_cast_from"], (staticmethod, classmethod))
    assert {k for k in d if k in PROTOCOL} == slots
    if "length" in d:
        assert d["length"].__doc__ is None
        with pytest.raises(AttributeError):
            d["length"].__set__(t.__new__(t), 1)


# The interpreter checks the argument form each flag admits before the function runs; a call
# that passes that check reaches the function, which refuses the uninitialised instance.
ARGUMENT_FORMS = {"N": ((1,), {}, "takes no arguments"), "O": ((), {}, "takes exactly one argument"),
                  "V": ((), {"x": 1}, "takes no keyword arguments"), "VK": ((), {"reverse": True}, None)}
FLAGS = {"extend": "O", "append": "O", "insert": "V", "remove": "O", "pop": "V", "clear": "N", "index": "V",
         "count": "O", "sort": "VK", "reverse": "N", "copy": "N", "contains": "O"}


@pytest.mark.parametrize("name", [n for n in SURFACES if SURFACES[n][0][-1:] == ["length"]])
def test_method_flags(g, name):
    t = getattr(g, name)
    obj = t.__new__(t)
    for method in SURFACES[name][0][:-1]:
        args, kwargs, refusal = ARGUMENT_FORMS[FLAGS[method]]
        with pytest.raises(TypeError) as e:
            getattr(obj, method)(*args, **kwargs)
        if refusal:
            assert refusal in str(e.value), method
        else:
            assert str(e.value) == "'%s.%s' object is not initialized" % (MODULE, name), method
    del obj


def test_array_types_define_everything_their_base_defines(clr, g):
    base = clr.gis._wrpgen._interop._ArrayWrapper
    for name in [n for n in creation_order() if n.startswith("_ArrayWrapper_")]:
        t = getattr(g, name)
        assert set(vars(base)) - {"__doc__", "__module__"} <= set(vars(t)), name


def test_default_representation(g):
    t = g._IterableWrapper_62BB5C86
    obj = t.__new__(t)
    assert re.fullmatch(r"<%s\._IterableWrapper_62BB5C86 object at 0x[0-9a-f]+>" % re.escape(MODULE), repr(obj))
    assert str(obj) == repr(obj)
    del obj


def test_element_types_of_enumerators_are_the_module_types(clr, g):
    # _ListWrapper_62BB5C86 is reached through the elements of an enumerator of List of Coordinate
    inner = clr.tt.gn_new_collection("System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]", [], [])
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner])
    clr.standin.release(inner)
    (lst,) = list(clr.tt.gn_wrap(g._IterWrapper_9DFEBCC6, outer))
    t = type(lst)
    assert t is g._ListWrapper_62BB5C86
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
