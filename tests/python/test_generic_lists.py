"""Generic List<T>, IList<T> and ICollection<T> wrappers, with a Python list as the oracle: item and
slice access, assignment and deletion, the list methods as .NET receives them (the argument log),
concatenation and repetition, failures part-way, hosts that cannot bind, and instances made
without a .NET object."""

import ctypes
import gc
import sys

import pytest

from support import COORDINATE, NOT_FOUND, Index, binding_chain, exact, new_collection

PREFIX = "Zorvik.WrpGen.Generic."
LIST_OF_COORDINATE = "System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]"
NOT_INT32 = "the index (%d) is out of the INT32 range"
MODIFIED = "the collection was modified during the operation"
NOT_ITERABLE = "argument must be iterable or sequence"
REFUSED_SOURCE = "must assign iterable to extended slice"
HOST_WORDS = {"List": "SiApiList", "IList": "SiApiCntList", "ICol": "SiApiCntCollection"}


class Cat:
    """A wrapper type and the category of its elements. Tests speak of elements by token (a
    small int, or None for a null element); `key` maps what the wrapper yields back to the key
    of a token, so that a Python list of keys is the oracle."""

    def __init__(self, kind, hash_, form, element=None, struct=False, label=None):
        self.kind, self.hash, self.form, self.element, self.struct = kind, hash_, form, element, struct
        self.label = label or (element.rsplit(".", 1)[-1] if element else form)
        self.type_name = "_%sWrapper_%s" % (kind, hash_)
        self.own = "%s_%s" % (HOST_WORDS[kind], hash_)
        # an IList takes its length, Add, Remove, Clear and SqContains from the ICol host
        self.col = "%s_%s" % (HOST_WORDS["ICol" if kind == "IList" else kind], hash_)
        self.nullable = form in ("string", "nested") or (form == "object" and not struct)

    def __repr__(self):
        return "%s-%s" % (self.type_name, self.label)

    def token_key(self, t):
        if t is None:
            return None
        return {"int32": t, "string": str(t), "object": str(t), "nested": (str(t),)}[self.form]

    def key(self, v):
        if v is None or self.form in ("int32", "string"):
            return v
        if self.form == "nested":
            return tuple(str(c) for c in v)
        return str(v)

    def logged(self, t):
        """How the argument log shows the element of token t passed as a Python value."""
        if self.form == "int32":
            return str(t)
        if self.form == "string":
            return "null" if t is None else "str"
        if self.form == "nested":
            return "kind=0"  # a wrapper (Python lists and sequences are kinds 2 and 3)
        if self.struct:
            return "kind=1"
        return "null" if t is None else "handle"


INT32 = Cat("List", "A4A29720", "int32")
STRING = Cat("List", "CBE911FC", "string")
COORD = Cat("List", "62BB5C86", "object", COORDINATE, struct=True)
LAYER = Cat("List", "19CE0548", "object", "Zorvik.Gis.VectorLayer")
GRAPHICAL = Cat("List", "A7B36481", "object", "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.GraphicalObject")
NESTED = Cat("List", "9DFEBCC6", "nested", label="List<Coordinate>")
FIELD = Cat("IList", "AAA43266", "object", "Zorvik.Gis.Common.Formats.DBase.DBaseField", struct=True)
ISTRING = Cat("IList", "CBE911FC", "string")
EDGE = Cat("ICol", "FD95F768", "object", "Zorvik.Gis.Topology.Graph.Edge")

LISTS = [INT32, STRING, COORD, LAYER, GRAPHICAL, NESTED]
INDEXED = LISTS + [FIELD, ISTRING]
ALL = INDEXED + [EDGE]


class Seq:
    """A sized sequence that is neither a list nor a tuple; `on_get(i)` runs before each item read."""

    def __init__(self, items, on_get=None):
        self.items, self.on_get = list(items), on_get

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        if self.on_get:
            self.on_get(i)
        return self.items[i]


def generator(items):
    yield from items


class Lists:
    def __init__(self, clr):
        self.clr = clr
        self.s = clr.standin
        self.g = clr.gis._wrpgen._generic

    def handle(self, cat, t):
        new = self.clr.new
        if t is None:
            return None
        if cat.form == "int32":
            return new("System.Int32", value=t)
        if cat.form == "string":
            return new("System.String", text=str(t))
        if cat.form == "object":
            return new(cat.element, text=str(t), struct=cat.struct)
        return new_collection(self.clr, [new(COORDINATE, text=str(t), struct=True)], LIST_OF_COORDINATE)

    def collection(self, cat, tokens, assignable=()):
        return new_collection(self.clr, [self.handle(cat, t) for t in tokens], assignable=assignable)

    def make(self, cat, tokens, **kw):
        return self.clr.tt.gn_wrap(getattr(self.g, cat.type_name), self.collection(cat, tokens, **kw))

    def values(self, cat, tokens):
        """Python values of the tokens, as the wrapper takes them as arguments."""
        if cat.form == "int32":
            return list(tokens)
        if cat.form == "string":
            return [None if t is None else str(t) for t in tokens]
        return list(self.make(cat, tokens))

    def keys(self, cat, x):
        return [cat.key(v) for v in x]

    def expect(self, cat, tokens):
        return [cat.token_key(t) for t in tokens]

    def log(self, *members):
        """The argument log without the namespace, only `members` when given."""
        out = [e[len(PREFIX):] for e in self.s.arg_log()]
        if members:
            out = [e for e in out if e.split(".", 1)[1].split("(", 1)[0] in members]
        return out

    def clear(self):
        self.s.clear_arg_log()
        self.s.clear_log()


@pytest.fixture
def lists(clr):
    return Lists(clr)


def raised(f):
    try:
        f()
    except Exception as e:
        return type(e), str(e)
    return None


# ---- reading ----------------------------------------------------------------------------------

ELEMENT_TYPES = {"int32": int, "string": str}
SLICES = [slice(None), slice(1, 4), slice(None, None, -1), slice(None, None, 2), slice(-3, None), slice(5, 1, -2),
          slice(100, None), slice(None, None, -100), slice(1, 1), slice(-100, 100, 3), slice(2**40, -2**40, -2**40)]


