"""The generic array wrappers _ArrayWrapper_<H> over stand-in .NET arrays, with a Python list as the
oracle: reading and writing by index and slice, refused deletion, membership and search, sort and
reverse, concatenation and repetition, failing element reads, the slots the type defines itself,
uninitialised instances and hosts that cannot bind."""

import ctypes
import sys

import pytest

from support import (COORDINATE, GENERIC, Sized, UnreadableItems, assert_search_follows, binding_chain, blocks_left,
                     double_bits, exact, int32_message, new_collection)

MODULE = "zorvik.gis._wrpgen._generic"


class Category:
    """An array element category: how an oracle value (a tag) becomes a .NET element, a Python
    argument and what reading the element back gives."""

    def __init__(self, name, hash_, samples, absent, element_type=None, struct_=False, nullable=True, bad=(),
                 sortable=None):
        self.name = name
        self.hash = hash_
        self.samples = samples        # four tags, the first repeated at position 2
        self.sortable = sortable or samples  # four tags that .NET can order
        self.absent = absent          # a tag not among the samples
        self.element_type = element_type
        self.struct = struct_
        self.nullable = nullable
        self.bad = bad                # (value, exception, message) the element converter refuses

    @property
    def wrapped(self):
        return self.element_type is not None

    @property
    def type_name(self):
        return "_ArrayWrapper_" + self.hash

    @property
    def interop(self):
        return GENERIC + "SiApiArray_" + self.hash

    def __repr__(self):
        return self.name


def can_not_build(name, type_name):
    return TypeError, "can't build %s value from '%s'" % (name, type_name)


CATEGORIES = [
    Category("int32", "A4A29720", [3, 1, 3, -2], 7, nullable=False, bad=[
        ("x", TypeError, "integer argument expected, got 'str'"),
        (True, TypeError, "integer argument expected, got 'bool'"),
        (2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
    ]),
    Category("double", "1BA766B5", [2.5, -1.0, 2.5, 1e300], 9.5, nullable=False, bad=[
        ("x", TypeError, "numeric argument expected, got 'str'"),
        (None, TypeError, "numeric argument expected, got 'NoneType'"),
    ]),
    Category("object", "F372CE9B", ["b", 5, "b", None], 2.5, sortable=["b", "a", "b", "c"], bad=[
        (object(), TypeError, "unknown variant type"),
    ]),
    Category("struct", "62BB5C86", ["b", "a", "b", "c"], "z", element_type=COORDINATE, struct_=True, nullable=False,
             bad=[(None,) + can_not_build("Coordinate", "NoneType"), (5,) + can_not_build("Coordinate", "int")]),
    Category("class", "19CE0548", ["b", None, "b", "a"], "z", element_type="Zorvik.Gis.VectorLayer",
             bad=[(5,) + can_not_build("VectorLayer", "int"), ("b",) + can_not_build("VectorLayer", "str")]),
    Category("interface", "5C19B3B2", ["b", "a", "b", None], "z", element_type="Zorvik.Gis.Raster.IRasterValues",
             bad=[(5,) + can_not_build("IRasterValues", "int")]),
]
BY_NAME = {c.name: c for c in CATEGORIES}

# The array types beyond the six categories above: class elements.
OTHER_CLASS_ARRAYS = [
    Category("Feature", "77F1A941", ["b", None, "b", "a"], "z", element_type="Zorvik.Gis.Feature"),
    Category("GdbCurveSegment", "BAA65561", ["b", None, "b", "a"], "z",
             element_type="Zorvik.Gis.Common.Formats.GdbTable.GdbCurveSegment"),
    Category("NodeLink", "C3CCC160", ["b", None, "b", "a"], "z", element_type="Zorvik.Gis.NodeLink"),
    Category("MapRasterOptions", "C6417A95", ["b", None, "b", "a"], "z",
             element_type="Zorvik.Gis.GeoTools.LayersMap.MapRasterOptions"),
    Category("MapLayerOptions", "CE783AEB", ["b", None, "b", "a"], "z",
             element_type="Zorvik.Gis.GeoTools.LayersMap.MapLayerOptions"),
]


class Arrays:
    """Stand-in arrays of a category, their wrappers and the values to pass to them."""

    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.g = clr.gis._wrpgen._generic

    def handle(self, cat, tag):
        new = self.S.new_object
        if tag is None:
            return None
        if cat.wrapped:
            return new(cat.element_type, text=tag, struct=cat.struct)
        if isinstance(tag, str):
            return new("System.String", text=tag)
        if isinstance(tag, float):
            return new("System.Double", value=double_bits(tag))
        return new("System.Int32" if cat.name == "int32" else "System.Int64", value=tag)

    def make(self, cat, tags):
        h = new_collection(self.clr, [self.handle(cat, s) for s in tags], "Standin.Array")
        return self.clr.tt.gn_wrap(getattr(self.g, cat.type_name), h)

    def values(self, cat, tags):
        """Python values for the tags: the tags themselves, or element wrappers read from a
        temporary array of that category."""
        if not cat.wrapped:
            return list(tags)
        return list(self.make(cat, tags))

    def value(self, cat, tag):
        return self.values(cat, [tag])[0]

    @staticmethod
    def tag(cat, x):
        """The tag an element read back stands for."""
        if not cat.wrapped or x is None:
            return x
        assert type(x).__name__ == cat.element_type.rsplit(".", 1)[1]
        return str(x)

    def tags(self, cat, xs):
        return [self.tag(cat, x) for x in xs]

    def read(self, cat, a):
        """The array's elements as tags, read by index."""
        return [self.tag(cat, a[i]) for i in range(len(a))]

    def args(self, cat):
        prefix = cat.interop + "."
        return [e[len(prefix):] for e in self.S.arg_log() if e.startswith(prefix)]


@pytest.fixture
def arrays(clr):
    clr.standin.clear_arg_log()
    return Arrays(clr)


REMOVING = exact("elements removing not supported")

# The item slots that C code reaches through PySequence_* (functions of our own, so that their
# signatures stay ours).
api = ctypes.PyDLL(None)
api.PySequence_GetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
api.PySequence_GetItem.restype = ctypes.py_object
api.PySequence_SetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t, ctypes.py_object]
api.PySequence_SetItem.restype = ctypes.c_int
api.PySequence_DelItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
api.PySequence_DelItem.restype = ctypes.c_int


