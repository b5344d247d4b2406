"""The read-only generic wrappers over stand-in .NET collections, with a Python list as the oracle:
_IReadOnlyListWrapper_<H> (reading by index and slice, length from the read-only collection host,
search, concatenation, repetition, no assignment), _IReadOnlyColWrapper_<H> (everything by
enumeration, counts that disagree with the enumeration), the testing types that place the
exported read-only functions, uninitialised instances and hosts that cannot bind."""

import operator
import re
import sys

import pytest

from support import (COORDINATE, GENERIC, Sized, UnreadableItems, assert_search_follows, binding_chain, blocks_left,
                     double_bits, exact, int32_message, new_collection)

MODULE = "zorvik.gis._wrpgen._generic"
TESTTYPES = "zorvik.gis._testtypes"
LIST_OF_COORDINATE = "System.Collections.Generic.List`1[%s]" % COORDINATE
ROLIST_OF_COORDINATE = "System.Collections.Generic.IReadOnlyList`1[%s]" % COORDINATE


def can_not_build(name, type_name):
    return TypeError, exact("can't build %s value from '%s'" % (name, type_name))


MODIFIED = exact("the collection was modified during the operation")


class Category:
    """An element category: how an oracle value (a tag) becomes a .NET element, a Python argument,
    and what reading the element back gives. Wrapped elements are tags of text (or None);
    nested ones tuples of coordinate texts (or None); numbers stand for themselves."""

    def __init__(self, name, hash_, samples, absent, element_type=None, result=None, struct_=False, nested=None,
                 bad=(), source="_IReadOnlyListWrapper_%s"):
        self.name = name
        self.hash = hash_
        self.samples = samples   # four tags, the first repeated at position 2
        self.absent = absent
        self.element_type = element_type
        self.result = result or (element_type.rsplit(".", 1)[1] if element_type else None)
        self.struct = struct_
        self.nested = nested     # the run-time type of nested collections
        self.bad = bad
        self.source = source     # the type whose elements serve as argument values

    def __repr__(self):
        return self.name


ROLIST_CATEGORIES = [
    Category("struct", "62BB5C86", ["b", "a", "b", "c"], "z", element_type=COORDINATE, struct_=True,
             bad=[(None,) + can_not_build("Coordinate", "NoneType"), (1,) + can_not_build("Coordinate", "int")]),
    Category("class", "1272D393", ["b", None, "b", "a"], "z",
             element_type="Zorvik.Gis.Common.Formats.GdbTable.GdbFieldDescription",
             bad=[("b",) + can_not_build("GdbFieldDescription", "str")]),
    Category("int64", "E7C32114", [2 ** 62, -2 ** 63, 2 ** 62, 0], 5, bad=[
        ("x", TypeError, exact("integer argument expected, got 'str'")),
        (2 ** 63, OverflowError, ""),
    ]),
    Category("double", "1BA766B5", [2.5, -1.0, 2.5, 1e300], 9.5, bad=[
        ("x", TypeError, exact("numeric argument expected, got 'str'")),
    ]),
    Category("list-of-coordinate", "9DFEBCC6", [("a", "b"), None, ("a", "b"), ()], ("z",),
             result="_ListWrapper_62BB5C86", nested=LIST_OF_COORDINATE,
             bad=[(5,) + can_not_build("List", "int"), ({1},) + can_not_build("List", "set")]),
    Category("read-only-list-of-coordinate", "6A7336E5", [("a",), ("b", "c"), ("a",), None], ("z",),
             result="_IReadOnlyListWrapper_62BB5C86", nested=ROLIST_OF_COORDINATE,
             bad=[(5,) + can_not_build("IReadOnlyList", "int")]),
]
ROLIST = {c.name: c for c in ROLIST_CATEGORIES}

ROCOL_CATEGORIES = [
    Category("struct", "62BB5C86", ["b", "a", "b", "c"], "z", element_type=COORDINATE, struct_=True,
             bad=[(None,) + can_not_build("Coordinate", "NoneType"), (1,) + can_not_build("Coordinate", "int")]),
    Category("ContainmentTreeNode", "604FE355", ["b", None, "b", "a"], "z",
             element_type="Zorvik.Gis.Topology.ContainmentTreeNode",
             bad=[(1,) + can_not_build("ContainmentTreeNode", "int")], source="_IReadOnlyColWrapper_%s"),
    Category("Chain", "B9CAA82D", ["b", "a", "b", None], "z", element_type="Zorvik.Gis.Topology.Chain",
             bad=[("b",) + can_not_build("Chain", "str")], source="_IReadOnlyColWrapper_%s"),
]


