"""The unbounded indexer (a .NET indexer without a count) on the testing types of _testtypes over
stand-in collections: indices against the nominal length 2147483647 and the int32 range, keys,
slices (open ones read until .NET reports the end, the others fail where .NET fails), item and
slice assignment (every item converted before the first write, a wrapped .NET source offered
whole first), deletion, iteration through the item slot, the element kinds, and the release of
what .NET hands back with a failure. The argument log shows the indices .NET received."""

import ctypes
import gc
import operator
import tracemalloc

import pytest

from support import (Index, NOT_ITERABLE, NO_INDEX, NO_REMOVING, Sized, UnreadableItems, bad_key, blocks_left,
    double_bits, exact, int32_message, new_collection, size_message)

ITEM = "Zorvik.Gis.TestIdxItem"
CLASS_HOST = "WrpNs_Zorvik.WrpNs_Gis.TestInde_7E57000B"
HOSTS = {"TestIndexer": CLASS_HOST, "TestRoIndexer": CLASS_HOST,
         "TestIfcIndexer": "WrpNs_Zorvik.WrpNs_Gis.TestIfcI_7E57000C",
         "TestDblIndexer": "WrpNs_Zorvik.WrpNs_Gis.TestDblI_7E57000D"}
TAGS = ["a0", "a1", "a2", "a3", "a4"]
OUT_OF_RANGE = ("Proxy error(System.ArgumentOutOfRangeException): Index was out of range. Must be non-negative and "
                "less than the size of the collection. (Parameter 'index')")


class Indexers:
    """Stand-in collections behind the indexer types, their elements by tag (None: a null
    element), and what .NET received."""

    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.tt = clr.tt

    def make(self, type_name="TestIndexer", tags=TAGS):
        if type_name == "TestDblIndexer":
            handles = [self.S.new_object("System.Double", value=double_bits(t)) for t in tags]
        else:
            handles = [None if t is None else self.S.new_object(ITEM, text=t) for t in tags]
        return self.tt.gn_wrap(getattr(self.tt, type_name), new_collection(self.clr, handles, type_name="Standin.Idx"))

    def items(self, *tags):
        """Element wrappers for the tags, read from a collection of their own."""
        source = self.make("TestIndexer", tags)
        return source[0:len(tags)]

    def tags(self, x, n=len(TAGS)):
        """The first n elements of x as tags, read through a bounded slice."""
        return [None if e is None else str(e) for e in x[0:n]]

    def clear(self):
        self.S.clear_arg_log()

    def log(self, type_name="TestIndexer"):
        """The calls of the type's host since the last clear, without the host name."""
        prefix = HOSTS[type_name] + "."
        return [e[len(prefix):] for e in self.S.arg_log() if e.startswith(prefix)]


@pytest.fixture
def idx(clr):
    return Indexers(clr)


def raised(fn):
    try:
        fn()
    except Exception as e:  # noqa: BLE001 - the test compares the exception
        return type(e), str(e)
    return None


# key -> (the index .NET receives, or None for no call; the tag read, or the exception)
ITEM_KEYS = [
    (0, 0, "a0"),
    (4, 4, "a4"),
    (True, 1, "a1"),
    (Index(3), 3, "a3"),
    (5, 5, (IndexError, exact(NO_INDEX))),
    (-1, 2147483646, (IndexError, exact(NO_INDEX))),
    (-2147483647, 0, "a0"),
    (-2147483643, 4, "a4"),
    (2 ** 31 - 1, 2147483647, (IndexError, exact(NO_INDEX))),
    (-2 ** 31, -1, (IndexError, exact(NO_INDEX))),
    (-4294967295, -2147483648, (IndexError, exact(NO_INDEX))),
    (2 ** 31, None, (OverflowError, int32_message(2 ** 31))),
    (-2 ** 32, None, (OverflowError, int32_message(-2147483649))),
    (2 ** 70, None, (IndexError, "cannot fit 'int' into an index-sized integer")),
    (-2 ** 70, None, (IndexError, "cannot fit 'int' into an index-sized integer")),
]