@pytest.mark.parametrize("cat", INDEXED, ids=repr)
def test_reads_match_a_python_list(lists, cat):
    tokens = [3, None, 1, 4, 1, 5, 9] if cat.nullable else [3, 2, 1, 4, 1, 5, 9]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    assert len(x) == x.length == len(oracle)
    assert [cat.key(x[i]) for i in range(-len(oracle), len(oracle))] == oracle + oracle
    assert lists.keys(cat, reversed(x)) == oracle[::-1]
    for s in SLICES:
        got = x[s]
        assert type(got) is list
        assert lists.keys(cat, got) == oracle[s], s
    element = x[0]
    if cat.form == "nested":
        assert type(element).__name__ == "_ListWrapper_62BB5C86"
    elif cat.form == "object":
        assert type(element).__name__ == cat.label
    else:
        assert type(element) is ELEMENT_TYPES[cat.form]
    if cat.nullable:
        assert x[1] is None
    with pytest.raises(AttributeError):
        x.length = 1


def test_ilist_takes_its_length_from_the_icol_host(lists):
    x = lists.make(FIELD, [1, 2])
    lists.clear()
    assert len(x) == x.length == 2 and str(x[-1]) == "2"
    assert lists.log() == ["SiApiCntCollection_AAA43266.SqLength()"] * 3 + ["SiApiCntList_AAA43266.SqGetItem(1)"]


# ---- integer keys -----------------------------------------------------------------------------

# key, and the index it reaches or the error it raises (for reading, assigning and deleting alike)
KEYS = [
    (2, 2), (-1, 4), (-5, 0), (True, 1), (False, 0), (Index(3), 3),
    (5, (IndexError, "list index out of range")),
    (-6, (IndexError, "list index out of range")),  # still negative: .NET answers
    (2**31, (OverflowError, NOT_INT32 % 2**31)),
    (-2**31 - 6, (OverflowError, NOT_INT32 % (-2**31 - 1))),  # after adding the length once
    (2**63, (IndexError, "cannot fit 'int' into an index-sized integer")),
    (-2**63 - 1, (IndexError, "cannot fit 'int' into an index-sized integer")),
    (Index(2**64), (IndexError, "cannot fit 'Index' into an index-sized integer")),
    ("1", (TypeError, "list indices must be integers or slices, not str")),
    (1.0, (TypeError, "list indices must be integers or slices, not float")),
    (None, (TypeError, "list indices must be integers or slices, not NoneType")),
    ((1,), (TypeError, "list indices must be integers or slices, not tuple")),
]


@pytest.mark.parametrize("cat", [INT32, ISTRING, COORD], ids=repr)
@pytest.mark.parametrize("key, reached", KEYS, ids=[repr(k) for k, _ in KEYS])
def test_integer_keys(lists, cat, key, reached):
    tokens = [0, 1, 2, 3, 4]
    x = lists.make(cat, tokens)
    (value,) = lists.values(cat, [7])
    oracle = lists.expect(cat, tokens)

    def delete():
        del x[key]

    def assign():
        x[key] = value

    lists.clear()
    if isinstance(reached, int):
        assert cat.key(x[key]) == oracle[reached]
        assign()
        oracle[reached] = cat.token_key(7)
        assert lists.keys(cat, x) == oracle
        delete()
        del oracle[reached]
        assert lists.keys(cat, x) == oracle
        assert lists.log("SqGetItem", "SqSetItem", "RemoveAt") == [
            "%s.SqGetItem(%d)" % (cat.own, reached), "%s.SqSetItem(%d, %s)" % (cat.own, reached, cat.logged(7)),
            "%s.RemoveAt(%d)" % (cat.own, reached)]
        return
    for op in (lambda: x[key], assign, delete):
        assert raised(op) == reached
    assert lists.keys(cat, x) == oracle
    sent = lists.log("SqGetItem", "SqSetItem", "RemoveAt")
    if key in (5, -6):
        i = key if key > 0 else key + 5
        assert sent == ["%s.SqGetItem(%d)" % (cat.own, i), "%s.SqSetItem(%d, %s)" % (cat.own, i, cat.logged(7)),
                        "%s.RemoveAt(%d)" % (cat.own, i)]
    else:
        assert sent == []


@pytest.mark.parametrize("cat", [INT32, ISTRING], ids=repr)
def test_sequence_slots(lists, cat):
    # the item slots C code reaches through PySequence_*: CPython adds the length to a negative index
    api = ctypes.pythonapi
    api.PySequence_GetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
    api.PySequence_GetItem.restype = ctypes.py_object
    api.PySequence_SetItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t, ctypes.py_object]
    api.PySequence_DelItem.argtypes = [ctypes.py_object, ctypes.c_ssize_t]
    x = lists.make(cat, [0, 1, 2])
    oracle = lists.expect(cat, [0, 1, 2])
    (value,) = lists.values(cat, [7])
    lists.clear()
    assert cat.key(api.PySequence_GetItem(x, -1)) == oracle[-1]
    assert api.PySequence_SetItem(x, -3, value) == 0
    assert api.PySequence_DelItem(x, 1) == 0
    assert lists.keys(cat, x) == lists.expect(cat, [7, 2])
    assert lists.log("SqGetItem", "SqSetItem", "RemoveAt") == [
        "%s.SqGetItem(2)" % cat.own, "%s.SqSetItem(0, %s)" % (cat.own, cat.logged(7)), "%s.RemoveAt(1)" % cat.own]
    for i, exc, message in ((5, IndexError, "list index out of range"), (2**31, OverflowError, NOT_INT32 % 2**31)):
        assert raised(lambda: api.PySequence_GetItem(x, i)) == (exc, message)
        assert raised(lambda: api.PySequence_SetItem(x, i, value)) == (exc, message)
        assert raised(lambda: api.PySequence_DelItem(x, i)) == (exc, message)
    assert lists.keys(cat, x) == lists.expect(cat, [7, 2])


