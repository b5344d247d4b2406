"""Reference leaks: each path runs a warm-up, then N more times, and the number of blocks the
interpreter holds (sys.getallocatedblocks) may grow by less than BOUND. A leak of one object per
call grows it by about N. Under the debug interpreter every reference is counted: the total
(sys.gettotalrefcount) may then move by at most REF_BOUND, and a leak of one reference per call
moves it by N."""

import array
import ctypes
import datetime
import decimal
import enum
import gc
import io
import re
import sys
import types
import uuid

import pytest

from support import BOUND, COORDINATE, LATE, N, OBJECT_HOST, TOTAL_REFS, assert_no_leak, failing, growth

FEATURE = "Zorvik.Gis.Features.Feature"
ENUMERATOR_62 = "Zorvik.WrpGen.Generic.SiApiEnumerator_62BB5C86"
ENUMERABLE_62 = "Zorvik.WrpGen.Generic.SiApiEnumerable_62BB5C86"


def _case_id(value):
    """Test id of a parameter, without object addresses: the ids must be the same in every
    pytest-xdist worker."""
    return re.sub(r" at 0x[0-9a-fA-F]+", "", repr(value))[:40]


def test_the_measure_sees_a_leak_of_one_object_per_call():
    kept = []
    # Freed blocks of earlier tests may be reused: about N, and far above BOUND.
    assert growth(lambda: kept.append(object())).blocks >= N - BOUND
    kept.clear()
    grown = growth(lambda: kept.append(None))
    kept.clear()
    assert grown.refs[0] >= N
    assert grown.total is None or grown.total >= N


@pytest.mark.skipif(TOTAL_REFS is None, reason="needs the debug interpreter")
def test_the_measure_sees_a_leak_of_one_reference_per_call():
    # A reference to an object nobody watches allocates nothing: only the total shows it.
    incref, decref = ctypes.pythonapi.Py_IncRef, ctypes.pythonapi.Py_DecRef
    incref.argtypes = decref.argtypes = [ctypes.py_object]
    target = object()
    calls = 0

    def op():
        nonlocal calls
        incref(target)
        calls += 1
    try:
        with pytest.raises(AssertionError, match=r"total reference count moved by") as caught:
            assert_no_leak(op)
    finally:
        for _ in range(calls):
            decref(target)
    assert int(re.search(r"moved by (-?\d+)", str(caught.value)).group(1)) >= N
    assert sys.getrefcount(target) == 2


# ---- wrapping, releasing and the shared slots ---------------------------------------------------

def _wrap_release(clr):
    clr.tt.wrap(clr.tt.TestBase, clr.new("Zorvik.Gis.TestBase"))


def _wrap_struct(clr):
    clr.tt.wrap(clr.tt.TestValue, clr.new("Zorvik.Gis.TestValue", struct=True))


def _wrap_refused(clr):
    h = clr.new("Zorvik.Gis.TestBase")
    try:
        clr.tt.wrap(clr.tt.TestBrokenChild, h)
    except TypeError:
        return
    raise AssertionError("wrapped")


OBJECT_CASES = {
    "wrap and release": _wrap_release,
    "wrap a struct": _wrap_struct,
    "refused wrap": _wrap_refused,
    "result clsobj": lambda clr: clr.tt.result("clsobj", clr.tt.TestBase, clr.new("Zorvik.Gis.TestBase")),
    "result btpobj run-time type": lambda clr: clr.tt.result("btpobj", clr.tt.TestBase,
                                                            clr.new("Zorvik.Gis.TestDerived"), 1),
    "result absobj held": lambda clr: clr.tt.result("absobj", clr.tt.TestBase, 0, 2, clr),
    "result ifcimpl": lambda clr: clr.tt.result("ifcimpl", clr.tt.ITestIfc, clr.new("Zorvik.Gis.TestDerived")),
    "result ifcimpl_wps struct": lambda clr: clr.tt.result("ifcimpl_wps", clr.tt.ITestIfc,
                                                          clr.new("Zorvik.Gis.X", struct=True), 1),
    "result vlarr": lambda clr: clr.tt.result("vlarr", (clr.tt.TestBase, clr.tt.TestValue),
                                             clr.new("Zorvik.Gis.X", struct=True), 1),
    "result ifcimpl_wps held": lambda clr: clr.tt.result("ifcimpl_wps", clr.tt.ITestIfc, 0, 2, clr),
    "result ifcimpl_wps declared": lambda clr: clr.tt.result("ifcimpl_wps", clr.tt.ITestIfc,
                                                            clr.new("Zorvik.Gis.TestDerived"), 0),
    "result absobj run-time type": lambda clr: clr.tt.result("absobj", clr.tt.TestBase,
                                                            clr.new("Zorvik.Gis.TestDerived"), 1),
    "registered_type": lambda clr: clr.tt.registered_type(clr.new("Zorvik.Gis.TestDerived")),
    "pin_handle released": lambda clr: clr.tt.pin_handle(clr.new("Zorvik.Gis.TestBase"), False),
    "pin_handle handed": lambda clr: clr.tt.pin_handle(clr.new("Zorvik.Gis.TestBase"), True),
    "variant of a wrapper": lambda clr: clr.tt.conv("variant", clr.tt.wrap(clr.tt.TestValue,
                                                                          clr.new("Zorvik.Gis.TestValue", struct=True))),
    "extract": lambda clr: clr.tt.extract(clr.tt.wrap(clr.tt.TestBase, clr.new("Zorvik.Gis.TestBase"))),
    "hook dirs": lambda clr: clr.gis.get_pyinstaller_hook_dirs(),
    "write_tpo": lambda clr: clr.tt.write_tpo(clr.new("Zorvik.Gis.TestDerived")),
    "try_write_tpo": lambda clr: clr.tt.try_write_tpo(clr.new("Zorvik.Gis.TestValue", struct=True)),
    "try_write_tpo unknown": lambda clr: clr.tt.try_write_tpo(clr.new("Zorvik.Gis.Unknown")),
    "write_tpo unknown": lambda clr: failing(TypeError, clr.tt.write_tpo, clr.new("Zorvik.Gis.Unknown"))(),
    "refused constructor": lambda clr: failing(TypeError, clr.tt.TestBase)(),
}


