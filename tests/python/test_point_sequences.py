"""Point sequences of zorvik.gis.geometries over stand-in .NET objects whose children are the
points, with a Python list of the points' texts as the oracle: LineString, LinearRing and
CircularString read through the generic read-only list of IPoint (length, items, slices, +, *,
searches, iteration) and assign through their own sizable indexer (items, slices of equal size
from lists, tuples, sized sequences and other wrapped lines, deletion refused, nothing written
when an item is refused); the ring assigns through LineString's delegates. CompoundCurve reads its
curves through the unbounded indexer. Also the constructors of the curve classes and the members
a ring takes from LineString."""

import operator

import pytest

from support import (Index, NOT_ITERABLE, NO_INDEX, NO_REMOVING, Sized, UnreadableItems, assert_search_follows,
    bad_key, blocks_left, exact, int32_message, new_collection, size_message)

GEO = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries."
HOST = {
    "LineString": GEO + "WrpCs_LineStri_D2951F4F",
    "LinearRing": GEO + "WrpCs_LinearRi_968F5E78",
    "CircularString": GEO + "WrpCs_Circular_8DAE4852",
    "CompoundCurve": GEO + "WrpCs_Compound_4F989AAF",
}
READERS = ("Zorvik.WrpGen.Generic.SiApiCntReadOnlyList_D47525FD.",
           "Zorvik.WrpGen.Generic.SiApiCntReadOnlyCollection_D47525FD.")
ROLIST = READERS[0][:-1]
POINT = "Zorvik.Gis.Geometries.Point"
GEO_IPOINT = "Zorvik.Gis.Geometries.IPoint"
ENUMERABLE_OF_POINTS = "System.Collections.Generic.IEnumerable`1[Zorvik.Gis.Geometries.IPoint]"
SEQUENCES = ["LineString", "LinearRing", "CircularString"]
# the host whose assignment delegates a type's slots call
ASSIGNS_THROUGH = {"LineString": "LineString", "LinearRing": "LineString", "CircularString": "CircularString"}
NO_IPOINT = "can't build IPoint value from '%s'"


class Lines:
    """Stand-in curves whose children are points tagged by their text (None: a null point), point
    wrappers to pass to them, and what .NET received."""

    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.geo = clr.gis.geometries

    def make(self, type_name, tags, assignable=()):
        handles = [None if t is None else self.S.new_object(POINT, text=t) for t in tags]
        handle = new_collection(self.clr, handles, "Zorvik.Gis.Geometries." + type_name, assignable)
        return self.clr.tt.gn_wrap(getattr(self.geo, type_name), handle)

    def points(self, *tags):
        return [self.clr.tt.gn_wrap(self.geo.Point, self.S.new_object(POINT, text=t)) for t in tags]

    def point(self, tag):
        return self.points(tag)[0]

    @staticmethod
    def tags(x):
        return [None if p is None else str(p) for p in x]

    def children(self, x):
        """The points of x as tags, and the number of children .NET holds."""
        return self.tags(x.copy()), self.S.object_info(self.clr.tt.handle(x))["items"]

    def clear(self):
        self.S.clear_arg_log()
        self.S.clear_log()

    def log(self, type_name):
        """The calls of the type's class host since the last clear, without the host name."""
        prefix = HOST[type_name] + "."
        return [e[len(prefix):] for e in self.S.arg_log() if e.startswith(prefix)]

    def reads(self):
        """The calls of the generic read-only list and collection of IPoint, as "Member(args)"."""
        return [e.split(".", 4)[4] for e in self.S.arg_log() if e.startswith(READERS)]


@pytest.fixture
def lines(clr):
    return Lines(clr)


# ---- the read side ------------------------------------------------------------------------------

ORACLE = ["a", "b", "a", "c"]
READ_KEYS = [0, 3, -1, -4, True, Index(2), slice(None), slice(1, 3), slice(None, None, -1), slice(None, None, 2),
             slice(3, 0, -2), slice(-100, 100), slice(5, 1), slice(2, 2), slice(-1, None), slice(1, None, 3),
             slice(None, -5, -1), slice(2, 2 ** 40), slice(-2 ** 40, 1)]


@pytest.mark.parametrize("type_name", SEQUENCES)
def test_reads_follow_a_python_list(lines, type_name):
    x = lines.make(type_name, ORACLE)
    assert len(x) == x.length == 4
    for key in READ_KEYS:
        got = x[key]
        if isinstance(key, slice):
            assert type(got) is list and lines.tags(got) == ORACLE[key], key
        else:
            assert type(got) is lines.geo.Point and str(got) == ORACLE[key.__index__()], key
    it = iter(x)
    assert type(it).__name__ == "_IterWrapper_D47525FD"
    assert [type(p) for p in x] == [lines.geo.Point] * 4 and lines.tags(it) == ORACLE
    copy = x.copy()
    assert type(copy) is list and lines.tags(copy) == ORACLE and x.copy() is not copy
    (p,) = lines.points("p")
    for got, want in ((x + [p, None], ORACLE + ["p", None]), (x + (p,), ORACLE + ["p"]), (x + [], ORACLE),
                      (x * 2, ORACLE * 2), (3 * x, ORACLE * 3), (x * 0, []), (x * -1, [])):
        assert type(got) is list and lines.tags(got) == want
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        x + 5
    assert_search_follows(x, ORACLE, "z", lines.point, [(), (1,), (1, 3), (0, 4), (3, 4)],
                          [((1, 2), TypeError, exact(NO_IPOINT % "tuple")), (5, TypeError, exact(NO_IPOINT % "int")),
                           (lines.make(type_name, ["a"]), TypeError,
                            exact(NO_IPOINT % ("zorvik.gis.geometries." + type_name)))])


