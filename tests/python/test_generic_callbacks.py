"""The callbacks through which .NET reads a Python list or sequence it was handed as List<T>, T[]
or IReadOnlyList<T> (one table per element type, by position in the generic callback table) and
edits a Python list it holds as an ICollection<Axis>; and the stand-in readers that use them.

A direct call returns the status, the element record as .NET sees it and the exception left
pending. gn_walk reads a value with nested lists as .NET does: by index, holding no reference of
its own to the items it reads next."""

import gc
import io
import struct
import sys
import uuid

import pytest

from support import COORDINATE, new_collection

GRAPHICAL = "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.GraphicalObject"
AXIS = "Zorvik.Gis.SpatialReferencing.Axis"
NESTED_READ = "maximum recursion depth exceeded while .NET reads nested Python lists"

# Positions in the generic callback table.
INT32_LIST, INT32_SEQ = 29, 51
OBJECT_LIST, OBJECT_SEQ = 31, 53
STRING_LIST = 33
COORDINATE_LIST, COORDINATE_SEQ = 0, 34
GRAPHICAL_LIST = 4
LIST_LIST = 25  # List<Coordinate> elements
AXIS_LIST, AXIS_SEQ = 20, 47


class Elements:
    """Wrappers of stand-in elements, and what .NET sees of a record."""

    def __init__(self, clr):
        self.clr = clr
        g = clr.gis._wrpgen._generic
        self.types = {COORDINATE: self._first(g._IterableWrapper_62BB5C86, COORDINATE, True),
                      GRAPHICAL: self._first(g._IterWrapper_A7B36481, GRAPHICAL, False)}

    def _first(self, enumerable_type, type_name, is_struct):
        collection = new_collection(self.clr, [self.clr.new(type_name, struct=is_struct)])
        return type(next(iter(self.clr.tt.gn_wrap(enumerable_type, collection))))

    def wrapper(self, type_name, text):
        is_struct = type_name == COORDINATE
        return self.clr.tt.gn_wrap(self.types[type_name], self.clr.new(type_name, text=text, struct=is_struct))

    def coordinate(self, text):
        return self.wrapper(COORDINATE, text)

    def graphical(self, text):
        return self.wrapper(GRAPHICAL, text)

    def axis(self, text):
        """A new Axis handle (None for None), which the edit callbacks take over."""
        return None if text is None else self.clr.new(AXIS, text=text)

    def described(self, handle):
        """(type name, text) of a live handle, "released" for one that is not."""
        if handle is None:
            return None
        info = self.clr.standin.object_info(handle)
        return "released" if info is None else (info["type_name"], info["text"])

    def seen(self, form, element):
        """The element with its handles described."""
        if form == "handle":
            return self.described(element)
        if form in ("variant", "object") and element[0] in ((0, 1) if form == "variant" else (1, 2)):
            return element[0], self.described(element[1])
        return element


@pytest.fixture
def el(clr):
    return Elements(clr)


def float32(x):
    return struct.unpack("<f", struct.pack("<f", x))[0]


# ---- item reads by element type ---------------------------------------------------------------

# (list table, sequence table, form, value, what .NET sees); None for a handle is a null element.
ITEMS = [
    (COORDINATE_LIST, COORDINATE_SEQ, "variant", lambda el: el.coordinate("c"), lambda v: (1, (COORDINATE, "c"))),
    (GRAPHICAL_LIST, 37, "handle", lambda el: el.graphical("g"), lambda v: (GRAPHICAL, "g")),
    (GRAPHICAL_LIST, 37, "handle", lambda el: None, lambda v: None),
    (9, 41, "variant", lambda el: None, lambda v: (0, None)),  # IGeometry
    (LIST_LIST, 49, "variant", lambda el: [], lambda v: (2, v)),
    (LIST_LIST, 49, "variant", lambda el: (), lambda v: (3, v)),
    (30, 52, "variant", lambda el: io.BytesIO(b"x"), lambda v: (2, v)),  # Stream
    (OBJECT_LIST, OBJECT_SEQ, "object", lambda el: [1], lambda v: (15, v)),
    (OBJECT_LIST, OBJECT_SEQ, "object", lambda el: "s", lambda v: (3, v)),
    (OBJECT_LIST, OBJECT_SEQ, "object", lambda el: None, lambda v: (0, None)),
    (OBJECT_LIST, OBJECT_SEQ, "object", lambda el: el.graphical("o"), lambda v: (1, (GRAPHICAL, "o"))),
    (STRING_LIST, 55, "string", lambda el: "h\xe9llo \u2603 \U0001d11e", lambda v: v),
    (STRING_LIST, 55, "string", lambda el: None, lambda v: None),
    (INT32_LIST, INT32_SEQ, "int32", lambda el: -2**31, lambda v: v),
    (INT32_LIST, INT32_SEQ, "int32", lambda el: 2**31 - 1, lambda v: v),
    (28, 50, "double", lambda el: 1e300, lambda v: v),
    (32, 54, "float32", lambda el: 1.1, lambda v: float32(1.1)),
]