class View:
    """Another view of a target: item k is read from the target when asked for."""

    def __init__(self, target):
        self.target = target

    def __len__(self):
        return len(self.target)

    def __getitem__(self, k):
        if not 0 <= k < len(self):
            raise IndexError(k)
        return self.target[k]


class Shifted(View):
    """The target without its last item, read when asked for: target[1:] = Shifted(target) moves
    every item up by one."""

    def __len__(self):
        return len(self.target) - 1


# ---- reading -----------------------------------------------------------------------------------

READ_KEYS = [0, 1, -1, -4, True, slice(None), slice(1, 3), slice(None, None, -1), slice(None, None, 2),
             slice(3, 0, -2), slice(-100, 100), slice(5, 1), slice(2, 2), slice(1, None, 10)]


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_reads_follow_a_python_list(arrays, cat):
    oracle = cat.samples
    a = arrays.make(cat, oracle)
    assert len(a) == a.length == 4
    for key in READ_KEYS:
        got = a[key]
        want = oracle[key]
        if isinstance(key, slice):
            assert type(got) is list
            assert arrays.tags(cat, got) == want, key
        else:
            assert arrays.tag(cat, got) == want, key
    assert arrays.tags(cat, list(a)) == oracle
    assert arrays.tags(cat, a.copy()) == oracle
    assert arrays.tags(cat, arrays.make(cat, []).copy()) == []