def test_empty_and_null_points(lines):
    x = lines.make("LineString", [None, "a", None])
    assert x[0] is None and lines.tags(x[:]) == [None, "a", None] and lines.tags(x) == [None, "a", None]
    assert None in x and x.count(None) == 2 and x.index(None, 1) == 2 and x.contains(None)  # a null point record
    empty = lines.make("LineString", [])
    assert len(empty) == 0 and empty[:] == [] and list(empty) == [] and empty.copy() == [] and empty * 3 == []
    with pytest.raises(IndexError, match=exact(NO_INDEX)):
        empty[0]
    with pytest.raises(ValueError, match=exact("value is not in list")):
        empty.index(None)


# key -> (the index .NET is asked for, or None for no item call; error and message)
READ_ERRORS = [
    (4, 4, IndexError, exact(NO_INDEX)),
    (-5, -1, IndexError, exact(NO_INDEX)),
    (2 ** 31 - 1, 2147483647, IndexError, exact(NO_INDEX)),
    (2 ** 31, None, OverflowError, int32_message(2 ** 31)),
    (-2 ** 31 - 5, None, OverflowError, int32_message(-2 ** 31 - 1)),
    (2 ** 70, None, IndexError, "cannot fit 'int' into an index-sized integer"),
    ("0", None, TypeError, bad_key("str")),
    (1.0, None, TypeError, bad_key("float")),
    (None, None, TypeError, bad_key("NoneType")),
    ((0, 1), None, TypeError, bad_key("tuple")),
    (slice("a", None), None, TypeError, "slice indices must be integers"),
    (slice(None, None, 0), None, ValueError, exact("slice step cannot be zero")),
]


@pytest.mark.parametrize("key, sent, error, match", READ_ERRORS, ids=repr)
def test_read_errors(lines, key, sent, error, match):
    x = lines.make("LineString", ORACLE)
    lines.clear()
    with pytest.raises(error, match=match):
        x[key]
    items = [e for e in lines.reads() if e.startswith("SqGetItem")]
    assert items == ([] if sent is None else ["SqGetItem(%d)" % sent])


def test_search_arguments(lines):
    x = lines.make("CircularString", ORACLE)
    a = lines.point("a")
    with pytest.raises(TypeError, match=exact("CircularString.index() takes no keyword arguments")):
        x.index(a, start=1)
    for args in ((2 ** 31,), (0, 2 ** 31), (-2 ** 31 - 1,)):
        lines.clear()
        with pytest.raises(OverflowError, match="out of the INT32 range"):
            x.index(a, *args)
        assert not any(e.startswith("IndexBy") for e in lines.reads())
    with pytest.raises(TypeError):
        x.count()
    with pytest.raises(TypeError):
        x.contains(a, a)


# ---- item assignment ----------------------------------------------------------------------------

@pytest.mark.parametrize("type_name", SEQUENCES)
def test_item_assignment(lines, type_name):
    owner = ASSIGNS_THROUGH[type_name]
    x = lines.make(type_name, ["a", "b", "c"])
    p, q = lines.points("p", "q")
    lines.clear()
    x[0] = p
    x[-1] = q
    x[True] = None
    x[Index(-2)] = x[0]
    assert lines.children(x) == (["p", "p", "q"], 3)
    assert lines.log(owner) == ["btp_SqSetItem(0, kind=0)", "btp_SqSetItem(2, kind=0)", "btp_SqSetItem(1, kind=0)",
                                "btp_SqSetItem(1, kind=0)"]
    if owner != type_name:
        assert lines.log(type_name) == []


# key, value -> the index .NET receives (None: no call), error, message
ITEM_ERRORS = [
    (3, "p", 3, IndexError, exact(NO_INDEX)),
    (-4, "p", -1, IndexError, exact(NO_INDEX)),
    (2 ** 31, "p", None, OverflowError, int32_message(2 ** 31)),
    (-2 ** 31 - 4, "p", None, OverflowError, int32_message(-2 ** 31 - 1)),
    (2 ** 70, "p", None, IndexError, "cannot fit 'int' into an index-sized integer"),
    (0, (1, 2), None, TypeError, exact(NO_IPOINT % "tuple")),
    (0, 5, None, TypeError, exact(NO_IPOINT % "int")),
    (0, "line", None, TypeError, exact(NO_IPOINT % "zorvik.gis.geometries.LineString")),
    ("0", "p", None, TypeError, bad_key("str")),
    (1.5, "p", None, TypeError, bad_key("float")),
]


