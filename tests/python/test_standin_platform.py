"""Stand-in platform: handle ledger, delegate resolution, the wrapper library and its variants.

Anything that loads a wrapper library runs in a subprocess, so that the test process keeps a clean
state for the tests that import zorvik.gis."""

import ctypes
import gc
import os
import struct
import sys

import pytest

from support import EXCHANGE, GENERIC, printed

BUILD_DIR = os.environ.get(
    "ZORVIK_BUILD_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))
STANDIN = os.path.join(BUILD_DIR, "standin")
STANDIN_PYTHON = os.path.join(STANDIN, "python")
INTEROP = os.path.join(STANDIN, "assemblies", "gis", "WrpInterop.Zorvik.Gis.so")
RUNTIME = os.path.join(STANDIN, "runtime", "netcore8.0")

if not os.path.exists(INTEROP) or not os.path.isdir(STANDIN_PYTHON):
    pytest.skip("stand-in platform not built in " + STANDIN, allow_module_level=True)
if STANDIN_PYTHON not in sys.path:
    sys.path.insert(0, STANDIN_PYTHON)

import _zorvik_standin as standin  # noqa: E402

MISSING = -2146233069
OBJECT = "Zorvik.WrpGen.Interop.ObjectHost"

interop = ctypes.CDLL(INTEROP)
interop.standin_resolve_delegate.restype = ctypes.c_int32
interop.standin_resolve_delegate.argtypes = [ctypes.c_char_p, ctypes.c_char_p, ctypes.POINTER(ctypes.c_void_p)]


@pytest.fixture
def clean():
    standin.reset()
    live = standin.live_handles()
    yield
    standin.reset()
    assert standin.live_handles() == live


def resolve(type_name, member):
    out = ctypes.c_void_p(1)
    rc = interop.standin_resolve_delegate(type_name.encode(), member.encode(), ctypes.byref(out))
    return rc, out.value


@pytest.mark.parametrize("misuse, expected", [
    ("double", "second release of released handle"),
    ("unknown", "release of unknown handle"),
    ("null", "release of a null handle"),
])
def test_bad_release_is_a_fault_not_a_crash(clean, misuse, expected):
    h = standin.new_object("Zorvik.Gis.Feature")
    standin.release(h)
    target = {"double": h, "unknown": h + 8, "null": 0}[misuse]
    before = standin.live_handles()
    standin.release(target)
    assert standin.live_handles() == before
    faults = standin.faults()
    assert len(faults) == 1 and faults[0].startswith(expected), faults
    if misuse == "double":
        assert "(Zorvik.Gis.Feature)" in faults[0]
    standin.clear_faults()
    assert standin.faults() == []


def test_new_object_fields_and_type_keys(clean):
    h = standin.new_object("Zorvik.Gis.Point", assignable=["Zorvik.Gis.IGeometry"], struct=True,
                           text="POINT (1 2)", hash=-1, value=7)
    g = standin.new_object("Zorvik.Gis.Point")
    try:
        assert h != g and h and g
        info = standin.object_info(h)
        assert info["type_name"] == "Zorvik.Gis.Point"
        assert info["assignable"] == ["Zorvik.Gis.IGeometry"]
        assert info["struct"] is True and info["text"] == "POINT (1 2)"
        assert info["hash"] == -1 and info["value"] == 7
        assert standin.object_info(g)["hash"] is None
        assert info["type_key"] == standin.object_info(g)["type_key"] == standin.type_key_of("Zorvik.Gis.Point")
        assert standin.type_key_of("Zorvik.Gis.Point") != standin.type_key_of("Zorvik.Gis.Feature")
    finally:
        standin.release(h)
        standin.release(g)
    assert standin.object_info(h) is None and not standin.is_live(h)
    assert standin.faults() == []


@pytest.mark.parametrize("kwargs, error", [
    ({"assignable": "System.IDisposable"}, TypeError),
    ({"assignable": [1]}, TypeError),
    ({"text": 5}, TypeError),
    ({"hash": 2 ** 31}, OverflowError),
    ({"hash": "x"}, TypeError),
])
def test_new_object_rejects_bad_arguments(clean, kwargs, error):
    with pytest.raises(error):
        standin.new_object("System.Object", **kwargs)


def test_resolution_of_unknown_and_missing_names(clean):
    rc, fn = resolve(EXCHANGE, "FreeInstance")
    assert rc == 0 and fn
    assert resolve(EXCHANGE, "NoSuchMember") == (MISSING, None)
    assert resolve("Zorvik.WrpGen.Interop.NoSuchHost", "FreeInstance") == (MISSING, None)
    standin.set_missing(EXCHANGE, "FreePendingArgs")
    standin.set_missing(OBJECT, "Dispose", code=-5)
    assert resolve(EXCHANGE, "FreePendingArgs") == (MISSING, None)
    assert resolve(OBJECT, "Dispose") == (-5, None)
    standin.clear_missing(OBJECT, "Dispose")
    assert resolve(OBJECT, "Dispose")[0] == 0
    standin.reset()
    assert resolve(EXCHANGE, "FreePendingArgs")[0] == 0


def test_wrapper_end_to_end_shares_the_control_instance(run_scenario, tmp_path):
    log = tmp_path / "wrap.log"
    r = run_scenario("wrapper_end_to_end", STANDIN, env={"ZORVIK_STANDIN_LOG": str(log)})
    assert r.returncode == 0, r.stdout + r.stderr
    lines = log.read_text().splitlines()
    assert lines[0].startswith("create_delegate ") and lines[0].endswith(" -2147467259")
    assert lines.count("shutdown 0") == 1
    assert "create_delegate WrpInterop.Zorvik.Gis Zorvik.WrpGen.Interop.ExchangeHost Nope -2146233069" in lines


@pytest.mark.parametrize("variant, expected, env", [
    ("no_load", {"exports": ["initialize", "create_delegate", "shutdown", "is_domain_initialized"]}, {}),
    ("no_is_domain_initialized", {"exports": ["load", "initialize", "create_delegate", "shutdown"]}, {}),
    ("load_fails", {"load": 0}, {}),
    ("init_fails", {"load": 1, "initialize": -2147024894}, {}),
    ("init_fails", {"load": 1, "initialize": -5, "is_domain_initialized": 0}, {"ZORVIK_STANDIN_INIT_RESULT": "-5"}),
])
def test_wrapper_variants(run_scenario, variant, expected, env):
    root = os.path.join(STANDIN, "variants", variant, "netcore8.0")
    assert os.path.exists(os.path.join(root, "libcoreclr.so"))
    seen = printed(run_scenario("wrapper_variant", root, env=env), "RESULT")
    assert {key: seen[key] for key in expected} == expected


def test_environment_injection(run_scenario):
    r = run_scenario("interop_environment_injection", INTEROP,
                     env={"ZORVIK_STANDIN_MISSING": "%s:FreePendingArgs;%s:Dispose=-3" % (EXCHANGE, OBJECT)})
    assert printed(r, "RESULT") == [MISSING, -3, 0, []]


def test_wrapper_first_then_control_module_share_one_instance(run_scenario):
    # The wrapper loads the assembly under another spelling of its path; the control module,
    # imported afterwards, must still get the same library instance.
    r = run_scenario("wrapper_then_control_module", RUNTIME, STANDIN, STANDIN_PYTHON)
    assert r.returncode == 0, r.stdout + r.stderr


def test_control_module_puts_the_interop_library_in_the_global_scope():
    # The stand-in siblings find the release function with dlsym(RTLD_DEFAULT, ...).
    process = ctypes.CDLL(None)
    assert ctypes.cast(process.standin_release_handle, ctypes.c_void_p).value == \
        ctypes.cast(interop.standin_release_handle, ctypes.c_void_p).value


# ---- .NET-like answers of the stand-in delegates ----------------------------------------------

@pytest.mark.parametrize("value, outcome", [
    ("lists 500 deep", "SAME"),
    ("lists 100000 deep", "STOPPED"),
    ("list of two holding itself", "STOPPED"),
])
def test_echo_of_nested_lists_stops_before_the_stack_runs_out(run_scenario, value, outcome):
    r = run_scenario("echo_nested", value)
    assert r.returncode == 0, r.stderr
    assert r.stdout.split() == [outcome]


def test_unsigned_64_bit_list_elements_round_trip(clr):
    values = [2**64 - 1, 2**63, 2**63 - 1, -2**63, 2**32, -1, 0]
    items = clr.tt.make("arrlist", values)
    assert list(items) == values and items[0] == 2**64 - 1
    assert 2**64 - 1 in items and items.index(2**63) == 1
    items[6] = 2**64 - 2
    assert items[6] == 2**64 - 2


def test_echo_of_a_handle_dotnet_no_longer_knows_raises(clr):
    h = clr.new("Zorvik.Gis.TestBase")
    w = clr.tt.wrap(clr.tt.TestBase, h)
    clr.standin.release(h)  # gone on the .NET side while the wrapper still holds it
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.ObjectDisposedException\): "):
        clr.tt.echo("object", w)
    del w
    gc.collect()
    faults = clr.standin.faults()
    clr.standin.clear_faults()
    assert [f.split(" 0x")[0] for f in faults] == ["use of released handle", "second release of released handle"]