@pytest.mark.parametrize("list_index, seq_index, form, make, expected", ITEMS,
                         ids=["%d-%d-%s" % (r[0], r[1], r[2]) + "-%d" % i for i, r in enumerate(ITEMS)])
def test_items_convert_by_their_element_type(clr, el, list_index, seq_index, form, make, expected):
    value = make(el)
    status, element, error = clr.tt.gn_pylist(list_index, [value], 0, form)
    assert (status, error) == (0, None)
    assert el.seen(form, element) == expected(value)
    status, item, element, error = clr.tt.gn_pyseq(seq_index, (value,), 0, form)
    assert (status, error) == (0, None) and item is value
    assert el.seen(form, element) == expected(value)
    if isinstance(element, tuple) and element[0] >= 2 and form == "variant":
        assert element[1] is value  # the record refers to the item itself


# Every item table converts with its element's converter: (list table or None, sequence table,
# form, a value the converter refuses, the message).
REFUSALS = [
    (0, 34, "variant", 1.5, "can't build Coordinate value from 'float'"),
    (2, 35, "handle", 1.5, "can't build GdbCurveSegment value from 'float'"),
    (None, 36, "variant", 1.5, "can't build Column value from 'float'"),
    (4, 37, "handle", 1.5, "can't build GraphicalObject value from 'float'"),
    (5, 38, "handle", 1.5, "can't build Polygon value from 'float'"),
    (6, 39, "handle", 1.5, "can't build XmlName value from 'float'"),
    (None, 40, "handle", 1.5, "can't build KmlItemIcon value from 'float'"),
    (9, 41, "variant", 1.5, "can't build IGeometry value from 'float'"),
    (14, 42, "handle", 1.5, "can't build MapLayerOptions value from 'float'"),
    (15, 43, "handle", 1.5, "can't build MapRasterOptions value from 'float'"),
    (16, 44, "handle", 1.5, "can't build LabelPosition value from 'float'"),
    (None, 45, "handle", 1.5, "can't build SymbolTetragon value from 'float'"),
    (18, 46, "handle", 1.5, "can't build PlacedCharacter value from 'float'"),
    (23, 48, "handle", 1.5, "can't build TopologyGeometry value from 'float'"),
    (25, 49, "variant", 1.5, "can't build List value from 'float'"),
    (28, 50, "double", "x", "numeric argument expected, got 'str'"),
    (29, 51, "int32", 1.5, "integer argument expected, got 'float'"),
    (30, 52, "variant", 1.5, "can't build Stream from 'float'"),
    (31, 53, "object", {1}, "unknown variant type"),
    (32, 54, "float32", "x", "numeric argument expected, got 'str'"),
    (33, 55, "string", 1.5, "can't build String from 'float'"),
]


@pytest.mark.parametrize("list_index, seq_index, form, value, message", REFUSALS)
def test_item_tables_convert_with_their_element_converter(clr, list_index, seq_index, form, value, message):
    results = [clr.tt.gn_pyseq(seq_index, [value], 0, form)[::3]]
    if list_index is not None:
        results.append(clr.tt.gn_pylist(list_index, [value], 0, form)[::2])
    for status, error in results:
        assert status == -1 and isinstance(error, TypeError) and str(error) == message