@pytest.mark.parametrize("key, error, message", [
    (4, IndexError, exact("list index out of range")),
    (-5, IndexError, exact("list index out of range")),
    (2 ** 31, OverflowError, int32_message(2 ** 31)),
    (-2 ** 31 - 10, OverflowError, int32_message(-2 ** 31 - 6)),  # adjusted by the length first
    (2 ** 70, IndexError, "cannot fit 'int' into an index-sized integer"),
    (1.0, TypeError, exact("list indices must be integers or slices, not float")),
    ("a", TypeError, exact("list indices must be integers or slices, not str")),
    (slice(None, None, 0), ValueError, exact("slice step cannot be zero")),
    (slice("a", None), TypeError, exact("slice indices must be integers or None or have an __index__ method")),
])
def test_read_refusals(arrays, key, error, message):
    a = arrays.make(BY_NAME["int32"], [1, 2, 3, 4])
    with pytest.raises(error, match=message):
        a[key]


def test_reads_ask_net_for_exactly_the_positions_needed(arrays):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [1, 2, 3, 4])
    with pytest.raises(IndexError):
        a[-5]
    assert arrays.args(cat) == ["SqLength()", "SqGetItem(-1)"]  # still negative after the adjustment
    arrays.S.clear_arg_log()
    assert a[3:0:-2] == [4, 2]
    assert a[5:1] == []
    assert arrays.args(cat) == ["SqLength()", "SqGetItemNoCheck(3)", "SqGetItemNoCheck(1)", "SqLength()"]


def test_sequence_protocol_item_slots(arrays):
    a = arrays.make(BY_NAME["int32"], [1, 2, 3])
    assert api.PySequence_GetItem(a, -1) == 3
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        api.PySequence_GetItem(a, 2 ** 31)
    with pytest.raises(IndexError, match=exact("list index out of range")):
        api.PySequence_GetItem(a, 3)
    assert api.PySequence_SetItem(a, 1, 20) == 0
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        api.PySequence_SetItem(a, 2 ** 31, 5)
    with pytest.raises(IndexError, match=exact("list index out of range")):
        api.PySequence_SetItem(a, 3, 5)
    # deletion is refused before the index is looked at
    for index in (0, 3, 2 ** 40):
        with pytest.raises(ValueError, match=REMOVING):
            api.PySequence_DelItem(a, index)
    assert a[:] == [1, 20, 3]


# ---- writing -----------------------------------------------------------------------------------

@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_item_assignment(arrays, cat):
    oracle = list(cat.samples)
    a = arrays.make(cat, oracle)
    new = cat.absent
    for key in (1, -1, True):
        a[key] = arrays.value(cat, new)
        oracle[key] = new
    if cat.nullable:
        a[0] = None
        oracle[0] = None
    assert arrays.read(cat, a) == oracle
    value = arrays.value(cat, new)
    with pytest.raises(IndexError, match=exact("list index out of range")):
        a[4] = value
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        a[2 ** 31] = value
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        a["0"] = value
    for bad, error, message in cat.bad:
        with pytest.raises(error, match=exact(message)):
            a[0] = bad
    assert arrays.read(cat, a) == oracle


@pytest.mark.parametrize("key, error, message", [
    (0, ValueError, REMOVING),
    (-1, ValueError, REMOVING),
    (4, ValueError, REMOVING),
    (2 ** 40, ValueError, REMOVING),      # refused before the range test
    (-2 ** 40, ValueError, REMOVING),
    (slice(0, 2), ValueError, REMOVING),
    (slice(None), ValueError, REMOVING),
    (slice(5, 1), ValueError, REMOVING),
    (slice(0, 1, 2 ** 32), ValueError, REMOVING),
    (slice(None, None, 0), ValueError, exact("slice step cannot be zero")),
    ("a", TypeError, exact("list indices must be integers or slices, not str")),
    (1.5, TypeError, exact("list indices must be integers or slices, not float")),
    (2 ** 70, IndexError, "cannot fit 'int' into an index-sized integer"),
])
def test_deletion_is_refused(arrays, key, error, message):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [1, 2, 3, 4])
    with pytest.raises(error, match=message):
        del a[key]
    assert a[:] == [1, 2, 3, 4]
    assert [c for c in arrays.args(cat) if not c.startswith(("SqLength", "SqGetItemNoCheck"))] == []


