"""Generic enumerables and enumerators: iteration of every element category, the enumerator
protocol, the IEnumerable<T> argument converters, the List and ICollection converters, and the
Python-iterator callbacks through which .NET reads Python iterables."""

import gc
import sys
import struct

import pytest

from support import COORDINATE

ENUMERABLE = "System.Collections.Generic.IEnumerable`1[%s]"
FEATURE = "Zorvik.Gis.Feature"
GEOMETRY = "Zorvik.Gis.Geometries.IGeometry"
LIST_OF_COORDINATE = "System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]"
ROLIST_OF_COORDINATE = "System.Collections.Generic.IReadOnlyList`1[Zorvik.Gis.Common.Coordinate]"


def double_bits(x):
    return struct.unpack("<q", struct.pack("<d", x))[0]


class Gen:
    """Stand-in collections and their wrappers."""

    def __init__(self, clr):
        self.clr = clr
        self.g = clr.gis._wrpgen._generic

    def element(self, spec):
        """A handle for an element spec: None, ("obj", type name, text, struct), a str, an int, a
        float, or a bool (object elements)."""
        new = self.clr.new
        if spec is None:
            return None
        if isinstance(spec, tuple):
            _, type_name, text, is_struct = spec
            return new(type_name, text=text, struct=is_struct)
        if isinstance(spec, bool):
            return new("System.Boolean", value=int(spec))
        if isinstance(spec, str):
            return new("System.String", text=spec)
        if isinstance(spec, int):
            return new("System.Int64", value=spec)
        return new("System.Double", value=double_bits(spec))

    def collection(self, items, type_name="Standin.Collection", assignable=()):
        handles = [self.element(spec) for spec in items]
        h = self.clr.tt.gn_new_collection(type_name, list(assignable), handles)
        for e in handles:
            if e is not None:
                self.clr.standin.release(e)
        return h

    def wrap(self, type_name, items, **kw):
        return self.clr.tt.gn_wrap(getattr(self.g, type_name), self.collection(items, **kw))


def obj(type_name, text, is_struct=False):
    return ("obj", type_name, text, is_struct)


@pytest.fixture
def gen(clr):
    return Gen(clr)


# ---- iteration by element category ------------------------------------------------------------

@pytest.mark.parametrize("type_name, items, expected", [
    # wrapped struct and interface elements, from enumerable types
    ("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c1", True), obj(COORDINATE, "c2", True)],
     [("Coordinate", "c1"), ("Coordinate", "c2")]),
    ("_IterableWrapper_A2577A3F", [obj("Zorvik.Gis.Geometries.LineString", "l"), None, obj("Standin.Shape", "s")],
     [("LineString", "l"), None, ("IGeometry", "s")]),
    ("_IterableWrapper_1BA766B5", [1.5, -0.25, 1e300], [1.5, -0.25, 1e300]),
    # enumerator types over stand-in enumerators directly
    ("_IterWrapper_77F1A941", [obj(FEATURE, "f1"), None, obj("Zorvik.Gis.DynamicFeature", "f2")],
     [("Feature", "f1"), None, ("Feature", "f2")]),
    ("_IterWrapper_A4A29720", [7, -2147483648, 2147483647], [7, -2147483648, 2147483647]),
    ("_IterWrapper_E7C32114", [2 ** 62, -(2 ** 63)], [2 ** 62, -(2 ** 63)]),
    ("_IterWrapper_CBE911FC", ["a", None, "\u00e9\U0001f600", ""], ["a", None, "\u00e9\U0001f600", ""]),
    ("_IterWrapper_F372CE9B", ["s", 5, 2.5, True, None], ["s", 5, 2.5, True, None]),
])
def test_iteration_yields_each_category(gen, type_name, items, expected):
    got = []
    for x in gen.wrap(type_name, items):
        if isinstance(x, (int, float, str)) or x is None:
            got.append(x)
        else:
            got.append((type(x).__name__, str(x)))
    assert got == expected
    for x, want in zip(got, expected):
        assert type(x) is type(want)


@pytest.mark.parametrize("type_name", ["_IterWrapper_CBE911FC", "_IterWrapper_F372CE9B"])
def test_null_string_and_object_elements_are_none(gen, type_name):
    # .NET hands a null reference for them; the iteration does not end there
    assert list(gen.wrap(type_name, [None, "x", None])) == [None, "x", None]


def test_declared_element_type_is_used_even_for_a_derived_object(gen):
    feature, dynamic = gen.wrap("_IterWrapper_77F1A941", [obj(FEATURE, "a"), obj("Zorvik.Gis.DynamicFeature", "b")])
    assert type(feature) is type(dynamic)
    assert type(feature).__module__ == "zorvik.gis" and type(feature).__name__ == "Feature"


