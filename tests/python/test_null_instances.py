"""Instances made by T.__new__(T) hold no .NET object. No operation hands their null handle to .NET
as the object operated on: each raises TypeError "'<type>' object is not initialized", or answers
on the Python side (repr, str, hash and == by identity, the closed flag, _cast_from). A null handle
as an argument still reaches .NET as before."""

import json
import operator
import os
import re

import pytest

from support import COORDINATE

MODEL = os.path.join(os.path.dirname(__file__), "..", "..", "model", "generic.json")
INTEROP = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper",
           "_RoColBaseWrapper", "_ColBaseWrapper", "_ArrayWrapper", "_ArrListWrapper", "_StreamWrapper"]
TESTTYPES = ["TestBase", "TestDerived", "TestOther", "ITestIfc", "TestGeneric", "TestValue"]
LIST_OF_COORDINATE = "System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]"


def generic_names():
    with open(MODEL) as f:
        names = json.load(f)["types"]
    return [n for n in names if n.startswith(("_IterWrapper_", "_IterableWrapper_"))]


def element_type(clr, iter_type, type_name, is_struct):
    """The wrapper type of an element that iterating `iter_type` yields."""
    h = clr.new(type_name, text="e", struct=is_struct)
    collection = clr.tt.gn_new_collection("Standin.Collection", [], [h])
    clr.standin.release(h)
    (element,) = list(clr.tt.gn_wrap(getattr(clr.gis._wrpgen._generic, iter_type), collection))
    return type(element)


def list_of_coordinate_type(clr):
    """The generic List type, reached only as the type of an element (it is not in the module)."""
    inner = clr.tt.gn_new_collection(LIST_OF_COORDINATE, [], [])
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner])
    clr.standin.release(inner)
    (lst,) = list(clr.tt.gn_wrap(clr.gis._wrpgen._generic._IterWrapper_9DFEBCC6, outer))
    return type(lst)


def read_only_type(clr, prefix):
    """A read-only generic type, reached only through the interface marks of the List type."""
    (t,) = [m for m in vars(list_of_coordinate_type(clr))["_additional_interfaces"] if m.__name__.startswith(prefix)]
    return t


RESOLVE = {
    "interop": lambda clr, name: getattr(clr.gis._wrpgen._interop, name),
    "generic": lambda clr, name: getattr(clr.gis._wrpgen._generic, name),
    "testtypes": lambda clr, name: getattr(clr.tt, name),
    "reached": lambda clr, name: (list_of_coordinate_type(clr) if name == "_ListWrapper_62BB5C86"
                                  else read_only_type(clr, name.rsplit("_", 1)[0] + "_")),
    "element": lambda clr, name: {
        "Coordinate": lambda: element_type(clr, "_IterableWrapper_62BB5C86", COORDINATE, True),
        "Feature": lambda: element_type(clr, "_IterWrapper_77F1A941", "Zorvik.Gis.Feature", False),
        "IGeometry": lambda: element_type(clr, "_IterableWrapper_A2577A3F", "Zorvik.Gis.Geometries.LineString", False),
    }[name](),
}

TYPES = ([("interop", n) for n in INTEROP] + [("generic", n) for n in generic_names()] +
         [("reached", n) for n in ("_ListWrapper_62BB5C86", "_IReadOnlyListWrapper_62BB5C86",
                                   "_IReadOnlyColWrapper_62BB5C86")] +
         [("element", n) for n in ("Coordinate", "Feature", "IGeometry")] +
         [("testtypes", n) for n in TESTTYPES])


def with_block(x):
    with x:
        raise AssertionError("the block ran")