@pytest.mark.parametrize("name", list(OBJECT_CASES))
def test_wrapping_and_results(env, name):
    case = OBJECT_CASES[name]
    tt = env.tt
    assert_no_leak(lambda: case(env), watch=(env, tt.TestBase, tt.TestDerived, tt.TestValue, tt.ITestIfc))
    gc.collect()
    assert env.standin.live_handles() == 0


SLOT_CASES = {
    "repr": repr,
    "str": str,
    "hash": hash,
    "eq self": lambda a, b: a == a,
    "eq other wrapper": lambda a, b: a == b,
    "ne": lambda a, b: a != b,
    "eq foreign": lambda a, b: a == 5,
    "lt refused": failing(TypeError, lambda a, b: a < b),
    "get_type": lambda a: a.get_type(),
}


@pytest.mark.parametrize("struct", [False, True], ids=["object", "struct"])
@pytest.mark.parametrize("slot", list(SLOT_CASES))
def test_shared_slots(env, slot, struct):
    type_name, py_type = ("Zorvik.Gis.TestValue", env.tt.TestValue) if struct else ("Zorvik.Gis.TestBase",
                                                                                  env.tt.TestBase)
    a = env.tt.wrap(py_type, env.new(type_name, struct=struct, text="t"))
    b = env.tt.wrap(py_type, env.new(type_name, struct=struct, text="u"))
    fn = SLOT_CASES[slot]
    if slot in ("repr", "str", "hash", "get_type"):
        op = lambda: fn(a)
    else:
        op = lambda: fn(a, b)
    assert_no_leak(op, watch=(a, b, py_type))


def test_slots_failing_in_net(env):
    obj = env.tt.wrap(env.tt.TestBase, env.new("Zorvik.Gis.TestBase"))
    for member, op in [("ToStringOfObj", str), ("GetHashCodeOfObj", hash),
                       ("EqualsOfObj", lambda o: o == env.tt.wrap(env.tt.TestBase, env.new("Zorvik.Gis.TestBase")))]:
        env.standin.set_throw(OBJECT_HOST, member, "System.Exception", "broken")
        try:
            assert_no_leak(lambda: _swallow(op, obj))
        finally:
            env.standin.clear_throw(OBJECT_HOST, member)


def _swallow(fn, *args):
    try:
        fn(*args)
    except Exception:
        pass


def test_repr_with_a_pending_error(env):
    obj = env.tt.wrap(env.tt.TestBase, env.new("Zorvik.Gis.TestBase"))
    exc = KeyError("pending")
    assert_no_leak(lambda: env.tt.repr_with_pending(obj, exc), watch=(obj, exc))


# ---- converters ----------------------------------------------------------------------------

class _Path:
    def __fspath__(self):
        return "/tmp/x"


class _Enum(int):
    pass


class _Color(enum.IntEnum):
    RED = 1


CONVERSIONS = [
    ("int8", 5), ("int8", 300), ("int8", "x"), ("int16", -7), ("int32", 2 ** 40), ("int64", 2 ** 70),
    ("uint8", -1), ("uint16", 7), ("uint32", 2 ** 33), ("uint64", 2 ** 64), ("uint64", 1.5),
    ("bool", True), ("bool", 1), ("double", 2.5), ("double", 2 ** 65), ("double", "x"),
    ("float", 1e300), ("float", 1.5), ("char", "a"), ("char", "ab"), ("char", "\U0001f600"), ("char", 5),
    ("string", "text"), ("string", None), ("string", b"x"),
    ("path", "p"), ("path", b"/tmp/bytes"), ("path", _Path()), ("path", 5),
    ("bytes", b"abc"), ("bytes", bytearray(b"ab")), ("bytes", memoryview(b"abcd")[::2]), ("bytes", None),
    ("bytes", 5),
    ("guid", uuid.UUID(int=12345)), ("guid", "x"),
    ("version", (1, 2, 3)), ("version", (1,)), ("version", (1, "x")), ("version", (1, -1)), ("version", None),
    ("version", [1, 2]),
    ("datetime", datetime.datetime(2020, 1, 2, 3, 4, 5)),
    ("datetime", datetime.datetime(2020, 1, 2, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))),
    ("datetime", datetime.date(2020, 1, 2)), ("datetime", datetime.time(1, 2, tzinfo=datetime.timezone.utc)),
    ("datetime", datetime.datetime(1, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))),
    ("datetime", 5),
    ("datetimeoffset", datetime.datetime(2020, 1, 2, tzinfo=datetime.timezone.utc)),
    ("datetimeoffset", datetime.datetime(2020, 1, 2)), ("datetimeoffset", datetime.time(1, 2)),
    ("timespan", datetime.timedelta(days=-3, seconds=5)), ("timespan", datetime.timedelta.max), ("timespan", 1),
    ("decimal", decimal.Decimal("1.25")), ("decimal", decimal.Decimal("1e40")), ("decimal", decimal.Decimal("nan")),
    ("decimal", decimal.Decimal("1.2345678901234567890123456789012345")),
    ("decimal", decimal.DecimalTuple(0, (1, 2), -1)), ("decimal", decimal.DecimalTuple(0, (1, 12), -1)),
    ("decimal", decimal.DecimalTuple(2, (1,), 0)), ("decimal", decimal.DecimalTuple(0, (1,), "F")),
    ("decimal", 1.5),
    ("variant", None), ("variant", 3), ("variant", 2.5), ("variant", "s"), ("variant", b"b"), ("variant", [1]),
    ("variant", (1,)), ("variant", decimal.Decimal(1)), ("variant", uuid.UUID(int=1)),
    ("variant", datetime.timedelta(1)), ("variant", datetime.date(2020, 1, 1)), ("variant", object()),
    ("variant", bytearray(b"x")), ("ssize_t", 5), ("ssize_t", "x"), ("ssize_t", 2 ** 70),
]


def _conv_op(clr, name, value):
    def op():
        try:
            clr.tt.conv(name, value)
        except (TypeError, ValueError, OverflowError, BufferError):
            pass
    return op


@pytest.mark.parametrize("name, value", CONVERSIONS, ids=_case_id)
def test_argument_converters(env, name, value):
    assert_no_leak(_conv_op(env, name, value), watch=(value, type(value)))