def test_nested_generic_elements(gen, clr):
    inner = gen.collection([obj(COORDINATE, "c", True)], type_name=LIST_OF_COORDINATE)
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner, None])
    clr.standin.release(inner)
    lists = list(clr.tt.gn_wrap(gen.g._IterWrapper_9DFEBCC6, outer))
    assert type(lists[0]).__name__ == "_ListWrapper_62BB5C86" and lists[1] is None
    assert [str(c) for c in lists[0]] == ["c"]

    inner = gen.collection([obj(COORDINATE, "d", True)], type_name=ROLIST_OF_COORDINATE)
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner])
    clr.standin.release(inner)
    (ro,) = list(clr.tt.gn_wrap(gen.g._IterWrapper_6A7336E5, outer))
    assert type(ro).__name__ == "_IReadOnlyListWrapper_62BB5C86"
    assert [str(c) for c in ro] == ["d"]


# ---- the enumerator protocol ----------------------------------------------------------------

def test_enumerator_protocol(gen, clr):
    seq = gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c", True)])
    a, b = iter(seq), iter(seq)
    assert a is not b and iter(a) is a
    assert type(a) is gen.g._IterWrapper_62BB5C86
    assert str(next(a)) == "c"
    clr.standin.clear_log()
    for _ in range(2):
        with pytest.raises(StopIteration) as e:
            next(a)
        assert e.value.args == ()
    # every next() at the end asks .NET again
    assert len(clr.calls("MoveNext")) == 2
    assert str(next(b)) == "c"


def test_with_block_disposes_the_enumerator(gen, clr):
    it = iter(gen.wrap("_IterableWrapper_1BA766B5", [1.0, 2.0]))
    with pytest.raises(KeyError):
        with it as bound:
            assert bound is it
            assert next(it) == 1.0
            raise KeyError("inside")
    assert clr.calls("Dispose")
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ObjectDisposedException\)"):
        next(it)


def test_net_exceptions_reach_python(gen, clr):
    seq = gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c", True)])
    enumerable = "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"
    enumerator = "Zorvik.WrpGen.Generic.SiApiEnumerator_62BB5C86"
    message = r"^Proxy error\(System.InvalidOperationException\): changed$"
    clr.standin.set_throw(enumerable, "GetEnumerator", "System.InvalidOperationException", "changed")
    with pytest.raises(RuntimeError, match=message):
        iter(seq)
    clr.standin.clear_throw(enumerable, "GetEnumerator")
    it = iter(seq)
    clr.standin.set_throw(enumerator, "MoveNext", "System.InvalidOperationException", "changed")
    with pytest.raises(RuntimeError, match=message):
        next(it)
    clr.standin.clear_throw(enumerator, "MoveNext")
    assert str(next(it)) == "c"  # the enumerator stays usable


@pytest.mark.parametrize("type_name", ["_IterWrapper_62BB5C86", "_IterableWrapper_62BB5C86", "_IterWrapper_CBE911FC"])
def test_generic_types_have_no_constructor(gen, type_name):
    t = getattr(gen.g, type_name)
    with pytest.raises(TypeError, match="^type has no available constructor$"):
        t()
    with pytest.raises(TypeError, match="^type has no available constructor$"):
        t(1, x=2)
    empty = t.__new__(t)
    assert type(empty) is t
    del empty


# ---- IEnumerable<T> argument converters -------------------------------------------------------

def generator():
    yield 1


@pytest.mark.parametrize("value", [[], (1,), {1}, {"k": 1}, generator(), range(3)])
def test_python_iterables_pass_as_kind_2(clr, value):
    clr.standin.clear_log()
    kind, held = clr.tt.gn_convert("iterable", "62BB5C86", value)
    assert kind == 2 and held is value
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("hash_", ["62BB5C86", "D47525FD", "0FAA222E"])
def test_none_passes_a_null_enumerable(clr, hash_):
    assert clr.tt.gn_convert("iterable", hash_, None) == (0, None)


@pytest.mark.parametrize("value, name", [(5, "int"), (1.5, "float"), (object(), "object"), (None.__class__, "type")])
def test_non_iterables_are_refused(clr, value, name):
    with pytest.raises(TypeError, match=r"^can't build IEnumerable value from '%s'$" % name):
        clr.tt.gn_convert("iterable", "62BB5C86", value)