# value that the element converter refuses, and its message
BAD_VALUES = {
    INT32: [("s", TypeError, "integer argument expected, got 'str'"),
            (True, TypeError, "integer argument expected, got 'bool'"),
            (2**31, OverflowError, "value '2147483648' is out of the INT32 range"),
            (-2**31 - 1, OverflowError, "value '-2147483649' is out of the INT32 range")],
    STRING: [(5, TypeError, "can't build String from 'int'"), (b"x", TypeError, "can't build String from 'bytes'")],
    COORD: [(None, TypeError, "can't build Coordinate value from 'NoneType'"),
            (5, TypeError, "can't build Coordinate value from 'int'")],
    LAYER: [("x", TypeError, "can't build VectorLayer value from 'str'")],
    NESTED: [(5, TypeError, "can't build List value from 'int'"),
             ({1}, TypeError, "can't build List value from 'set'")],
    FIELD: [(None, TypeError, "can't build DBaseField value from 'NoneType'")],
    EDGE: [(5, TypeError, "can't build Edge value from 'int'")],
}
BAD = [(cat, v, e, m) for cat, cases in BAD_VALUES.items() for v, e, m in cases]


@pytest.mark.parametrize("cat, value, exc, message", BAD, ids=["%r-%r" % (c, v) for c, v, _, _ in BAD])
def test_refused_elements_reach_no_delegate(lists, cat, value, exc, message):
    x = lists.make(cat, [1, 2])
    lists.clear()
    ops = [lambda: x.append(value), lambda: value in x, lambda: x.contains(value), lambda: x.count(value),
           lambda: x.remove(value), lambda: x.extend([value])]
    if cat.kind != "ICol":
        def assign():
            x[0] = value

        def assign_slice():
            x[0:1] = [value]
        ops += [assign, assign_slice, lambda: x.insert(0, value), lambda: x.index(value)]
    for op in ops:
        assert raised(op) == (exc, message)
    assert lists.log("Add", "SqContains", "CountOf", "Remove", "SqSetItem", "SqSetItemNoChek", "Insert",
                     "IndexBy") == []
    assert lists.keys(cat, x) == lists.expect(cat, [1, 2])


@pytest.mark.parametrize("cat", [LAYER, STRING, NESTED, EDGE], ids=repr)
def test_none_is_a_null_element(lists, cat):
    x = lists.make(cat, [None, 1])
    x.append(None)
    assert lists.keys(cat, x) == [None, cat.token_key(1), None]
    assert x.count(None) == 2 and None in x and x.contains(None)
    x.remove(None)
    assert lists.keys(cat, x) == [cat.token_key(1), None]


def test_nested_elements_from_python_and_net(lists):
    x = lists.make(NESTED, [1])
    (c,) = lists.values(COORD, [5])
    other = lists.make(COORD, [7, 8])
    lists.clear()
    x.append([c, c])
    x.append((c,))
    x.append(other)
    x.append(None)
    x[0] = [c]
    assert lists.keys(NESTED, x) == [("5",), ("5", "5"), ("5",), ("7", "8"), None]
    assert x.index([c, c]) == 1 and [c] in x and x.count((c,)) == 2
    assert lists.log("Add", "SqSetItem") == [
        "SiApiList_9DFEBCC6.Add(kind=2)", "SiApiList_9DFEBCC6.Add(kind=3)", "SiApiList_9DFEBCC6.Add(kind=0)",
        "SiApiList_9DFEBCC6.Add(kind=0)", "SiApiList_9DFEBCC6.SqSetItem(0, kind=2)"]
    # a Python element .NET cannot read fails in .NET's read of it
    with pytest.raises(TypeError, match="^can't build Coordinate value from 'int'$"):
        x.append([c, 5])
    assert len(x) == 5


# ---- slices -----------------------------------------------------------------------------------

# slice deleted from 10 elements, and (start, count, step) as MpRemoveItems receives them
DELETIONS = [
    (slice(1, 5, 2), (3, 2, -2)),
    (slice(1, 4), (1, 3, -1)),
    (slice(3, 0, -1), (1, 3, -1)),
    (slice(5, 5), (5, 0, -1)),
    (slice(None), (0, 10, -1)),
    (slice(None, None, -1), (0, 10, -1)),
    (slice(None, None, 3), (9, 4, -3)),
    (slice(-3, None, -3), (7, 3, -3)),
    (slice(20, None), (10, 0, -1)),
    (slice(0, 1, 2**32), (0, 1, -1)),        # one element: only the step's sign is passed
    (slice(9, 8, -2**40), (9, 1, -1)),
    (slice(None, None, 2**40), (0, 1, -1)),
    (slice(4, 2**40, 2**33), (4, 1, -1)),
]


@pytest.mark.parametrize("cat", [INT32, ISTRING], ids=repr)
@pytest.mark.parametrize("s, sent", DELETIONS, ids=[repr(s) for s, _ in DELETIONS])
def test_slice_deletion(lists, cat, s, sent):
    x = lists.make(cat, range(10))
    oracle = lists.expect(cat, range(10))
    lists.clear()
    del x[s]
    del oracle[s]
    assert lists.keys(cat, x) == oracle
    assert lists.log("MpRemoveItems") == ["%s.MpRemoveItems(%d, %d, %d)" % ((cat.own,) + sent)]


@pytest.mark.parametrize("s, exc, message", [
    (slice(None, None, 0), ValueError, "slice step cannot be zero"),
    (slice("a", None), TypeError, "slice indices must be integers or None or have an __index__ method"),
    (slice(None, 1.5), TypeError, "slice indices must be integers or None or have an __index__ method"),
])
def test_bad_slices(lists, s, exc, message):
    x = lists.make(INT32, range(4))
    lists.clear()
    for op in (lambda: x[s], lambda: x.__setitem__(s, [1]), lambda: x.__delitem__(s)):
        assert raised(op) == (exc, message)
    assert lists.log() == ["SiApiList_A4A29720.SqLength()"] * 3


ASSIGNED = [slice(1, 4), slice(None, None, 2), slice(None, None, -1), slice(7, 2, -2), slice(2, 2), slice(0, 1, 2**32),
            slice(-1, -2**40, -2**40)]
SOURCES = {"list": list, "tuple": tuple, "sequence": Seq}


@pytest.mark.parametrize("cat", INDEXED, ids=repr)
@pytest.mark.parametrize("source", SOURCES)
def test_slice_assignment(lists, cat, source):
    tokens = list(range(10))
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    for k, s in enumerate(ASSIGNED):
        n = len(range(*s.indices(10)))
        new = [20 + k + j for j in range(n)]
        x[s] = SOURCES[source](lists.values(cat, new))
        oracle[s] = lists.expect(cat, new)
        assert lists.keys(cat, x) == oracle, s


