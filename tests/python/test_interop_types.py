"""The _interop module and its common wrapper types: marks, construction, iteration, disposal, cast
members, argument converters, and hosts that cannot bind."""

import io

import pytest

from support import EXCHANGE, OBJECT_HOST, printed

INTEROP = "zorvik.gis._wrpgen._interop."
ENUMERATOR = "Zorvik.WrpGen.Interop.SiApiEnumerator"

ORDER = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper",
         "_RoColBaseWrapper", "_ColBaseWrapper", "_ArrayWrapper", "_ArrListWrapper", "_ShlBufferView",
         "_StreamWrapper"]
INTERFACES = {
    "_IColWrapper": {"_IterableWrapper"},
    "_IListWrapper": {"_IterableWrapper", "_IColWrapper"},
    "_RoColBaseWrapper": {"_IterableWrapper", "_IColWrapper"},
    "_ColBaseWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
    "_ArrayWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
    "_ArrListWrapper": {"_IterableWrapper", "_IColWrapper", "_IListWrapper"},
    "_StreamWrapper": {"_IDisposableWrapper"},
}
KIND_TYPES = {"icol": "_IColWrapper", "ilist": "_IListWrapper", "array": "_ArrayWrapper",
              "arrlist": "_ArrListWrapper", "colbase": "_ColBaseWrapper", "rocolbase": "_RoColBaseWrapper",
              "iterable": "_IterableWrapper", "disposable": "_IDisposableWrapper", "iter": "_IterWrapper"}
INTERFACE_KINDS = ["_IDisposableWrapper", "_IterWrapper", "_IterableWrapper", "_IColWrapper", "_IListWrapper"]
CLASS_KINDS = ["_ArrayWrapper", "_ArrListWrapper", "_ColBaseWrapper", "_RoColBaseWrapper", "_StreamWrapper"]


@pytest.fixture
def tt(tt):
    tt.clear_arg_log()
    return tt


@pytest.fixture
def interop(clr):
    import zorvik.gis._wrpgen._interop as m
    return m


# ---- module ---------------------------------------------------------------------------------

def test_module_holds_the_eleven_types_with_their_marks(interop):
    names = [n for n in vars(interop) if n.startswith("_") and not n.startswith("__")]
    assert sorted(names) == sorted(ORDER)
    for name in ORDER:
        t = getattr(interop, name)
        assert t.__name__ == name and t.__module__ + "." + name == INTEROP + name
        own = vars(t)
        if name == "_ShlBufferView":
            assert "_zorvik_clr_host" not in own and "_zorvik_clr_castable_obj" not in own
            continue
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        expected = {getattr(interop, i) for i in INTERFACES.get(name, ())}
        if expected:
            assert own["_additional_interfaces"] == expected == own["_implicit_interfaces"]
        else:
            assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
        with pytest.raises(TypeError):
            type("Sub", (t,), {})
    import zorvik.gis
    assert zorvik.gis._wrpgen._interop is interop
    assert vars(zorvik.gis._wrpgen)["_generic"].__name__ == "zorvik.gis._wrpgen._generic"


@pytest.mark.parametrize("name", [n for n in ORDER if n != "_ShlBufferView"])
def test_types_cannot_be_constructed_from_python(interop, name):
    with pytest.raises(TypeError, match="^type has no available constructor$"):
        getattr(interop, name)()


def test_common_types_use_the_default_repr_and_dotnet_equality(clr, tt):
    x = tt.make("ilist", [1])
    assert repr(x).startswith("<zorvik.gis._wrpgen._interop._IListWrapper object at ")
    assert x == x and x != None  # noqa: E711  (asks .NET)
    assert isinstance(hash(x), int)


# ---- iteration ------------------------------------------------------------------------------

@pytest.mark.parametrize("kind", ["iterable", "icol", "ilist", "array", "arrlist", "colbase", "rocolbase"])
def test_iterating_gives_an_enumerator_wrapper(interop, tt, kind):
    x = tt.make(kind, [1, "b", 3.5])
    e = iter(x)
    assert type(e) is interop._IterWrapper
    assert iter(e) is e
    assert next(e) == 1
    assert list(e) == ["b", 3.5]
    for _ in range(3):
        with pytest.raises(StopIteration):
            next(e)
    assert list(x) == [1, "b", 3.5]


def test_enumerator_outlives_its_collection(tt):
    e = iter(tt.make("ilist", [1, 2]))
    assert list(e) == [1, 2]


def test_null_elements_do_not_end_an_iteration(tt):
    assert list(tt.make("iterable", [None, "x", None])) == [None, "x", None]
    assert list(tt.make("iter", [None, None])) == [None, None]