def test_own_enumerable_and_listing_types_pass_without_net(gen, clr):
    seq = gen.wrap("_IterableWrapper_62BB5C86", [])
    inner = gen.collection([], type_name=LIST_OF_COORDINATE)
    outer = clr.tt.gn_new_collection("Standin.Outer", [], [inner])
    clr.standin.release(inner)
    # the List of Coordinate lists _IterableWrapper_62BB5C86 among its interfaces
    (lst,) = list(clr.tt.gn_wrap(gen.g._IterWrapper_9DFEBCC6, outer))
    clr.standin.clear_log()
    assert clr.tt.gn_convert("iterable", "62BB5C86", seq)[0] == 0
    assert clr.tt.gn_convert("iterable", "62BB5C86", lst)[0] == 0
    assert clr.calls("btp_IsAssignable") == []


def test_wrapped_objects_are_asked_for_assignability(gen, clr):
    points = gen.wrap("_IterableWrapper_62BB5C86", [], assignable=[ENUMERABLE % "Zorvik.Gis.Geometries.IPoint"])
    clr.standin.clear_log()
    # an enumerable of Coordinate passed for IEnumerable<IPoint>: asked, and assignable here
    kind, handle = clr.tt.gn_convert("iterable", "D47525FD", points)
    assert kind == 0 and handle is not None
    assert clr.calls("btp_IsAssignable") == ["Zorvik.WrpGen.Generic.SiApiEnumerable_D47525FD.btp_IsAssignable"]
    # a feature sequence where IEnumerable<Coordinate> is expected: refused, never held as Python
    (feature,) = gen.wrap("_IterWrapper_77F1A941", [obj(FEATURE, "f")])
    with pytest.raises(TypeError, match=r"^can't build IEnumerable value from 'zorvik.gis.Feature'$"):
        clr.tt.gn_convert("iterable", "62BB5C86", feature)


def test_net_reads_python_and_net_enumerables(gen, clr):
    c1, c2 = gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "a", True), obj(COORDINATE, "b", True)])
    assert clr.tt.gn_read("62BB5C86", [c1, c2]).splitlines() == [
        "kind=2", "1:%s=a" % COORDINATE, "1:%s=b" % COORDINATE]
    assert clr.tt.gn_read("1BA766B5", (x / 2 for x in range(3))).splitlines() == ["kind=2", "0", "0.5", "1"]
    assert clr.tt.gn_read("1BA766B5", None).splitlines() == ["kind=0", "null"]
    seq = gen.wrap("_IterableWrapper_1BA766B5", [2.5])
    assert clr.tt.gn_read("1BA766B5", seq).splitlines() == ["kind=0", "2.5"]


def test_a_str_is_no_iterable_of_coordinates(clr):
    for value in ["ab", b"ab"]:
        with pytest.raises(TypeError, match=r"^can't build IEnumerable value from '%s'$" % type(value).__name__):
            clr.tt.gn_convert("iterable", "62BB5C86", value)
    with pytest.raises(TypeError, match=r"^can't build Coordinate value from 'int'$"):
        clr.tt.gn_read("62BB5C86", (1,))  # an item that is no coordinate: refused when .NET reads it


def test_an_iterator_raising_midway_reaches_net_as_the_error(clr):
    def items():
        yield 1.0
        raise ValueError("broken source")
    with pytest.raises(ValueError, match="^broken source$"):
        clr.tt.gn_read("1BA766B5", items())


# ---- List and ICollection converters ---------------------------------------------------------

class Sized:
    def __len__(self):
        return 1

    def __getitem__(self, i):
        if i:
            raise IndexError(i)
        return 1


@pytest.mark.parametrize("kind, hash_, value, expected", [
    ("list", "62BB5C86", [1], 2),
    ("list", "62BB5C86", (1,), 3),
    ("list", "62BB5C86", Sized(), 3),
    ("list", "A2577A3F", [], 2),
    ("icol", "5AAC0041", [1], 2),
    ("icol", "5AAC0041", {1}, 4),
    ("icol", "5AAC0041", {"a": 1}, 4),
])
def test_collection_converters_hold_python_objects(clr, kind, hash_, value, expected):
    got_kind, held = clr.tt.gn_convert(kind, hash_, value)
    assert got_kind == expected and held is value


@pytest.mark.parametrize("kind, value, message", [
    ("list", 5, "can't build List value from 'int'"),
    ("list", iter([1]), "can't build List value from 'list_iterator'"),
    ("list", {1}, "can't build List value from 'set'"),
    ("icol", 5, "can't build ICollection value from 'int'"),
    ("icol", iter([1]), "can't build ICollection value from 'list_iterator'"),
])
def test_collection_converters_refuse(clr, kind, value, message):
    hash_ = "62BB5C86" if kind == "list" else "5AAC0041"
    with pytest.raises(TypeError, match="^%s$" % message):
        clr.tt.gn_convert(kind, hash_, value)