class ListReadingItself(list):
    def __getitem__(self, i):
        raise AssertionError("the list storage is read, not __getitem__")


class Sized:
    """A sequence whose __getitem__ raises `error` for every index."""

    def __init__(self, error):
        self.error = error

    def __len__(self):
        return 1

    def __getitem__(self, i):
        raise self.error


class NotFound(IndexError):
    pass


@pytest.mark.parametrize("table, obj, i, status, element, error", [
    ("list", [4, 5], 1, 0, 5, None),
    ("list", ListReadingItself([4]), 0, 0, 4, None),
    ("list", [4, 5], 2, -2, None, IndexError),
    ("list", [4, 5], -1, -2, None, IndexError),   # the storage index: no negative indices
    ("list", (4, 5), 0, -1, None, SystemError),   # not a list
    ("list", [2**31], 0, -1, None, OverflowError),
    ("seq", (4, 5), -1, 0, 5, None),              # the sequence protocol counts from the end
    ("seq", (4, 5), 2, -2, None, IndexError),
    ("seq", Sized(NotFound("gone")), 0, -2, None, NotFound),
    ("seq", Sized(KeyError("k")), 0, -1, None, KeyError),
    ("seq", {0: 4}, 0, -1, None, TypeError),
])
def test_item_read_statuses(clr, table, obj, i, status, element, error):
    if table == "list":
        got = clr.tt.gn_pylist(INT32_LIST, obj, i, "int32")
    else:
        got_status, item, got_element, got_error = clr.tt.gn_pyseq(INT32_SEQ, obj, i, "int32")
        assert (item is None) == (status != 0)
        got = (got_status, got_element, got_error)
    assert got[:2] == (status, element)
    assert (got[2] is None) if error is None else type(got[2]) is error


def test_a_failed_sequence_item_is_released(clr):
    item = object()
    before = sys.getrefcount(item)
    status, out, _, error = clr.tt.gn_pyseq(INT32_SEQ, (item,), 0, "int32")
    assert (status, out) == (-1, None) and isinstance(error, TypeError)
    assert sys.getrefcount(item) == before


def test_a_pending_error_fails_every_callback_at_once(clr, el):
    ran = []

    class Watched:
        def __eq__(self, other):
            ran.append("__eq__")
            return True

        __hash__ = object.__hash__

    class WatchedList(list):
        def __getitem__(self, i):
            ran.append("__getitem__")
            return super().__getitem__(i)

    earlier = LookupError("earlier")
    lst = WatchedList([Watched()])
    tt = clr.tt
    results = [tt.gn_pylist(INT32_LIST, lst, 0, "int32", pending=earlier)[::2],
               tt.gn_pyseq(INT32_SEQ, lst, 0, "int32", pending=earlier)[::3]]
    for op in ("add", "insert", "remove", "contains"):
        results.append(tt.gn_axis(op, AXIS_LIST, lst, el.axis("a"), pending=earlier))
    results.append(tt.gn_axis("itercontains", AXIS_SEQ, lst, el.axis("a"), pending=earlier))
    results.append(tt.gn_axis("add", AXIS_LIST, lst, None, pending=earlier))
    assert all(status == -1 and error is earlier for status, error in results)
    assert ran == [] and len(lst) == 1
    # the Axis handles were released without a wrapper (the fixture checks that none is left)


# ---- items .NET still reads after the callback returned ---------------------------------------

def fresh_text(tag):
    """A str that nothing else holds (neither interned nor a constant)."""
    return "".join(["held item ", tag, " \u2603" * 20])


class Emptying:
    """An item whose type, read by its conversion, empties the list that holds it (and nothing else
    holds it)."""

    bytes_le = bytes(range(16))

    def __init__(self, owner, kind):
        self.owner, self.kind = owner, kind

    @property
    def __class__(self):
        self.owner.clear()
        gc.collect()
        return self.kind