@pytest.mark.parametrize("key,sent,outcome", ITEM_KEYS, ids=lambda v: repr(v) if not isinstance(v, Index) else "Index")
def test_item_keys(idx, key, sent, outcome):
    x = idx.make()
    idx.clear()
    if isinstance(outcome, str):
        item = x[key]
        assert type(item) is idx.tt.TestIdxItem and str(item) == outcome
    else:
        with pytest.raises(outcome[0], match=outcome[1]):
            x[key]
    assert idx.log() == ([] if sent is None else ["btp_SqGetItem(%d)" % sent])


@pytest.mark.parametrize("key,key_type", [("a", "str"), (1.0, "float"), (None, "NoneType"), ((1, 2), "tuple"),
                                          ([0], "list")])
@pytest.mark.parametrize("type_name", ["TestIndexer", "TestRoIndexer", "TestIfcIndexer", "TestDblIndexer"])
def test_bad_keys(idx, key, key_type, type_name):
    x = idx.make(type_name, [1.5, 2.5] if type_name == "TestDblIndexer" else ["a0", "a1"])
    (item,) = idx.items("b")
    idx.clear()
    with pytest.raises(TypeError, match=bad_key(key_type)):
        x[key]
    if type_name == "TestIndexer":
        with pytest.raises(TypeError, match=bad_key(key_type)):
            x[key] = item
        with pytest.raises(TypeError, match=bad_key(key_type)):
            del x[key]
    assert idx.log(type_name) == []


def test_item_slot(idx):
    # the item slot as C code reaches it: no length is added to a negative index
    api = ctypes.pythonapi
    api.PySequence_GetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
    api.PySequence_GetItem.restype = ctypes.py_object
    api.PySequence_SetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t, ctypes.py_object]
    api.PySequence_DelItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
    x = idx.make()
    (item,) = idx.items("b")
    idx.clear()
    assert str(api.PySequence_GetItem(x, 2)) == "a2"
    assert raised(lambda: api.PySequence_GetItem(x, -1)) == (IndexError, NO_INDEX)
    assert raised(lambda: api.PySequence_GetItem(x, -2 ** 31 - 1)) == (
        OverflowError, "the index (-2147483649) is out of the INT32 range")
    assert api.PySequence_SetItem(x, 1, item) == 0
    assert raised(lambda: api.PySequence_SetItem(x, -1, item)) == (IndexError, NO_INDEX)
    assert raised(lambda: api.PySequence_SetItem(x, 2 ** 31, item)) == (
        OverflowError, "the index (2147483648) is out of the INT32 range")
    assert raised(lambda: api.PySequence_DelItem(x, 0)) == (ValueError, NO_REMOVING)
    assert idx.log() == ["btp_SqGetItem(2)", "btp_SqGetItem(-1)", "btp_SqSetItem(1, handle)",
                         "btp_SqSetItem(-1, handle)"]
    assert idx.tags(x) == ["a0", "b", "a2", "a3", "a4"]


def test_no_length_iteration_membership(idx):
    x = idx.make()
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis._testtypes.TestIndexer' has no len()")):
        len(x)
    idx.clear()
    # the sequence iterator reads 0, 1, ... until .NET answers status 2
    assert [str(e) for e in x] == TAGS
    assert idx.log() == ["btp_SqGetItem(%d)" % i for i in range(6)]
    idx.clear()
    assert "a1" not in x  # membership iterates through the item slot
    assert idx.log() == ["btp_SqGetItem(%d)" % i for i in range(6)]


def test_iteration_error_propagates(idx):
    x = idx.make()
    idx.S.set_fail_index(CLASS_HOST, 2)
    with pytest.raises(RuntimeError, match=r"the element at 2 cannot be read"):
        list(x)


# slice -> (the tags read, or the exception; the calls .NET receives)
def nc(*indices):
    return ["btp_SqGetItemNoCheck(%d)" % i for i in indices]


def checked(*indices):
    return ["btp_SqGetItem(%d)" % i for i in indices]