SLICE_ASSIGNMENTS = [
    (slice(1, 3), lambda v: v[:2]),
    (slice(None, None, 2), lambda v: tuple(v[:2])),
    (slice(None, None, -1), lambda v: Sized(v)),
    (slice(3, 0, -2), lambda v: v[2:]),
    (slice(2, 2), lambda v: []),
    (slice(10, 20), lambda v: ()),
    (slice(0, 1, 2 ** 32), lambda v: v[:1]),
]


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_slice_assignment(arrays, cat):
    new = [cat.absent, cat.samples[1], cat.absent, cat.samples[3]]
    for key, source in SLICE_ASSIGNMENTS:
        oracle = list(cat.samples)
        a = arrays.make(cat, oracle)
        oracle[key] = source(new)
        a[key] = source(arrays.values(cat, new))
        assert arrays.read(cat, a) == oracle, key
    # from another array of the same category
    a = arrays.make(cat, cat.samples)
    a[:] = arrays.make(cat, new)
    assert arrays.read(cat, a) == new


@pytest.mark.parametrize("key, value, error, message", [
    (slice(0, 2), [1, 2, 3], ValueError, "attempt to assign sequence of size 3 to extended slice of size 2"),
    (slice(0, 2), [], ValueError, "attempt to assign sequence of size 0 to extended slice of size 2"),
    (slice(None, None, 2), (1,), ValueError, "attempt to assign sequence of size 1 to extended slice of size 2"),
    (slice(None), Sized([1]), ValueError, "attempt to assign sequence of size 1 to extended slice of size 4"),
    (slice(None), range(5), ValueError, "attempt to assign sequence of size 5 to extended slice of size 4"),
    (slice(4, 4), [1], ValueError, "attempt to assign sequence of size 1 to extended slice of size 0"),
    (slice(None), (x for x in [1, 2, 3, 4]), TypeError, "must assign iterable to extended slice"),
    (slice(None), iter([1, 2, 3, 4]), TypeError, "must assign iterable to extended slice"),
    (slice(None), {1, 2, 3, 4}, TypeError, "must assign iterable to extended slice"),
    (slice(None), {1: 1, 2: 2, 3: 3, 4: 4}, TypeError, "must assign iterable to extended slice"),
    (slice(None), 5, TypeError, "must assign iterable to extended slice"),
    (slice(None, None, 0), [1], ValueError, "slice step cannot be zero"),
])
def test_slice_assignment_keeps_the_size(arrays, key, value, error, message):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [1, 2, 3, 4])
    with pytest.raises(error, match=exact(message)):
        a[key] = value
    assert a[:] == [1, 2, 3, 4]
    assert not [c for c in arrays.args(cat) if c.startswith(("SqSetItem", "MpSetItems"))]


def test_element_wise_slice_assignment_stops_at_the_first_failure(arrays):
    a = arrays.make(BY_NAME["int32"], [1, 2, 3, 4])
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'str'")):
        a[:3] = [10, "x", 30]
    assert a[:] == [10, 2, 3, 4]
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'str'")):
        a[:3] = Sized([7, 8, "x"])
    assert a[:] == [7, 8, 3, 4]


def test_a_string_assigns_its_characters(arrays):
    objects = arrays.make(BY_NAME["object"], [1, 2, 3, 4])
    objects[1:4] = "xyz"
    assert objects[:] == [1, "x", "y", "z"]
    cat = BY_NAME["struct"]
    coordinates = arrays.make(cat, ["a", "b", "c"])
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'str'")):
        coordinates[0:3] = "xyz"
    assert arrays.read(cat, coordinates) == ["a", "b", "c"]


@pytest.mark.parametrize("bulk", [False, True])
@pytest.mark.parametrize("cat", [BY_NAME["int32"], BY_NAME["struct"]], ids=repr)
def test_slice_assignment_from_the_target_itself(arrays, cat, bulk):
    arrays.S.set_bulk(cat.interop, "MpSetItems", bulk)
    for key, source in [(slice(None, None, -1), lambda a: a), (slice(None, None, -1), View), (slice(1, None), Shifted)]:
        oracle = list(cat.samples)
        a = arrays.make(cat, oracle)
        a[key] = source(a)
        oracle[key] = source(oracle)
        assert arrays.read(cat, a) == oracle, key