class Collections:
    """Stand-in collections of a category, their wrappers and the values to pass to them."""

    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.tt = clr.tt
        self.g = clr.gis._wrpgen._generic

    def handle(self, cat, tag):
        new = self.S.new_object
        if tag is None:
            return None
        if cat.nested:
            return self.collection([new(COORDINATE, text=t, struct=True) for t in tag], cat.nested)
        if cat.element_type:
            return new(cat.element_type, text=tag, struct=cat.struct)
        if isinstance(tag, float):
            return new("System.Double", value=double_bits(tag))
        return new("System.Int64", value=tag)

    def collection(self, handles, type_name="Standin.Collection"):
        return new_collection(self.clr, handles, type_name)

    def make(self, type_, cat, tags):
        if isinstance(type_, str):
            type_ = getattr(self.tt, type_[3:]) if type_.startswith("tt.") else getattr(self.g, type_ % cat.hash)
        return self.tt.gn_wrap(type_, self.collection([self.handle(cat, s) for s in tags]))

    def values(self, cat, tags):
        """Python values for the tags: the numbers themselves, element wrappers read from a
        temporary collection, or Python lists of coordinate wrappers for nested elements."""
        if cat.nested:
            coordinates = iter(self.make("_IterableWrapper_%s", ROLIST["struct"],
                                         [t for s in tags if s is not None for t in s]))
            return [None if s is None else [next(coordinates) for _ in s] for s in tags]
        if not cat.element_type:
            return list(tags)
        return list(self.make(cat.source, cat, tags))

    def value(self, cat, tag):
        return self.values(cat, [tag])[0]

    @staticmethod
    def tag(cat, x):
        if x is None or cat.result is None:
            return x
        assert type(x).__name__ == cat.result, type(x)
        if cat.nested:
            return tuple(str(c) for c in x)
        return str(x)

    def tags(self, cat, xs):
        return [self.tag(cat, x) for x in xs]

    def calls(self):
        return self.S.call_log()


@pytest.fixture
def cols(clr):
    clr.standin.clear_arg_log()
    return Collections(clr)


class Pair(tuple):
    pass


CONCAT_OPERANDS = [
    lambda: [7, "s"],
    lambda: (7,),
    lambda: Pair((1, 2)),
    lambda: "ab",
    lambda: {"k": 1},
    lambda: iter([1, 2]),
    lambda: (i for i in [3]),
    lambda: range(2),
    lambda: Sized([None, 4]),
    lambda: {5},
    lambda: [],
    lambda: (),
]
REFUSED_OPERANDS = [5, None, 2.5, object()]


# ---- read-only lists -------------------------------------------------------------------------------

READ_KEYS = [0, 1, -1, -4, True, slice(None), slice(1, 3), slice(None, None, -1), slice(None, None, 2),
             slice(3, 0, -2), slice(-100, 100), slice(5, 1), slice(2, 2)]


@pytest.mark.parametrize("cat", ROLIST_CATEGORIES, ids=repr)
def test_list_reads_follow_a_python_list(cols, cat):
    oracle = cat.samples
    r = cols.make("_IReadOnlyListWrapper_%s", cat, oracle)
    assert len(r) == r.length == 4
    for key in READ_KEYS:
        got = r[key]
        if isinstance(key, slice):
            assert type(got) is list
            assert cols.tags(cat, got) == oracle[key], key
        else:
            assert cols.tag(cat, got) == oracle[key], key
    assert cols.tags(cat, list(r)) == oracle
    copy = r.copy()
    assert type(copy) is list and cols.tags(cat, copy) == oracle
    assert r.copy() is not copy
    assert cols.make("_IReadOnlyListWrapper_%s", cat, []).copy() == []


@pytest.mark.parametrize("key, error, message", [
    (3, IndexError, exact("list index out of range")),
    (-4, IndexError, exact("list index out of range")),
    (2 ** 31, OverflowError, int32_message(2 ** 31)),
    (-2 ** 31 - 10, OverflowError, int32_message(-2 ** 31 - 7)),
    (2 ** 70, IndexError, "cannot fit 'int' into an index-sized integer"),
    (1.0, TypeError, exact("list indices must be integers or slices, not float")),
    ("a", TypeError, exact("list indices must be integers or slices, not str")),
    (slice(None, None, 0), ValueError, exact("slice step cannot be zero")),
])
def test_list_read_refusals(cols, key, error, message):
    r = cols.make("_IReadOnlyListWrapper_%s", ROLIST["double"], [1.0, 2.0, 3.0])
    with pytest.raises(error, match=message):
        r[key]