@pytest.mark.parametrize("index, form, kind, read", [
    (OBJECT_LIST, "object", uuid.UUID, lambda e: (e[0], e[1].bytes_le)),
    (30, "variant", io.FileIO, lambda e: (e[0], type(e[1]).__name__)),  # a Stream
])
def test_an_item_whose_conversion_empties_its_list_stays_alive(clr, index, form, kind, read):
    owner = []
    owner.append(Emptying(owner, kind))
    status, element, error = clr.tt.gn_pylist(index, owner, 0, form, read=read)
    assert (status, error, owner) == (0, None, [])
    assert element == ((14, bytes(range(16))) if kind is uuid.UUID else (2, "Emptying"))


# Records that borrow from their item, emptied from the list by code that runs before .NET reads
# them: (table, form, the item, what .NET reads of the record, what it must read).
BORROWED = [
    (STRING_LIST, "string", lambda el: fresh_text("s"), lambda el, e: e, fresh_text("s")),
    (GRAPHICAL_LIST, "handle", lambda el: el.graphical("g"), Elements.described, (GRAPHICAL, "g")),
    (COORDINATE_LIST, "variant", lambda el: el.coordinate("c"), lambda el, e: el.described(e[1]), (COORDINATE, "c")),
    (OBJECT_LIST, "object", lambda el: [fresh_text("n")], lambda el, e: e, (15, [fresh_text("n")])),
    (OBJECT_LIST, "object", lambda el: fresh_text("o"), lambda el, e: e, (3, fresh_text("o"))),
    (OBJECT_LIST, "object", lambda el: el.graphical("w"), lambda el, e: el.described(e[1]), (GRAPHICAL, "w")),
    (30, "variant", lambda el: io.BytesIO(b"stream"), lambda el, e: e[1].getvalue(), b"stream"),
]


@pytest.mark.parametrize("index, form, make, read, expected", BORROWED,
                         ids=["%d-%s-%d" % (r[0], r[1], i) for i, r in enumerate(BORROWED)])
def test_a_record_stays_valid_when_code_run_meanwhile_removes_its_item(clr, el, index, form, make, read, expected):
    owner = [make(el)]

    def meanwhile():
        owner.clear()
        gc.collect()
        [fresh_text(str(i)) for i in range(100)]  # reuse freed memory

    status, element, error = clr.tt.gn_pylist(index, owner, 0, form, meanwhile=meanwhile,
                                              read=lambda e: read(el, e))
    assert (status, error, owner) == (0, None, [])
    assert element == expected


class CoordinatesEmptying:
    """A sized sequence of two coordinates whose first read empties `owner`."""

    def __init__(self, el, owner):
        self.items = [el.coordinate("c1"), el.coordinate("c2")]
        self.owner = owner

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        self.owner.clear()
        gc.collect()
        return self.items[i]


def test_a_nested_read_that_empties_the_outer_list(clr, el):
    # List<List<Coordinate>>: the inner sequence is read through the Coordinate sequence table
    outer = []
    outer.append(CoordinatesEmptying(el, outer))
    got = clr.tt.gn_walk([(LIST_LIST, "variant"), (COORDINATE_SEQ, "variant")], outer,
                         read=lambda e: el.seen("variant", e))
    assert outer == [] and got == [[(1, (COORDINATE, "c1")), (1, (COORDINATE, "c2"))]]
    # object elements: the inner list, read next, loses its outer list while its item converts
    outer = []
    outer.append([Emptying(outer, uuid.UUID), 7])
    got = clr.tt.gn_walk([(OBJECT_LIST, "object")] * 2, outer, read=lambda e: (e[0], getattr(e[1], "bytes_le", e[1])))
    assert outer == [] and got == [[(14, bytes(range(16))), (6, 7)]]


def test_items_are_released_once_read(clr, el):
    text, inner, w = fresh_text("r"), [1.5], el.graphical("g")
    lst = [text, inner, w, (inner,)]
    watched = (text, inner, w, lst)
    before = [sys.getrefcount(o) for o in watched]
    tt = clr.tt
    assert tt.gn_pylist(STRING_LIST, lst, 0, "string")[0] == 0
    assert tt.gn_pylist(OBJECT_LIST, lst, 1, "object")[0] == 0
    assert tt.gn_pylist(GRAPHICAL_LIST, lst, 2, "handle")[0] == 0
    assert tt.gn_pyseq(OBJECT_SEQ, lst, 1, "object")[0] == 0
    assert tt.gn_walk([(OBJECT_SEQ, "object")], [inner, (inner,)], repeat=True) == [[(7, 1.5)], [[(7, 1.5)]]]
    assert tt.gn_pylist(OBJECT_LIST, lst, 9, "object")[0] == -2
    assert [sys.getrefcount(o) for o in watched] == before