def test_slice_assignment_writes_with_the_step_passed(lists):
    x = lists.make(INT32, range(10))
    lists.clear()
    x[7:2:-2] = [1, 2, 3]
    x[0:1:2**32] = Seq([4])
    assert lists.log("SqSetItemNoChek") == [
        "SiApiList_A4A29720.SqSetItemNoChek(7, 1)", "SiApiList_A4A29720.SqSetItemNoChek(5, 2)",
        "SiApiList_A4A29720.SqSetItemNoChek(3, 3)", "SiApiList_A4A29720.SqSetItemNoChek(0, 4)"]


def test_a_str_is_a_sized_sequence_source(lists):
    x = lists.make(STRING, range(4))
    x[1:3] = "ab"
    assert list(x) == ["0", "a", "b", "3"]


@pytest.mark.parametrize("s, size, n", [
    (slice(1, 3), 1, 2), (slice(0, 0), 2, 0), (slice(None), 5, 4), (slice(None, None, 2), 1, 2),
    (slice(None, None, -1), 0, 4),
])
@pytest.mark.parametrize("source", ["list", "tuple", "sequence", "wrapper"])
def test_slice_assignment_size_mismatch(lists, s, size, n, source):
    x = lists.make(INT32, range(4))
    items = list(range(50, 50 + size))
    src = lists.make(INT32, items) if source == "wrapper" else SOURCES[source](items)
    lists.clear()
    message = "attempt to assign sequence of size %d to extended slice of size %d" % (size, n)
    with pytest.raises(ValueError, match=exact(message)):
        x[s] = src
    assert list(x) == [0, 1, 2, 3]
    assert lists.log("MpSetItems", "SqSetItemNoChek") == []


@pytest.mark.parametrize("source", [lambda: generator([1, 2]), lambda: {1, 2}, lambda: {1: 1, 2: 2},
                                    lambda: iter([1, 2]), lambda: 5, lambda: None],
                         ids=["generator", "set", "dict", "iterator", "int", "None"])
def test_refused_slice_sources(lists, source):
    x = lists.make(INT32, range(4))
    with pytest.raises(TypeError, match=exact(REFUSED_SOURCE)):
        x[0:2] = source()
    assert list(x) == [0, 1, 2, 3]


@pytest.mark.parametrize("cat", INDEXED, ids=repr)
def test_slice_assignment_from_itself(lists, cat):
    tokens = list(range(10))
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    x[::-1] = x
    oracle[::-1] = oracle
    assert lists.keys(cat, x) == oracle
    x[:] = x
    assert lists.keys(cat, x) == oracle


@pytest.mark.parametrize("cat", [INT32, FIELD], ids=repr)
@pytest.mark.parametrize("accept", [True, False])
def test_bulk_slice_assignment(lists, cat, accept):
    x = lists.make(cat, range(10))
    src = lists.make(cat, [20, 21, 22])
    one = lists.make(cat, [30])
    oracle = lists.expect(cat, range(10))
    lists.s.set_bulk(PREFIX + cat.own, "MpSetItems", accept)
    lists.clear()
    x[7:2:-2] = src
    x[0:1:2**32] = one
    oracle[7:2:-2] = lists.expect(cat, [20, 21, 22])
    oracle[0] = cat.token_key(30)
    assert lists.keys(cat, x) == oracle
    bulk = ["%s.MpSetItems(kind=0, 7, 3, -2)" % cat.own, "%s.MpSetItems(kind=0, 0, 1, 1)" % cat.own]
    element = lists.log("SqSetItemNoChek")
    if accept:
        assert lists.log("MpSetItems", "SqSetItemNoChek") == bulk
    else:
        assert lists.log("MpSetItems") == bulk
        assert [e.split("(")[1].split(",")[0] for e in element] == ["7", "5", "3", "0"]


def test_slice_source_is_read_whole_before_the_first_write(lists):
    x = lists.make(INT32, range(5))
    reads = []

    def on_get(i):
        reads.append(lists.log("SqSetItemNoChek"))
        if i == 2:
            raise LookupError("source broken")

    with pytest.raises(LookupError, match="^source broken$"):
        x[0:3] = Seq([7, 8, 9], on_get)
    assert reads == [[], [], []]
    assert list(x) == [0, 1, 2, 3, 4]
    # a conversion failing part-way keeps what was written before it
    with pytest.raises(TypeError, match="^integer argument expected, got 'str'$"):
        x[0:4] = [7, 8, "bad", 9]
    assert list(x) == [7, 8, 2, 3, 4]


# ---- methods, as .NET receives them -----------------------------------------------------------

# pop arguments, what Pop receives (None: refused before .NET), and the index popped or the error
POPS = [
    ((), (0, 0), -1),
    ((1,), (1, 1), 1),
    ((-1,), (1, -1), -1),
    ((-5,), (1, -5), 0),
    ((True,), (1, 1), 1),
    ((None,), (1, 0), 0),  # kept: None pops the first element
    ((Index(2),), (1, 2), 2),
    ((5,), (1, 5), (IndexError, "pop index out of range")),
    ((-6,), (1, -6), (IndexError, "pop index out of range")),
    ((2**31,), None, (OverflowError, NOT_INT32 % 2**31)),
    ((-2**31 - 1,), None, (OverflowError, NOT_INT32 % (-2**31 - 1))),
    ((1, 2), None, (TypeError, "pop() takes at most 1 argument (2 given)")),
    (("a",), None, (TypeError, "argument should be integer or None, not 'str'")),
    ((1.0,), None, (TypeError, "argument should be integer or None, not 'float'")),
]


@pytest.mark.parametrize("cat", [INT32, ISTRING, COORD], ids=repr)
@pytest.mark.parametrize("args, sent, popped", POPS, ids=[repr(a) for a, _, _ in POPS])
def test_pop(lists, cat, args, sent, popped):
    tokens = [0, 1, 2, 3, 4]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    lists.clear()
    if isinstance(popped, int):
        assert cat.key(x.pop(*args)) == oracle.pop(popped)
    else:
        assert raised(lambda: x.pop(*args)) == popped
    assert lists.keys(cat, x) == oracle
    assert lists.log("Pop") == ([] if sent is None else ["%s.Pop(%d, %d)" % ((cat.own,) + sent)])