@pytest.mark.parametrize("cat", [ROLIST["struct"], ROLIST["double"], ROLIST["list-of-coordinate"]], ids=repr)
def test_list_length_comes_from_the_collection_host(cols, cat):
    r = cols.make("_IReadOnlyListWrapper_%s", cat, cat.samples[:2])
    length = GENERIC + "SiApiCntReadOnlyCollection_%s.SqLength" % cat.hash
    own = GENERIC + "SiApiCntReadOnlyList_%s." % cat.hash
    both = ["SqGetItemNoCheck"] * 2
    for operation, reads in [(len, []), (lambda r: r.length, []), (lambda r: r[1], ["SqGetItem"]),
                             (lambda r: r[::-1], both), (lambda r: r.copy(), both), (lambda r: r * 2, both),
                             (lambda r: r + [1], both)]:
        cols.S.clear_log()
        operation(r)
        calls = [c for c in cols.calls() if c.startswith(GENERIC)]
        assert calls == [length] + [own + m for m in reads]


@pytest.mark.parametrize("cat", ROLIST_CATEGORIES, ids=repr)
def test_list_membership_and_search(cols, cat):
    r = cols.make("_IReadOnlyListWrapper_%s", cat, cat.samples)
    assert_search_follows(r, cat.samples, cat.absent, lambda tag: cols.value(cat, tag), [(), (1,), (1, 3), (0, 4)],
                          cat.bad)


def test_nested_elements_are_searched_by_wrapper_and_by_python_list(cols):
    cat = ROLIST["list-of-coordinate"]
    r = cols.make("_IReadOnlyListWrapper_%s", cat, [("a", "b"), ("c",)])
    inner = r[0]
    cols.S.clear_arg_log()
    assert inner in r and r.index(inner) == 0
    (pair,) = cols.values(cat, [("a", "b")])
    assert r.index(tuple(pair)) == 0 and r.count(pair) == 1
    assert cols.S.arg_log() == [GENERIC + "SiApiCntReadOnlyList_9DFEBCC6." + e for e in [
        "SqContains(kind=0)", "IndexBy(0, 0, 0, 0, kind=0)", "IndexBy(0, 0, 0, 0, kind=3)", "CountOf(kind=2)"]]


def test_list_search_arguments_reach_net_unchanged(cols):
    cat = ROLIST["int64"]
    r = cols.make("_IReadOnlyListWrapper_%s", cat, [5, 6, 5])
    interop = GENERIC + "SiApiCntReadOnlyList_E7C32114."
    assert r.index(5, 1) == 2 and r.index(6, 0, 2) == 1
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ArgumentOutOfRangeException\)"):
        r.index(5, 0, -1)
    assert cols.S.arg_log() == [interop + e for e in [
        "IndexBy(1, 1, 0, 0, 5)", "IndexBy(1, 0, 1, 2, 6)", "IndexBy(1, 0, 1, -1, 5)"]]
    cols.S.clear_arg_log()
    with pytest.raises(OverflowError, match=int32_message(-2 ** 31 - 1)):
        r.index(5, -2 ** 31 - 1)
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        r.index(5, 0, 2 ** 31)
    with pytest.raises(TypeError, match="takes no keyword arguments"):
        r.index(5, stop=1)
    assert cols.S.arg_log() == []


@pytest.mark.parametrize("cat", ROLIST_CATEGORIES, ids=repr)
def test_list_concatenation_and_repetition(cols, cat):
    r = cols.make("_IReadOnlyListWrapper_%s", cat, cat.samples)
    for make in CONCAT_OPERANDS:
        got = r + make()
        assert type(got) is list
        assert cols.tags(cat, got[:4]) == cat.samples
        assert got[4:] == list(make())
    items = [object()]
    assert (r + items)[4] is items[0]
    assert cols.tags(cat, r + r) == cat.samples * 2
    for refused in REFUSED_OPERANDS:
        with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
            r + refused
    twice = 2 * r
    assert cols.tags(cat, twice) == cat.samples * 2
    assert all(twice[i] is twice[i + 4] for i in range(4))
    assert cols.tags(cat, r * 3) == cat.samples * 3
    cols.S.clear_log()
    for empty in (r * 0, r * -3, 0 * r):
        assert empty == [] and type(empty) is list
    assert cols.calls() == []