ECHOES = [
    ("int32", 7), ("uint64", 2 ** 63), ("bool", False), ("double", -0.5), ("float", 2.5), ("char", "z"),
    ("timespan", datetime.timedelta(seconds=-1)), ("string", "\u00e9x"), ("string", None),
    ("guid", uuid.UUID(int=99)), ("datetimeoffset", datetime.datetime(2020, 5, 6, tzinfo=datetime.timezone.utc)),
    ("decimal", decimal.Decimal("-12.5")), ("object", 5), ("object", "s"), ("object", [1, 2]), ("object", None),
    ("object", decimal.Decimal("2")), ("object", datetime.datetime(2020, 1, 1)), ("path", b"/b"),
    ("object", uuid.UUID(int=7)), ("object", datetime.date(2020, 1, 2)), ("object", datetime.time(1, 2, 3)),
    ("object", datetime.time(1, 2, tzinfo=datetime.timezone.utc)), ("object", datetime.timedelta(days=2)),
    ("object", datetime.datetime(2020, 1, 1, tzinfo=datetime.timezone.utc)), ("object", 2 ** 40),
    ("object", 2 ** 63), ("object", decimal.DecimalTuple(1, (2, 5), -1)), ("object", b"by"), ("object", True),
    ("object", 1.25), ("object", (1, "t")), ("object", bytearray(b"ba")),
    ("bytes", b"xyz"), ("datetime", datetime.datetime(2020, 1, 2)),
    ("datetime", datetime.datetime(2020, 1, 2, tzinfo=datetime.timezone.utc)),
]


@pytest.mark.parametrize("name, value", ECHOES, ids=_case_id)
def test_result_writers_through_net(env, name, value):
    assert_no_leak(lambda: env.tt.echo(name, value), watch=(value, type(value)))


@pytest.mark.parametrize("kind, words", [
    ("datetime", (637134336000000000 | (1 << 62), 36000000000)), ("datetime", (637134336000000000,)),
    ("datetime", (637134336000000000 - 2 ** 63, 36000000000)),
    ("datetimeoffset", (637134336000000000, -36000000000)), ("timespan", (-10,)),
    ("decimal", (5, 0, 0, (2 << 16) | (1 << 31))), ("char", (65,)),
])
def test_net_values_to_python(env, kind, words):
    assert_no_leak(lambda: env.tt.echo_ticks(kind, *words))


HELPER_CASES = {
    "by_ref appended": lambda tt: tt.by_ref([]),
    "by_ref replaced": lambda tt: tt.by_ref([4]),
    "by_ref None": lambda tt: tt.by_ref([None]),
    "by_ref refused item": failing(TypeError, lambda tt: tt.by_ref(["x"])),
    "by_ref refused tuple": failing(TypeError, lambda tt: tt.by_ref((1,))),
    "nullable None": lambda tt: tt.nullable(None),
    "nullable value": lambda tt: tt.nullable(3),
    "nullable refused": failing(TypeError, lambda tt: tt.nullable("x")),
    "version": lambda tt: tt.sys_version((1, 2, 3, 4)),
    "version None": lambda tt: tt.sys_version(None),
    "timezone": lambda tt: tt.timezone("zone", 36000000000),
    "timezone unnamed": lambda tt: tt.timezone(None, -36000000000),
    "fill_bytes": lambda tt: tt.fill_bytes(bytearray(b"abc")),
    "fill_bytes refused": failing(BufferError, lambda tt: tt.fill_bytes(memoryview(b"abcd")[::2])),
    "str unraisable": lambda tt: tt.str_from_units([0x61, 0xD800, 0x62], True),
    "str with BOM": lambda tt: tt.str_from_units([0xFEFF, 0x61]),
    "str refused": failing(UnicodeDecodeError, lambda tt: tt.str_from_units([0xD800])),
    "bytes_from": lambda tt: tt.bytes_from(b"abc"),
    "u16_buffer": lambda tt: tt.u16_buffer([1, 2]),
    "string_arg": lambda tt: tt.string_arg("\U0001f600"),
    "long_check subclass": lambda tt: tt.long_check(_Enum(3)),
    "long_check enum": lambda tt: tt.long_check(_Color.RED),
    "long_check bool": lambda tt: tt.long_check(True),
    "int32 from enum": lambda tt: tt.conv("int32", _Color.RED),
    "obj_api none": lambda tt: tt.obj_api(0),
    "obj_stack": lambda tt: tt.obj_stack(1, 2, 3, 1),
    "version object": lambda tt: repr(tt.version(1, 2, 3, 4, "1.2.3.4")),
}


@pytest.mark.parametrize("name", list(HELPER_CASES))
def test_conversion_helpers(env, name, monkeypatch):
    monkeypatch.setattr(sys, "unraisablehook", lambda args: None)
    op = HELPER_CASES[name]
    assert_no_leak(lambda: op(env.tt), watch=(_Color.RED, _Enum))


# ---- the error bridge -------------------------------------------------------------------------

def _raise_value():
    raise ValueError("bad")


def _raise_chained():
    try:
        raise KeyError("inner")
    except KeyError as e:
        raise LookupError("outer") from e


class _BadStr(Exception):
    def __str__(self):
        raise RuntimeError("no text")


def _raise_bad_str():
    raise _BadStr()


@pytest.mark.parametrize("fn", [_raise_value, _raise_chained, _raise_bad_str, lambda: None],
                         ids=["value", "chained", "bad str", "no error"])
def test_catch_and_clear(env, fn, monkeypatch):
    monkeypatch.setattr(sys, "unraisablehook", lambda args: None)
    assert_no_leak(lambda: env.tt.catch_and_clear(fn), watch=(fn, ValueError, LookupError, KeyError, _BadStr))


@pytest.mark.parametrize("type_name, message", [("System.Exception", "m"), (None, "m"), ("T", None), (None, None)])
def test_clr_exception(env, type_name, message):
    assert_no_leak(failing(RuntimeError, env.tt.clr_exception, type_name, message), watch=(type_name, message))