def test_pop_from_empty_list(lists):
    x = lists.make(ISTRING, [])
    for args in ((), (0,), (None,)):
        with pytest.raises(IndexError, match="^pop from empty list$"):
            x.pop(*args)


@pytest.mark.parametrize("cat", [INT32, ISTRING, NESTED], ids=repr)
def test_insert_passes_the_index_unchanged(lists, cat):
    x = lists.make(cat, [0, 1])
    oracle = lists.expect(cat, [0, 1])
    v = lists.values(cat, [5, 6, 7])
    lists.clear()
    x.insert(0, v[0])
    x.insert(3, v[1])
    x.insert(True, v[2])
    for i, t in ((0, 5), (3, 6), (1, 7)):
        oracle.insert(i, cat.token_key(t))
    assert lists.keys(cat, x) == oracle
    # no adjustment or clamping: .NET refuses what a Python list would take
    for i in (-1, 100):
        with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ArgumentOutOfRangeException\): "):
            x.insert(i, v[0])
    with pytest.raises(OverflowError, match=exact(NOT_INT32 % 2**31)):
        x.insert(2**31, v[0])
    with pytest.raises(OverflowError, match="^Python int too large to convert to C ssize_t$"):
        x.insert(2**70, v[0])
    with pytest.raises(TypeError, match="^'str' object cannot be interpreted as an integer$"):
        x.insert("0", v[0])
    assert lists.keys(cat, x) == oracle
    assert [e.split("(")[1].split(",")[0] for e in lists.log("Insert")] == ["0", "3", "1", "-1", "100"]


def test_insert_converts_the_element_before_checking_the_index(lists):
    x = lists.make(INT32, [])
    with pytest.raises(TypeError, match="^integer argument expected, got 'str'$"):
        x.insert(2**31, "a")


# index arguments after the element, the flags and bounds IndexBy receives, and the result
INDEXES = [
    ((), (0, 0, 0, 0), 1),
    ((2,), (1, 2, 0, 0), 4),
    ((2, 4), (1, 2, 1, 4), None),
    ((0, 5), (1, 0, 1, 5), 1),
    ((5, 5), (1, 5, 1, 5), None),
]


@pytest.mark.parametrize("cat", [INT32, ISTRING, COORD], ids=repr)
def test_index_and_count(lists, cat):
    tokens = [0, 1, 2, 3, 1]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    one, absent = lists.values(cat, [1, 9])
    for args, sent, found in INDEXES:
        lists.clear()
        if found is None:
            with pytest.raises(ValueError, match="^value is not in list$"):
                x.index(one, *args)
            with pytest.raises(ValueError):
                oracle.index(cat.token_key(1), *args)
        else:
            assert x.index(one, *args) == found == oracle.index(cat.token_key(1), *args)
        assert lists.log("IndexBy") == ["%s.IndexBy(%d, %d, %d, %d, %s)" % ((cat.own,) + sent + (cat.logged(1),))]
    with pytest.raises(ValueError, match="^value is not in list$"):
        x.index(absent)
    lists.clear()
    assert x.count(one) == 2 and x.count(absent) == 0
    assert lists.log() == ["%s.CountOf(%s)" % (cat.own, cat.logged(t)) for t in (1, 9)]


def test_index_bounds(lists):
    x = lists.make(INT32, [0, 1, 2])
    lists.clear()
    # bounds go to .NET as they are: a negative one is its error
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ArgumentOutOfRangeException\): "):
        x.index(1, -1)
    for args, value in (((2**31,), 2**31), ((0, 2**31), 2**31), ((0, -2**31 - 1), -2**31 - 1)):
        with pytest.raises(OverflowError, match=exact(NOT_INT32 % value)):
            x.index(1, *args)
    with pytest.raises(TypeError, match=r"index\(\) takes no keyword arguments$"):
        x.index(1, start=0)
    with pytest.raises(TypeError, match="^integer argument expected, got 'str'$"):
        x.index("1")
    assert lists.log() == ["SiApiList_A4A29720.IndexBy(1, -1, 0, 0, 1)"]


@pytest.mark.parametrize("cat", [INT32, STRING, COORD, FIELD, ISTRING], ids=repr)
def test_sort_and_reverse(lists, cat):
    tokens = [3, 1, 4, 1, 5, 9, 2, 6]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    lists.clear()
    x.sort()
    assert lists.keys(cat, x) == sorted(oracle)
    x.reverse()
    assert lists.keys(cat, x) == sorted(oracle)[::-1]
    x.sort(key=None)
    x.sort(reverse=True)
    assert lists.keys(cat, x) == sorted(oracle, reverse=True)
    x.sort(None, False)
    x.sort(None, True)
    x.sort(reverse=0)
    assert lists.log("Sort", "Reverse") == [
        "%s.%s" % (cat.own, m) for m in ("Sort(0)", "Reverse()", "Sort(0)", "Sort(1)", "Sort(0)", "Sort(1)", "Sort(0)")]
    lists.clear()
    for call in (lambda: x.sort(key=len), lambda: x.sort(str, True), lambda: x.sort(key=lambda v: v, reverse=True)):
        with pytest.raises(ValueError, match="^custom sorting key is not supported$"):
            call()
    with pytest.raises(TypeError):
        x.sort(order=1)
    assert lists.log() == []
    assert lists.keys(cat, x) == sorted(oracle)


@pytest.mark.parametrize("cat", ALL, ids=repr)
def test_append_remove_clear_contains(lists, cat):
    tokens = [1, 2, 3, 2]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    two, four, absent = lists.values(cat, [2, 4, 9])
    lists.clear()
    x.append(four)
    x.remove(two)
    oracle.append(cat.token_key(4))
    oracle.remove(cat.token_key(2))
    assert lists.keys(cat, x) == oracle
    assert (two in x, absent in x, x.contains(four), x.contains(absent)) == (True, False, True, False)
    with pytest.raises(ValueError, match=r"^list\.remove\(x\): x not in list$"):
        x.remove(absent)
    assert len(x) == x.length == 4
    x.clear()
    assert list(x) == [] and len(x) == 0
    c = cat.col
    assert lists.log("Add", "Remove", "SqContains", "Clear") == [
        "%s.Add(%s)" % (c, cat.logged(4)), "%s.Remove(%s)" % (c, cat.logged(2))] + [
        "%s.SqContains(%s)" % (c, cat.logged(t)) for t in (2, 9, 4, 9)] + [
        "%s.Remove(%s)" % (c, cat.logged(9)), "%s.Clear()" % c]
    if cat.kind == "IList":
        # the length from the ICol host; counting from the IList host
        assert {e.split(".")[0] for e in lists.log("SqLength")} == {cat.col}
        lists.clear()
        x.count(absent)
        assert lists.log() == ["%s.CountOf(%s)" % (cat.own, cat.logged(9))]