@pytest.mark.parametrize("type_name", SEQUENCES)
@pytest.mark.parametrize("key, value, sent, error, match", ITEM_ERRORS, ids=repr)
def test_refused_item_assignment_changes_nothing(lines, type_name, key, value, sent, error, match):
    owner = ASSIGNS_THROUGH[type_name]
    x = lines.make(type_name, ["a", "b", "c"])
    if value == "p":
        value = lines.point("p")
    elif value == "line":
        value = lines.make("LineString", ["l"])
    lines.clear()
    with pytest.raises(error, match=match):
        x[key] = value
    assert lines.log(owner) == ([] if sent is None else ["btp_SqSetItem(%d, kind=0)" % sent])
    assert lines.children(x) == (["a", "b", "c"], 3)


def test_item_assignment_net_failure(lines):
    x = lines.make("LinearRing", ["a", "b"])
    p = lines.point("p")
    lines.S.set_throw(HOST["LineString"], "btp_SqSetItem", "System.NotSupportedException", "read-only")
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.NotSupportedException): read-only")):
        x[1] = p
    lines.S.clear_throw(HOST["LineString"], "btp_SqSetItem")
    assert lines.children(x) == (["a", "b"], 2)


@pytest.mark.parametrize("type_name", SEQUENCES)
def test_deletion_refused(lines, type_name):
    x = lines.make(type_name, ["a", "b", "c"])
    lines.clear()
    for key in (0, -1, 3, 2 ** 31, slice(0, 1), slice(None), slice(3, 1), slice(None, None, -1)):
        with pytest.raises(ValueError, match=exact(NO_REMOVING)):
            del x[key]
    with pytest.raises(ValueError, match=exact("slice step cannot be zero")):
        del x[::0]
    with pytest.raises(TypeError, match=bad_key("str")):
        del x["0"]
    assert lines.log(ASSIGNS_THROUGH[type_name]) == []
    assert lines.children(x) == (["a", "b", "c"], 3)


# ---- slice assignment ---------------------------------------------------------------------------

def nochek(*indices):
    return ["btp_SqSetItemNoChek(%d, kind=0)" % i for i in indices]


SLICE_WRITES = [
    (slice(0, 2), list, ["p", "q", "c", "d"], nochek(0, 1)),
    (slice(0, 2), tuple, ["p", "q", "c", "d"], nochek(0, 1)),
    (slice(0, 2), Sized, ["p", "q", "c", "d"], nochek(0, 1)),
    (slice(3, 1, -1), list, ["a", "b", "q", "p"], nochek(3, 2)),
    (slice(None, None, 2), tuple, ["p", "b", "q", "d"], nochek(0, 2)),
    (slice(1, None, 2), list, ["a", "p", "c", "q"], nochek(1, 3)),
    (slice(-2, None), list, ["a", "b", "p", "q"], nochek(2, 3)),
    (slice(2, 2 ** 40), list, ["a", "b", "p", "q"], nochek(2, 3)),
    (slice(None, -4, -2), Sized, ["a", "q", "c", "p"], nochek(3, 1)),
]


@pytest.mark.parametrize("type_name", SEQUENCES)
@pytest.mark.parametrize("key, make_source, tags, sent", SLICE_WRITES, ids=repr)
def test_slice_assignment_of_equal_size(lines, type_name, key, make_source, tags, sent):
    x = lines.make(type_name, ["a", "b", "c", "d"])
    p, q = lines.points("p", "q")
    oracle = ["a", "b", "c", "d"]
    oracle[key] = ["p", "q"]
    assert oracle == tags
    lines.clear()
    x[key] = make_source([p, q])
    assert lines.log(ASSIGNS_THROUGH[type_name]) == sent
    assert lines.children(x) == (tags, 4)


def test_slices_of_one_and_none(lines):
    x = lines.make("LineString", ["a", "b", "c", "d"])
    (p,) = lines.points("p")
    lines.clear()
    x[1:2:2 ** 40] = [p]  # one element: only the sign of the step counts
    x[3:2:-2 ** 40] = (None,)
    x[2:2] = []
    x[3:1] = ()
    x[10:20] = Sized([])
    assert lines.log("LineString") == nochek(1, 3)
    assert lines.children(x) == (["a", "p", "c", None], 4)


# key, source -> size and slice length of the refusal; nothing is written
SIZE_MISMATCHES = [
    (slice(0, 2), lambda p, q: [p], 1, 2),  # also with step 1: the number of points never changes
    (slice(0, 2), lambda p, q: (p, q, p), 3, 2),
    (slice(None), lambda p, q: [p], 1, 4),
    (slice(0, 0), lambda p, q: [p], 1, 0),
    (slice(4, None), lambda p, q: (q,), 1, 0),
    (slice(None, None, 2), lambda p, q: Sized([p]), 1, 2),
    (slice(None, None, -1), lambda p, q: [p, q], 2, 4),
]