def test_enumerator_errors_propagate(clr, tt):
    e = iter(tt.make("ilist", [1, 2]))
    clr.standin.set_throw(ENUMERATOR, "MoveNext", "System.InvalidOperationException", "Collection was modified")
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): Collection was modified$"):
        next(e)
    clr.standin.set_throw("Zorvik.WrpGen.Interop.SiApiEnumerable", "GetEnumerator", "System.Exception", "none")
    with pytest.raises(RuntimeError, match="none"):
        iter(tt.make("icol"))


# ---- disposal -------------------------------------------------------------------------------

def test_with_disposes_and_keeps_the_wrapper(clr, tt):
    d = tt.make("disposable")
    h = tt.handle(d)
    with d as bound:
        assert bound is d
        assert not clr.standin.is_disposed(h)
    assert clr.standin.is_disposed(h)
    assert str(d.get_type()) != ""  # still a usable wrapper
    clr.standin.clear_log()
    del d, bound
    assert clr.calls("FreeInstance") == [EXCHANGE + ".FreeInstance"]


def test_with_disposes_when_the_block_raises(clr, tt):
    d = tt.make("disposable")
    h = tt.handle(d)
    with pytest.raises(KeyError):
        with d:
            raise KeyError("inner")
    assert clr.standin.is_disposed(h)


def test_failing_dispose_raises_from_exit(clr, tt):
    d = tt.make("disposable")
    clr.standin.set_throw(OBJECT_HOST, "Dispose", "System.InvalidOperationException", "busy")
    with pytest.raises(RuntimeError, match="busy"):
        with d:
            pass


# ---- cast members ---------------------------------------------------------------------------

@pytest.mark.parametrize("name", INTERFACE_KINDS)
def test_interface_reinterpret_is_always_refused(interop, name):
    t = getattr(interop, name)
    for value in (None, 1, t):
        with pytest.raises(TypeError) as info:
            t._reinterpret_obj(value)
        assert str(info.value) == "cannot convert from  '%s' to '%s'" % (type(value).__name__, INTEROP + name)


@pytest.mark.parametrize("name", ORDER[:9] + ["_StreamWrapper"])
def test_casts_of_values_that_are_not_wrappers(interop, tt, name):
    t = getattr(interop, name)
    for value in (5, "s", [1]):
        for cast in (t._cast_to, t._cast_as):
            r = cast(value)
            assert (r.status, r.value) == (0, None)
        assert t._is_assignable(value) is False
    assert t._is_assignable(None) is False
    assert tt.arg_log() == []


@pytest.mark.parametrize("kind", ["ilist", "array", "iter", "disposable", "rocolbase"])
def test_cast_from_makes_no_cast(tt, kind):
    obj = tt.make(kind)
    for value in (None, 5, obj):
        r = obj._cast_from(value)
        assert (r.status, r.value) == (0, None)
    r = tt.make_stream(b"")._cast_from(obj)
    assert (r.status, r.value) == (0, None)


@pytest.mark.parametrize("name, member", [(n, m) for n in ORDER[:9] + ["_StreamWrapper"]
                                          for m in ("_cast_to", "_cast_as")])
def test_cast_of_none_asks_dotnet(clr, interop, name, member):
    t = getattr(interop, name)
    clr.standin.clear_log()
    r = getattr(t, member)(None)
    assert r.status == 1 and r.value is None
    delegate = "btp_CastTo" if member == "_cast_to" else "btp_CastAs"
    assert [c.split(".")[-1] for c in clr.standin.call_log() if "btp_" in c] == [delegate]


@pytest.mark.parametrize("kind", ["ilist", "arrlist", "array", "colbase", "rocolbase", "icol", "iterable"])
def test_cast_of_a_dotnet_collection(interop, tt, kind):
    source = tt.make(kind, [1, 2])
    for name in ("_IterableWrapper", "_IColWrapper", "_IListWrapper"):
        t = getattr(interop, name)
        assignable = t._is_assignable(source)
        r = t._cast_as(source)
        if assignable:
            assert r.status == 1 and type(r.value) is t and tt.handle(r.value) != tt.handle(source)
        else:
            assert (r.status, r.value) == (0, None)
            with pytest.raises(RuntimeError, match="InvalidCastException"):
                t._cast_to(source)
    assert interop._IListWrapper._is_assignable(source) == (kind not in ("icol", "rocolbase", "iterable"))


def test_type_of_gives_the_dotnet_type(interop):
    t = interop._IListWrapper._type_of()
    assert type(t).__name__ == "Type" and t.name == "System.Type"
    assert interop._StreamWrapper._type_of() is not None


@pytest.mark.parametrize("name, kind", [("_ArrayWrapper", "array"), ("_ArrListWrapper", "arrlist"),
                                        ("_ColBaseWrapper", "colbase"), ("_RoColBaseWrapper", "rocolbase")])