# extend source, and the count EnsureCapacity receives (None: not called)
EXTENDS = [
    ("list", lambda v: list(v), 2),
    ("tuple", lambda v: tuple(v), 2),
    ("sequence", lambda v: Seq(v), 2),
    ("empty sequence", lambda v: Seq([]), 0),
    ("generator", lambda v: generator(v), None),
    ("iterator", lambda v: iter(v), None),
    ("dict", lambda v: dict.fromkeys(v), None),
]


@pytest.mark.parametrize("cat", [INT32, COORD, ISTRING, FIELD, EDGE], ids=repr)
@pytest.mark.parametrize("name, source, reserved", EXTENDS, ids=[n for n, _, _ in EXTENDS])
def test_extend(lists, cat, name, source, reserved):
    x = lists.make(cat, [1])
    new = [] if name == "empty sequence" else [5, 6]
    values = lists.values(cat, [5, 6])
    lists.clear()
    assert x.extend(source(values)) is None
    assert lists.keys(cat, x) == lists.expect(cat, [1] + new)
    adds = ["%s.Add(%s)" % (cat.col, cat.logged(t)) for t in new]
    if cat.kind == "List" and reserved is not None:
        assert lists.log("EnsureCapacity", "Add") == ["%s.EnsureCapacity(%d)" % (cat.own, reserved)] + adds
    else:
        assert lists.log("EnsureCapacity", "Add") == adds


@pytest.mark.parametrize("cat", [INT32, ISTRING, EDGE], ids=repr)
@pytest.mark.parametrize("accept", [True, False])
def test_extend_and_inplace_concat_with_a_net_collection(lists, cat, accept):
    x = lists.make(cat, [1])
    other = lists.make(cat, [2, 3])
    lists.s.set_bulk(PREFIX + cat.own, "SqInplaceConcat", accept)
    lists.clear()
    x.extend(other)
    same = x
    x += other
    assert x is same
    assert lists.keys(cat, x) == lists.expect(cat, [1, 2, 3, 2, 3])
    fast = ["%s.SqInplaceConcat(kind=0)" % cat.own]
    added = lists.log("SqInplaceConcat", "Add", "EnsureCapacity")
    if accept:
        assert added == fast * 2
    else:
        each = fast + (["%s.EnsureCapacity(2)" % cat.own] if cat.kind == "List" else []) + [
            "%s.Add(%s)" % (cat.col, cat.logged(t)) for t in (2, 3)]
        assert added == each * 2


@pytest.mark.parametrize("cat", [INT32, ISTRING, EDGE], ids=repr)
def test_extend_by_itself(lists, cat):
    x = lists.make(cat, [1, 2])
    x.extend(x)
    x += x
    assert lists.keys(cat, x) == lists.expect(cat, [1, 2] * 4)


@pytest.mark.parametrize("cat", [INT32, EDGE], ids=repr)
def test_extend_refuses_what_is_neither_iterable_nor_sequence(lists, cat):
    x = lists.make(cat, [1])
    for value in (5, None, object()):
        with pytest.raises(ValueError, match=exact(NOT_ITERABLE)):
            x.extend(value)
        with pytest.raises(ValueError, match=exact(NOT_ITERABLE)):
            x += value
    assert lists.keys(cat, x) == lists.expect(cat, [1])


@pytest.mark.parametrize("cat", [INT32, COORD, EDGE], ids=repr)
def test_extend_failing_part_way_keeps_what_was_added(lists, cat):
    x = lists.make(cat, [1])
    a, b = lists.values(cat, [2, 3])
    bad = BAD_VALUES[cat][0]
    with pytest.raises(bad[1], match=exact(bad[2])):
        x.extend([a, b, bad[0], a])

    def broken():
        yield a
        raise LookupError("source broken")

    with pytest.raises(LookupError, match="^source broken$"):
        x.extend(broken())
    assert lists.keys(cat, x) == lists.expect(cat, [1, 2, 3, 2])


# ---- concatenation and repetition -------------------------------------------------------------

OPERANDS = {
    "list": list, "tuple": tuple, "sequence": Seq, "range": lambda items: range(len(items)),
    "generator": generator, "iterator": iter, "dict": dict.fromkeys,
}


@pytest.mark.parametrize("cat", ALL, ids=repr)
def test_concatenation(lists, cat):
    tokens = [1, 2, 3]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    items = ["p", None, 7]  # taken as they are, never converted
    for name, make in OPERANDS.items():
        got = x + make(items)
        assert type(got) is list
        expected_tail = list(make(items))
        assert lists.keys(cat, got[:3]) == oracle, name
        assert got[3:] == expected_tail and all(a is b for a, b in zip(got[3:], expected_tail)), name
    other = lists.make(cat, [8, 9])
    got = x + other
    assert lists.keys(cat, got) == oracle + lists.expect(cat, [8, 9])
    assert lists.keys(cat, x + x) == oracle * 2
    lists.clear()
    for value in (5, None, object()):
        with pytest.raises(ValueError, match=exact(NOT_ITERABLE)):
            x + value
    assert lists.log("SqGetItemNoCheck") == [] and not lists.clr.calls("GetEnumerator")


def test_concatenation_reads_a_sized_operand_before_itself(lists):
    x = lists.make(INT32, [1, 2, 3])
    seen = []
    lists.clear()
    assert x + Seq(["a", "b"], lambda i: seen.append(len(lists.log("SqGetItemNoCheck")))) == [1, 2, 3, "a", "b"]
    assert seen == [0, 0]
    assert len(lists.log("SqGetItemNoCheck")) == 3