def test_list_items_are_taken_before_the_first_write(arrays):
    source = []

    class Text(str):
        # looked up while the element is converted: Python code run in the middle of the assignment
        @property
        def __class__(self):
            source[1:] = ["changed", "changed"]
            return Text

    source[:] = [Text("a"), "b", "c"]
    a = arrays.make(BY_NAME["object"], [1, 2, 3])
    a[:] = source
    assert a[:] == ["a", "b", "c"]
    assert source[1:] == ["changed", "changed"]


@pytest.mark.parametrize("bulk", [False, True])
def test_slice_assignment_from_another_wrapper(arrays, bulk):
    cat = BY_NAME["int32"]
    arrays.S.set_bulk(cat.interop, "MpSetItems", bulk)
    a = arrays.make(cat, [1, 2, 3, 4])
    a[::2] = arrays.make(cat, [7, 8])
    assert a[:] == [7, 2, 8, 4]
    calls = [c for c in arrays.args(cat) if c.startswith(("MpSetItems", "SqSetItemNoChek"))]
    expected = ["MpSetItems(kind=0, 0, 2, 2)"]
    if not bulk:
        expected += ["SqSetItemNoChek(0, 7)", "SqSetItemNoChek(2, 8)"]
    assert calls == expected


def test_one_element_slice_with_a_step_beyond_32_bits(arrays):
    cat = BY_NAME["int32"]
    arrays.S.set_bulk(cat.interop, "MpSetItems", True)
    a = arrays.make(cat, [1, 2, 3, 4])
    a[0:1:2 ** 32] = arrays.make(cat, [7])
    a[3:2:-2 ** 32] = arrays.make(cat, [8])
    a[1:2:2 ** 40] = [9]
    assert a[:] == [7, 9, 3, 8]
    calls = [c for c in arrays.args(cat) if c.startswith(("MpSetItems", "SqSetItemNoChek"))]
    assert calls == ["MpSetItems(kind=0, 0, 1, 1)", "MpSetItems(kind=0, 3, 1, -1)", "SqSetItemNoChek(1, 9)"]


def test_net_failure_of_a_bulk_assignment(arrays):
    cat = BY_NAME["int32"]
    arrays.S.set_bulk(cat.interop, "MpSetItems", True)
    arrays.S.set_throw(cat.interop, "MpSetItems", "System.ArgumentException", "refused")
    a = arrays.make(cat, [1, 2])
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.ArgumentException): refused")):
        a[:] = arrays.make(cat, [3, 4])
    assert a[:] == [1, 2]


# ---- membership, search, order ---------------------------------------------------------------

@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_membership_and_search(arrays, cat):
    assert_search_follows(arrays.make(cat, cat.samples), cat.samples, cat.absent, lambda tag: arrays.value(cat, tag),
                          [(), (1,), (1, 3), (0, 4), (4, 4)], [(v, e, exact(m)) for v, e, m in cat.bad])


def test_search_arguments_reach_net_unchanged(arrays):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [5, 6, 5])
    assert a.index(5) == 0 and a.index(5, 1) == 2 and a.index(6, 0, 2) == 1
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ArgumentOutOfRangeException\)"):
        a.index(5, -1)  # not adjusted on this side
    assert arrays.args(cat) == ["IndexBy(0, 0, 0, 0, 5)", "IndexBy(1, 1, 0, 0, 5)", "IndexBy(1, 0, 1, 2, 6)",
                                "IndexBy(1, -1, 0, 0, 5)"]
    arrays.S.clear_arg_log()
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        a.index(5, 2 ** 31)
    with pytest.raises(OverflowError, match=int32_message(-2 ** 31 - 1)):
        a.index(5, 0, -2 ** 31 - 1)
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        a.index(5, start=1)
    with pytest.raises(TypeError):
        a.index()
    with pytest.raises(TypeError):
        a.count()
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'str'")):
        a.index("x", 2 ** 31)  # the element converts first
    assert arrays.args(cat) == []


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_sort_and_reverse(arrays, cat):
    def key(tag):
        return (tag is not None, tag if tag is not None else "")

    oracle = list(cat.sortable)
    a = arrays.make(cat, oracle)
    a.sort()
    assert arrays.read(cat, a) == sorted(oracle, key=key)
    a.reverse()
    assert arrays.read(cat, a) == sorted(oracle, key=key)[::-1]
    for args, kwargs in [((), {"reverse": True}), ((None, True), {}), ((), {"key": None, "reverse": 1})]:
        a.sort()
        a.sort(*args, **kwargs)
        assert arrays.read(cat, a) == sorted(oracle, key=key, reverse=True)
    a.reverse()
    before = arrays.read(cat, a)
    with pytest.raises(ValueError, match=exact("custom sorting key is not supported")):
        a.sort(key=len)
    with pytest.raises(ValueError, match=exact("custom sorting key is not supported")):
        a.sort(str, False)
    assert arrays.read(cat, a) == before
    sorts = [c for c in arrays.args(cat) if c.startswith(("Sort", "Reverse"))]
    assert sorts == ["Sort(0)", "Reverse()", "Sort(0)", "Sort(1)", "Sort(0)", "Sort(1)", "Sort(0)", "Sort(1)",
                     "Reverse()"]