# ---- nested reads by recursion ----------------------------------------------------------------

# Run in a child: without the bound, .NET's recursion would overflow the C stack.
@pytest.mark.parametrize("value, table, printed", [
    ("list holding itself", OBJECT_LIST, NESTED_READ),
    ("list of one holding itself in a tuple", OBJECT_SEQ, NESTED_READ),
    ("lists 100000 deep", OBJECT_LIST, NESTED_READ),
    ("tuples 100000 deep", OBJECT_SEQ, NESTED_READ),
    ("lists 250 deep", OBJECT_LIST, "SAME"),
    ("lists 250 deep", OBJECT_SEQ, "SAME"),
])
def test_nested_reads_stop_at_the_recursion_limit(run_scenario, value, table, printed):
    r = run_scenario("nested_read", value, table)
    assert r.returncode == 0, r.stderr
    assert r.stdout.splitlines() == [printed, "0 [(6, 1)]"]


# ---- edits of a Python list held as an ICollection<Axis> --------------------------------------

def axes(el, texts):
    """A list of Axis wrappers (None stays None)."""
    out = []
    for t in texts:
        if t is None:
            out.append(None)
        else:
            assert el.clr.tt.gn_axis("add", AXIS_LIST, out, el.axis(t)) == (0, None)
    return out


def texts(lst):
    return [None if x is None else str(x) for x in lst]


@pytest.mark.parametrize("op, start, arg, position, status, after", [
    ("add", [], "x", 0, 0, ["x"]),
    ("add", ["a"], None, 0, 0, ["a", None]),
    ("insert", ["a", "b"], "x", 1, 0, ["a", "x", "b"]),
    ("insert", ["a"], "x", 99, 0, ["a", "x"]),     # clamped
    ("insert", ["a"], "x", -99, 0, ["x", "a"]),
    ("insert", ["a", "b"], "x", -1, 0, ["a", "x", "b"]),
    ("remove", ["a", "x", "x"], "x", 0, 1, ["a", "x"]),
    ("remove", ["a"], "x", 0, 0, ["a"]),
    ("remove", ["a", None], None, 0, 1, ["a"]),
    ("contains", ["a", "x"], "x", 0, 1, ["a", "x"]),
    ("contains", ["a"], "x", 0, 0, ["a"]),
    ("contains", [None], None, 0, 1, [None]),
])
def test_axis_list_edits(clr, el, op, start, arg, position, status, after):
    lst = axes(el, start)
    assert clr.tt.gn_axis(op, AXIS_LIST, lst, el.axis(arg), position) == (status, None)
    assert texts(lst) == after
    if op in ("add", "insert") and arg is not None:
        assert type(lst[after.index(arg)]).__name__ == "Axis"


class RaisingEq:
    def __init__(self, error):
        self.error = error

    def __eq__(self, other):
        raise self.error

    __hash__ = object.__hash__


class OwnRemove(list):
    def remove(self, value):
        self.removed = str(value)


class OwnIndex(list):
    def index(self, value):
        raise self.error


def test_axis_remove_and_contains_use_the_objects_own_methods(clr, el):
    tt = clr.tt
    own = OwnRemove()
    assert tt.gn_axis("remove", AXIS_LIST, own, el.axis("x")) == (1, None) and own.removed == "x"
    for error, status in ((ValueError("absent"), 0), (KeyError("broken"), -1)):
        lst = OwnIndex(axes(el, ["x"]))
        lst.error = error
        got_status, got_error = tt.gn_axis("contains", AXIS_LIST, lst, el.axis("x"))
        assert got_status == status and (got_error is None if status == 0 else got_error is error)