@pytest.mark.parametrize("type_name", SEQUENCES)
@pytest.mark.parametrize("key, source, size, n", SIZE_MISMATCHES)
def test_slice_of_another_size_refused(lines, type_name, key, source, size, n):
    x = lines.make(type_name, ["a", "b", "c", "d"])
    p, q = lines.points("p", "q")
    lines.clear()
    with pytest.raises(ValueError, match=size_message(size, n)):
        x[key] = source(p, q)
    assert lines.log(ASSIGNS_THROUGH[type_name]) == []
    assert lines.children(x) == (["a", "b", "c", "d"], 4)


REFUSED_SOURCES = [
    # a refused item writes nothing, also when the items before it are points
    (lambda p, q: [p, 5], TypeError, exact(NO_IPOINT % "int")),
    (lambda p, q: (p, (1, 2)), TypeError, exact(NO_IPOINT % "tuple")),
    (lambda p, q: Sized([p, 1.5]), TypeError, exact(NO_IPOINT % "float")),
    (lambda p, q: "pq", TypeError, exact(NO_IPOINT % "str")),
    (lambda p, q: UnreadableItems([p, q]), LookupError, exact("operand item 0")),
    (lambda p, q: iter([p, q]), TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: (e for e in [p, q]), TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: {0: p, 1: q}, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: {p, q}, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: 5, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: None, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: p, TypeError, exact(NOT_ITERABLE)),
]


@pytest.mark.parametrize("type_name", SEQUENCES)
@pytest.mark.parametrize("source, error, match", REFUSED_SOURCES)
def test_refused_slice_sources_change_nothing(lines, type_name, source, error, match):
    x = lines.make(type_name, ["a", "b", "c", "d"])
    p, q = lines.points("p", "q")
    lines.clear()
    with pytest.raises(error, match=match):
        x[1:3] = source(p, q)
    assert lines.log(ASSIGNS_THROUGH[type_name]) == []
    assert lines.children(x) == (["a", "b", "c", "d"], 4)


def test_slice_assignment_stops_where_net_fails(lines):
    # the points written before the failing one stay written
    x = lines.make("LinearRing", ["a", "b", "c", "d"])
    p, q, r = lines.points("p", "q", "r")
    lines.S.set_fail_index(HOST["LineString"], 2, message="locked at 2")
    lines.clear()
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): locked at 2")):
        x[1:4] = [p, q, r]
    assert lines.log("LineString") == nochek(1, 2)
    lines.S.clear_fail_index(HOST["LineString"])
    assert lines.children(x) == (["a", "p", "c", "d"], 4)


def test_assignment_takes_the_length_from_net(lines):
    x = lines.make("LineString", ["a", "b", "c"])
    p = lines.point("p")
    counter = READERS[1][:-1]
    lines.S.set_length_bias(counter, 2)  # .NET counts 5 points
    lines.clear()
    with pytest.raises(IndexError, match=exact(NO_INDEX)):
        x[-1] = p
    with pytest.raises(ValueError, match=size_message(1, 2)):
        x[3:] = [p]
    assert lines.log("LineString") == ["btp_SqSetItem(4, kind=0)"]
    lines.S.set_length_bias(counter, 0)
    lines.S.set_throw(counter, "SqLength", "System.InvalidOperationException", "no count")
    for key in (0, -1, slice(0, 1)):
        with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): no count")):
            x[key] = [p] if isinstance(key, slice) else p
    lines.S.clear_throw(counter, "SqLength")
    assert lines.log("LineString") == ["btp_SqSetItem(4, kind=0)"]
    assert lines.children(x) == (["a", "b", "c"], 3)


def test_refused_assignments_keep_no_memory(lines):
    x = lines.make("CircularString", ["a", "b", "c"])
    p, q = lines.points("p", "q")
    source = lines.make("LineString", ["s0", "s1", "s2"])
    operations = [
        lambda x: x.__setitem__(slice(0, 2), [p, 5]),
        lambda x: x.__setitem__(slice(0, 2), (q, p, q)),
        lambda x: x.__setitem__(slice(0, 2), UnreadableItems([p, q])),
        lambda x: x.__setitem__(slice(0, 2), source),
        lambda x: x.__setitem__(0, (1, 2)),
        lambda x: x.__setitem__("0", p),
        lambda x: x.__delitem__(slice(None)),
    ]
    assert blocks_left(operations, x, Exception, "") < 25  # a block a round would leave 50
    assert lines.children(x) == (["a", "b", "c"], 3)