# ---- concatenation and repetition -------------------------------------------------------------

CONCAT_OPERANDS = [
    lambda: [7, "s"],
    lambda: (7,),
    lambda: "ab",
    lambda: {"k": 1},
    lambda: iter([1, 2]),
    lambda: (i for i in [3]),
    lambda: range(2),
    lambda: Sized([None, 4]),
    lambda: {5},
    lambda: [],
]


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_concatenation(arrays, cat):
    a = arrays.make(cat, cat.samples)
    for make in CONCAT_OPERANDS:
        operand = make()
        tail = list(make())
        r = a + operand
        assert type(r) is list
        assert arrays.tags(cat, r[:4]) == cat.samples
        assert r[4:] == tail
    items = [object(), object()]
    r = a + items
    assert r[4] is items[0] and r[5] is items[1]  # the operand's items unconverted
    other = arrays.make(cat, cat.samples[:2])
    assert arrays.tags(cat, a + other) == cat.samples + cat.samples[:2]
    assert arrays.tags(cat, a + a) == cat.samples * 2
    for refused in (5, None, 2.5, object()):
        with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
            a + refused


class Short(Sized):
    """Reports one item more than it has."""

    def __len__(self):
        return len(self.items) + 1


def test_concatenation_takes_the_operand_before_reading_self(arrays):
    cat = BY_NAME["struct"]
    a = arrays.make(cat, ["a", "b"])
    with pytest.raises(LookupError, match=exact("operand item 0")):
        a + UnreadableItems([1, 2])
    with pytest.raises(IndexError):
        a + Short([1])
    assert not [c for c in arrays.args(cat) if c.startswith("SqGetItem")]


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_repetition(arrays, cat):
    a = arrays.make(cat, cat.samples)
    arrays.S.clear_arg_log()
    twice = a * 2
    assert arrays.tags(cat, twice) == cat.samples * 2
    assert all(twice[i] is twice[i + 4] for i in range(4))  # each element converted once
    assert [c for c in arrays.args(cat) if c.startswith("SqGetItem")] == [
        "SqGetItemNoCheck(%d)" % i for i in range(4)]
    assert arrays.tags(cat, 3 * a) == cat.samples * 3
    assert arrays.tags(cat, a * 1) == cat.samples
    assert arrays.tags(cat, arrays.make(cat, []) * 5) == []
    arrays.S.clear_log()
    for r in (a * 0, a * -3, 0 * a, -1 * a):
        assert r == [] and type(r) is list
    assert arrays.S.call_log() == []


@pytest.mark.parametrize("count", [2 ** 62, sys.maxsize])
def test_repetition_beyond_the_largest_list_reads_nothing(arrays, count):
    cat = BY_NAME["struct"]
    a = arrays.make(cat, ["a", "b"])
    with pytest.raises(MemoryError):
        a * count
    assert arrays.args(cat) == ["SqLength()"]


def test_in_place_operators_rebind_to_a_new_list(arrays):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [1, 2])
    b = a
    b += [3]
    assert type(b) is list and b == [1, 2, 3]
    c = a
    c *= 2
    assert type(c) is list and c == [1, 2, 1, 2]
    assert a[:] == [1, 2] and len(a) == 2
    assert not [e for e in arrays.args(cat) if e.startswith(("SqSetItem", "MpSetItems"))]