@pytest.mark.parametrize("args", [
    ("chain_format", "x"), ("module_py_init", "m", 3), ("module_internal", -1003, "a", "b"),
    ("type_internal", -1015, "t"), ("unable_type", "T", "m"), ("nested", "Outer", "Inner"), ("enum", "m", "E"),
])
@pytest.mark.parametrize("pending", [False, True])
def test_error_helpers(env, args, pending):
    if pending:
        exc = KeyError("pending")
        op = failing(Exception, env.tt.raise_error_pending, exc, *args)
    else:
        exc = None
        op = failing(Exception, env.tt.raise_error, *args)
    assert_no_leak(op, watch=(exc, KeyError, ImportError, ValueError, TypeError) + args)


@pytest.mark.parametrize("args", [
    ("uuid", "UUID"), ("uuid", "uuid4"), ("uuid", "missing"), ("no_such_module_zorvik", "X"),
    ("collections", "OrderedDict", "fromkeys"), ("collections", "OrderedDict", "missing"),
    ("decimal", "Decimal", "as_tuple"),
])
def test_type_imports(env, args):
    def op():
        try:
            env.tt.import_type(*args)
        except (ImportError, TypeError):
            pass
    assert_no_leak(op)


def test_failed_release_during_deallocation(env, monkeypatch):
    monkeypatch.setattr(sys, "unraisablehook", lambda args: None)
    handles = array.array("Q")  # no object per handle

    def op():
        h = env.new("Zorvik.Gis.TestBase")
        handles.append(h)
        env.tt.wrap(env.tt.TestBase, h)

    env.standin.set_throw("Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance", "System.Exception", "no")
    try:
        assert_no_leak(op)
    finally:
        env.standin.clear_throw("Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance")
        for h in handles:
            env.standin.release(h)


# ---- callbacks reading Python objects ----------------------------------------------------------

class _Seq:
    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


def _wrapper(clr):
    return clr.tt.wrap(clr.tt.TestBase, clr.new("Zorvik.Gis.TestBase"))


CALLBACK_CASES = {
    "olist get_item": lambda c, w: c.tt.olist("get_item", [1, "a"], 1),
    "olist get_item wrapper": lambda c, w: c.tt.olist("get_item", [w], 0),
    "olist get_item out of range": lambda c, w: c.tt.olist("get_item", [1], 5),
    "olist set_item": lambda c, w: c.tt.olist("set_item", [1, 2], 0, "x"),
    "olist set_item out of range": lambda c, w: c.tt.olist("set_item", [1], 5, "x"),
    "olist add": lambda c, w: c.tt.olist("add", [], 0, "x"),
    "olist insert": lambda c, w: c.tt.olist("insert", [1], 0, "x"),
    "olist remove": lambda c, w: c.tt.olist("remove", [1, "x"], 0, "x"),
    "olist remove missing": lambda c, w: c.tt.olist("remove", [1], 0, "x"),
    "olist contains": lambda c, w: c.tt.olist("contains", [1, "x"], 0, "x"),
    "olist contains missing": lambda c, w: c.tt.olist("contains", [1], 0, "x"),
    "olist index_of": lambda c, w: c.tt.olist("index_of", [1, "x"], 0, "x"),
    "olist index_of missing": lambda c, w: c.tt.olist("index_of", [1], 0, "x"),
    "olist write_clr_ilist": lambda c, w: c.tt.olist("write_clr_ilist", None),
    "olist write_clr_array": lambda c, w: c.tt.olist("write_clr_array", None),
    "oseq get_item": lambda c, w: c.tt.oseq("get_item", (1, "a"), 1),
    "oseq get_item wrapper": lambda c, w: c.tt.oseq("get_item", _Seq([w]), 0),
    "oseq get_item fresh wrapper": lambda c, w: c.tt.oseq("get_item", _Fresh(c), 0),
    "oseq get_item out of range": lambda c, w: c.tt.oseq("get_item", (1,), 3),
    "oseq contains": lambda c, w: c.tt.oseq("contains", _Seq([1, "x"]), 0, "x"),
    "oseq index_of": lambda c, w: c.tt.oseq("index_of", _Seq([1, "x"]), 0, "x"),
    "oseq index_of missing": lambda c, w: c.tt.oseq("index_of", _Seq([1]), 0, "x"),
    "read_sequence": lambda c, w: c.tt.read_sequence(_Seq([w, 1, "a"])),
    "ucol list_length": lambda c, w: c.tt.ucol("list_length", [1, 2]),
    "ucol sequence_length": lambda c, w: c.tt.ucol("sequence_length", _Seq([1])),
    "ucol object_length": lambda c, w: c.tt.ucol("object_length", 5),
    "ucol remove_at": lambda c, w: c.tt.ucol("remove_at", [1, 2], 0),
    "ucol remove_at out of range": lambda c, w: c.tt.ucol("remove_at", [1, 2], 7),
    "ucol clear": lambda c, w: c.tt.ucol("clear", [1, 2]),
    "ucol get_enumerator": lambda c, w: c.tt.ucol("get_enumerator", [1, 2]),
    "ucol get_enumerator refused": lambda c, w: c.tt.ucol("get_enumerator", 5),
    "ucol create_fast_list": lambda c, w: c.tt.ucol("create_fast_list", None, 3),
    "ucol create_fast_list empty": lambda c, w: c.tt.ucol("create_fast_list", None, 0),
    "ucol create_fast_longlist": lambda c, w: c.tt.ucol("create_fast_longlist", None, 2),
    "ucol get_unicode_bytes": lambda c, w: c.tt.ucol("get_unicode_bytes", "ab\U0001f600"),
    "ucol get_unicode_bytes refused": lambda c, w: c.tt.ucol("get_unicode_bytes", b"ab"),
    "ucol get_unicode_bytes surrogate": lambda c, w: c.tt.ucol("get_unicode_bytes", "\udc00"),
    "iter_step": lambda c, w: c.tt.iter_step(iter([1, w])),
    "iter_step end": lambda c, w: c.tt.iter_step(iter(())),
    "iter_step refused item": lambda c, w: c.tt.iter_step(iter([object()])),
    "enumerate": lambda c, w: c.tt.enumerate(x for x in (1, "a", None, w)),
    "enumerate dict": lambda c, w: c.tt.enumerate({"k": 1}),
    "enumerate failing": failing(ZeroDivisionError, lambda c, w: c.tt.enumerate(1 / x for x in (1, 0))),
    "read_buffer": lambda c, w: c.tt.read_buffer(b"abc"),
    "read_buffer refused": lambda c, w: _swallow(c.tt.read_buffer, 5),
}