@pytest.mark.parametrize("type_, cat", [
    ("_IReadOnlyListWrapper_%s", ROLIST["struct"]),
    ("_IReadOnlyColWrapper_%s", ROLIST["struct"]),
    ("tt.ReadOnlyListPlacer_D47525FD", Category("IPoint", "D47525FD", [], None,
                                                element_type="Zorvik.Gis.Geometries.IPoint")),
    ("tt.NodeMapPlacer_E66332DD", Category("Node", "E66332DD", [], None,
                                          element_type="Zorvik.Gis.Topology.Graph.Node")),
], ids=["list", "collection", "placed-list", "placed-collection"])
def test_concatenation_takes_the_operand_before_reading_self(cols, type_, cat):
    r = cols.make(type_, cat, ["a", "b"])
    cols.S.clear_log()
    with pytest.raises(LookupError, match=exact("operand item 0")):
        r + UnreadableItems([1, 2])
    assert not [c for c in cols.calls() if c.endswith((".SqGetItemNoCheck", ".GetEnumerator"))]


def test_list_repetition_beyond_the_largest_list_reads_nothing(cols):
    r = cols.make("_IReadOnlyListWrapper_%s", ROLIST["struct"], ["a", "b"])
    cols.S.clear_log()
    with pytest.raises(MemoryError):
        r * sys.maxsize
    assert not [c for c in cols.calls() if ".SqGetItem" in c]


def test_lists_cannot_be_changed(cols):
    cat = ROLIST["struct"]
    r = cols.make("_IReadOnlyListWrapper_%s", cat, ["a", "b"])
    (value,) = cols.values(cat, ["z"])
    name = "'%s._IReadOnlyListWrapper_62BB5C86' object" % MODULE
    # the interpreter's own refusals
    for change, message in [(lambda: operator.setitem(r, 0, value), "support item assignment"),
                            (lambda: operator.setitem(r, slice(None), [value]), "support item assignment"),
                            (lambda: operator.delitem(r, 0), "support item deletion"),
                            (lambda: operator.delitem(r, slice(None)), "support item deletion")]:
        with pytest.raises(TypeError, match="^%s .*%s$" % (re.escape(name), message)):
            change()
    for method in ("append", "insert", "extend", "pop", "remove", "clear", "sort", "reverse"):
        assert not hasattr(r, method), method
    with pytest.raises(AttributeError):
        r.length = 3
    s = r
    s += [value]
    assert type(s) is list and len(s) == 3
    s = r
    s *= 2
    assert type(s) is list and len(s) == 4
    assert cols.tags(cat, r[:]) == ["a", "b"]


FAILING_READS = [
    lambda r: r[1],
    lambda r: r[0:3],
    lambda r: r.copy(),
    lambda r: r * 2,
    lambda r: r + (0,),
    lambda r: r + iter([0]),
]


@pytest.mark.parametrize("cat", ROLIST_CATEGORIES, ids=repr)
def test_an_element_written_before_a_failure_is_released(cols, cat):
    tags = [s for s in cat.samples if s is not None][:3]
    r = cols.make("_IReadOnlyListWrapper_%s", cat, tags)
    interop = GENERIC + "SiApiCntReadOnlyList_" + cat.hash
    cols.S.set_fail_index(interop, 1)
    message = exact("Proxy error(System.InvalidOperationException): the element at 1 cannot be read")
    assert blocks_left(FAILING_READS, r, RuntimeError, message) < 100
    cols.S.clear_fail_index(interop)
    assert cols.tags(cat, r[:]) == tags  # the fixture checks that every handle was released