def test_registered_type_reports_a_failed_release(clr):
    h = clr.new("Zorvik.Gis.TestDerived")
    clr.standin.set_throw(EXCHANGE, "FreeInstance", "System.InvalidOperationException", "held")
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): held$"):
        clr.tt.registered_type(h)
    clr.standin.clear_throw(EXCHANGE, "FreeInstance")
    clr.standin.release(h)


# ---- generic collection delegates, called as .NET's callers would ---------------------------


class VariantArg(ctypes.Structure):
    _fields_ = [("kind", ctypes.c_int32), ("value", ctypes.c_void_p)]


def delegate(type_name, member, restype, *argtypes):
    """A stand-in delegate that keeps the GIL and raises the Python error its callbacks set."""
    rc, fn = resolve(type_name, member)
    assert rc == 0, (type_name, member, rc)
    return ctypes.PYFUNCTYPE(restype, *argtypes)(fn)


def bits_of(x):
    return struct.unpack("<q", struct.pack("<d", x))[0]


def collection(clr, elements):
    """A stand-in collection of new element objects: (type name, text, value) each, or None."""
    handles = [None if e is None else clr.new(e[0], text=e[1], value=e[2]) for e in elements]
    h = clr.tt.gn_new_collection("Standin.Collection", [], handles)
    for e in handles:
        if e is not None:
            clr.standin.release(e)
    return h