@pytest.mark.parametrize("cat", ALL, ids=repr)
def test_repetition(lists, cat):
    tokens = [1, None, 3] if cat.nullable else [1, 2, 3]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    for n in (1, 2, 3):
        for got in (x * n, n * x):
            assert type(got) is list and lists.keys(cat, got) == oracle * n
            # each element read once, the same object in every copy
            assert all(got[i] is got[i % 3] for i in range(len(got)))
    copy = x.copy()
    assert type(copy) is list and lists.keys(cat, copy) == oracle
    lists.clear()
    assert [x * 0, x * -3, 0 * x, x * -2**62] == [[], [], [], []]
    assert lists.s.arg_log() == [] and lists.s.call_log() == []


def test_repetition_limits(lists):
    x = lists.make(INT32, [1, 2, 3])
    lists.clear()
    with pytest.raises(MemoryError):
        x * 2**62
    assert lists.log() == ["SiApiList_A4A29720.SqLength()"]
    with pytest.raises(OverflowError, match="^cannot fit 'int' into an index-sized integer$"):
        x * 2**70
    assert lists.keys(INT32, lists.make(INT32, []) * 3) == []


@pytest.mark.parametrize("cat", [INT32, STRING, COORD, FIELD, ISTRING, EDGE], ids=repr)
def test_inplace_operators_change_the_net_collection(lists, cat):
    x = lists.make(cat, [1, 2])
    same = x
    values = lists.values(cat, [3, 4])
    x += [values[0]]
    x += (values[1],)
    x += generator(values[:1])
    assert x is same
    oracle = lists.expect(cat, [1, 2, 3, 4, 3])
    assert lists.keys(cat, x) == oracle
    lists.clear()
    for n in (2, 1, 0, -1):
        x *= n
        assert x is same
        oracle *= n
        assert lists.keys(cat, x) == oracle
        x += values
        oracle += lists.expect(cat, [3, 4])
    assert lists.log("SqInplaceRepeat") == ["%s.SqInplaceRepeat(%d)" % (cat.own, n) for n in (2, 1, 0, -1)]
    lists.clear()
    for n in (2**31, -2**31 - 1):
        with pytest.raises(OverflowError, match=r"^the value of 'count' \(%d\) is out of the INT32 range$" % n):
            x *= n
    with pytest.raises(OverflowError, match="^cannot fit 'int' into an index-sized integer$"):
        x *= 2**70
    assert lists.log() == [] and lists.keys(cat, x) == oracle


# ---- ICollection: no item access, reads by enumeration -----------------------------------------

def test_icol_refuses_subscription(lists):
    x = lists.make(EDGE, [1, 2])
    name = "zorvik.gis._wrpgen._generic._IColWrapper_FD95F768"
    with pytest.raises(TypeError, match=exact("'%s' object is not subscriptable" % name)):
        x[0]
    with pytest.raises(TypeError, match=exact("'%s' object is not subscriptable" % name)):
        x[0:1]
    with pytest.raises(TypeError, match=exact("'%s' object does not support item assignment" % name)):
        x[0] = None
    with pytest.raises(TypeError, match=exact("'%s' object doesn't support item deletion" % name)):
        del x[0]
    for missing in ("pop", "insert", "index", "sort", "reverse"):
        assert not hasattr(x, missing)


def test_icol_reads_by_enumeration(lists, clr):
    x = lists.make(EDGE, [1, None, 3])
    lists.clear()
    assert lists.keys(EDGE, x * 2) == ["1", None, "3"] * 2
    assert lists.keys(EDGE, x + [5])[:3] == ["1", None, "3"]
    assert lists.log() == ["SiApiCntCollection_FD95F768.SqLength()"] * 2
    assert len(clr.calls("GetEnumerator")) == 2


@pytest.mark.parametrize("bias", [1, -1])
def test_icol_count_mismatch(lists, bias):
    x = lists.make(EDGE, [1, 2, 3])
    lists.s.set_length_bias(PREFIX + EDGE.own, bias)
    for op in (lambda: x + [], lambda: x + generator([1]), lambda: x * 2, lambda: x.copy(), lambda: 2 * x):
        assert raised(op) == (ValueError, MODIFIED)
    assert x * 0 == []
    lists.s.set_length_bias(PREFIX + EDGE.own, 0)
    assert lists.keys(EDGE, x.copy()) == ["1", "2", "3"]


def test_icol_enumeration_errors(lists):
    x = lists.make(EDGE, [1, 2])
    enumerator = PREFIX + "SiApiEnumerator_FD95F768"
    message = "Proxy error(System.InvalidOperationException): late"
    lists.s.set_throw(enumerator, "MoveNext", "System.InvalidOperationException", "late")
    # +, * and copy() pass the .NET error as it is, not a ValueError over it
    for op in (lambda: x + [1], lambda: x + iter([1]), lambda: x * 2, lambda: x.copy()):
        with pytest.raises(RuntimeError, match=exact(message)) as e:
            op()
        assert e.value.__cause__ is None and e.value.__context__ is None
    lists.s.clear_throw(enumerator, "MoveNext")
    lists.s.set_throw(PREFIX + "SiApiEnumerable_FD95F768", "GetEnumerator", "System.InvalidOperationException", "late")
    for op in (lambda: x + [1], lambda: x * 2, lambda: x.copy()):
        assert raised(op) == (RuntimeError, message)


# ---- failures part-way ------------------------------------------------------------------------

@pytest.mark.parametrize("cat", INDEXED, ids=repr)
def test_failing_element_read(lists, cat):
    tokens = [0, 1, 2, 3, 4]
    x = lists.make(cat, tokens)
    oracle = lists.expect(cat, tokens)
    lists.s.set_fail_index(PREFIX + cat.own, 2)
    gc.collect()
    live = lists.s.live_handles()
    message = "Proxy error(System.InvalidOperationException): the element at 2 cannot be read"
    ops = [lambda: x[2], lambda: x[-3], lambda: x[1:4], lambda: x[::-1], lambda: x * 2, lambda: 3 * x,
           lambda: x + [], lambda: x + generator([1]), lambda: x.copy(), lambda: x.pop(2),
           lambda: list(reversed(x))]
    for op in ops:
        assert raised(op) == (RuntimeError, message)
        gc.collect()
        assert lists.s.live_handles() == live  # what .NET wrote with the error was released
    assert cat.key(x[1]) == oracle[1]
    lists.s.clear_fail_index(PREFIX + cat.own)
    assert lists.keys(cat, x) == oracle