class TestLineAsSource:
    """Another wrapped line (or the line itself) of the slice's size: offered whole to
    btp_MpSetItemsSizable first, with the target's length; when .NET declines, its points are
    read, then written one by one."""

    @pytest.mark.parametrize("type_name", SEQUENCES)
    @pytest.mark.parametrize("source_type", SEQUENCES)
    def test_declined_then_point_by_point(self, lines, type_name, source_type):
        owner = ASSIGNS_THROUGH[type_name]
        x = lines.make(type_name, ["a", "b", "c", "d", "e"])
        source = lines.make(source_type, ["s0", "s1"])
        lines.clear()
        x[3:0:-2] = source
        assert lines.log(owner) == ["btp_MpSetItemsSizable(kind=0, 3, 2, -2, 5)"] + nochek(3, 1)
        assert lines.children(x) == (["a", "s1", "c", "s0", "e"], 5)
        assert lines.children(source) == (["s0", "s1"], 2)

    @pytest.mark.parametrize("type_name", SEQUENCES)
    def test_done_by_net(self, lines, type_name):
        owner = ASSIGNS_THROUGH[type_name]
        x = lines.make(type_name, ["a", "b", "c"])
        source = lines.make("LineString", ["s0", "s1"])
        lines.S.set_bulk(HOST[owner], "MpSetItems", True)
        lines.clear()
        x[1:] = source
        assert lines.log(owner) == ["btp_MpSetItemsSizable(kind=0, 1, 2, 1, 3)"]
        assert lines.reads() == ["SqLength()", "SqLength()"]  # the target's length, the source's size
        assert lines.children(x) == (["a", "s0", "s1"], 3)

    @pytest.mark.parametrize("type_name", SEQUENCES)
    def test_reversed_into_itself(self, lines, type_name):
        x = lines.make(type_name, ["a", "b", "c", "d"])
        lines.clear()
        x[::-1] = x
        assert lines.log(ASSIGNS_THROUGH[type_name]) == ["btp_MpSetItemsSizable(kind=0, 3, 4, -1, 4)"] + nochek(
            3, 2, 1, 0)
        assert lines.children(x) == (["d", "c", "b", "a"], 4)
        x[1:3] = x[2:0:-1]  # a list of its points
        assert lines.children(x) == (["d", "b", "c", "a"], 4)

    def test_a_wrapped_list_of_other_elements(self, lines):
        # offered whole too; declined, each element must pass the point converter (here .NET
        # decides), and one refusal writes nothing
        layers = lines.clr.gis._wrpgen._generic._ListWrapper_19CE0548

        def layer_list(*assignable):
            return lines.clr.tt.gn_wrap(layers, new_collection(lines.clr, [
                lines.S.new_object("Zorvik.Gis.VectorLayer", text="v%d" % i, assignable=a)
                for i, a in enumerate(assignable)]))

        x = lines.make("LinearRing", ["a", "b", "c"])
        refused, taken = layer_list([GEO_IPOINT], []), layer_list([GEO_IPOINT], [GEO_IPOINT])
        lines.clear()
        with pytest.raises(TypeError, match=exact(NO_IPOINT % "zorvik.gis.VectorLayer")):
            x[1:] = refused
        x[:2] = taken
        assert lines.log("LineString") == ["btp_MpSetItemsSizable(kind=0, 1, 2, 1, 3)",
                                           "btp_MpSetItemsSizable(kind=0, 0, 2, 1, 3)"] + nochek(0, 1)
        assert lines.children(x) == (["v0", "v1", "c"], 3)

    def test_of_another_size_refused_before_net(self, lines):
        x = lines.make("LineString", ["a", "b", "c"])
        source = lines.make("CircularString", ["s0", "s1", "s2"])
        lines.clear()
        with pytest.raises(ValueError, match=size_message(3, 2)):
            x[0:2] = source
        with pytest.raises(ValueError, match=size_message(3, 0)):
            x[3:] = source
        assert lines.log("LineString") == []
        assert lines.children(x) == (["a", "b", "c"], 3)

    def test_net_failure(self, lines):
        x = lines.make("CircularString", ["a", "b"])
        source = lines.make("LineString", ["s0", "s1"])
        lines.S.set_throw(HOST["CircularString"], "btp_MpSetItemsSizable", "System.InvalidOperationException",
                          "locked")
        lines.clear()
        with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): locked")):
            x[:] = source
        lines.S.clear_throw(HOST["CircularString"], "btp_MpSetItemsSizable")
        assert lines.log("CircularString") == ["btp_MpSetItemsSizable(kind=0, 0, 2, 1, 2)"]
        assert lines.children(x) == (["a", "b"], 2)

    def test_unreadable_point_of_the_source(self, lines):
        x = lines.make("LineString", ["a", "b", "c"])
        source = lines.make("LineString", ["s0", "s1"])
        lines.S.set_fail_index(ROLIST, 1, message="no point 1")
        lines.clear()
        with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): no point 1")):
            x[0:2] = source
        lines.S.clear_fail_index(ROLIST)
        assert lines.log("LineString") == ["btp_MpSetItemsSizable(kind=0, 0, 2, 1, 3)"]
        assert lines.children(x) == (["a", "b", "c"], 3)