@pytest.mark.parametrize("error_type, status", [(ValueError, 0), (ArithmeticError, -1)])
def test_axis_remove_and_contains_when_eq_raises(clr, el, error_type, status):
    # a ValueError raised by an __eq__ reads as absent, like one raised by remove or index
    for op in ("remove", "contains"):
        error = error_type("no")
        lst = [RaisingEq(error)]
        got_status, got_error = clr.tt.gn_axis(op, AXIS_LIST, lst, el.axis("x"))
        assert got_status == status and len(lst) == 1
        assert got_error is None if status == 0 else got_error is error


def test_axis_edits_of_a_non_list_fail(clr, el):
    status, error = clr.tt.gn_axis("add", AXIS_LIST, (), el.axis("x"))
    assert status == -1 and isinstance(error, SystemError)
    status, error = clr.tt.gn_axis("insert", AXIS_LIST, (), el.axis("x"), 0)
    assert status == -1 and isinstance(error, SystemError)


def failing_iteration():
    yield 1
    raise LookupError("midway")


@pytest.mark.parametrize("make, arg, status, error", [
    pytest.param(lambda el: axes(el, ["a", "x"]), "x", 1, None, id="list"),
    pytest.param(lambda el: tuple(axes(el, ["a"])), "x", 0, None, id="tuple without"),
    pytest.param(lambda el: iter(axes(el, ["a", "x"])), "x", 1, None, id="iterator"),
    pytest.param(lambda el: (a for a in axes(el, ["x"])), "x", 1, None, id="generator"),
    pytest.param(lambda el: [None], None, 1, None, id="null element"),
    pytest.param(lambda el: [], "x", 0, None, id="empty"),
    pytest.param(lambda el: 5, "x", -1, TypeError, id="not iterable"),
    pytest.param(lambda el: failing_iteration(), "x", -1, LookupError, id="raising midway"),
    # a ValueError raised by an __eq__ is not read as absent here
    pytest.param(lambda el: [RaisingEq(ValueError("no"))], "x", -1, ValueError, id="eq raising"),
])
def test_axis_itercontains(clr, el, make, arg, status, error):
    got_status, got_error = clr.tt.gn_axis("itercontains", AXIS_SEQ, make(el), el.axis(arg))
    assert got_status == status
    assert (got_error is None) if error is None else isinstance(got_error, error)


def test_itercontains_stops_at_the_first_equal_item(clr, el):
    seen = []

    def items():
        for t in ("a", "x", "b"):
            seen.append(t)
            yield from axes(el, [t])

    assert clr.tt.gn_axis("itercontains", AXIS_SEQ, items(), el.axis("x")) == (1, None)
    assert seen == ["a", "x"]


# ---- the stand-in readers ---------------------------------------------------------------------

def test_net_reads_python_lists_and_sequences(clr, el):
    tt = clr.tt
    c, g = el.coordinate("c"), el.graphical("g")
    assert tt.gn_read_list("A4A29720", 2, [1, -2]).splitlines() == ["kind=2", "1", "-2"]
    assert tt.gn_read_sequence("A4A29720", 3, (1, -2)).splitlines() == ["kind=3", "1", "-2"]
    assert tt.gn_read_list("62BB5C86", 2, [c]).splitlines() == ["kind=2", "1:%s=c" % COORDINATE]
    assert tt.gn_read_sequence("A7B36481", 3, (g, None)).splitlines() == ["kind=3", "%s=g" % GRAPHICAL, "null"]
    assert tt.gn_read_sequence("CBE911FC", 2, ["a", None]).splitlines() == ["kind=2", "'a'", "null"]
    assert tt.gn_read_list("FCB07591", 2, [1.1]).splitlines() == ["kind=2", "1.10000002"]
    assert tt.gn_read_list("1BA766B5", 2, []).splitlines() == ["kind=2"]


def test_net_reading_stops_at_the_first_failing_item(clr):
    with pytest.raises(TypeError, match=r"^integer argument expected, got 'str'$"):
        clr.tt.gn_read_list("A4A29720", 2, [1, "x", 3])
    with pytest.raises(KeyError):
        clr.tt.gn_read_sequence("A4A29720", 3, Sized(KeyError("k")))