class _Fresh:
    """A sequence whose items are new wrappers that only the get_item callback holds."""

    def __init__(self, clr):
        self.clr = clr

    def __len__(self):
        return 1

    def __getitem__(self, i):
        return _wrapper(self.clr)


@pytest.mark.parametrize("name", list(CALLBACK_CASES))
def test_collection_callbacks(env, name):
    case = CALLBACK_CASES[name]
    w = _wrapper(env)
    assert_no_leak(lambda: case(env, w), watch=(w, "x", "a"))


class _Reader(io.RawIOBase):
    def __init__(self, mode):
        self.mode = mode

    def readable(self):
        return True

    def seekable(self):
        return self.mode != "noseek"

    def readinto(self, b):
        if self.mode == "fail":
            raise OSError("fail")
        if self.mode == "none":
            return None
        if self.mode == "lie":
            return len(b) + 5
        b[:1] = b"x"
        return 1

    def tell(self):
        if self.mode == "fail":
            raise OSError("fail")
        return 0

    def seek(self, offset, whence=0):
        if self.mode == "fail":
            raise OSError("fail")
        return 4

    def write(self, b):
        if self.mode == "fail":
            raise OSError("fail")
        if self.mode == "text":
            return "x"
        return len(b)

    def truncate(self, size=None):
        return size


RAWIO_CASES = [
    ("write", lambda: io.BytesIO(), {"data": b"abc"}), ("write", lambda: _Reader("fail"), {"data": b"abc"}),
    ("write", lambda: _Reader("text"), {"data": b"abc"}), ("write_byte", lambda: io.BytesIO(), {"a": 65}),
    ("read", lambda: io.BytesIO(b"abcdef"), {"a": 4}), ("read", lambda: _Reader("fail"), {"a": 4}),
    ("read", lambda: _Reader("lie"), {"a": 4}), ("readbyte", lambda: io.BytesIO(b"a"), {}),
    ("readbyte", lambda: _Reader("none"), {}), ("readbyte", lambda: io.BytesIO(), {}),
    ("seek", lambda: io.BytesIO(b"abc"), {"a": 1, "b": 0}), ("seek", lambda: _Reader("fail"), {"a": 1}),
    ("tell", lambda: io.BytesIO(b"abc"), {}), ("tell", lambda: _Reader("fail"), {}),
    ("truncate", lambda: io.BytesIO(b"abcdef"), {"a": 2}), ("flush", lambda: io.BytesIO(), {}),
    ("close", lambda: io.BytesIO(), {}), ("close", lambda: io.BytesIO(), {"pending": KeyError("p")}),
    ("readable", lambda: io.BytesIO(), {}), ("writable", lambda: _closed(), {}),
    ("seekable", lambda: _Reader("noseek"), {}), ("length", lambda: io.BytesIO(b"abcd"), {}),
    ("length", lambda: _Reader("noseek"), {}), ("length", lambda: _Reader("fail"), {}),
    ("length", lambda: _closed(), {}), ("readable", lambda: object(), {}),
]


def _closed():
    s = io.BytesIO()
    s.close()
    return s


@pytest.mark.parametrize("entry, make, kw", RAWIO_CASES, ids=lambda v: v if isinstance(v, str) else "")
def test_rawio_callbacks(env, entry, make, kw):
    assert_no_leak(lambda: env.tt.rawio(entry, make(), **kw), watch=tuple(kw.values()))


def test_copy_stream(env):
    assert_no_leak(lambda: env.tt.copy_stream(io.BytesIO(b"abcdefgh"), 3))


# ---- descriptors -----------------------------------------------------------------------------

DESCRIPTOR_CASES = {
    "static field": lambda tt: tt.DescrOwner.counter,
    "static field on instance": lambda tt: tt.DescrDerived().counter,
    "static method": lambda tt: tt.DescrOwner._type_of(),
    "static method one argument": lambda tt: tt.DescrOwner._cast_to(5),
    "static method wrong count": failing(TypeError, lambda tt: tt.DescrOwner._cast_to()),
    "bound method": lambda tt: tt.DescrDerived().get_type(),
    "bound method object": lambda tt: tt.DescrDerived().get_type,
    "unbound method": lambda tt: tt.DescrOwner.get_type(tt.DescrDerived()),
    "unbound wrong owner": failing(TypeError, lambda tt: tt.DescrOwner.get_type(tt.DescrOther())),
    "unbound no self": failing(TypeError, lambda tt: tt.DescrOwner.get_type()),
    "varargs": lambda tt: tt.DescrDerived().combine(1, 2, k=3),
    "varargs unbound": lambda tt: tt.DescrOwner.combine(tt.DescrDerived(), 1),
    "one argument unbound": lambda tt: tt.DescrOwner._cast_from(tt.DescrDerived(), 1),
    "mixed on class": lambda tt: tt.DescrOwner.is_equivalent,
    "mixed on instance": lambda tt: tt.DescrDerived().is_equivalent,
    "repr and hash": lambda tt: (repr(tt.DescrDerived().get_type), hash(tt.DescrDerived().get_type),
                                 repr(tt.DescrOwner.__dict__["counter"]), tt.DescrOwner.get_type.__doc__),
    "compare": lambda tt: tt.DescrOwner.get_type == tt.DescrOwner.get_type,
    "descriptor get without type": failing(TypeError, lambda tt: tt.DescrOwner.__dict__["counter"].__get__(None, 5)),
}


@pytest.mark.parametrize("name", list(DESCRIPTOR_CASES))
def test_descriptors(env, name):
    case = DESCRIPTOR_CASES[name]
    tt = env.tt
    assert_no_leak(lambda: _swallow_type(case, tt), watch=(tt.DescrOwner, tt.DescrDerived, tt.DescrOther))


def _swallow_type(case, tt):
    try:
        case(tt)
    except TypeError:
        pass


# ---- _interop sequences and streams ------------------------------------------------------------