@pytest.mark.parametrize("type_name", SEQUENCES + ["CompoundCurve"])
def test_uninitialized_instances(lines, type_name):
    t = getattr(lines.geo, type_name)
    x = t.__new__(t)
    p = lines.point("p")
    operations = [lambda: x[0], lambda: x[-1], lambda: x[0:2], lambda: x["a"], lambda: list(x)]
    if type_name != "CompoundCurve":
        operations += [lambda: len(x), lambda: x.length, lambda: p in x, lambda: x + [p], lambda: x * 2,
                       lambda: x.copy(), lambda: x.index(p), lambda: x.count(p), lambda: x.contains(p),
                       lambda: operator.setitem(x, 0, p), lambda: operator.setitem(x, -1, p),
                       lambda: operator.setitem(x, slice(0, 1), [p]), lambda: operator.delitem(x, 0)]
    lines.clear()
    for operation in operations:
        with pytest.raises(TypeError, match=exact("'zorvik.gis.geometries.%s' object is not initialized" % type_name)):
            operation()
    assert lines.S.call_log() == []


# ---- CompoundCurve ------------------------------------------------------------------------------

CURVES = [("Zorvik.Gis.Geometries.LineString", "l0", "LineString"),
          ("Zorvik.Gis.Geometries.CircularString", "c1", "CircularString"),
          (None, None, None),
          ("Zorvik.Gis.Geometries.LinearRing", "r3", "LinearRing"),
          ("Zorvik.Gis.Geometries.Unlisted", "u4", "ICurve"),  # not registered: the interface type
          ("Zorvik.Gis.Geometries.Point", "p5", "ICurve")]     # registered, does not list ICurve


def compound(lines, curves=CURVES):
    handles = [None if t is None else lines.S.new_object(t, text=text) for t, text, _ in curves]
    return lines.clr.tt.gn_wrap(lines.geo.CompoundCurve,
                                new_collection(lines.clr, handles, "Zorvik.Gis.Geometries.CompoundCurve"))


def curve_tags(lines, got):
    return [None if c is None else (type(c).__name__, str(c)) for c in got]


def test_compound_curve_reads_its_curves(lines):
    cc = compound(lines)
    want = [None if t is None else (name, text) for t, text, name in CURVES]
    lines.clear()
    assert [curve_tags(lines, [cc[i]])[0] for i in range(6)] == want
    assert curve_tags(lines, cc[0:6]) == want
    assert curve_tags(lines, cc[4:0:-3]) == [want[4], want[1]]
    assert curve_tags(lines, cc[3:]) == want[3:]       # open: reads until .NET reports the end
    assert curve_tags(lines, iter(cc)) == want
    assert type(iter(cc)).__name__ == "_IterWrapper_673294FF"
    assert lines.log("CompoundCurve") == (
        ["btp_SqGetItem(%d)" % i for i in range(6)] + ["btp_SqGetItemNoCheck(%d)" % i for i in range(6)]
        + ["btp_SqGetItemNoCheck(4)", "btp_SqGetItemNoCheck(1)"] + ["btp_SqGetItem(%d)" % i for i in range(3, 7)])


@pytest.mark.parametrize("key, sent, error, match", [
    (6, "btp_SqGetItem(6)", IndexError, exact(NO_INDEX)),
    (-1, "btp_SqGetItem(2147483646)", IndexError, exact(NO_INDEX)),  # no count: -1 is 2147483647 - 1
    (2 ** 31, None, OverflowError, int32_message(2 ** 31)),
    ("0", None, TypeError, bad_key("str")),
    (1.0, None, TypeError, bad_key("float")),
    (slice(5, 7), "btp_SqGetItemNoCheck(6)", RuntimeError, "ArgumentOutOfRangeException"),
])
def test_compound_curve_read_errors(lines, key, sent, error, match):
    cc = compound(lines)
    lines.clear()
    with pytest.raises(error, match=match):
        cc[key]
    log = lines.log("CompoundCurve")
    assert (log[-1:] if sent else log) == ([sent] if sent else [])


def test_compound_curve_has_no_length_and_no_assignment(lines):
    cc = compound(lines)
    (line,) = [lines.make("LineString", ["a"])]
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis.geometries.CompoundCurve' has no len()")):
        len(cc)
    with pytest.raises(TypeError, match="does not support item assignment"):
        cc[0] = line
    with pytest.raises(TypeError, match="doesn't support item deletion"):
        del cc[0]
    lines.S.script(HOST["CompoundCurve"], "get_Count", 6)
    assert cc.count == 6


def test_compound_curve_members(lines):
    cc = compound(lines, CURVES[:1])
    line, ring = lines.make("LineString", ["a"]), lines.make("LinearRing", ["b"])
    point = lines.point("p")
    lines.clear()
    cc.add_curve(line)
    cc.add_curve(curve=ring)
    cc.add_curve(None)
    cc.reverse()
    cc.set_empty()
    for value, type_name in ((point, "zorvik.gis.geometries.Point"), (5, "int")):
        with pytest.raises(TypeError, match=exact("can't build ICurve value from '%s'" % type_name)):
            cc.add_curve(value)
    assert lines.log("CompoundCurve") == [
        "call_000_AddCurve(Zorvik.Gis.Geometries.CompoundCurve, 0:Zorvik.Gis.Geometries.LineString)",
        "call_000_AddCurve(Zorvik.Gis.Geometries.CompoundCurve, 0:Zorvik.Gis.Geometries.LinearRing)",
        "call_000_AddCurve(Zorvik.Gis.Geometries.CompoundCurve, 0:null)",
        "call_000_Reverse(Zorvik.Gis.Geometries.CompoundCurve)",
        "call_000_SetEmpty(Zorvik.Gis.Geometries.CompoundCurve)"]