SLICES = [
    (slice(0, 2), ["a0", "a1"], nc(0, 1)),
    (slice(4, 1, -1), ["a4", "a3", "a2"], nc(4, 3, 2)),
    (slice(1, 5, 3), ["a1", "a4"], nc(1, 4)),
    (slice(3, 1), [], []),
    (slice(5, 5), [], []),
    (slice(-1, -1), [], []),
    (slice(2147483647, None), [], []),
    (slice(0, 0, -1), [], []),
    # open slices: read until .NET reports the end
    (slice(None, None), TAGS, checked(0, 1, 2, 3, 4, 5)),
    (slice(0, None), TAGS, checked(0, 1, 2, 3, 4, 5)),
    (slice(3, None), ["a3", "a4"], checked(3, 4, 5)),
    (slice(1, None, 2), ["a1", "a3"], checked(1, 3, 5)),
    (slice(7, None), [], checked(7)),
    (slice(-3, None), [], checked(2147483644)),
    # every other slice reads each of its indices and fails where .NET fails
    (slice(0, 6), (RuntimeError, exact(OUT_OF_RANGE)), nc(0, 1, 2, 3, 4, 5)),
    (slice(0, 2 ** 40), (RuntimeError, exact(OUT_OF_RANGE)), nc(0, 1, 2, 3, 4, 5)),
    (slice(None, None, -1), (RuntimeError, exact(OUT_OF_RANGE)), nc(2147483646)),
    (slice(5, None, -1), (RuntimeError, exact(OUT_OF_RANGE)), nc(5)),
    (slice(None, None, 0), (ValueError, exact("slice step cannot be zero")), []),
    (slice("a", None), (TypeError, "slice indices must be integers"), []),
]


@pytest.mark.parametrize("key,outcome,sent", SLICES, ids=repr)
def test_slices(idx, key, outcome, sent):
    x = idx.make()
    idx.clear()
    if isinstance(outcome, list):
        got = x[key]
        assert type(got) is list
        assert [str(e) for e in got] == outcome
    else:
        with pytest.raises(outcome[0], match=outcome[1]):
            x[key]
    assert idx.log() == sent


def test_null_elements_and_kinds(idx):
    x = idx.make("TestIndexer", ["a0", None, "a2"])
    assert x[1] is None
    assert [None if e is None else str(e) for e in x[0:3]] == ["a0", None, "a2"]
    assert [None if e is None else str(e) for e in x[:]] == ["a0", None, "a2"]
    f = idx.make("TestIfcIndexer", ["i0", None, "i2"])
    assert type(f[0]) is idx.tt.TestIdxItem and str(f[2]) == "i2" and f[1] is None
    assert [None if e is None else str(e) for e in f[0:3]] == ["i0", None, "i2"]
    assert [None if e is None else str(e) for e in f[::1]] == ["i0", None, "i2"]
    with pytest.raises(IndexError, match=exact(NO_INDEX)):
        f[3]
    d = idx.make("TestDblIndexer", [2.5, -0.0, 1e300])
    assert d[0] == 2.5 and type(d[0]) is float
    assert d[0:3] == [2.5, -0.0, 1e300] and d[1:] == [-0.0, 1e300]
    assert list(d) == [2.5, -0.0, 1e300]
    with pytest.raises(IndexError, match=exact(NO_INDEX)):
        d[-1]
    with pytest.raises(RuntimeError, match=exact(OUT_OF_RANGE)):
        d[2:4]
    assert idx.log("TestDblIndexer")[-2:] == nc(2, 3)


# .NET fails after handing the element over: what it handed over is released (the fixture counts
# the live handles)
FAILING_READS = [
    ("btp_SqGetItem.afterwrite", lambda x: x[1]),
    ("btp_SqGetItem.afterwrite", lambda x: x[1:]),
    ("btp_SqGetItemNoCheck.afterwrite", lambda x: x[0:2]),
    ("btp_SqGetItemNoCheck.afterwrite", lambda x: x[2:0:-1]),
    ("btp_SqGetItem", lambda x: x[0]),
    ("btp_SqGetItem", lambda x: x[0:]),
    ("btp_SqGetItem", lambda x: list(x)),
    ("btp_SqGetItemNoCheck", lambda x: x[0:2]),
]


@pytest.mark.parametrize("type_name", ["TestIndexer", "TestIfcIndexer", "TestDblIndexer"])
@pytest.mark.parametrize("member,read", FAILING_READS)
def test_failing_reads(idx, type_name, member, read):
    x = idx.make(type_name, [1.0, 2.0, 3.0] if type_name == "TestDblIndexer" else ["a0", "a1", "a2"])
    idx.S.set_throw(HOSTS[type_name], member, "System.InvalidOperationException", "no element")
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): no element")):
        read(x)
    idx.S.clear_throw(HOSTS[type_name], member)
    assert len(x[0:3]) == 3


