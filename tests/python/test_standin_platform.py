"""Stand-in platform: handle ledger, delegate resolution, the wrapper library and its variants.

Anything that loads a wrapper library runs in a subprocess, so that the test process keeps a clean
state for the tests that import zorvik.gis."""

import ctypes
import gc
import os
import subprocess
import sys
import textwrap

import pytest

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
EXCHANGE = "Zorvik.WrpGen.Interop.ExchangeHost"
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


def run_driver(body, env=None):
    script = textwrap.dedent("""
        import ctypes, os, sys
        sys.path.insert(0, {python!r})
        import _zorvik_standin as standin
        RUNTIME = {runtime!r}
        STANDIN = {standin!r}
        MISSING = -2146233069
        def wrapper(root):
            lib = ctypes.CDLL(os.path.join(root, "libzorvik.embed.coreclrwrap.so"))
            return lib
        def initialize(lib, app_paths):
            keys = ["TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS",
                    "NATIVE_DLL_SEARCH_DIRECTORIES", "AppDomainCompatSwitch"]
            values = ["", app_paths, app_paths, app_paths, "UseLatestBehaviorWhenTFMNotSpecified"]
            K = (ctypes.c_char_p * 5)(*[k.encode() for k in keys])
            V = (ctypes.c_char_p * 5)(*[v.encode() for v in values])
            lib.coreclr_wrap_initialize.restype = ctypes.c_int32
            return lib.coreclr_wrap_initialize(b"/usr/bin/python3", b"ZorvikCLRHostDomain", 5, K, V)
        def create(lib, assembly, type_name, member):
            out = ctypes.c_void_p(1)
            lib.coreclr_wrap_create_delegate.restype = ctypes.c_int32
            rc = lib.coreclr_wrap_create_delegate(assembly.encode(), type_name.encode(), member.encode(),
                                                  ctypes.byref(out))
            return rc, out.value
    """).format(python=STANDIN_PYTHON, runtime=RUNTIME, standin=STANDIN) + textwrap.dedent(body)
    full_env = dict(os.environ)
    full_env.update(env or {})
    proc = subprocess.run([sys.executable, "-c", script], capture_output=True, text=True, env=full_env, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr
    return proc.stdout


def test_wrapper_end_to_end_shares_the_control_instance(tmp_path):
    log = tmp_path / "wrap.log"
    run_driver("""
        apps = os.path.join(STANDIN, "assemblies", "gis") + ":" + os.path.join(STANDIN, "assemblies", "quenby")
        lib = wrapper(RUNTIME)
        assert create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance")[0] != 0
        lib.coreclr_wrap_load.restype = ctypes.c_int32
        assert lib.coreclr_wrap_load(os.path.join(RUNTIME, "nope.so").encode()) == 0
        assert lib.coreclr_wrap_load(os.path.join(RUNTIME, "libcoreclr.so").encode()) != 0
        assert lib.coreclr_wrap_is_domain_initialized() == 0
        assert initialize(lib, apps + ":" + RUNTIME) == 0
        assert lib.coreclr_wrap_is_domain_initialized() == 1
        assert standin.domain_name() == "ZorvikCLRHostDomain"
        props = standin.domain_properties()
        assert props["APP_PATHS"] == apps + ":" + RUNTIME and len(props) == 5

        rc, free = create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance")
        assert rc == 0 and free
        assert create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", "Nope") == (MISSING, None)
        assert create(lib, "WrpInterop.Zorvik.Nope", "Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance") == (MISSING, None)
        standin.set_missing("Zorvik.WrpGen.Interop.ObjectHost", "Dispose", -7)
        assert create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ObjectHost", "Dispose") == (-7, None)

        # one instance: a handle made by the control module is released through the delegate
        h = standin.new_object("Zorvik.Gis.Feature")
        live = standin.live_handles()
        ctypes.CFUNCTYPE(None, ctypes.c_void_p)(free)(h)
        assert standin.live_handles() == live - 1 and standin.faults() == []
        ctypes.CFUNCTYPE(None, ctypes.c_void_p)(free)(h)
        assert len(standin.faults()) == 1
        assert standin.call_log()[-2:] == ["Zorvik.WrpGen.Interop.ExchangeHost.FreeInstance"] * 2

        # a thrown .NET exception goes through the registered callbacks
        seen = []
        STR = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_int32)
        EXC = ctypes.PYFUNCTYPE(None, ctypes.py_object, ctypes.py_object)
        str_builder = STR(lambda p, n: ctypes.string_at(p, 2 * n).decode("utf-16-le"))
        on_exc = EXC(lambda t, m: seen.append((t, m)))
        def setter(member, cb):
            rc, fn = create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", member)
            assert rc == 0
            ctypes.CFUNCTYPE(None, ctypes.c_void_p)(fn)(ctypes.cast(cb, ctypes.c_void_p))
        setter("SetPyStrBuilderCallback", str_builder)
        setter("SetExceptionCallback", on_exc)
        rc, init = create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", "InitServices")
        ctypes.CFUNCTYPE(None)(init)()
        assert seen and seen[0][0] == "System.InvalidOperationException", seen
        assert not standin.services_initialized()
        assert any(f.startswith("InitServices before SetCatchAndClearErrorCallback") for f in standin.faults())

        rc, tostr = create(lib, "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ObjectHost", "ToStringOfObj")
        TOSTR = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.POINTER(ctypes.py_object))
        g = standin.new_object("Zorvik.Gis.Feature", text="F\\u00e9 \\U0001F600")
        out = ctypes.py_object()
        assert TOSTR(tostr)(g, ctypes.byref(out)) == 1 and out.value == "F\\u00e9 \\U0001F600"
        standin.set_throw("Zorvik.WrpGen.Interop.ObjectHost", "ToStringOfObj", "System.FormatException", "bad")
        seen.clear()
        assert TOSTR(tostr)(g, ctypes.byref(ctypes.py_object())) == 0
        assert seen == [("System.FormatException", "bad")]
        standin.release(g)

        lib.coreclr_wrap_shutdown.restype = ctypes.c_int32
        assert lib.coreclr_wrap_shutdown() == 0
        assert lib.coreclr_wrap_is_domain_initialized() == 0
    """, env={"ZORVIK_STANDIN_LOG": str(log)})
    lines = log.read_text().splitlines()
    assert lines[0].startswith("create_delegate ") and lines[0].endswith(" -2147467259")
    assert lines.count("shutdown 0") == 1
    assert "create_delegate WrpInterop.Zorvik.Gis Zorvik.WrpGen.Interop.ExchangeHost Nope -2146233069" in lines


@pytest.mark.parametrize("variant, body, env", [
    ("no_load", "assert not hasattr(lib, 'coreclr_wrap_load')", {}),
    ("no_is_domain_initialized",
     "assert not hasattr(lib, 'coreclr_wrap_is_domain_initialized') and hasattr(lib, 'coreclr_wrap_shutdown')", {}),
    ("load_fails", "assert lib.coreclr_wrap_load(os.path.join(root, 'libcoreclr.so').encode()) == 0", {}),
    ("init_fails", "assert lib.coreclr_wrap_load(os.path.join(root, 'libcoreclr.so').encode()) == 1\n"
                   "assert initialize(lib, root) == -2147024894", {}),
    ("init_fails", "assert lib.coreclr_wrap_load(os.path.join(root, 'libcoreclr.so').encode()) == 1\n"
                   "assert initialize(lib, root) == -5\n"
                   "assert lib.coreclr_wrap_is_domain_initialized() == 0", {"ZORVIK_STANDIN_INIT_RESULT": "-5"}),
])
def test_wrapper_variants(variant, body, env):
    root = os.path.join(STANDIN, "variants", variant, "netcore8.0")
    assert os.path.exists(os.path.join(root, "libcoreclr.so"))
    run_driver("root = {!r}\nlib = wrapper(root)\n".format(root) + body, env=env)


def test_environment_injection():
    run_driver("""
        lib = ctypes.CDLL(os.path.join(STANDIN, "assemblies", "gis", "WrpInterop.Zorvik.Gis.so"))
        def resolve(t, m):
            out = ctypes.c_void_p()
            return lib.standin_resolve_delegate(t.encode(), m.encode(), ctypes.byref(out))
        assert resolve("Zorvik.WrpGen.Interop.ExchangeHost", "FreePendingArgs") == MISSING
        assert resolve("Zorvik.WrpGen.Interop.ObjectHost", "Dispose") == -3
        assert resolve("Zorvik.WrpGen.Interop.ObjectHost", "IsTypeOf") == 0
        assert standin.call_log() == []
    """, env={"ZORVIK_STANDIN_MISSING":
              "Zorvik.WrpGen.Interop.ExchangeHost:FreePendingArgs;Zorvik.WrpGen.Interop.ObjectHost:Dispose=-3"})


def test_wrapper_first_then_control_module_share_one_instance():
    # The wrapper loads the assembly under another spelling of its path; the control module,
    # imported afterwards, must still get the same library instance.
    script = textwrap.dedent("""
        import ctypes, os, sys
        runtime, standin_dir, python_dir = sys.argv[1:4]
        lib = ctypes.CDLL(os.path.join(runtime, "libzorvik.embed.coreclrwrap.so"))
        assert lib.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode()) == 1
        odd = os.path.join(standin_dir, "assemblies", "quenby", "..", "gis")
        K = (ctypes.c_char_p * 1)(b"APP_PATHS")
        V = (ctypes.c_char_p * 1)(odd.encode())
        assert lib.coreclr_wrap_initialize(b"x", b"ZorvikCLRHostDomain", 1, K, V) == 0
        out = ctypes.c_void_p()
        assert lib.coreclr_wrap_create_delegate(b"WrpInterop.Zorvik.Gis", b"Zorvik.WrpGen.Interop.ExchangeHost",
                                                b"FreeInstance", ctypes.byref(out)) == 0
        sys.path.insert(0, python_dir)
        import _zorvik_standin as standin
        h = standin.new_object("System.Object")
        ctypes.CFUNCTYPE(None, ctypes.c_void_p)(out.value)(h)
        assert not standin.is_live(h) and standin.faults() == []
        assert standin.call_log() == ["Zorvik.WrpGen.Interop.ExchangeHost.FreeInstance"]
    """)
    proc = subprocess.run([sys.executable, "-c", script, RUNTIME, STANDIN, STANDIN_PYTHON],
                          capture_output=True, text=True, timeout=60)
    assert proc.returncode == 0, proc.stdout + proc.stderr


def test_control_module_puts_the_interop_library_in_the_global_scope():
    # The stand-in siblings find the release function with dlsym(RTLD_DEFAULT, ...).
    process = ctypes.CDLL(None)
    assert ctypes.cast(process.standin_release_handle, ctypes.c_void_p).value == \
        ctypes.cast(interop.standin_release_handle, ctypes.c_void_p).value


# ---- .NET-like answers of the stand-in delegates ----------------------------------------------

NESTED_CHILD = """
import sys
import zorvik.gis._testtypes as tt
def nested(depth):
    top = inner = []
    for _ in range(depth):
        inner.append([])
        inner = inner[0]
    return top
value = @VALUE@
try:
    echo = tt.echo("object", value)
    print("SAME" if echo == value else "CHANGED")
except RecursionError:
    print("STOPPED")
except RuntimeError as e:
    print("STOPPED" if str(e).startswith("Proxy error(System.InsufficientExecutionStackException): ") else repr(e))
"""


@pytest.mark.parametrize("value, outcome", [
    ("nested(500)", "SAME"),
    ("nested(100000)", "STOPPED"),
    ("[1, 2]; value.append(value)", "STOPPED"),
])
def test_echo_of_nested_lists_stops_before_the_stack_runs_out(run_python, value, outcome):
    r = run_python(NESTED_CHILD.replace("@VALUE@", value))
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