def test_list_net_failures_reach_python(cols):
    cat = ROLIST["double"]
    r = cols.make("_IReadOnlyListWrapper_%s", cat, [1.0, 2.0])
    message = exact("Proxy error(System.InvalidOperationException): broken")
    own = GENERIC + "SiApiCntReadOnlyList_1BA766B5"
    length = GENERIC + "SiApiCntReadOnlyCollection_1BA766B5"
    for interop, member, operation in [
            (length, "SqLength", len), (length, "SqLength", lambda r: r[0]), (length, "SqLength", lambda r: r * 2),
            (own, "SqGetItem", lambda r: r[0]), (own, "SqGetItemNoCheck", lambda r: r[:]),
            (own, "SqContains", lambda r: 1.0 in r), (own, "IndexBy", lambda r: r.index(1.0)),
            (own, "CountOf", lambda r: r.count(1.0))]:
        cols.S.set_throw(interop, member, "System.InvalidOperationException", "broken")
        with pytest.raises(RuntimeError, match=message):
            operation(r)
        cols.S.clear_throw(interop, member)


# ---- read-only collections -----------------------------------------------------------------------

@pytest.mark.parametrize("cat", ROCOL_CATEGORIES, ids=repr)
def test_collection_surface(cols, cat):
    oracle = cat.samples
    c = cols.make("_IReadOnlyColWrapper_%s", cat, oracle)
    assert len(c) == c.length == 4
    assert cols.tags(cat, list(c)) == oracle
    cols.S.clear_log()
    copy = c.copy()
    assert type(copy) is list and cols.tags(cat, copy) == oracle
    assert not [e for e in cols.calls() if ".SqGetItem" in e]  # read by enumeration
    for tag in oracle + [cat.absent]:
        x = cols.value(cat, tag)
        assert (x in c) is (tag in oracle), tag
        assert c.contains(x) is (tag in oracle), tag
        assert c.count(x) == oracle.count(tag), tag
    for bad, error, message in cat.bad:
        for search in (lambda: bad in c, lambda: c.contains(bad), lambda: c.count(bad)):
            with pytest.raises(error, match=message):
                search()
    for make in CONCAT_OPERANDS:
        got = c + make()
        assert type(got) is list
        assert cols.tags(cat, got[:4]) == oracle and got[4:] == list(make())
    other = cols.make("_IReadOnlyColWrapper_%s", cat, oracle[:2])  # no item slot: the iterator path
    assert cols.tags(cat, c + other) == oracle + oracle[:2]
    twice = c * 2
    assert cols.tags(cat, twice) == oracle * 2
    assert all(twice[i] is twice[i + 4] for i in range(4))
    assert cols.tags(cat, 3 * c) == oracle * 3
    cols.S.clear_log()
    for refused in REFUSED_OPERANDS:
        with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
            c + refused
    for empty in (c * 0, c * -3, 0 * c):
        assert empty == [] and type(empty) is list
    assert not [e for e in cols.calls() if not e.endswith(".SqLength")]  # nothing enumerated


@pytest.mark.parametrize("count", [sys.maxsize, 2 ** 62])
def test_collection_repetition_beyond_the_largest_list_takes_no_item(cols, count):
    c = cols.make("_IReadOnlyColWrapper_%s", ROCOL_CATEGORIES[0], ["a", "b"])
    cols.S.clear_log()
    with pytest.raises(MemoryError):
        c * count
    assert not [e for e in cols.calls() if e.endswith(".MoveNext")]


def test_empty_collection(cols):
    cat = ROCOL_CATEGORIES[1]
    c = cols.make("_IReadOnlyColWrapper_%s", cat, [])
    assert len(c) == c.length == 0
    assert c.copy() == [] and c * 5 == [] and c + [1, 2] == [1, 2] and c + () == []
    assert (None in c) is False and c.count(None) == 0


def test_collections_refuse_subscription(cols):
    cat = ROCOL_CATEGORIES[0]
    c = cols.make("_IReadOnlyColWrapper_%s", cat, ["a"])
    name = "'%s._IReadOnlyColWrapper_62BB5C86' object" % MODULE
    for change, message in [(lambda: c[0], "is not subscriptable"),
                            (lambda: c[0:1], "is not subscriptable"),
                            (lambda: operator.setitem(c, 0, 1), "support item assignment"),
                            (lambda: operator.delitem(c, 0), "support item deletion")]:
        with pytest.raises(TypeError, match="^%s .*%s$" % (re.escape(name), message)):
            change()
    with pytest.raises(AttributeError):
        c.length = 3
    for method in ("index", "append", "remove", "clear", "extend", "sort"):
        assert not hasattr(c, method), method
    s = c
    s += [1]
    assert type(s) is list and len(c) == 1