def test_failing_reads_keep_nothing(idx):
    x = idx.make()
    idx.S.set_fail_index(CLASS_HOST, 2)
    operations = [lambda x: x[2], lambda x: x[0:], lambda x: x[0:3], lambda x: x[3:1:-1]]
    assert blocks_left(operations, x, RuntimeError, "the element at 2 cannot be read") < 100


def test_open_slice_reads_until_the_end(idx):
    # the result grows as elements arrive: nothing of the slice's nominal size (2147483637) is allocated
    x = idx.make("TestIndexer", ["e%d" % i for i in range(1000)])
    idx.clear()
    tracemalloc.start()
    try:
        got = x[10:]
        peak = tracemalloc.get_traced_memory()[1]
    finally:
        tracemalloc.stop()
    assert peak < 1 << 20
    assert [str(e) for e in got] == ["e%d" % i for i in range(10, 1000)]
    assert idx.log() == checked(*range(10, 1001))


# ---- assignment ----

def test_item_assignment(idx):
    x = idx.make()
    b, c = idx.items("b", "c")
    idx.clear()
    x[0] = b
    x[-2147483643] = c
    x[True] = None
    assert idx.tags(x) == ["b", None, "a2", "a3", "c"]
    assert idx.log()[:3] == ["btp_SqSetItem(0, handle)", "btp_SqSetItem(4, handle)", "btp_SqSetItem(1, null)"]
    cases = [
        (5, b, IndexError, exact(NO_INDEX), ["btp_SqSetItem(5, handle)"]),
        (-1, b, IndexError, exact(NO_INDEX), ["btp_SqSetItem(2147483646, handle)"]),
        (2 ** 31, b, OverflowError, int32_message(2 ** 31), []),
        (-2 ** 32, b, OverflowError, int32_message(-2147483649), []),
        (2 ** 70, b, IndexError, "cannot fit 'int' into an index-sized integer", []),
        (0, 5, TypeError, exact("can't build TestIdxItem value from 'int'"), []),
        (0, "b", TypeError, exact("can't build TestIdxItem value from 'str'"), []),
    ]
    for key, value, error, match, sent in cases:
        idx.clear()
        with pytest.raises(error, match=match):
            x[key] = value
        assert idx.log() == sent, key
    assert idx.tags(x) == ["b", None, "a2", "a3", "c"]


def test_assignable_foreign_wrapper(idx):
    # a wrapped .NET object of another type that .NET reports assignable to the element type
    g = idx.clr.gis._wrpgen._generic
    layers = idx.tt.gn_wrap(g._ListWrapper_19CE0548, new_collection(idx.clr, [
        idx.S.new_object("Zorvik.Gis.VectorLayer", text="v", assignable=[ITEM]),
        idx.S.new_object("Zorvik.Gis.VectorLayer", text="w")]))
    v, w = layers[0], layers[1]
    x = idx.make()
    x[0] = v
    with pytest.raises(TypeError, match=exact("can't build TestIdxItem value from 'zorvik.gis.VectorLayer'")):
        x[1] = w
    assert idx.tags(x, 2) == ["v", "a1"]


def test_deletion_refused(idx):
    x = idx.make()
    idx.clear()
    for key in (0, -1, 2 ** 31, slice(0, 1), slice(None), slice(3, 1)):
        with pytest.raises(ValueError, match=exact(NO_REMOVING)):
            del x[key]
    with pytest.raises(ValueError, match=exact("slice step cannot be zero")):
        del x[::0]
    assert idx.log() == []
    assert idx.tags(x) == TAGS


def test_item_assignment_net_failure(idx):
    x = idx.make()
    (b,) = idx.items("b")
    idx.S.set_throw(CLASS_HOST, "btp_SqSetItem", "System.NotSupportedException", "read-only")
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.NotSupportedException): read-only")):
        x[0] = b


def nochek(*pairs):
    return ["btp_SqSetItemNoChek(%d, %s)" % p for p in pairs]