@pytest.mark.parametrize("name", ["append", "insert", "extend", "pop", "remove", "clear"])
def test_size_changing_members_are_absent(arrays, name):
    a = arrays.make(BY_NAME["int32"], [1])
    with pytest.raises(AttributeError):
        getattr(a, name)
    assert not hasattr(type(a), name)


# ---- failures part-way -------------------------------------------------------------------------

FAILING_READS = [
    lambda a: a[1],
    lambda a: a[0:3],
    lambda a: a[::-1],
    lambda a: a.copy(),
    lambda a: a * 2,
    lambda a: a + [0],
    lambda a: a + iter([0]),
    lambda a: api.PySequence_GetItem(a, 1),
]


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_an_element_written_before_a_failure_is_released(arrays, cat):
    tags = ["s0", "s1", "s2"] if cat.name == "object" else cat.samples[:3]
    a = arrays.make(cat, tags)
    arrays.S.set_fail_index(cat.interop, 1)
    message = exact("Proxy error(System.InvalidOperationException): the element at 1 cannot be read")
    assert blocks_left(FAILING_READS, a, RuntimeError, message) < 100  # one leaked element per read would be 400
    arrays.S.clear_fail_index(cat.interop)
    assert arrays.tags(cat, a[:]) == tags  # the fixture checks that every handle was released


def test_net_failures_reach_python(arrays):
    cat = BY_NAME["double"]
    a = arrays.make(cat, [1.0, 2.0])
    message = exact("Proxy error(System.InvalidOperationException): broken")
    operations = {
        "SqLength": lambda: len(a),
        "SqGetItem": lambda: a[0],
        "SqGetItemNoCheck": lambda: a[:],
        "SqSetItem": lambda: a.__setitem__(0, 1.5),
        "SqSetItemNoChek": lambda: a.__setitem__(slice(None), [1.5, 2.5]),
        "SqContains": lambda: 1.0 in a,
        "IndexBy": lambda: a.index(1.0),
        "CountOf": lambda: a.count(1.0),
        "Sort": lambda: a.sort(),
        "Reverse": lambda: a.reverse(),
    }
    for member, operation in operations.items():
        arrays.S.set_throw(cat.interop, member, "System.InvalidOperationException", "broken")
        with pytest.raises(RuntimeError, match=message):
            operation()
        arrays.S.clear_throw(cat.interop, member)
    # the length comes first, whatever the key or the other operand
    arrays.S.set_throw(cat.interop, "SqLength", "System.InvalidOperationException", "broken")
    for operation in (lambda: a["key"], lambda: a.__setitem__("key", 1.0), lambda: a.__delitem__("key"),
                      lambda: a.__delitem__(0), lambda: a + 5):
        with pytest.raises(RuntimeError, match=message):
            operation()
    arrays.S.clear_throw(cat.interop, "SqLength")
    assert a[:] == [1.0, 2.0]


def test_a_negative_length_without_an_error_is_not_taken_as_a_size(arrays):
    cat = BY_NAME["int32"]
    a = arrays.make(cat, [1, 2])
    arrays.S.set_length_bias(cat.interop, -4)
    message = exact("a .NET call reported a failure without an exception")
    for operation in (len, lambda a: a.length, lambda a: a[0], lambda a: a[:], lambda a: a.copy(), lambda a: a * 2,
                      lambda a: a + [1], lambda a: a.__setitem__(slice(None), [])):
        with pytest.raises(SystemError, match=message):
            operation(a)


# ---- the type's own slots ---------------------------------------------------------------------

def slot_operations(arrays, cat):
    """Every slot and method of the array surface, on a two-element array."""
    x, y = arrays.values(cat, cat.sortable[:2])
    return [
        lambda a: len(a), lambda a: a.length, lambda a: a[0], lambda a: a[0:2], lambda a: list(a),
        lambda a: a.__setitem__(1, y), lambda a: a.__setitem__(slice(0, 1), [x]),
        lambda a: x in a, lambda a: a.contains(x), lambda a: a.index(x), lambda a: a.count(x),
        lambda a: a.sort(), lambda a: a.reverse(), lambda a: a.copy(), lambda a: a + [1], lambda a: a * 2,
        lambda a: api.PySequence_GetItem(a, 0), lambda a: api.PySequence_SetItem(a, 0, x),
    ]