class FreshCoordinates:
    """A sequence that makes a new wrapper, held by nothing else, for every item read."""

    def __init__(self, el, count):
        self.el, self.count = el, count

    def __len__(self):
        return self.count

    def __getitem__(self, i):
        if i >= self.count:
            raise IndexError(i)
        return self.el.coordinate("f%d" % i)


def test_sequence_items_live_until_read_and_are_then_released(clr, el):
    got = clr.tt.gn_read_sequence("62BB5C86", 3, FreshCoordinates(el, 3)).splitlines()
    assert got == ["kind=3"] + ["1:%s=f%d" % (COORDINATE, i) for i in range(3)]
    # the fixture checks that every handle was released


# ---- reference counts -------------------------------------------------------------------------

N = 2000


def refs_and_blocks(op, watched):
    for _ in range(50):
        op()
    gc.collect()
    counts = [sys.getrefcount(o) for o in watched]
    blocks = sys.getallocatedblocks()
    for _ in range(N):
        op()
    gc.collect()
    after = [sys.getrefcount(o) for o in watched]
    return [a - c for a, c in zip(after, counts)], sys.getallocatedblocks() - blocks


class LeakPaths:
    """Each path: the calls, and the objects whose reference counts must not move."""

    def __init__(self, clr, el):
        self.tt, self.el = clr.tt, el
        self.text, self.inner, self.w, self.c = fresh_text("leak"), [1.5], el.graphical("g"), el.coordinate("c")
        self.lst = [self.text, self.inner, self.w, self.c, 5, "x"]
        self.seq = tuple(self.lst)
        self.axes = axes(el, ["a"])

    def list_items(self):
        for i in range(len(self.lst)):
            self.tt.gn_pylist(OBJECT_LIST, self.lst, i, "object")
        self.tt.gn_pylist(STRING_LIST, self.lst, 0, "string")
        self.tt.gn_pylist(GRAPHICAL_LIST, self.lst, 2, "handle")
        self.tt.gn_pylist(COORDINATE_LIST, self.lst, 3, "variant")
        self.tt.gn_pylist(INT32_LIST, self.lst, 4, "int32")
        return self.lst, self.text, self.inner, self.w, self.c

    def sequence_items(self):
        for i in range(len(self.seq)):
            self.tt.gn_pyseq(OBJECT_SEQ, self.seq, i, "object")
        self.tt.gn_pyseq(37, self.seq, 2, "handle")
        return self.seq, self.text, self.inner, self.w

    def failures(self):
        self.tt.gn_pylist(INT32_LIST, self.lst, 0, "int32")
        self.tt.gn_pyseq(INT32_SEQ, self.seq, 0, "int32")
        self.tt.gn_pylist(INT32_LIST, self.lst, 9, "int32")
        self.tt.gn_pyseq(INT32_SEQ, self.seq, 9, "int32")
        self.tt.gn_pylist(INT32_LIST, self.lst, 0, "int32", pending=KeyError())
        return self.lst, self.seq, self.text

    def nested(self):
        self.tt.gn_walk([(OBJECT_SEQ, "object")], [self.inner, (self.inner,), [self.text]], repeat=True)
        return self.inner, self.text

    def axis_edits(self):
        for op, text in (("add", "b"), ("contains", "b"), ("remove", "b"), ("remove", "b"), ("add", None)):
            self.tt.gn_axis(op, AXIS_LIST, self.axes, self.el.axis(text))
        self.tt.gn_axis("itercontains", AXIS_SEQ, self.axes, self.el.axis("z"))
        self.axes.pop()
        return self.axes, self.axes[0]

    def readers(self):
        self.tt.gn_read_list("F372CE9B", 2, self.lst)
        self.tt.gn_read_sequence("F372CE9B", 3, self.seq)
        return self.lst, self.seq, self.text


@pytest.mark.parametrize("path", ["list_items", "sequence_items", "failures", "nested", "axis_edits", "readers"])
def test_no_reference_leaks(clr, el, path):
    paths = LeakPaths(clr, el)
    op = getattr(paths, path)
    refs, blocks = refs_and_blocks(op, op())
    assert refs == [0] * len(refs)
    assert blocks < 400