@pytest.mark.parametrize("bias", [1, -1])
@pytest.mark.parametrize("cat", ROCOL_CATEGORIES, ids=repr)
def test_a_count_that_disagrees_with_the_enumeration(cols, cat, bias):
    c = cols.make("_IReadOnlyColWrapper_%s", cat, cat.samples[:3])
    cols.S.set_length_bias(GENERIC + "SiApiCntReadOnlyCollection_" + cat.hash, bias)
    for operation in (lambda: c.copy(), lambda: c * 2, lambda: c + [1], lambda: c + (1,), lambda: c + iter([1])):
        with pytest.raises(ValueError, match=MODIFIED) as e:
            operation()
        assert e.value.__cause__ is None
    assert len(c) == 3 + bias  # nothing else is checked; every element read was released (fixture)


ENUMERATOR = GENERIC + "SiApiEnumerator_%s"
ENUMERABLE = GENERIC + "SiApiEnumerable_%s"


@pytest.mark.parametrize("cat", ROCOL_CATEGORIES, ids=repr)
def test_enumeration_errors(cols, cat):
    c = cols.make("_IReadOnlyColWrapper_%s", cat, cat.samples[:2])
    empty = cols.make("_IReadOnlyColWrapper_%s", cat, [])
    message = exact("Proxy error(System.InvalidOperationException): broken")
    cols.S.set_throw(ENUMERATOR % cat.hash, "MoveNext", "System.InvalidOperationException", "broken")
    # copy, * and + pass the error on unchanged
    for operation in (lambda: c.copy(), lambda: c * 2, lambda: c + [1], lambda: c + "ab", lambda: c + iter([1])):
        with pytest.raises(RuntimeError, match=message) as e:
            operation()
        assert e.value.__cause__ is None
    # with nothing to count the enumeration's own error stays
    with pytest.raises(RuntimeError, match=message):
        empty + [1]
    cols.S.clear_throw(ENUMERATOR % cat.hash, "MoveNext")
    cols.S.set_throw(ENUMERABLE % cat.hash, "GetEnumerator", "System.InvalidOperationException", "broken")
    for operation in (lambda: c.copy(), lambda: c * 2, lambda: c + [1]):
        with pytest.raises(RuntimeError, match=message):
            operation()
    cols.S.clear_throw(ENUMERABLE % cat.hash, "GetEnumerator")
    assert cols.tags(cat, c.copy()) == cat.samples[:2]


def test_collection_net_failures_reach_python(cols):
    cat = ROCOL_CATEGORIES[2]
    c = cols.make("_IReadOnlyColWrapper_%s", cat, ["a"])
    interop = GENERIC + "SiApiCntReadOnlyCollection_B9CAA82D"
    message = exact("Proxy error(System.InvalidOperationException): broken")
    for member, operation in [("SqLength", len), ("SqLength", lambda c: c.length), ("SqLength", lambda c: c.copy()),
                              ("SqLength", lambda c: c + []), ("SqContains", lambda c: None in c),
                              ("SqContains", lambda c: c.contains(None)), ("CountOf", lambda c: c.count(None))]:
        cols.S.set_throw(interop, member, "System.InvalidOperationException", "broken")
        with pytest.raises(RuntimeError, match=message):
            operation(c)
        cols.S.clear_throw(interop, member)


@pytest.mark.parametrize("type_, interop", [
    ("_IReadOnlyListWrapper_1BA766B5", "SiApiCntReadOnlyCollection_1BA766B5"),
    ("_IReadOnlyColWrapper_B9CAA82D", "SiApiCntReadOnlyCollection_B9CAA82D"),
])
def test_a_negative_length_without_an_error_is_not_taken_as_a_size(cols, type_, interop):
    c = cols.tt.gn_wrap(getattr(cols.g, type_), cols.collection([None, None]))
    cols.S.set_length_bias(GENERIC + interop, -4)
    message = exact("a .NET call reported a failure without an exception")
    operations = [len, lambda c: c.length, lambda c: c.copy(), lambda c: c * 2, lambda c: c + [1],
                  lambda c: c + iter([1])]
    if "List" in type_:
        operations += [lambda c: c[0], lambda c: c[-1], lambda c: c[:]]
    for operation in operations:
        with pytest.raises(SystemError, match=message):
            operation(c)


# ---- types placing the exported functions ------------------------------------------------------