def test_failing_string_reads_release_what_was_written(lists):
    # a str .NET wrote before failing holds no handle: count the interpreter's blocks
    x = lists.make(STRING, [0, 1, 2])
    lists.s.set_fail_index(PREFIX + STRING.own, 1)
    for op in (lambda: x[1], lambda: x[:], lambda: x.pop(1)):
        for _ in range(20):
            raised(op)
        gc.collect()
        blocks = sys.getallocatedblocks()
        for _ in range(300):
            raised(op)
        gc.collect()
        assert sys.getallocatedblocks() - blocks < 100  # one leaked element per call would be 300+


# ---- hosts that cannot bind (each case in a fresh process: host states are kept per process) ---

# missing delegate, the type and the converter it makes unusable, and whether the error is chained
HOST_FAILURES = [
    ("SiApiList_CBE911FC:Pop", "_ListWrapper_CBE911FC", ("list", "CBE911FC"), False),
    ("SiApiList_A4A29720:SqLength=-7", "_ListWrapper_A4A29720", None, False),
    ("SiApiEnumerable_62BB5C86:GetEnumerator", "_ListWrapper_62BB5C86", ("list", "62BB5C86"), True),
    ("SiApiCntList_AAA43266:MpRemoveItems", "_IListWrapper_AAA43266", None, False),
    ("SiApiCntCollection_AAA43266:SqLength", "_IListWrapper_AAA43266", None, True),
    ("SiApiEnumerable_A4A29720:GetEnumerator", "_ListWrapper_A4A29720", None, True),
    ("SiApiCntCollection_FD95F768:Add", "_IColWrapper_FD95F768", None, False),
    ("SiApiEnumerable_FD95F768:GetEnumerator", "_IColWrapper_FD95F768", None, True),
    # converters of hosts that bind nothing but btp_IsAssignable: never chained
    ("SiApiList_7C72DEFA:btp_IsAssignable", None, ("list", "7C72DEFA"), False),
    ("SiApiCntCollection_5AAC0041:btp_IsAssignable", None, ("icol", "5AAC0041"), False),
]


@pytest.mark.parametrize("missing, type_name, converter, chained", HOST_FAILURES,
                         ids=[m for m, _, _, _ in HOST_FAILURES])
def test_a_host_that_cannot_bind_makes_the_type_unusable(unbound_host, missing, type_name, converter, chained):
    host, member = missing.split(":")
    member, _, code = member.partition("=")
    expected = binding_chain(PREFIX + host, member, int(code) if code else NOT_FOUND, chained)
    steps = {"probe": ["wrap", "_IListWrapper_CBE911FC"]}
    if type_name:
        steps.update(new=["new", type_name], new_again=["new", type_name], type_of=["type_of", type_name],
                     cast_to=["cast_to", type_name])
    if converter:
        steps.update(wrapper=["convert", *converter, "probe"], python=["converted", *converter, []],
                     none=["converted", *converter, None])
    r = unbound_host(PREFIX + missing, steps)
    if type_name:
        assert r["new"] == r["new_again"] == expected
        assert r["type_of"] == r["cast_to"] == expected
    if converter:
        assert r["wrapper"] == expected
        # Python-held arguments never consult the host
        assert r["python"][0] == 2 and r["none"] == [0, None]


def test_list_converter(lists, clr):
    own = lists.make(STRING, [1])
    other = lists.make(ISTRING, [1])
    listed = lists.make(ISTRING, [1], assignable=["System.Collections.Generic.List`1[System.String]"])
    lists.clear()
    kind, handle = clr.tt.gn_convert("list", "CBE911FC", own)
    assert kind == 0 and handle is not None
    assert clr.standin.call_log() == []
    assert clr.tt.gn_convert("list", "CBE911FC", listed)[0] == 0
    with pytest.raises(TypeError, match=exact("can't build List value from "
                                              "'zorvik.gis._wrpgen._generic._IListWrapper_CBE911FC'")):
        clr.tt.gn_convert("list", "CBE911FC", other)
    assert clr.calls("btp_IsAssignable") == [PREFIX + "SiApiList_CBE911FC.btp_IsAssignable"] * 2


# ---- instances made without a .NET object -----------------------------------------------------

def _iadd(x):
    x += []


def _imul(x):
    x *= 2


def _setitem(x):
    x[0] = 1


def _delitem(x):
    del x[0]


def _setslice(x):
    x[0:1] = [1]


def _delslice(x):
    del x[:]


SELF_OPS = {
    "len": len, "length": lambda x: x.length, "iter": iter, "in": lambda x: 1 in x, "+": lambda x: x + [],
    "*": lambda x: x * 2, "* 0": lambda x: x * 0, "0 *": lambda x: 0 * x, "+=": _iadd, "*=": _imul,
    "append": lambda x: x.append(1), "remove": lambda x: x.remove(1), "clear": lambda x: x.clear(),
    "extend": lambda x: x.extend([]), "contains": lambda x: x.contains(1), "count": lambda x: x.count(1),
    "copy": lambda x: x.copy(), "get_type": lambda x: x.get_type(),
}
INDEXED_OPS = {
    "x[0]": lambda x: x[0], "x[:]": lambda x: x[:], "x[0] =": _setitem, "del x[0]": _delitem, "x[0:1] =": _setslice,
    "del x[:]": _delslice, "reversed": lambda x: list(reversed(x)), "insert": lambda x: x.insert(0, 1),
    "pop": lambda x: x.pop(), "index": lambda x: x.index(1), "sort": lambda x: x.sort(),
    "sort key": lambda x: x.sort(key=len), "reverse": lambda x: x.reverse(),
}


@pytest.mark.parametrize("type_name", ["_ListWrapper_A4A29720", "_ListWrapper_62BB5C86", "_IListWrapper_CBE911FC",
                                       "_IListWrapper_AAA43266", "_IColWrapper_FD95F768"])
def test_instances_without_a_net_object(clr, type_name):
    t = getattr(clr.gis._wrpgen._generic, type_name)
    x = t.__new__(t)
    ops = dict(SELF_OPS, **({} if "ICol" in type_name else INDEXED_OPS))
    message = "'zorvik.gis._wrpgen._generic.%s' object is not initialized" % type_name
    clr.standin.clear_log()
    for name, op in ops.items():
        assert raised(lambda: op(x)) == (TypeError, message), name
    assert clr.standin.call_log() == [] and clr.standin.arg_log() == []