def test_list_converter_refuses_a_value_type_wrapper(gen, clr):
    (c,) = gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c", True)])
    clr.standin.clear_log()
    with pytest.raises(TypeError, match=r"^can't build List value from 'zorvik.gis.common.Coordinate'$"):
        clr.tt.gn_convert("list", "62BB5C86", c)
    assert clr.standin.call_log() == []


# ---- Python-iterator callbacks ----------------------------------------------------------------

# Position in the generic callback table, element form, and the type named by the converter.
PYITER_TABLES = [
    (1, "variant", "Coordinate"), (3, "variant", "Column"), (7, "handle", "KmlItemIcon"),
    (8, "variant", "ICurve"), (10, "variant", "IGeometry"), (11, "variant", "ILinearRing"),
    (12, "variant", "IPoint"), (13, "handle", "Point"), (17, "handle", "SymbolTetragon"),
    (19, "variant", "Measurement"), (21, "handle", "Axis"), (22, "handle", "Chain"),
    (24, "handle", "VectorLayer"), (26, "variant", "List"),
]


@pytest.mark.parametrize("index, form, type_name", PYITER_TABLES)
def test_pyiter_tables_convert_with_their_element_converter(clr, index, form, type_name):
    steps = clr.tt.gn_pyiter(index, [1.5], form, 1)
    (status, item, element, error) = steps[0]
    assert status == 2 and item is None
    assert isinstance(error, TypeError) and str(error) == "can't build %s value from 'float'" % type_name


def test_pyiter_statuses(clr):
    steps = clr.tt.gn_pyiter(27, [1.5, 2], "double", 4)
    assert steps == [(0, 1.5, 1.5, None), (0, 2, 2.0, None), (1, None, None, None), (1, None, None, None)]
    (status, item, _, error), = clr.tt.gn_pyiter(27, ["x"], "double", 1)
    assert (status, item) == (2, None) and str(error) == "numeric argument expected, got 'str'"


def test_pyiter_hands_over_the_item_the_element_borrows_from(gen, clr):
    (c,) = gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c", True)])
    ((status, item, (kind, handle), error),) = clr.tt.gn_pyiter(1, [c], "variant", 1)
    assert (status, kind, error) == (0, 1, None) and item is c
    # None is a null element for classes and interfaces; a struct refuses it
    assert clr.tt.gn_pyiter(24, [None], "handle", 1)[0][:3] == (0, None, None)
    assert clr.tt.gn_pyiter(10, [None], "variant", 1)[0][:3] == (0, None, (0, None))
    assert clr.tt.gn_pyiter(1, [None], "variant", 1)[0][0] == 2


def test_pyiter_iterator_errors(clr):
    def items():
        yield 1.0
        raise LookupError("midway")
    steps = clr.tt.gn_pyiter(27, items(), "double", 3)
    assert [s[0] for s in steps] == [0, 2, 1]
    assert isinstance(steps[1][3], LookupError)


def test_no_handles_leak_from_iteration(gen, clr):
    for _ in range(3):
        list(gen.wrap("_IterableWrapper_62BB5C86", [obj(COORDINATE, "c", True)] * 3))
        list(gen.wrap("_IterWrapper_F372CE9B", ["s", 1, None]))
    gc.collect()
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("type_name, item", [
    ("_IterableWrapper_62BB5C86", obj(COORDINATE, "c", True)),  # struct handle
    ("_IterableWrapper_A2577A3F", obj(GEOMETRY, "g")),          # interface handle with its type key
    ("_IterWrapper_CBE911FC", "text"),                          # str built by .NET
    ("_IterWrapper_F372CE9B", 7),                               # object built by .NET
])
def test_an_element_written_before_a_failure_is_released(gen, clr, type_name, item):
    it = iter(gen.wrap(type_name, [item] * 301))
    enumerator = "Zorvik.WrpGen.Generic.SiApiEnumerator_" + type_name[-8:]
    clr.standin.set_throw(enumerator, "MoveNext.afterwrite", "System.InvalidOperationException", "late")
    gc.collect()
    blocks = None
    for i in range(300):
        with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): late$"):
            next(it)
        if i == 49:
            gc.collect()
            blocks = sys.getallocatedblocks()
    gc.collect()
    assert sys.getallocatedblocks() - blocks < 100  # one leaked element per call would be 250+
    clr.standin.clear_throw(enumerator, "MoveNext.afterwrite")
    assert next(it) is not None  # the enumerator stays usable; the fixture checks every handle