def placed(hash_, element_type, samples=("b", None, "b", "a"), struct_=False):
    name = element_type.rsplit(".", 1)[1]
    bad = [(1,) + can_not_build(name, "int")] + ([(None,) + can_not_build(name, "NoneType")] if struct_ else [])
    return hash_, Category(name, hash_, list(samples), "z", element_type=element_type, struct_=struct_, bad=bad,
                           source="tt.ReadOnlyListPlacer_" + hash_)


PLACED_LISTS = [
    placed("62BB5C86", COORDINATE, ("b", "a", "b", "c"), struct_=True),
    placed("D47525FD", "Zorvik.Gis.Geometries.IPoint"),
    placed("3904285E", "Zorvik.Gis.Common.Formats.MapInfo.IDataRow", ("b", "a", "b", None)),
    placed("A7B36481", "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.GraphicalObject"),
    placed("10D4F22B", "Zorvik.Gis.Rendering.MapLayer"),
    placed("63B332B2", "Zorvik.Gis.Rendering.Symbolizers.VectorSymbolizer"),
    placed("864EEFBD", "Zorvik.Gis.Rendering.Symbolizers.Rule"),
    placed("BCCDDA91", "Zorvik.Gis.Rendering.Labelings.LabelingRule"),
]


@pytest.mark.parametrize("hash_, cat", PLACED_LISTS, ids=[h for h, _ in PLACED_LISTS])
def test_placed_read_only_list_functions(cols, hash_, cat):
    placer = getattr(cols.tt, "ReadOnlyListPlacer_" + hash_)
    oracle = cat.samples
    r = cols.make(placer, cat, oracle)
    values = cols.values(cat, oracle + [cat.absent])
    cols.S.clear_log()
    assert len(r) == r.length == 4
    for key in READ_KEYS:
        got = r[key]
        assert (cols.tags(cat, got) if isinstance(key, slice) else cols.tag(cat, got)) == oracle[key], key
    assert cols.tags(cat, list(r)) == oracle and cols.tags(cat, r.copy()) == oracle
    for tag, x in zip(oracle + [cat.absent], values):
        assert (x in r) is r.contains(x) is (tag in oracle)
        assert r.count(x) == oracle.count(tag)
        if tag in oracle:
            assert r.index(x) == oracle.index(tag)
    for bad, error, message in cat.bad:
        with pytest.raises(error, match=message):
            bad in r
    assert cols.tags(cat, (r + (1,))[:4]) == oracle and (r + (1,))[4] == 1
    twice = r * 2
    assert cols.tags(cat, twice) == oracle * 2 and twice[0] is twice[4]
    assert r * 0 == []
    with pytest.raises(TypeError):
        r[0] = values[0]
    used = {c.rsplit(".", 1)[0] for c in cols.calls() if c.startswith(GENERIC)}
    assert used == {GENERIC + "SiApiCntReadOnlyList_" + hash_, GENERIC + "SiApiCntReadOnlyCollection_" + hash_,
                    GENERIC + "SiApiEnumerable_" + hash_, GENERIC + "SiApiEnumerator_" + hash_}


def test_a_class_element_reads_back_as_the_declared_type(cols):
    cat = PLACED_LISTS[4][1]
    r = cols.tt.gn_wrap(cols.tt.ReadOnlyListPlacer_10D4F22B, cols.collection(
        [cols.S.new_object("Zorvik.Gis.Rendering.VectorMapLayer", text="v")]))
    assert cols.tags(cat, r[:]) == ["v"] and cols.tag(cat, r[0]) == "v"


NODE = Category("Node", "E66332DD", ["b", None, "b", "a"], "z", element_type="Zorvik.Gis.Topology.Graph.Node",
                bad=[(1,) + can_not_build("Node", "int")], source="tt.NodeMapPlacer_E66332DD")


def test_placed_read_only_collection_functions(cols):
    cat = NODE
    oracle = cat.samples
    m = cols.make(cols.tt.NodeMapPlacer_E66332DD, cat, oracle)
    values = cols.values(cat, oracle + [cat.absent])
    cols.S.clear_log()
    assert len(m) == m.length == 4
    assert cols.tags(cat, list(m)) == oracle and cols.tags(cat, m.copy()) == oracle
    for tag, x in zip(oracle + [cat.absent], values):
        assert (x in m) is m.contains(x) is (tag in oracle)
        assert m.count(x) == oracle.count(tag)
    with pytest.raises(TypeError, match=cat.bad[0][2]):
        1 in m
    got = m + "xy"
    assert cols.tags(cat, got[:4]) == oracle and got[4:] == ["x", "y"]
    twice = 2 * m
    assert cols.tags(cat, twice) == oracle * 2 and twice[1] is twice[5]
    assert m * 0 == []
    with pytest.raises(TypeError, match="is not subscriptable"):
        m[0]
    used = {c.rsplit(".", 1)[0] for c in cols.calls() if c.startswith(GENERIC)}
    assert used == {GENERIC + "SiApiCntReadOnlyCollection_E66332DD", GENERIC + "SiApiEnumerable_E66332DD",
                    GENERIC + "SiApiEnumerator_E66332DD"}
    cols.S.set_length_bias(GENERIC + "SiApiCntReadOnlyCollection_E66332DD", 1)
    with pytest.raises(ValueError, match=MODIFIED):
        m.copy()