# Operations that reach .NET with self: (what the type must offer, the call). All raise TypeError.
REFUSED = [
    ("get_type", lambda x: x.get_type()),
    ("__iter__", iter),
    ("__iter__", list),
    ("__next__", next),
    ("__enter__", lambda x: x.__enter__()),
    ("__enter__", with_block),
    ("__exit__", lambda x: x.__exit__(None, None, None)),
    ("__len__", len),
    ("__len__", bool),
    ("length", lambda x: x.length),
    ("__getitem__", lambda x: x[0]),
    ("__getitem__", lambda x: x[-1:]),
    ("__setitem__", lambda x: operator.setitem(x, 0, 1)),
    ("__setitem__", lambda x: operator.setitem(x, slice(0, 1), [1])),
    ("__delitem__", lambda x: operator.delitem(x, 0)),
    ("__delitem__", lambda x: operator.delitem(x, slice(None))),
    ("__contains__", lambda x: 1 in x),
    ("__add__", lambda x: x + [1]),
    ("__mul__", lambda x: x * 2),
    ("__iadd__", lambda x: operator.iadd(x, [1])),
    ("__imul__", lambda x: operator.imul(x, 2)),
    ("append", lambda x: x.append(1)),
    ("insert", lambda x: x.insert(0, 1)),
    ("extend", lambda x: x.extend([1])),
    ("remove", lambda x: x.remove(1)),
    ("pop", lambda x: x.pop()),
    ("clear", lambda x: x.clear()),
    ("index", lambda x: x.index(1)),
    ("count", lambda x: x.count(1)),
    ("contains", lambda x: x.contains(1)),
    ("sort", lambda x: x.sort()),
    ("reverse", lambda x: x.reverse()),
    ("copy", lambda x: x.copy()),
    ("read", lambda x: x.read()),
    ("read", lambda x: x.read(2)),
    ("readall", lambda x: x.readall()),
    ("readline", lambda x: x.readline()),
    ("readlines", lambda x: x.readlines()),
    ("readlines", lambda x: x.readlines(1)),
    ("readinto", lambda x: x.readinto(bytearray(2))),
    ("write", lambda x: x.write(b"ab")),
    ("writelines", lambda x: x.writelines([b"ab"])),
    ("seek", lambda x: x.seek(0)),
    ("tell", lambda x: x.tell()),
    ("truncate", lambda x: x.truncate()),
    ("flush", lambda x: x.flush()),
    ("close", lambda x: x.close()),
    ("readable", lambda x: x.readable()),
    ("writable", lambda x: x.writable()),
    ("seekable", lambda x: x.seekable()),
    ("isatty", lambda x: x.isatty()),
]


@pytest.mark.parametrize("source, name", TYPES)
def test_no_operation_hands_the_null_handle_to_dotnet(clr, source, name):
    t = RESOLVE[source](clr, name)
    full_name = t.__module__ + "." + t.__name__
    x = t.__new__(t)
    other = t.__new__(t)
    clr.standin.clear_log()

    offered = [call for attr, call in REFUSED if hasattr(t, attr)]
    assert offered
    for call in offered:
        with pytest.raises(TypeError) as info:
            call(x)
        assert str(info.value) == "'%s' object is not initialized" % full_name

    # answered on the Python side
    assert re.fullmatch(r"<%s object at 0x[0-9a-f]+>" % re.escape(full_name), repr(x))
    assert str(x) == repr(x)
    assert hash(x) == object.__hash__(x)
    assert {x: 1}[x] == 1
    assert x == x and not x != x
    assert x != other and not x == other
    assert x != None and not x == None  # noqa: E711
    assert x != 5
    if hasattr(t, "_cast_from"):
        r = x._cast_from(x)
        assert (r.status, r.value) == (0, None)
    if hasattr(t, "closed"):
        assert x.closed is False
        with pytest.raises(ValueError, match="^fileno method is not supported$"):
            x.fileno()

    assert clr.standin.call_log() == []
    assert clr.standin.faults() == []


def test_null_handles_as_arguments_reach_dotnet_as_before(clr):
    interop = clr.gis._wrpgen._interop
    live = clr.tt.make("arrlist", [1])
    blank = interop._ArrListWrapper.__new__(interop._ArrListWrapper)
    clr.tt.clear_arg_log()
    clr.standin.clear_log()

    # equality of a live object asks .NET, with a null handle for None and for the blank instance
    assert live != None and live != blank  # noqa: E711
    assert clr.calls("IsEqualsOfObj") == ["Zorvik.WrpGen.Interop.ObjectHost.IsEqualsOfObj"] * 2
    # None as an element is a .NET null
    live.append(None)
    assert list(live) == [1, None]
    # a cast of None or of the blank instance hands .NET a null value and casts to None
    for value in (None, blank):
        r = interop._IListWrapper._cast_as(value)
        assert (r.status, r.value) == (1, None)
    assert [e for e in clr.tt.arg_log() if e.startswith("btp_")] == ["btp_CastAs(0)"] * 2
    assert clr.standin.faults() == []