def test_class_reinterpret(clr, interop, tt, name, kind):
    import zorvik.sendor
    t = getattr(interop, name)
    source = tt.make(kind, [1])
    got = t._reinterpret_obj(zorvik.sendor.Object.from_handle(tt.handle(source)))
    assert type(got) is t and list(got) == [1]
    assert t._reinterpret_obj(zorvik.sendor.Object.from_handle(0)) is None
    with pytest.raises(TypeError) as info:
        t._reinterpret_obj(source)
    assert str(info.value) == ("_reinterpret_obj() expects a .Net Object argument, got a %s object"
                               % (INTEROP + type(source).__name__))
    other = tt.make("icol", [1])
    with pytest.raises(RuntimeError, match="InvalidCastException"):
        t._reinterpret_obj(zorvik.sendor.Object.from_handle(tt.handle(other)))


def test_class_is_assignable_asks_dotnet_with_the_handle(clr, interop, tt):
    value = tt.wrap(tt.TestValue, clr.new("Zorvik.Gis.TestValue", struct=True))
    assert interop._ArrayWrapper._is_assignable(value) is False
    assert interop._ArrayWrapper._is_assignable(tt.make("array")) is True
    assert tt.arg_log() == ["btp_IsAssignable(1)", "btp_IsAssignable(1)"]


# ---- argument converters --------------------------------------------------------------------

def _py(value):
    return lambda tt: value


@pytest.mark.parametrize("converter, make, kind", [
    ("iterable", _py([1]), 2), ("iterable", _py((1,)), 2), ("iterable", _py("ab"), 2),
    ("iterable", lambda tt: (i for i in []), 2), ("iterable", _py({1}), 2),
    ("iter", lambda tt: iter([1]), 2), ("iter", lambda tt: (i for i in []), 2),
    ("icollection", _py({"a": 1}), 2), ("icollection", _py({1, 2}), 2), ("icollection", _py([1]), 2),
    ("ilist", _py([1]), 2), ("ilist", _py((1,)), 3), ("ilist", _py("ab"), 3), ("ilist", _py(range(3)), 3),
    ("array", _py([1]), 2), ("array", _py((1,)), 3), ("arrlist", _py("x"), 3),
    ("colbase", _py([]), 2), ("rocolbase", _py(range(1)), 3),
    ("stream", _py(io.BytesIO(b"x")), 2), ("stream", lambda tt: io.FileIO(__file__, "rb"), 2),
    ("stream", lambda tt: open(__file__, "rb"), 2),
])
def test_converters_take_python_objects_as_they_are(tt, converter, make, kind):
    value = make(tt)
    try:
        assert tt.convert(converter, value) == (kind, value)
    finally:
        if hasattr(value, "close"):
            value.close()


def test_stream_converter_takes_bytes_as_stream(tt):
    import zorvik.tarnel
    s = zorvik.tarnel.BytesAsStream(b"abc")
    assert tt.convert("stream", s) == (2, s)


@pytest.mark.parametrize("converter", ["idisposable", "iter", "iterable", "icollection", "ilist", "array", "arrlist",
                                       "colbase", "rocolbase", "stream"])
def test_converters_take_none_as_null(tt, converter):
    assert tt.convert(converter, None) == (0, None)


@pytest.mark.parametrize("converter, kind, asks_dotnet", [
    ("icollection", "ilist", False), ("icollection", "array", False), ("icollection", "arrlist", False),
    ("icollection", "icol", False), ("ilist", "colbase", False), ("iterable", "icol", False),
    ("ilist", "icol", True), ("iterable", "iter", True), ("idisposable", "stream", False),
    ("array", "array", False), ("arrlist", "arrlist", False), ("array", "ilist", True),
    ("stream", "stream", False), ("icollection", "iterable", True),
])
def test_converters_take_wrappers_by_handle(clr, tt, converter, kind, asks_dotnet):
    obj = tt.make_stream(b"") if kind == "stream" else tt.make(kind, [1])
    clr.standin.clear_log()
    try:
        result = tt.convert(converter, obj)
    except TypeError as e:
        result = e
    asked = any(c.endswith(".btp_IsAssignable") for c in clr.standin.call_log())
    assert asked == asks_dotnet
    if not isinstance(result, TypeError):
        assert result == (0, tt.handle(obj))