SEQUENCE_OPS = {
    "item": lambda x, src: x[1],
    "negative item": lambda x, src: x[-1],
    "item out of range": failing(IndexError, lambda x, src: x[10]),
    "bad key": failing(TypeError, lambda x, src: x[1.5]),
    "slice": lambda x, src: x[::2],
    "reverse slice": lambda x, src: x[::-1],
    "len and length": lambda x, src: (len(x), x.length),
    "contains": lambda x, src: "a" in x,
    "contains refused": failing(TypeError, lambda x, src: object() in x),
    "count": lambda x, src: x.count(1),
    "index": lambda x, src: x.index("a"),
    "index missing": failing(ValueError, lambda x, src: x.index("zz")),
    "concat list": lambda x, src: x + [1, 2],
    "concat tuple": lambda x, src: x + (1,),
    "concat sequence": lambda x, src: x + _Seq([1]),
    "concat iterable": lambda x, src: x + iter([1]),
    "concat refused": failing(ValueError, lambda x, src: x + 5),
    "repeat": lambda x, src: x * 3,
    "copy": lambda x, src: x.copy(),
    "iter": lambda x, src: list(x),
    "sort refused key": failing(ValueError, lambda x, src: x.sort(key=len)),
    "set item": lambda x, src: x.__setitem__(0, 1),
    "set item refused": failing(TypeError, lambda x, src: x.__setitem__(0, object())),
    "set slice": lambda x, src: x.__setitem__(slice(0, 2), ["q", 1]),
    "set slice size": failing(ValueError, lambda x, src: x.__setitem__(slice(0, 2), [1])),
    "set slice sequence": lambda x, src: x.__setitem__(slice(0, 1), _Seq(["q"])),
    "reverse": lambda x, src: x.reverse(),
    "sort": lambda x, src: _sort(x),
    "set slice from .NET": lambda x, src: x.__setitem__(slice(0, 2), src.source),
    "concat .NET": lambda x, src: x + src.source,
    "contains wrapper": lambda x, src: src.source in x,
    "iter wrappers": lambda x, src: list(src.holder),
    "get_type": lambda x, src: x.get_type(),
    "str and hash": lambda x, src: (str(x), hash(x)),
}

MUTATING_OPS = {
    "append and pop": lambda x, src: (x.append("n"), x.pop()),
    "insert and remove": lambda x, src: (x.insert(0, "n"), x.remove("n")),
    "remove missing": failing(ValueError, lambda x, src: x.remove("zz")),
    "pop empty index": failing(IndexError, lambda x, src: x.pop(100)),
    "extend list": lambda x, src: (x.extend([1, 2]), x.__delitem__(slice(-2, None))),
    "extend sequence": lambda x, src: (x.extend(_Seq([1])), x.pop()),
    "extend generator": lambda x, src: (x.extend(i for i in (1,)), x.pop()),
    "extend refused": failing(TypeError, lambda x, src: x.extend([object()])),
    "inplace concat": lambda x, src: _iadd(x),
    "del item": lambda x, src: (x.append(1), x.__delitem__(-1)),
    "del slice": lambda x, src: (x.extend([1, 2, 3]), x.__delitem__(slice(-3, None, 2)), x.pop()),
    "extend .NET": lambda x, src: (x.extend(src.source), x.__delitem__(slice(-2, None))),
    "append wrapper": lambda x, src: (x.append(src.source), x.pop()),
    "inplace repeat": lambda x, src: _imul(x),
}


def _sort(x):
    x[:] = [3, 1, 2, 0]
    x.sort(reverse=True)
    x[:] = [1, "a", 2.5, None]


def _imul(x):
    del x[2:]
    x *= 2
    del x[2:]
    x.extend([2.5, None])


def _iadd(x):
    x += [1]
    del x[-1]


@pytest.mark.parametrize("kind", ["ilist", "arrlist", "colbase", "array"])
@pytest.mark.parametrize("name", list(SEQUENCE_OPS) + list(MUTATING_OPS))
def test_interop_sequences(env, kind, name):
    if name in MUTATING_OPS and kind == "array":
        pytest.skip("fixed size")
    op = SEQUENCE_OPS.get(name) or MUTATING_OPS[name]
    x = env.tt.make(kind, [1, "a", 2.5, None])
    src = types.SimpleNamespace(source=env.tt.make("arrlist", ["s", 7]),
                                holder=env.tt.make(kind, [_wrapper(env), None]))
    assert_no_leak(lambda: op(x, src), watch=(x, src.source, src.holder, "a", "n", "s", type(x)))


@pytest.mark.parametrize("kind", ["icol", "rocolbase"])
@pytest.mark.parametrize("name", ["len and length", "contains", "count", "concat list", "concat iterable", "repeat",
                                  "copy", "iter"])
def test_interop_collections(env, kind, name):
    x = env.tt.make(kind, [1, "a", None])
    assert_no_leak(lambda: SEQUENCE_OPS[name](x, None), watch=(x, "a", type(x)))


@pytest.mark.parametrize("name, value", [
    ("ilist", [1]), ("ilist", _Seq([1])), ("ilist", 5), ("icollection", {1: 2}), ("icollection", 5),
    ("iterable", iter([1])), ("iterable", 5), ("iter", iter([1])), ("array", [1]), ("arrlist", None),
    ("stream", io.BytesIO()), ("stream", 5), ("idisposable", 5),
])
def test_interop_converters(env, name, value):
    def op():
        try:
            env.tt.convert(name, value)
        except TypeError:
            pass
    assert_no_leak(op, watch=(value,))


STREAM_OPS = {
    "read": lambda s: (s.seek(0), s.read(3)),
    "read all": lambda s: (s.seek(0), s.read()),
    "readall": lambda s: (s.seek(0), s.readall()),
    "readline": lambda s: (s.seek(0), s.readline()),
    "readlines": lambda s: (s.seek(0), s.readlines()),
    "readlines hint": lambda s: (s.seek(0), s.readlines(2)),
    "iterate": lambda s: (s.seek(0), list(s)),
    "readinto": lambda s: (s.seek(0), s.readinto(bytearray(4))),
    "readinto refused": failing(TypeError, lambda s: s.readinto(b"abc")),
    "write": lambda s: (s.seek(0), s.write(b"ab")),
    "write refused": failing(TypeError, lambda s: s.write("text")),
    "writelines": lambda s: (s.seek(0), s.writelines([b"a", b"b"])),
    "writelines refused": failing(TypeError, lambda s: s.writelines([b"a", 5])),
    "seek refused": failing(ValueError, lambda s: s.seek(-1)),
    "tell and flags": lambda s: (s.tell(), s.readable(), s.writable(), s.seekable(), s.closed, s.isatty()),
    "truncate": lambda s: s.truncate(),
    "fileno refused": failing(ValueError, lambda s: s.fileno()),
    "flush": lambda s: s.flush(),
}