@pytest.mark.parametrize("cat", CATEGORIES + OTHER_CLASS_ARRAYS, ids=repr)
def test_every_operation_runs_the_generic_delegates(clr, arrays, cat):
    a = arrays.make(cat, cat.sortable[:2])
    assert isinstance(a, clr.gis._wrpgen._interop._ArrayWrapper)
    own = tuple(GENERIC + p + cat.hash + "." for p in ("SiApiArray_", "SiApiEnumerable_", "SiApiEnumerator_"))
    for operation in slot_operations(arrays, cat):
        clr.standin.clear_log()
        operation(a)
        calls = clr.standin.call_log()
        assert [c for c in calls if c.startswith(own)], calls
        assert not [c for c in calls if c.startswith("Zorvik.WrpGen.Interop.SiApi")], calls
    lst = clr.tt.gn_wrap(arrays.g._ListWrapper_62BB5C86, clr.tt.gn_new_collection("Standin.List", [], []))
    assert not isinstance(lst, clr.gis._wrpgen._interop._ArrayWrapper)


@pytest.mark.parametrize("cat", CATEGORIES, ids=repr)
def test_uninitialised_instances_refuse_every_operation(arrays, cat):
    t = getattr(arrays.g, cat.type_name)
    empty = t.__new__(t)
    message = exact("'%s.%s' object is not initialized" % (MODULE, cat.type_name))
    operations = slot_operations(arrays, cat) + [
        lambda a: a * 0, lambda a: a * -1, lambda a: a + 5, lambda a: a.__delitem__(0),
        lambda a: a.__delitem__(slice(None)), lambda a: iter(a), lambda a: api.PySequence_DelItem(a, 0),
        lambda a: a.__getitem__("key"),
    ]
    arrays.S.clear_log()
    for operation in operations:
        with pytest.raises(TypeError, match=message):
            operation(empty)
    assert arrays.S.call_log() == []
    del empty


# ---- hosts that cannot bind -------------------------------------------------------------------

UNUSABLE = {
    "wrap": ["wrap", "_ArrayWrapper_A4A29720", "Standin.Array", [1]],
    "new": ["new", "_ArrayWrapper_A4A29720"],
    "other": ["wrap", "_ArrayWrapper_1BA766B5", "Standin.Array"],
    "list": ["converted", "array", "A4A29720", [1]],
}


@pytest.mark.parametrize("missing, named, chained, other_usable", [
    # the first missing delegate in binding order is named
    ("SiApiArray_A4A29720:Sort;SiApiArray_A4A29720:SqSetItemNoChek", "SiApiArray_A4A29720:SqSetItemNoChek", False,
     True),
    ("SiApiArray_A4A29720:btp_ReInterpretObj", "SiApiArray_A4A29720:btp_ReInterpretObj", False, True),
    ("SiApiEnumerable_A4A29720:GetEnumerator", "SiApiEnumerable_A4A29720:GetEnumerator", True, True),
])
def test_a_missing_delegate_makes_the_type_unusable(unbound_host, missing, named, chained, other_usable):
    missing = ";".join(GENERIC + m for m in missing.split(";"))
    interop, member = named.split(":")
    r = unbound_host(missing, UNUSABLE)
    assert r["wrap"] == r["new"] == binding_chain(GENERIC + interop, member, referenced=chained)
    assert (r["other"] is None) is other_usable
    assert r["list"][0] == 2


def test_a_broken_common_array_host_makes_every_array_type_unusable(unbound_host):
    interop = "Zorvik.WrpGen.Interop.SiApiArray"
    r = unbound_host(interop + ":SqLength", UNUSABLE)
    assert r["wrap"] == r["new"] == r["other"] == binding_chain(interop, "SqLength", referenced=True)
    assert r["list"][0] == 2