@pytest.mark.parametrize("key,make_source,tags,sent", [
    (slice(0, 2), list, ["p", "q", "a2", "a3", "a4"], nochek((0, "handle"), (1, "handle"))),
    (slice(0, 2), tuple, ["p", "q", "a2", "a3", "a4"], nochek((0, "handle"), (1, "handle"))),
    (slice(0, 2), Sized, ["p", "q", "a2", "a3", "a4"], nochek((0, "handle"), (1, "handle"))),
    (slice(4, 2, -1), list, ["a0", "a1", "a2", "q", "p"], nochek((4, "handle"), (3, "handle"))),
    (slice(1, None, 2), list, None, None),  # the open slice has 1073741823 elements
    (slice(3, 5), list, ["a0", "a1", "a2", "p", "q"], nochek((3, "handle"), (4, "handle"))),
])
def test_slice_assignment(idx, key, make_source, tags, sent):
    x = idx.make()
    p, q = idx.items("p", "q")
    idx.clear()
    if tags is None:
        with pytest.raises(ValueError, match=size_message(2, 1073741823)):
            x[key] = make_source([p, q])
        assert idx.log() == []
        return
    x[key] = make_source([p, q])
    assert idx.log() == sent
    assert idx.tags(x) == tags


def test_slice_assignment_of_one_and_none(idx):
    x = idx.make()
    (p,) = idx.items("p")
    idx.clear()
    x[2:3:2 ** 40] = [p]  # one element: only the step's sign matters
    x[4:3:-2 ** 40] = (None,)
    x[3:1] = []
    x[5:5] = ()
    x[7:7] = Sized([])
    assert idx.log() == nochek((2, "handle"), (4, "null"))
    assert idx.tags(x) == ["a0", "a1", "p", "a3", None]


# source -> (error, message): nothing is written, nothing reaches .NET
REFUSED_SOURCES = [
    (lambda p, q: [p], ValueError, size_message(1, 2)),
    (lambda p, q: (p, q, p), ValueError, size_message(3, 2)),
    (lambda p, q: Sized([p]), ValueError, size_message(1, 2)),
    (lambda p, q: iter([p, q]), TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: (e for e in [p, q]), TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: {1: p, 2: q}, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: 5, TypeError, exact(NOT_ITERABLE)),
    (lambda p, q: None, TypeError, exact(NOT_ITERABLE)),
    # a conversion failure of a later item writes nothing
    (lambda p, q: [p, 5], TypeError, exact("can't build TestIdxItem value from 'int'")),
    (lambda p, q: (p, "q"), TypeError, exact("can't build TestIdxItem value from 'str'")),
    (lambda p, q: Sized([p, 1.5]), TypeError, exact("can't build TestIdxItem value from 'float'")),
    (lambda p, q: UnreadableItems([p, q]), LookupError, exact("operand item 0")),
]


@pytest.mark.parametrize("source,error,match", REFUSED_SOURCES)
def test_refused_slice_sources(idx, source, error, match):
    x = idx.make()
    p, q = idx.items("p", "q")
    idx.clear()
    with pytest.raises(error, match=match):
        x[0:2] = source(p, q)
    assert idx.log() == []
    assert idx.tags(x) == TAGS


def test_refused_unbounded_sources(idx):
    # another unbounded indexer has no length: it is not a source
    x = idx.make()
    y = idx.make("TestIndexer", ["p", "q"])
    one = y[0:1]
    idx.clear()
    for source in (y, x):
        with pytest.raises(TypeError, match=exact(NOT_ITERABLE)):
            x[0:2] = source
    with pytest.raises(ValueError, match=size_message(1, 2147483647)):
        x[0:] = one
    assert idx.log() == []


def test_slice_assignment_stops_at_net_failure(idx):
    # writes are not undone: the elements before the failing one stay written
    x = idx.make()
    p, q, r = idx.items("p", "q", "r")
    idx.S.set_fail_index(CLASS_HOST, 1, message="read-only at 1")
    idx.clear()
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): read-only at 1")):
        x[0:3] = [p, q, r]
    assert idx.log() == nochek((0, "handle"), (1, "handle"))
    idx.S.clear_fail_index(CLASS_HOST)
    with pytest.raises(RuntimeError, match=exact(OUT_OF_RANGE)):
        x[4:6] = (q, r)
    assert idx.tags(x) == ["p", "a1", "a2", "a3", "q"]