@pytest.mark.parametrize("converter, make, message", [
    ("idisposable", _py([1]), "can't build IDisposable value from 'list'"),
    ("iter", _py([1]), "can't build IEnumerator value from 'list'"),
    ("iterable", _py(5), "can't build IEnumerable value from 'int'"),
    ("icollection", _py(5), "can't build List value from 'int'"),
    ("icollection", lambda tt: iter([1]), "can't build List value from 'list_iterator'"),
    ("ilist", _py({1: 2}), "can't build List value from 'dict'"),
    ("ilist", _py({1}), "can't build List value from 'set'"),
    ("ilist", lambda tt: tt.make("icol"), "can't build List value from '_IColWrapper'"),
    ("array", _py({1}), "can't build Array value from 'set'"),
    ("array", lambda tt: tt.make("ilist"), "can't build Array value from '_IListWrapper'"),
    ("arrlist", lambda tt: iter([]), "can't build ArrayList value from 'list_iterator'"),
    ("colbase", _py({}), "can't build CollectionBase value from 'dict'"),
    ("rocolbase", _py(1.5), "can't build ReadOnlyCollectionBase value from 'float'"),
    ("stream", _py("text"), "can't build Stream from 'str'"),
    ("stream", lambda tt: io.StringIO("x"), "can't build Stream from '_io.StringIO'"),
    ("stream", lambda tt: tt.make("ilist"), "can't build Stream from '_IListWrapper'"),
])
def test_converters_refuse_with_their_message(tt, converter, make, message):
    with pytest.raises(TypeError) as info:
        tt.convert(converter, make(tt))
    assert str(info.value).replace("zorvik.gis._wrpgen._interop.", "") == message


def test_class_converters_refuse_value_type_wrappers(clr, tt):
    value = tt.wrap(tt.TestValue, clr.new("Zorvik.Gis.TestValue", struct=True))
    with pytest.raises(TypeError, match="can't build Array value from"):
        tt.convert("array", value)


# ---- hosts that cannot bind -----------------------------------------------------------------

def message(interop_type, member):
    return ("While initializing the host for the 'Zorvik.WrpGen.Interop.%s (Assembly=WrpInterop.Zorvik.Gis)' "
            "type, an error occurred - Method '%s' not found (error=-2146233069)" % (interop_type, member))


REFERENCED = ["TypeError", "one or more refereced type is not initialized"]


@pytest.mark.parametrize("missing, type_name, make, converter, referenced, broken", [
    # (delegate missing, type, tt.make kind ("stream": an empty stream), converter, chained, broken queries)
    ("SiApiEnumerable:CreateInstanceFromPyIterable", "_IterableWrapper", "iterable", "iterable", False,
     {"iterable", "array", "arrlist", "colbase", "rocolbase"}),
    ("SiApiEnumerable:CreateInstanceFromPyIterable", "_IListWrapper", "ilist", "ilist", True, None),
    ("SiApiEnumerable:btp_CastAs", "_IColWrapper", "icol", "icollection", True, None),
    ("SiApiCntCollection:btp_CastAs", "_ColBaseWrapper", "colbase", "colbase", True,
     {"icollection", "colbase", "rocolbase"}),
    ("SiApiCntList:MpRemoveItems", "_ColBaseWrapper", "colbase", "colbase", True, {"ilist", "colbase"}),
    ("SiApiReadOnlyCollectionBase:btp_ReInterpretObj", "_RoColBaseWrapper", "rocolbase", "rocolbase", False,
     {"rocolbase"}),
    ("SiApiArray:SqSetItemNoChek", "_ArrayWrapper", "array", "array", False, {"array"}),
    ("SiApiArrayList:EnsureCapacity", "_ArrListWrapper", "arrlist", "arrlist", False, {"arrlist"}),
    ("SiApiStream:Write", "_StreamWrapper", "stream", "stream", False, {"stream"}),
    ("SiApiDisposable:btp_TypeOf", "_IDisposableWrapper", "disposable", "idisposable", False, {"idisposable"}),
    ("SiApiEnumerator:MoveNext", "_IterWrapper", "iter", "iter", False, {"iter"}),
])
def test_host_that_cannot_bind_makes_its_types_unusable(run_scenario, missing, type_name, make, converter, referenced,
                                                        broken):
    r = run_scenario("interop_host_failure", type_name, make, converter,
                     env={"ZORVIK_STANDIN_MISSING": "Zorvik.WrpGen.Interop." + missing})
    report = printed(r, "REPORT")
    interop_type, member = missing.split(":")
    expected = [["TypeError", message(interop_type, member)]]
    if referenced:
        expected = [REFERENCED] + expected
    for name in ("new", "type_of", "cast_to", "is_assignable", "make"):
        assert report["errors"][name] == expected, name
    assert report["errors"]["convert"] == expected
    if broken is not None:
        assert {q for q, m in report["valid"].items() if m is not None} == broken
        for q in broken:
            assert report["valid"][q] == message(interop_type, member)


def test_reinterpret_of_an_interface_needs_no_valid_host(run_scenario):
    r = run_scenario("interop_reinterpret",
                     env={"ZORVIK_STANDIN_MISSING": "Zorvik.WrpGen.Interop.SiApiDisposable:btp_IsAssignable"})
    assert r.returncode == 0, r.stderr
    assert "MSG=cannot convert from  'int' to 'zorvik.gis._wrpgen._interop._IDisposableWrapper'" in r.stdout