@pytest.mark.parametrize("name", list(STREAM_OPS))
def test_interop_stream(env, name):
    s = env.tt.make_stream(b"line1\nline2\nline3")
    assert_no_leak(lambda: STREAM_OPS[name](s), watch=(s, type(s)))


def test_interop_stream_failing_in_net(env):
    s = env.tt.make_stream(b"abc\n")
    env.standin.set_throw("Zorvik.WrpGen.Interop.SiApiStream", "Read", "System.IO.IOException", "broken")
    try:
        assert_no_leak(failing(RuntimeError, s.read))
        assert_no_leak(failing(RuntimeError, s.readline))
    finally:
        env.standin.clear_throw("Zorvik.WrpGen.Interop.SiApiStream", "Read")


def test_interop_make_and_release(env):
    assert_no_leak(lambda: (env.tt.make("arrlist", [1, "a"]), env.tt.make_stream(b"ab").close()))
    gc.collect()
    assert env.standin.live_handles() == 0


@pytest.mark.parametrize("kind", ["ilist", "arrlist", "array", "stream"])
def test_interop_casts(env, kind):
    x = env.tt.make_stream(b"") if kind == "stream" else env.tt.make(kind, [1])
    t = type(x)
    ops = [lambda: t._type_of(), lambda: t._cast_to(x), lambda: t._cast_as(x), lambda: t._cast_to(5),
           lambda: t._is_assignable(x), lambda: x._cast_from(x), lambda: _swallow(t._reinterpret_obj, 5)]
    for op in ops:
        assert_no_leak(op, watch=(x, t))


# ---- generic iteration and casts ---------------------------------------------------------------

class _Gen:
    def __init__(self, clr):
        self.clr = clr
        self.g = clr.gis._wrpgen._generic

    def collection(self, type_name, handles):
        h = self.clr.tt.gn_new_collection(type_name, [], handles)
        for e in handles:
            if e is not None:
                self.clr.standin.release(e)
        return h

    def wrap(self, type_name, handles):
        return self.clr.tt.gn_wrap(getattr(self.g, type_name), self.collection("Standin.Collection", handles))


def _coords(clr):
    return [clr.new(COORDINATE, text="c%d" % i, struct=True) for i in range(3)]


def _doubles(clr):
    import struct
    return [clr.new("System.Double", value=struct.unpack("<q", struct.pack("<d", v))[0]) for v in (1.5, 2.5)]


def _strings(clr):
    return [clr.new("System.String", text="s"), None, clr.new("System.String", text="\u00e9")]


def _objects(clr):
    return [clr.new("System.String", text="s"), clr.new("System.Int64", value=5), None]


def _features(clr):
    return [clr.new(FEATURE, text="f"), None]


GENERIC_ITERATIONS = [
    ("_IterableWrapper_62BB5C86", _coords), ("_IterableWrapper_1BA766B5", _doubles),
    ("_IterWrapper_CBE911FC", _strings), ("_IterWrapper_F372CE9B", _objects), ("_IterWrapper_77F1A941", _features),
]


@pytest.mark.parametrize("type_name, items", GENERIC_ITERATIONS, ids=[t for t, _ in GENERIC_ITERATIONS])
def test_generic_iteration(env, type_name, items):
    gen = _Gen(env)
    assert_no_leak(lambda: list(gen.wrap(type_name, items(env))))
    gc.collect()
    assert env.standin.live_handles() == 0


def test_generic_nested_iteration(env):
    gen = _Gen(env)

    def op():
        inner = gen.collection("System.Collections.Generic.List`1[Zorvik.Gis.Common.Coordinate]", _coords(env))
        outer = gen.collection("Standin.Outer", [inner])
        for lst in env.tt.gn_wrap(gen.g._IterWrapper_9DFEBCC6, outer):
            list(lst)
    assert_no_leak(op)


def test_generic_iteration_failing_in_net(env):
    gen = _Gen(env)
    seq = gen.wrap("_IterableWrapper_62BB5C86", _coords(env))
    it = iter(seq)
    env.standin.set_throw(ENUMERATOR_62, "MoveNext", "System.InvalidOperationException", "changed")
    try:
        assert_no_leak(failing(RuntimeError, next, it))
    finally:
        env.standin.clear_throw(ENUMERATOR_62, "MoveNext")
    env.standin.set_throw(ENUMERABLE_62, "GetEnumerator", "System.InvalidOperationException", "changed")
    try:
        assert_no_leak(failing(RuntimeError, iter, seq))
    finally:
        env.standin.clear_throw(ENUMERABLE_62, "GetEnumerator")


def test_generic_object_elements_failing_in_net(env):
    gen = _Gen(env)
    it = gen.wrap("_IterWrapper_F372CE9B", [env.new("System.String", text="s")] * 1)
    env.standin.set_throw("Zorvik.WrpGen.Generic.SiApiEnumerator_F372CE9B", "MoveNext", "System.Exception", "x")
    try:
        assert_no_leak(failing(RuntimeError, next, it))
    finally:
        env.standin.clear_throw("Zorvik.WrpGen.Generic.SiApiEnumerator_F372CE9B", "MoveNext")


@pytest.mark.parametrize("kind, hash_, value", [
    ("iterable", "62BB5C86", [1]), ("iterable", "62BB5C86", None), ("iterable", "62BB5C86", 5),
    ("list", "62BB5C86", [1]), ("list", "62BB5C86", _Seq([1])), ("list", "62BB5C86", 5),
    ("icol", "5AAC0041", {1: 1}), ("icol", "5AAC0041", [1]), ("icol", "5AAC0041", 5),
])
def test_generic_converters(env, kind, hash_, value):
    def op():
        try:
            env.tt.gn_convert(kind, hash_, value)
        except TypeError:
            pass
    assert_no_leak(op, watch=(value,))