class TestWrappedSource:
    """A wrapped .NET source with a length: offered whole to btp_MpSetItemsInfinite first."""

    @staticmethod
    def wrapped(idx, *elements):
        """A generic List of wrapped .NET objects (type name, text)."""
        g = idx.clr.gis._wrpgen._generic
        return idx.tt.gn_wrap(g._ListWrapper_19CE0548, new_collection(idx.clr, [
            idx.S.new_object(type_name, text=text) for type_name, text in elements]))

    def source(self, idx):
        return self.wrapped(idx, (ITEM, "s0"), (ITEM, "s1"))

    def test_bulk_done(self, idx):
        x = idx.make()
        source = self.source(idx)
        idx.S.set_bulk(CLASS_HOST, "MpSetItems", True)
        idx.clear()
        x[3:1:-2] = source[0:1]  # a plain list: element by element
        x[1:3] = source
        x[4:2:-1] = source
        assert idx.log() == nochek((3, "handle")) + ["btp_MpSetItemsInfinite(kind=0, 1, 2, 1)",
                                                     "btp_MpSetItemsInfinite(kind=0, 4, 2, -1)"]
        assert idx.tags(x) == ["a0", "s0", "s1", "s1", "s0"]

    def test_bulk_declined(self, idx):
        x = idx.make()
        source = self.source(idx)
        idx.clear()
        x[0:4:3] = source
        assert idx.log() == ["btp_MpSetItemsInfinite(kind=0, 0, 2, 3)"] + nochek((0, "handle"), (3, "handle"))
        assert idx.tags(x) == ["s0", "a1", "a2", "s1", "a4"]

    def test_bulk_refused_before_net(self, idx):
        x = idx.make()
        source = self.source(idx)
        idx.clear()
        with pytest.raises(ValueError, match=size_message(2, 3)):
            x[0:3] = source
        assert idx.log() == []

    def test_bulk_failure(self, idx):
        x = idx.make()
        source = self.source(idx)
        idx.S.set_throw(CLASS_HOST, "btp_MpSetItemsInfinite", "System.InvalidOperationException", "locked")
        idx.clear()
        with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): locked")):
            x[0:2] = source
        assert idx.log() == ["btp_MpSetItemsInfinite(kind=0, 0, 2, 1)"]
        idx.S.clear_throw(CLASS_HOST, "btp_MpSetItemsInfinite")
        assert idx.tags(x) == TAGS

    def test_declined_source_item_refused(self, idx):
        # the fallback converts every element of the source before the first write
        x = idx.make()
        mixed = self.wrapped(idx, (ITEM, "m0"), ("Zorvik.Gis.VectorLayer", "m1"))
        idx.clear()
        with pytest.raises(TypeError, match=exact("can't build TestIdxItem value from 'zorvik.gis.VectorLayer'")):
            x[0:2] = mixed
        assert idx.log() == ["btp_MpSetItemsInfinite(kind=0, 0, 2, 1)"]
        assert idx.tags(x) == TAGS


@pytest.mark.parametrize("type_name", ["TestRoIndexer", "TestIfcIndexer", "TestDblIndexer"])
def test_read_only_types(idx, type_name):
    x = idx.make(type_name, [1.5, 2.5] if type_name == "TestDblIndexer" else ["a0", "a1"])
    (b,) = idx.items("b")
    idx.clear()
    for key in (0, slice(0, 1)):
        with pytest.raises(TypeError, match="does not support item assignment"):
            x[key] = b
        with pytest.raises(TypeError, match="doesn't support item deletion|does not support item deletion"):
            del x[key]
    assert idx.log(type_name) == []
    assert str(x[1]) in ("a1", "2.5")


@pytest.mark.parametrize("type_name", ["TestIndexer", "TestRoIndexer", "TestIfcIndexer", "TestDblIndexer"])
def test_uninitialized_instances(idx, type_name):
    t = getattr(idx.tt, type_name)
    x = t.__new__(t)
    message = exact("'zorvik.gis._testtypes.%s' object is not initialized" % type_name)
    reads = [lambda: x[0], lambda: x[0:2], lambda: x[3:1], lambda: list(x), lambda: operator.getitem(x, "a")]
    writes = [lambda: operator.setitem(x, 0, None), lambda: operator.setitem(x, slice(0, 1), [None]),
              lambda: operator.delitem(x, 0)]
    for fn in reads + (writes if type_name == "TestIndexer" else []):
        with pytest.raises(TypeError, match=message):
            fn()
    assert idx.log(type_name) == []
    del x
    gc.collect()