# ---- constructors -------------------------------------------------------------------------------

def made(lines, what):
    """A constructor argument: "point", "[points]", or a wrapped curve "Type" (with "+enum":
    reported assignable to the enumerable of IPoint)."""
    if what == "[points]":
        return lines.points("a", "b")
    if what == "point":
        return lines.point("p")
    type_name, _, enumerable = what.partition("+")
    if type_name == "CompoundCurve":
        return compound(lines, CURVES[:1])
    return lines.make(type_name, ["a"], [ENUMERABLE_OF_POINTS] if enumerable else ())


CONSTRUCTORS = [
    ("LineString", [], {}, "ctor_000_LineString()"),
    ("LineString", ["[points]"], {}, "ctor_001_LineString(2:py)"),
    ("LineString", [None], {}, "ctor_001_LineString(0:null)"),
    ("LineString", ["LineString+enum"], {}, "ctor_001_LineString(0:Zorvik.Gis.Geometries.LineString)"),
    ("LineString", ["LinearRing"], {}, "ctor_002_LineString(0:Zorvik.Gis.Geometries.LinearRing)"),
    ("LineString", [], {"other": "LineString+enum"}, "ctor_002_LineString(0:Zorvik.Gis.Geometries.LineString)"),
    ("LineString", [], {"other": None}, "ctor_002_LineString(0:null)"),
    ("LineString", [], {"collection": "[points]"}, "ctor_001_LineString(2:py)"),
    # the ring tries the copy first
    ("LinearRing", [], {}, "ctor_000_LinearRing()"),
    ("LinearRing", ["LineString+enum"], {}, "ctor_001_LinearRing(0:Zorvik.Gis.Geometries.LineString)"),
    ("LinearRing", ["LinearRing"], {}, "ctor_001_LinearRing(0:Zorvik.Gis.Geometries.LinearRing)"),
    ("LinearRing", [None], {}, "ctor_001_LinearRing(0:null)"),
    ("LinearRing", ["[points]"], {}, "ctor_002_LinearRing(2:py)"),
    ("LinearRing", [], {"collection": None}, "ctor_002_LinearRing(0:null)"),
    ("CircularString", [], {}, "ctor_000_CircularString()"),
    ("CircularString", ["[points]"], {}, "ctor_001_CircularString(2:py)"),
    ("CircularString", ["LineString+enum"], {}, "ctor_001_CircularString(0:Zorvik.Gis.Geometries.LineString)"),
    ("CircularString", ["CircularString"], {},
     "ctor_002_CircularString(0:Zorvik.Gis.Geometries.CircularString)"),
    ("CircularString", [], {"other": None}, "ctor_002_CircularString(0:null)"),
    ("CompoundCurve", [], {}, "ctor_000_CompoundCurve()"),
    ("CompoundCurve", [["LineString", "CircularString"]], {}, "ctor_001_CompoundCurve(2:py)"),
    ("CompoundCurve", [None], {}, "ctor_001_CompoundCurve(0:null)"),
    ("CompoundCurve", ["CompoundCurve"], {}, "ctor_002_CompoundCurve(0:Zorvik.Gis.Geometries.CompoundCurve)"),
    ("CompoundCurve", [], {"other": "CompoundCurve"},
     "ctor_002_CompoundCurve(0:Zorvik.Gis.Geometries.CompoundCurve)"),
]


def resolve(lines, value):
    if isinstance(value, str):
        return made(lines, value)
    if isinstance(value, list):
        return [made(lines, v) for v in value]
    return value


@pytest.mark.parametrize("type_name, args, kwargs, entry", CONSTRUCTORS)
def test_constructor_taken(lines, type_name, args, kwargs, entry):
    args = [resolve(lines, a) for a in args]
    kwargs = {k: resolve(lines, v) for k, v in kwargs.items()}
    lines.clear()
    obj = getattr(lines.geo, type_name)(*args, **kwargs)
    assert type(obj) is getattr(lines.geo, type_name)
    assert lines.log(type_name) == [entry]
    assert lines.S.object_info(lines.clr.tt.handle(obj))["type_name"] == "Zorvik.Gis.Geometries." + type_name


def messages_for(type_name, arg_type):
    enumerable = "can't build IEnumerable value from '%s'" % arg_type
    other = "can't build %s value from '%s'" % ({"LineString": "ILineString", "LinearRing": "ILineString",
                                                  "CircularString": "ICircularString",
                                                  "CompoundCurve": "ICompoundCurve"}[type_name], arg_type)
    first = "function takes at most 0 arguments (1 given)"
    return [first, other, enumerable] if type_name == "LinearRing" else [first, enumerable, other]