def python_value(v):
    """The object-parameter record of a Python value (the object stays alive with the caller)."""
    kind = {type(None): 0, str: 3, bool: 5, int: 6, float: 7}[type(v)]
    return VariantArg(kind, None if v is None else id(v))


OBJECT_ELEMENTS = [("System.Int64", None, 5), ("System.Int64", None, 1), ("System.UInt64", None, -1),
                   ("System.Double", None, bits_of(2.0 ** 53)), ("System.Boolean", None, 1),
                   ("System.String", "5", 0), None, ("Zorvik.Gis.Feature", "f", 3)]


@pytest.mark.parametrize("probe, count", [
    (5, 1), (5.0, 1), (1, 1), (True, 1), (False, 0),  # numbers by value, booleans apart
    (2 ** 64 - 1, 1), (-1, 0), (2 ** 53, 1), (2 ** 53 + 1, 0),  # exactly, across widths and signs
    ("5", 1), ("f", 0), (None, 1),
    (("Zorvik.Gis.Feature", "f", 3), 1), (("Zorvik.Gis.Feature", "f", 4), 0),
    (("Zorvik.Gis.Feature", "g", 3), 0), (("Zorvik.Gis.DynamicFeature", "f", 3), 0),
])
def test_generic_element_equality(clr, probe, count):
    count_of = delegate(GENERIC + "SiApiArray_F372CE9B", "CountOf", ctypes.c_int32, ctypes.c_void_p,
                        ctypes.POINTER(VariantArg))
    h = collection(clr, OBJECT_ELEMENTS)
    other = clr.new(probe[0], text=probe[1], value=probe[2]) if isinstance(probe, tuple) else None
    try:
        record = VariantArg(1, other) if other else python_value(probe)
        assert count_of(h, ctypes.byref(record)) == count
    finally:
        clr.standin.release(h)
        if other:
            clr.standin.release(other)