@pytest.mark.parametrize("args", [
    ("62BB5C86", [1.5]), ("1BA766B5", [1.5, 2]), ("1BA766B5", (x / 2 for x in range(3))), ("1BA766B5", None),
    ("62BB5C86", "ab"),
], ids=["refused item", "doubles", "generator", "none", "str"])
def test_generic_reads_of_python_iterables(env, args):
    hash_, value = args

    def op():
        v = list(value) if not isinstance(value, (list, str, type(None))) else value
        try:
            env.tt.gn_read(hash_, v)
        except (TypeError, RuntimeError):
            pass
    assert_no_leak(op)


@pytest.mark.parametrize("index, items, form, steps", [
    (27, [1.5, 2], "double", 4), (27, ["x"], "double", 1), (1, [1.5], "variant", 1), (24, [None], "handle", 1),
    (10, [None], "variant", 1),
])
def test_generic_python_iterator_callbacks(env, index, items, form, steps):
    assert_no_leak(lambda: env.tt.gn_pyiter(index, items, form, steps), watch=tuple(items) + (items,))


def test_generic_casts(env):
    gen = _Gen(env)
    seq = gen.wrap("_IterableWrapper_62BB5C86", _coords(env))
    (c, _, _) = list(seq)
    t = type(seq)
    ops = [lambda: t._type_of(), lambda: t._cast_to(seq), lambda: t._cast_as(seq), lambda: t._cast_to(5),
           lambda: t._cast_as(c), lambda: t._is_assignable(seq), lambda: t._is_assignable(5),
           lambda: seq._cast_from(seq), lambda: _swallow(t._reinterpret_obj, seq)]
    for op in ops:
        assert_no_leak(op, watch=(seq, c, t, type(c)))


# ---- member forms: dates, nullable value types ---------------------------------------------------

IM_READER = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_ImageMetadata.WrpCs_ImageMet_982635A1"
IM_DATA = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_ImageMetadata.WrpCs_ImageDat_F86BD8BA"
SVG_OPTIONS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Painting.WrpCs_SvgOptio_F52D2301"
UTC_2000 = 630822816000000000 | 1 << 62


def _date_cases(clr):
    im = clr.gis.imagemetadata
    reader = clr.tt.gn_wrap(im.ImageMetadataReader, clr.new("Zorvik.Gis.ImageMetadata.ImageMetadataReader"))
    data = clr.tt.gn_wrap(im.ImageData, clr.new("Zorvik.Gis.ImageMetadata.ImageData"))
    clr.script(IM_READER, "call_000_TryGetModifyDate.out", UTC_2000)
    clr.script(IM_DATA, "get_ModifyDate", UTC_2000)
    aware = datetime.datetime(2000, 1, 1, 1, tzinfo=datetime.timezone(datetime.timedelta(hours=1)))
    return {
        "date argument": lambda: reader.set_modify_date(aware),
        "date argument refused": failing(TypeError, reader.set_modify_date, "2000"),
        "date property": lambda: data.modify_date,
        "date holder": lambda: reader.try_get_modify_date([aware, 5]),
        "date holder refused": failing(TypeError, reader.try_get_modify_date, ["2000"]),
    }


def _date_failures(clr):
    im = clr.gis.imagemetadata
    reader = clr.tt.gn_wrap(im.ImageMetadataReader, clr.new("Zorvik.Gis.ImageMetadata.ImageMetadataReader"))
    data = clr.tt.gn_wrap(im.ImageData, clr.new("Zorvik.Gis.ImageMetadata.ImageData"))
    clr.script(IM_READER, "call_000_TryGetModifyDate", True, throw_after=LATE)
    clr.script(IM_READER, "call_000_TryGetModifyDate.out", UTC_2000)
    clr.script(IM_DATA, "get_ModifyDate", UTC_2000, throw_after=LATE)
    return {
        "date holder failing": failing(RuntimeError, reader.try_get_modify_date, []),
        "date property failing": failing(RuntimeError, getattr, data, "modify_date"),
    }


def _nullable_cases(clr):
    options = clr.gis.painting.SvgOptions()
    box = clr.gis.common.Rectangle(1.0, 2.0, 3.0, 4.0)
    return {
        "nullable set": lambda: setattr(options, "view_box", box),
        "nullable set None": lambda: setattr(options, "view_box", None),
        "nullable set refused": failing(TypeError, setattr, options, "view_box", 5),
        "nullable read": lambda: options.view_box,
    }


def _nullable_unwrapped(clr):
    options = clr.gis.painting.SvgOptions()
    clr.script(SVG_OPTIONS, "get_ViewBox", object_type="Zorvik.Gis.Common.Rectangle", struct=True)
    clr.script(SVG_OPTIONS, "get_ViewBox.flag", 0)
    return {"nullable handle without a value": lambda: options.view_box}


def _nullable_failing(clr):
    options = clr.gis.painting.SvgOptions()
    clr.script(SVG_OPTIONS, "get_ViewBox", object_type="Zorvik.Gis.Common.Rectangle", struct=True, throw_after=LATE)
    return {"nullable read failing": failing(RuntimeError, getattr, options, "view_box")}


def _group_refusals(clr):
    e = clr.gis.Extent()
    point = clr.tt.gn_wrap(clr.gis.geometries.Point, clr.new("Zorvik.Gis.Geometries.Point"))
    foreign = clr.tt.gn_wrap(clr.gis.NodeLink, clr.new("Zorvik.Gis.Elsewhere"))
    return {
        "group after a refused wrapper": lambda: e.contains(point),
        "group refusing a wrapper": failing(TypeError, e.contains, foreign),
        "group refusing a list": failing(TypeError, e.contains, [1]),
        "constructors refusing a wrapper": failing(TypeError, clr.gis.Extent, foreign),
    }


MEMBER_FORM_SETS = [_date_cases, _date_failures, _nullable_cases, _nullable_unwrapped, _nullable_failing,
                    _group_refusals]


@pytest.mark.parametrize("make", MEMBER_FORM_SETS, ids=lambda f: f.__name__.strip("_"))
def test_member_forms(env, make):
    for name, op in make(env).items():
        try:
            assert_no_leak(op)
        except AssertionError as e:
            raise AssertionError("%s: %s" % (name, e)) from None
    gc.collect()