# ---- uninitialised instances -------------------------------------------------------------------

def list_operations(x):
    return [
        len, lambda r: r.length, lambda r: r[0], lambda r: r[0:1], lambda r: r["key"], lambda r: x in r,
        lambda r: r.contains(x), lambda r: r.index(x), lambda r: r.count(x), lambda r: r.copy(),
        lambda r: r + [1], lambda r: r + 5, lambda r: r * 2, lambda r: r * 0, lambda r: iter(r),
    ]


def collection_operations(x):
    return [
        len, lambda c: c.length, lambda c: x in c, lambda c: c.contains(x), lambda c: c.count(x),
        lambda c: c.copy(), lambda c: c + [1], lambda c: c + 5, lambda c: c * 3, lambda c: c * -1, lambda c: iter(c),
    ]


@pytest.mark.parametrize("module, name, operations", [
    (MODULE, "_IReadOnlyListWrapper_1BA766B5", list_operations(1.0)),
    (MODULE, "_IReadOnlyListWrapper_9DFEBCC6", list_operations([])),
    (MODULE, "_IReadOnlyColWrapper_604FE355", collection_operations(None)),
    (TESTTYPES, "ReadOnlyListPlacer_A7B36481", list_operations(None)),
    (TESTTYPES, "NodeMapPlacer_E66332DD", collection_operations(None)),
])
def test_uninitialised_instances_refuse_every_operation(cols, module, name, operations):
    t = getattr(cols.g if module == MODULE else cols.tt, name)
    empty = t.__new__(t)
    message = exact("'%s.%s' object is not initialized" % (module, name))
    cols.S.clear_log()
    for operation in operations:
        with pytest.raises(TypeError, match=message):
            operation(empty)
    assert cols.calls() == []
    del empty


# ---- hosts that cannot bind -------------------------------------------------------------------

@pytest.mark.parametrize("missing, own, chained, usable", [
    ("SiApiCntReadOnlyCollection_62BB5C86:CountOf", ["_IReadOnlyColWrapper_62BB5C86"],
     ["_IReadOnlyListWrapper_62BB5C86", "ReadOnlyListPlacer_62BB5C86"], ["_IReadOnlyListWrapper_1BA766B5"]),
    ("SiApiCntReadOnlyList_62BB5C86:IndexBy", ["_IReadOnlyListWrapper_62BB5C86", "ReadOnlyListPlacer_62BB5C86"], [],
     ["_IReadOnlyColWrapper_62BB5C86"]),
    # a data-only collection host serves the list type its length
    ("SiApiCntReadOnlyCollection_1BA766B5:SqLength", [], ["_IReadOnlyListWrapper_1BA766B5"],
     ["_IReadOnlyColWrapper_62BB5C86"]),
    ("SiApiEnumerable_B9CAA82D:GetEnumerator", [], ["_IReadOnlyColWrapper_B9CAA82D", "_IReadOnlyListWrapper_B9CAA82D"],
     ["_IReadOnlyColWrapper_604FE355"]),
    ("SiApiCntReadOnlyCollection_E66332DD:SqContains", ["NodeMapPlacer_E66332DD"], [], []),
])
def test_a_missing_delegate_makes_the_type_unusable(unbound_host, missing, own, chained, usable):
    interop, member = missing.split(":")
    r = unbound_host(GENERIC + missing, {n: ["wrap", n] for n in own + chained + usable})
    for name in own:
        assert r[name] == binding_chain(GENERIC + interop, member), name
    for name in chained:
        assert r[name] == binding_chain(GENERIC + interop, member, referenced=True), name
    for name in usable:
        assert r[name] is None, name