@pytest.mark.parametrize("type_name", SEQUENCES + ["CompoundCurve"])
@pytest.mark.parametrize("what, arg_type", [("point", "zorvik.gis.geometries.Point"), (5, "int")])
def test_constructor_refusals_list_every_overload(lines, type_name, what, arg_type):
    arg = made(lines, what) if isinstance(what, str) else what
    lines.clear()
    with pytest.raises(TypeError) as info:
        getattr(lines.geo, type_name)(arg)
    assert info.value.args == (messages_for(type_name, arg_type),)
    assert lines.log(type_name) == []


def test_a_line_refused_by_the_circular_string(lines):
    # not reported assignable to the enumerable of IPoint, and no ICircularString
    line = lines.make("LineString", ["a"])
    with pytest.raises(TypeError) as info:
        lines.geo.CircularString(line)
    assert info.value.args == (messages_for("CircularString", "zorvik.gis.geometries.LineString"),)


# ---- members of the line classes ----------------------------------------------------------------

MEMBER_CALLS = [
    ("LineString", "add_point", ["point"], {}, "LineString", "call_000_AddPoint(%s, 0:Zorvik.Gis.Geometries.Point)"),
    ("LineString", "add_point", [None], {}, "LineString", "call_000_AddPoint(%s, 0:null)"),
    ("LineString", "add_point", [1, 2.5], {}, "LineString", "call_001_AddPoint(%s, 1, 2.5)"),
    ("LineString", "add_point", [1, 2, 3], {}, "LineString", "call_002_AddPoint(%s, 1, 2, 3)"),
    ("LineString", "add_point", [], {"m": 4, "z": 3, "y": 2, "x": 1}, "LineString",
     "call_003_AddPoint(%s, 1, 2, 3, 4)"),
    ("LineString", "equals", ["LinearRing"], {}, "LineString",
     "call_000_Equals(%s, 0:Zorvik.Gis.Geometries.LinearRing)"),
    ("LineString", "reverse", [], {}, "LineString", "call_000_Reverse(%s)"),
    # a ring reaches what it does not list itself on LineString's host, with its own handle
    ("LinearRing", "add_point", [], {"x": 1, "y": 2}, "LineString", "call_001_AddPoint(%s, 1, 2)"),
    ("LinearRing", "equals", [None], {}, "LineString", "call_000_Equals(%s, 0:null)"),
    ("LinearRing", "set_empty", [], {}, "LineString", "call_000_SetEmpty(%s)"),
    ("LinearRing", "reverse", [], {}, "LineString", "call_000_Reverse(%s)"),
    ("LinearRing", "is_clockwise", [], {}, "LinearRing", "call_000_IsClockwise(%s)"),
    ("CircularString", "add_point", [0, 0, 0, 0], {}, "CircularString", "call_003_AddPoint(%s, 0, 0, 0, 0)"),
    ("CircularString", "equals", ["CircularString"], {}, "CircularString",
     "call_000_Equals(%s, 0:Zorvik.Gis.Geometries.CircularString)"),
]


@pytest.mark.parametrize("type_name, method, args, kwargs, host, entry", MEMBER_CALLS)
def test_members_call_the_declaring_host(lines, type_name, method, args, kwargs, host, entry):
    x = lines.make(type_name, ["a"])
    args = [made(lines, a) if isinstance(a, str) else a for a in args]
    lines.clear()
    getattr(x, method)(*args, **kwargs)
    assert lines.log(host) == [entry % ("Zorvik.Gis.Geometries." + type_name)]


@pytest.mark.parametrize("type_name, prop, host", [
    ("LineString", "start_point", "LineString"), ("LinearRing", "end_point", "LineString"),
    ("CircularString", "start_point", "CircularString"), ("CompoundCurve", "end_point", "CompoundCurve"),
])
def test_end_points_are_interface_results(lines, type_name, prop, host):
    x = compound(lines, CURVES[:1]) if type_name == "CompoundCurve" else lines.make(type_name, ["a"])
    getter = "get_" + prop.title().replace("_", "")
    for run_time, want in ((POINT, lines.geo.Point), ("Zorvik.Gis.Geometries.LineString", lines.geo.IPoint)):
        lines.S.script(HOST[host], getter, object_type=run_time, text="end")
        got = getattr(x, prop)
        assert type(got) is want and str(got) == "end"
    lines.S.script(HOST[host], getter, None)
    assert getattr(x, prop) is None


def test_add_point_refusals(lines):
    x = lines.make("LinearRing", ["a"])
    lines.clear()
    with pytest.raises(TypeError) as info:
        x.add_point("a")
    assert info.value.args == (["can't build IPoint value from 'str'", "numeric argument expected, got 'str'",
                                "numeric argument expected, got 'str'", "numeric argument expected, got 'str'"],)
    with pytest.raises(TypeError) as info:
        x.add_point(1, 2, m=4)
    assert info.value.args == (["function takes at most 1 argument (3 given)",
                                "function takes at most 2 arguments (3 given)",
                                "function missing required argument 'z' (pos 3)",
                                "function missing required argument 'z' (pos 3)"],)
    assert lines.log("LineString") == [] and lines.log("LinearRing") == []