def test_generic_sort_order(clr):
    # Handles by text, stable both ways; null first; NaN lowest; classes do not mix.
    lst = GENERIC + "SiApiList_19CE0548"
    sort = delegate(lst, "Sort", ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)
    get = delegate(lst, "SqGetItemNoCheck", ctypes.c_void_p, ctypes.c_void_p, ctypes.c_int32)
    layer = "Zorvik.Gis.VectorLayer"
    h = collection(clr, [(layer, "b", 1), None, (layer, "a", 2), (layer, "b", 3), (layer, "a", 4)])

    def read():
        out = []
        for i in range(5):
            e = get(h, i)
            out.append(e and clr.standin.object_info(e)["value"])
            if e:
                clr.standin.release(e)
        return out

    sort(h, 0)
    assert read() == [None, 2, 4, 1, 3]
    sort(h, 1)
    assert read() == [1, 3, 2, 4, None]
    clr.standin.release(h)

    arr = GENERIC + "SiApiArray_1BA766B5"
    h = collection(clr, [("System.Double", None, bits_of(x)) for x in (2.0, float("nan"), -1.0)])
    delegate(arr, "Sort", ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)(h, 0)
    get = delegate(arr, "SqGetItemNoCheck", ctypes.c_double, ctypes.c_void_p, ctypes.c_int32)
    values = [get(h, i) for i in range(3)]
    assert values[0] != values[0] and values[1:] == [-1.0, 2.0]
    clr.standin.release(h)

    h = collection(clr, [("System.Int64", None, 1), ("System.String", "1", 0)])
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): Failed to compare"):
        delegate(GENERIC + "SiApiArray_F372CE9B", "Sort", ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32)(h, 0)
    clr.standin.release(h)


COORDINATE = ("Zorvik.Gis.Common.Coordinate", "c", 0)


@pytest.mark.parametrize("change, fails", [
    ("list", True),      # any change of a List, even one that keeps the length
    ("array", False),    # .NET's array enumerators do not look for changes
    ("release", False),  # the enumerator outlives its source and keeps its copies
])
def test_generic_enumerator_and_changes_of_its_source(clr, change, fails):
    h = collection(clr, [COORDINATE, COORDINATE])
    items = clr.tt.gn_wrap(clr.gis._wrpgen._generic._IterableWrapper_62BB5C86, h)
    it = iter(items)
    assert str(next(it)) == "c"
    if change == "release":
        del items
        gc.collect()
        assert not clr.standin.is_live(h)
    else:
        kind = "SiApiList_62BB5C86" if change == "list" else "SiApiArray_62BB5C86"
        set_item = delegate(GENERIC + kind, "SqSetItem", ctypes.c_int32, ctypes.c_void_p, ctypes.c_int32,
                            ctypes.POINTER(VariantArg))
        assert set_item(h, 1, ctypes.byref(VariantArg(0, None))) == 0
    if fails:
        with pytest.raises(RuntimeError, match=r"^Proxy error\(System.InvalidOperationException\): "
                                               r"Collection was modified; enumeration operation may not execute.$"):
            next(it)
    else:
        assert [str(c) for c in it] == ["c"]
