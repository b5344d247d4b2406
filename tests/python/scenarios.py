"""Scenarios that need a process of their own, run by name:

    python tests/python/scenarios.py NAME [ARG...]

Each argument is a JSON value. The tests run these through the `run_scenario` and `import_chain`
fixtures of conftest.py, which give the child the testing build and the stand-in platform; the
test asserts on what the scenario prints. Nothing is imported before a scenario runs: some of them
check what happens when the wrapper library or the module is loaded first."""

import json
import os
import sys

SCENARIOS = {}


def scenario(fn):
    SCENARIOS[fn.__name__] = fn
    return fn


def report(name, value):
    """Prints one "NAME=<json>" line, for the test to find among other output."""
    print(name + "=" + json.dumps(value), flush=True)


def exception_chain(e, with_context=False):
    """[type name, message(, cause is context)] of `e` and each of its causes, outermost first."""
    out = []
    while e is not None:
        part = [type(e).__name__, str(e)]
        if with_context:
            part.append(e.__cause__ is not None and e.__cause__ is e.__context__)
        out.append(part)
        e = e.__cause__
    return out


# ---- start-up -------------------------------------------------------------------------------

@scenario
def import_chain(attempts, path_first=None, missing_on_first=None):
    """CHAIN: for each import attempt of zorvik.gis, the exception chain (outermost first,
    following __cause__) or null when it succeeded. `path_first` goes before sys.path;
    `missing_on_first` ([type, member]) is missing during the first attempt only."""
    if path_first:
        sys.path.insert(0, path_first)
    results = []
    for attempt in range(attempts):
        if missing_on_first:
            import _zorvik_standin as s
            (s.set_missing if attempt == 0 else s.clear_missing)(*missing_on_first)
        try:
            import zorvik.gis  # noqa: F401
            results.append(None)
        except BaseException as e:
            results.append([{"type": t, "msg": m, "cause_is_context": c} for t, m, c in exception_chain(e, True)])
        sys.modules.pop("zorvik.gis", None)
    report("CHAIN", results)


@scenario
def services_start():
    import _zorvik_standin as s
    import zorvik.gis  # noqa: F401
    print(s.services_initialized(), sorted(k for k, v in s.callbacks_registered().items() if not v))
    order = [c.split(".")[-1] for c in s.call_log() if c.startswith("Zorvik.WrpGen.Interop.ExchangeHost.Set")]
    print(order)


@scenario
def failed_import():
    try:
        import zorvik.gis  # noqa: F401
    except ImportError as e:
        print("failed", e)
    print("zorvik.gis" in sys.modules)


@scenario
def import_module(name):
    __import__(name)


# ---- the stand-in siblings ------------------------------------------------------------------

@scenario
def sibling_version_fields(name):
    import ctypes
    import importlib
    m = importlib.import_module("zorvik." + name)
    v, t = m.VERSION, m._BACKWARD_COMPATIBILITY_THRESHOLD
    h = object.__basicsize__
    print(tuple((ctypes.c_int32 * 4).from_address(id(v) + h)), v.view,
          tuple(t.__getattribute__(f) for f in ("major", "minor", "patch", "sub")))


@scenario
def sibling_version_kinds(name):
    import importlib
    m = importlib.import_module("zorvik." + name)
    print(hasattr(m, "VERSION"), type(m._BACKWARD_COMPATIBILITY_THRESHOLD).__name__)


@scenario
def sibling_capsules(names):
    """Each capsule name and whether it can be imported."""
    import ctypes
    import zorvik.mossik  # noqa: F401
    import zorvik.quenby  # noqa: F401
    import zorvik.ravlo  # noqa: F401
    import zorvik.sendor  # noqa: F401
    imp = ctypes.pythonapi.PyCapsule_Import
    imp.restype = ctypes.c_void_p
    for name in names:
        module, attr = name.rsplit(".", 1)
        ok = bool(imp(name.encode(), 0)) if hasattr(sys.modules[module], attr) else False
        if not ok:
            ctypes.pythonapi.PyErr_Clear()
        print(name, ok)


@scenario
def sibling_handles_released(helper):
    """Type handles of zorvik.sendor against the release function of the library `helper`."""
    import ctypes
    import gc
    lib = ctypes.CDLL(helper, mode=ctypes.RTLD_GLOBAL)
    import zorvik.sendor as s
    imp = ctypes.pythonapi.PyCapsule_Import
    imp.restype = ctypes.c_void_p
    table = (ctypes.c_void_p * 3).from_address(imp(b"zorvik.sendor._C_APIT_Type", 0))
    to_py = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p)(table[1])
    owned = [to_py(7), to_py(8)]
    borrowed = s.Type.from_handle(9)
    print(repr(owned[0]), owned[0].name, owned[1].name)
    del owned, borrowed
    gc.collect()
    n = ctypes.c_int.in_dll(lib, "nreleased").value
    print(sorted((ctypes.c_int * 16).in_dll(lib, "released")[:n]))


# ---- the stand-in wrapper library -----------------------------------------------------------

def _wrapper(runtime):
    import ctypes
    return ctypes.CDLL(os.path.join(runtime, "libzorvik.embed.coreclrwrap.so"))


def _initialize(lib, app_paths):
    import ctypes
    keys = ["TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS", "NATIVE_DLL_SEARCH_DIRECTORIES",
            "AppDomainCompatSwitch"]
    values = ["", app_paths, app_paths, app_paths, "UseLatestBehaviorWhenTFMNotSpecified"]
    k = (ctypes.c_char_p * 5)(*[key.encode() for key in keys])
    v = (ctypes.c_char_p * 5)(*[value.encode() for value in values])
    lib.coreclr_wrap_initialize.restype = ctypes.c_int32
    return lib.coreclr_wrap_initialize(b"/usr/bin/python3", b"ZorvikCLRHostDomain", 5, k, v)


def _create(lib, assembly, type_name, member):
    import ctypes
    out = ctypes.c_void_p(1)
    lib.coreclr_wrap_create_delegate.restype = ctypes.c_int32
    rc = lib.coreclr_wrap_create_delegate(assembly.encode(), type_name.encode(), member.encode(), ctypes.byref(out))
    return rc, out.value


@scenario
def wrapper_end_to_end(standin_dir):
    """The wrapper library of the stand-in runtime against the control module, in one process;
    asserts as it goes."""
    import ctypes
    import _zorvik_standin as standin
    assembly, exchange, objects = "WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost", \
        "Zorvik.WrpGen.Interop.ObjectHost"
    missing = -2146233069
    runtime = os.path.join(standin_dir, "runtime", "netcore8.0")
    apps = os.path.join(standin_dir, "assemblies", "gis") + ":" + os.path.join(standin_dir, "assemblies", "quenby")
    lib = _wrapper(runtime)
    assert _create(lib, assembly, exchange, "FreeInstance")[0] != 0
    lib.coreclr_wrap_load.restype = ctypes.c_int32
    assert lib.coreclr_wrap_load(os.path.join(runtime, "nope.so").encode()) == 0
    assert lib.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode()) != 0
    assert lib.coreclr_wrap_is_domain_initialized() == 0
    assert _initialize(lib, apps + ":" + runtime) == 0
    assert lib.coreclr_wrap_is_domain_initialized() == 1
    assert standin.domain_name() == "ZorvikCLRHostDomain"
    props = standin.domain_properties()
    assert props["APP_PATHS"] == apps + ":" + runtime and len(props) == 5

    rc, free = _create(lib, assembly, exchange, "FreeInstance")
    assert rc == 0 and free
    assert _create(lib, assembly, exchange, "Nope") == (missing, None)
    assert _create(lib, "WrpInterop.Zorvik.Nope", exchange, "FreeInstance") == (missing, None)
    standin.set_missing(objects, "Dispose", -7)
    assert _create(lib, assembly, objects, "Dispose") == (-7, None)

    # one instance: a handle made by the control module is released through the delegate
    h = standin.new_object("Zorvik.Gis.Feature")
    live = standin.live_handles()
    ctypes.CFUNCTYPE(None, ctypes.c_void_p)(free)(h)
    assert standin.live_handles() == live - 1 and standin.faults() == []
    ctypes.CFUNCTYPE(None, ctypes.c_void_p)(free)(h)
    assert len(standin.faults()) == 1
    assert standin.call_log()[-2:] == [exchange + ".FreeInstance"] * 2

    # a thrown .NET exception goes through the registered callbacks
    seen = []
    str_type = ctypes.PYFUNCTYPE(ctypes.py_object, ctypes.c_void_p, ctypes.c_int32)
    exc_type = ctypes.PYFUNCTYPE(None, ctypes.py_object, ctypes.py_object)
    str_builder = str_type(lambda p, n: ctypes.string_at(p, 2 * n).decode("utf-16-le"))
    on_exc = exc_type(lambda t, m: seen.append((t, m)))

    def setter(member, cb):
        rc, fn = _create(lib, assembly, exchange, member)
        assert rc == 0
        ctypes.CFUNCTYPE(None, ctypes.c_void_p)(fn)(ctypes.cast(cb, ctypes.c_void_p))

    setter("SetPyStrBuilderCallback", str_builder)
    setter("SetExceptionCallback", on_exc)
    rc, init = _create(lib, assembly, exchange, "InitServices")
    ctypes.CFUNCTYPE(None)(init)()
    assert seen and seen[0][0] == "System.InvalidOperationException", seen
    assert not standin.services_initialized()
    assert any(f.startswith("InitServices before SetCatchAndClearErrorCallback") for f in standin.faults())

    rc, tostr = _create(lib, assembly, objects, "ToStringOfObj")
    tostr_type = ctypes.CFUNCTYPE(ctypes.c_int32, ctypes.c_void_p, ctypes.POINTER(ctypes.py_object))
    g = standin.new_object("Zorvik.Gis.Feature", text="F\u00e9 \U0001F600")
    out = ctypes.py_object()
    assert tostr_type(tostr)(g, ctypes.byref(out)) == 1 and out.value == "F\u00e9 \U0001F600"
    standin.set_throw(objects, "ToStringOfObj", "System.FormatException", "bad")
    seen.clear()
    assert tostr_type(tostr)(g, ctypes.byref(ctypes.py_object())) == 0
    assert seen == [("System.FormatException", "bad")]
    standin.release(g)

    lib.coreclr_wrap_shutdown.restype = ctypes.c_int32
    assert lib.coreclr_wrap_shutdown() == 0
    assert lib.coreclr_wrap_is_domain_initialized() == 0


@scenario
def wrapper_variant(runtime):
    """RESULT: the functions a wrapper library exports, and the results of loading the runtime
    beside it, initializing a domain and asking whether it is up (null: not exported)."""
    lib = _wrapper(runtime)
    names = ["load", "initialize", "create_delegate", "shutdown", "is_domain_initialized"]
    seen = {"exports": [n for n in names if hasattr(lib, "coreclr_wrap_" + n)]}
    has = seen["exports"].__contains__
    seen["load"] = lib.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode()) if has("load") else None
    seen["initialize"] = _initialize(lib, runtime) if has("initialize") else None
    seen["is_domain_initialized"] = lib.coreclr_wrap_is_domain_initialized() if has("is_domain_initialized") else None
    report("RESULT", seen)


@scenario
def interop_environment_injection(interop):
    """RESULT: the resolution results of three delegates of the interop library `interop`, and
    its call log."""
    import ctypes
    import _zorvik_standin as standin
    lib = ctypes.CDLL(interop)

    def resolve(t, m):
        out = ctypes.c_void_p()
        return lib.standin_resolve_delegate(t.encode(), m.encode(), ctypes.byref(out))

    report("RESULT", [resolve("Zorvik.WrpGen.Interop.ExchangeHost", "FreePendingArgs"),
                      resolve("Zorvik.WrpGen.Interop.ObjectHost", "Dispose"),
                      resolve("Zorvik.WrpGen.Interop.ObjectHost", "IsTypeOf"), standin.call_log()])


@scenario
def wrapper_then_control_module(runtime, standin_dir, python_dir):
    """The wrapper loads the assembly under another spelling of its path; the control module,
    imported afterwards, must still get the same library instance. Asserts as it goes."""
    import ctypes
    lib = ctypes.CDLL(os.path.join(runtime, "libzorvik.embed.coreclrwrap.so"))
    assert lib.coreclr_wrap_load(os.path.join(runtime, "libcoreclr.so").encode()) == 1
    odd = os.path.join(standin_dir, "assemblies", "quenby", "..", "gis")
    k = (ctypes.c_char_p * 1)(b"APP_PATHS")
    v = (ctypes.c_char_p * 1)(odd.encode())
    assert lib.coreclr_wrap_initialize(b"x", b"ZorvikCLRHostDomain", 1, k, v) == 0
    out = ctypes.c_void_p()
    assert lib.coreclr_wrap_create_delegate(b"WrpInterop.Zorvik.Gis", b"Zorvik.WrpGen.Interop.ExchangeHost",
                                            b"FreeInstance", ctypes.byref(out)) == 0
    sys.path.insert(0, python_dir)
    import _zorvik_standin as standin
    h = standin.new_object("System.Object")
    ctypes.CFUNCTYPE(None, ctypes.c_void_p)(out.value)(h)
    assert not standin.is_live(h) and standin.faults() == []
    assert standin.call_log() == ["Zorvik.WrpGen.Interop.ExchangeHost.FreeInstance"]


@scenario
def host_join():
    """A second module with its own host (_hostprobe) starts after zorvik.gis; its trace comes
    between "@imported" and the "@result" line."""
    import zorvik.gis  # noqa: F401
    print("@imported", flush=True)
    import _hostprobe
    result = _hostprobe.start()
    print("@result " + json.dumps(result), flush=True)


# ---- values .NET reads by recursion ---------------------------------------------------------

def _nested(depth, make=list):
    value = make([])
    for _ in range(depth):
        value = make([value])
    return value


def _holding_itself(first, wrap=lambda v: v):
    value = list(first)
    value.append(wrap(value))
    return value


NESTED_VALUES = {
    "lists 500 deep": lambda: _nested(500, list),
    "lists 100000 deep": lambda: _nested(100000, list),
    "tuples 100000 deep": lambda: _nested(100000, tuple),
    "lists 250 deep": lambda: _nested(250, list),
    "list holding itself": lambda: _holding_itself([1]),
    "list of two holding itself": lambda: _holding_itself([1, 2]),
    "list holding itself in a tuple": lambda: _holding_itself([], lambda v: (v, 2)),
    "list of one holding itself in a tuple": lambda: _holding_itself([1], lambda v: (v, 2)),
    "wide": lambda: [[1, [2, [3]]]] * 10000,
}


@scenario
def echo_nested(value_name):
    """SAME, CHANGED or STOPPED: the object echo of a nested value through .NET."""
    import zorvik.gis._testtypes as tt
    value = NESTED_VALUES[value_name]()
    try:
        echo = tt.echo("object", value)
        print("SAME" if echo == value else "CHANGED")
    except RecursionError:
        print("STOPPED")
    except RuntimeError as e:
        print("STOPPED" if str(e).startswith("Proxy error(System.InsufficientExecutionStackException): ") else repr(e))


@scenario
def nested_read(value_name, call):
    """The outcome of .NET reading a nested value under a recursion limit of 300, then the change
    of its reference count and a read of a small value that still works. `call`: echo or
    read_sequence (the small read is an echo), or a position in the generic callback table whose
    object list or sequence reads every level (the small read goes through position 31)."""
    import zorvik.gis._testtypes as tt
    sys.setrecursionlimit(300)
    value = NESTED_VALUES[value_name]()
    before = sys.getrefcount(value)
    reads = {"echo": lambda v: tt.echo("object", v), "read_sequence": tt.read_sequence}
    read = reads.get(call, lambda v: tt.gn_walk([(call, "object")], v, repeat=True))
    try:
        print("SAME" if read(value) == value else "CHANGED")
    except RecursionError as e:
        print(e)
    small = tt.echo("object", [1, (2,)]) if call in reads else tt.gn_walk([(31, "object")], [1], repeat=True)
    print(sys.getrefcount(value) - before, small)


@scenario
def emptied_during_read(case):
    """An item whose class, read by the conversion, empties the list that holds the items being
    read; prints the repr of what .NET read."""
    import uuid
    import zorvik.gis._testtypes as tt

    class Emptying:
        bytes_le = bytes(range(16))
        __class__ = property(lambda self: (owner.clear(), uuid.UUID)[1])

    make, call = {
        "get_item": (lambda: [Emptying()], lambda: tt.olist("get_item", owner, 0)[:2]),
        "list in lists": (lambda: [[[Emptying()], 7]], lambda: tt.echo("object", owner)),
        "tuple in lists": (lambda: [[(Emptying(), 5)]], lambda: tt.echo("object", owner)),
    }[case]
    owner = make()
    print(repr(call()))


# ---- errors ---------------------------------------------------------------------------------

class _Name(str):
    pass


EXCEPTION_PARTS = {
    "int name": lambda: (12345678, "no type name"),
    "bytes message": lambda: ("System.IO.IOException", b"bytes"),
    "objects": lambda: (object(), [1.5]),
    "str subclass": lambda: (_Name("System.Exception"), "a str subclass is a str"),
}


@scenario
def exception_parts(case):
    """The exception .NET reports with the name and message parts of `case`, then whether both
    references were taken over."""
    import zorvik.gis._testtypes as tt
    name, message = EXCEPTION_PARTS[case]()
    before = sys.getrefcount(name), sys.getrefcount(message)
    try:
        tt.clr_exception(name, message)
    except RuntimeError as e:
        print(type(e).__name__, str(e))
    print((sys.getrefcount(name), sys.getrefcount(message)) == before)


# ---- streams --------------------------------------------------------------------------------

@scenario
def stream_limit(operation, cap_address_space=False):
    """ERROR, STATE, AFTER and LEDGER lines of `operation` ([method, args...]; "seek_write" seeks
    and writes one byte) on a stream at position 2, with the address space capped at what the
    process uses plus 256 MiB if asked."""
    import gc
    import resource
    import _zorvik_standin as standin
    import zorvik.gis._testtypes as tt

    def state(stream):
        content, position = tt.stream_bytes(stream)
        return (content if len(content) < 100 else len(content)), position

    s = tt.make_stream(b"abcde")
    s.seek(2)
    if cap_address_space:
        with open("/proc/self/statm") as statm:
            vm = int(statm.read().split()[0]) * resource.getpagesize()
        resource.setrlimit(resource.RLIMIT_AS, (vm + (256 << 20), resource.RLIM_INFINITY))
    method, *args = operation
    try:
        if method == "seek_write":
            s.seek(*args)
            s.write(b"x")
        else:
            getattr(s, method)(*args)
        print("NO ERROR")
    except RuntimeError as e:
        print("ERROR=" + str(e))
    resource.setrlimit(resource.RLIMIT_AS, (resource.RLIM_INFINITY, resource.RLIM_INFINITY))
    print("STATE=%r" % (state(s),))
    s.seek(0, 2)
    s.write(b"!")
    print("AFTER=%r" % (state(s)[0],))
    del s
    gc.collect()
    print("LEDGER=%r" % ((standin.live_handles(), standin.faults()),))


# ---- hosts that cannot bind -----------------------------------------------------------------

INTEROP_QUERIES = ["idisposable", "iter", "iterable", "icollection", "ilist", "array", "arrlist", "colbase",
                   "rocolbase", "stream"]


@scenario
def interop_host_failure(type_name, make, converter):
    """REPORT: what tt.is_not_valid says of each _interop host, and the exception chain of each
    use of the type `type_name` (each tried twice, the second result kept); `make` is the tt.make
    kind ("stream": an empty stream), `converter` the converter given a wrapper."""
    import _zorvik_standin
    import zorvik.gis  # noqa: F401
    import zorvik.gis._testtypes as tt
    import zorvik.gis._wrpgen._interop as m
    cls = getattr(m, type_name)

    def base():
        return tt.wrap(tt.TestBase, _zorvik_standin.new_object("Zorvik.Gis.TestBase"))

    report_ = {"valid": {q: tt.is_not_valid(q) for q in INTEROP_QUERIES}, "errors": {}}
    attempts = {
        "new": lambda: cls(),
        "type_of": lambda: cls._type_of(),
        "cast_to": lambda: cls._cast_to(None),
        "is_assignable": lambda: cls._is_assignable(None),
        "make": lambda: tt.make_stream(b"") if make == "stream" else tt.make(make),
        "convert": lambda: tt.convert(converter, base()),
    }
    for name, attempt in attempts.items():
        for _ in range(2):
            try:
                attempt()
                report_["errors"][name] = None
            except BaseException as e:
                report_["errors"][name] = exception_chain(e)
    report("REPORT", report_)


@scenario
def interop_reinterpret():
    import zorvik.gis._wrpgen._interop as m
    try:
        m._IDisposableWrapper._reinterpret_obj(1)
    except TypeError as e:
        print("MSG=" + str(e))


class _GenericScenario:
    """What the generic host scenarios share: RESULTS collects their findings, with the live
    handles and the ledger faults at the end."""

    COORDINATE = "Zorvik.Gis.Common.Coordinate"

    def __init__(self):
        import _zorvik_standin
        import zorvik.gis
        import zorvik.gis._testtypes
        self.S = _zorvik_standin
        self.tt = zorvik.gis._testtypes
        self.g = zorvik.gis._wrpgen._generic
        self.results = {}

    def collection(self, type_name, items=(), element=COORDINATE, struct=True, assignable=()):
        return self.collection_of(type_name, [self.S.new_object(element, struct=struct, text=t) for t in items],
                                  assignable)

    def collection_of(self, type_name, handles, assignable=()):
        """A stand-in collection that takes the handles over."""
        h = self.tt.gn_new_collection(type_name, list(assignable), handles)
        for e in handles:
            self.S.release(e)
        return h

    @staticmethod
    def chain(f, *args):
        try:
            f(*args)
        except BaseException as e:
            return exception_chain(e, True)
        return None

    def finish(self):
        import gc
        gc.collect()
        self.results["live"] = self.S.live_handles()
        self.results["faults"] = self.S.faults()
        report("RESULTS", self.results)


@scenario
def generic_missing_move_next(enumerator):
    c = _GenericScenario()
    S, tt, g, r = c.S, c.tt, c.g, c.results
    seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, c.collection("Standin.C", ["a"]))
    before = S.live_handles()
    r["first"] = c.chain(iter, seq)
    r["leaked"] = S.live_handles() - before
    r["second"] = c.chain(iter, seq)
    S.clear_missing(enumerator, "MoveNext")
    r["after_clearing"] = c.chain(iter, seq)
    r["construct"] = c.chain(g._IterWrapper_62BB5C86)
    del seq
    c.finish()


@scenario
def generic_broken_disposable_host():
    c = _GenericScenario()
    tt, g, r = c.tt, c.g, c.results
    seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, c.collection("Standin.C", ["a"]))
    r["iter"] = c.chain(iter, seq)
    r["construct"] = c.chain(g._IterWrapper_CBE911FC)
    r["enumerable_made"] = type(seq).__name__
    del seq
    c.finish()


@scenario
def generic_broken_enumerable_host():
    c = _GenericScenario()
    S, tt, g, r = c.S, c.tt, c.g, c.results
    r["wrap"] = c.chain(tt.gn_wrap, g._IterableWrapper_62BB5C86, c.collection("Standin.C"))
    inner = c.collection("System.Collections.Generic.List`1[%s]" % c.COORDINATE)
    outer = tt.gn_new_collection("Standin.Outer", [], [inner])
    S.release(inner)
    it = tt.gn_wrap(g._IterWrapper_9DFEBCC6, outer)
    r["list_element"] = c.chain(next, it)
    r["converter_list"] = tt.gn_convert("iterable", "62BB5C86", [1])[0]
    coordinate_enumerable = tt.gn_wrap(g._IterWrapper_62BB5C86, c.collection("Standin.C", ["c"]))
    (item,) = list(coordinate_enumerable)
    r["converter_object"] = c.chain(tt.gn_convert, "iterable", "62BB5C86", item)
    del it, item, coordinate_enumerable
    c.finish()


@scenario
def generic_broken_element_type():
    c = _GenericScenario()
    tt, g, r = c.tt, c.g, c.results
    it = tt.gn_wrap(g._IterWrapper_77F1A941,
                    c.collection("Standin.F", ["a", "b"], element="Zorvik.Gis.Feature", struct=False))
    r["first"] = c.chain(next, it)
    r["second"] = c.chain(next, it)
    r["end"] = c.chain(next, it)
    del it
    c.finish()


@scenario
def generic_converter_of_a_broken_host(hash_):
    c = _GenericScenario()
    tt, g, r = c.tt, c.g, c.results
    seq = tt.gn_wrap(g._IterableWrapper_62BB5C86, c.collection("Standin.C"))
    r["object"] = c.chain(tt.gn_convert, "iterable", hash_, seq)
    r["list"] = tt.gn_convert("iterable", hash_, [1])[0]
    r["none"] = tt.gn_convert("iterable", hash_, None)
    del seq
    c.finish()


@scenario
def generic_unbound_host(steps):
    """RESULTS: what each step found, under its key, in a process whose stand-in lacks the
    delegates the test named; an exception chain as _GenericScenario.chain gives it, null where
    the step succeeded. `steps` ({key: [op, args...]}, run in order):

        ["wrap", type, collection="Standin.Collection", int32s=[], assignable=[]]
            gn_wrap of `type` (of the generic module, else of _testtypes) around a new stand-in
            collection of Int32 items; the wrapper is kept under the step's key
        ["new" | "type_of" | "cast_to", type]   T.__new__(T), T._type_of(), T._cast_to(None)
        ["convert", kind, hash, source]         the converter given `source`
        ["converted", kind, hash, source]       the record it fills (the step must succeed)
        ["calls", member]                       the calls of .NET members named `member` that
                                                the step before made

    A source is the key of a wrapper made before, a list, null, or {"tuple": [items]}."""
    c = _GenericScenario()
    S, tt, g, r = c.S, c.tt, c.g, c.results
    made = {}

    def type_(name):
        return getattr(g, name) if hasattr(g, name) else getattr(tt, name)

    def source(value):
        if isinstance(value, str):
            return made[value]
        return tuple(value["tuple"]) if isinstance(value, dict) else value

    def wrap(key, name, collection="Standin.Collection", int32s=(), assignable=()):
        items = [S.new_object("System.Int32", value=v) for v in int32s]
        made[key] = tt.gn_wrap(type_(name), c.collection_of(collection, items, assignable))

    ops = {
        "wrap": lambda key, *args: c.chain(wrap, key, *args),
        "new": lambda key, name: c.chain(lambda t: t.__new__(t), type_(name)),
        "type_of": lambda key, name: c.chain(type_(name)._type_of),
        "cast_to": lambda key, name: c.chain(lambda t: t._cast_to(None), type_(name)),
        "convert": lambda key, kind, hash_, value: c.chain(tt.gn_convert, kind, hash_, source(value)),
        "converted": lambda key, kind, hash_, value: tt.gn_convert(kind, hash_, source(value)),
        "calls": lambda key, member: [x for x in S.call_log() if x.endswith("." + member)],
    }
    for key, (op, *args) in steps.items():
        if op != "calls":
            S.clear_log()
        r[key] = ops[op](key, *args)
    made.clear()
    c.finish()

# ---- the namespace module tree --------------------------------------------------------------

def _tree_modules():
    """The zorvik.gis namespace tree as imported, in creation order: for each module its name,
    __package__, __path__ (None when absent), child module attributes and whether sys.modules and
    importlib give the same object."""
    import importlib
    import types
    out = []

    def walk(module):
        children = [k for k, v in vars(module).items()
                    if isinstance(v, types.ModuleType) and v.__name__ == module.__name__ + "." + k]
        name = module.__name__
        out.append({"name": name, "package": module.__package__, "path": getattr(module, "__path__", None),
                    "children": children, "in_sys": sys.modules.get(name) is module,
                    "importlib": importlib.import_module(name) is module})
        for k in children:
            walk(getattr(module, k))

    walk(sys.modules["zorvik.gis"])
    return out


@scenario
def module_tree(first):
    """TREE: the tree after `first` (a dotted name) was the process's first import."""
    import importlib
    importlib.import_module(first)
    report("TREE", _tree_modules())


@scenario
def module_tree_after_failure(missing_on_first=None):
    """LEFT: the zorvik.gis* names in sys.modules after a failed import (with `missing_on_first`
    missing) or a sibling failure set up by the environment; then TREE of the next attempt."""
    import _zorvik_standin as s
    if missing_on_first:
        s.set_missing(*missing_on_first)
    try:
        import zorvik.gis  # noqa: F401
        report("LEFT", "imported")
    except ImportError:
        report("LEFT", sorted(k for k in sys.modules if k.startswith("zorvik.gis")))
    if missing_on_first:
        s.clear_missing(*missing_on_first)
        import zorvik.gis  # noqa: F401,F811
        report("TREE", _tree_modules())


@scenario
def module_tree_references():
    """REFS: [name, references, referring dicts] of every module below zorvik.gis: a module is held
    only by the dicts that hold it (parent, sys.modules, the interpreter's copy of the root's)."""
    import gc
    import zorvik.gis  # noqa: F401
    out = []
    for name in sorted(k for k in sys.modules if k.startswith("zorvik.gis.")):
        module = sys.modules[name]
        holders = [r for r in gc.get_referrers(module) if isinstance(r, dict)]
        out.append([name, sys.getrefcount(module) - 2, len(holders)])
        del module, holders
    report("REFS", out)


def _import_failing_at(fault):
    """CHAIN and LEFT (zorvik.gis* in sys.modules) of an import failing at `fault` (set as
    ZORVIK_TEST_INIT_FAULT for that import only); the failed import's garbage is collected."""
    import gc
    os.environ["ZORVIK_TEST_INIT_FAULT"] = fault
    try:
        import zorvik.gis  # noqa: F401
        report("CHAIN", None)
    except ImportError as e:
        report("CHAIN", exception_chain(e, True))
        del e
    finally:
        del os.environ["ZORVIK_TEST_INIT_FAULT"]
    report("LEFT", sorted(k for k in sys.modules if k.startswith("zorvik.gis")))
    gc.collect()


@scenario
def module_tree_fault(fault):
    """CHAIN, LEFT, ALIVE (module objects of the tree still alive) and FAILED_LEDGER ([live handles,
    faults]) of an import failing at `fault` (set as ZORVIK_TEST_INIT_FAULT); then, with the
    variable unset, TREE and LEDGER of the next attempt."""
    import gc
    import types
    import _zorvik_standin as s
    _import_failing_at(fault)
    report("ALIVE", sorted(o.__name__ for o in gc.get_objects()
                           if isinstance(o, types.ModuleType) and o.__name__.startswith("zorvik.gis")))
    report("FAILED_LEDGER", [s.live_handles(), s.faults()])
    import zorvik.gis  # noqa: F401
    report("TREE", _tree_modules())
    report("LEDGER", [s.live_handles(), s.faults()])


# ---- root types of zorvik.gis ---------------------------------------------------------------

def _mark_value(own, key):
    if key not in own:
        return "absent"
    value = own[key]
    if value is None or value is Ellipsis:
        return repr(value)
    return sorted("%s.%s" % (t.__module__, t.__qualname__) for t in value)


def _root_snapshot(names):
    """{name: [tp_name, base, host mark, castable mark, additional, implicit, registered]} of the
    root's types `names` (enumerations: [qualified name, base, the two marks, members]); a mark as
    "absent", "None", "Ellipsis" or the sorted full names of the interface types it holds."""
    import zorvik.gis as g
    import zorvik.gis._testtypes as tt
    out = {}
    for name in names:
        t = getattr(g, name)
        own = vars(t)
        marks = [_mark_value(own, k) for k in ("_zorvik_clr_host", "_zorvik_clr_castable_obj")]
        if hasattr(t, "__members__"):
            out[name] = ["%s.%s" % (t.__module__, t.__qualname__), t.__base__.__name__] + marks + [
                [[m.name, m.value] for m in t]]
        else:
            out[name] = [t.__module__ + "." + t.__name__, t.__base__.__name__] + marks + [
                _mark_value(own, k) for k in ("_additional_interfaces", "_implicit_interfaces")] + [
                tt.find_registered("Zorvik.Gis." + name) is t]
    return out


def _root_works():
    """{check: True, or the exception as "Type: message"} of what needs the root's enumeration
    type pointers and static fields."""
    import _zorvik_standin as S
    import zorvik.gis as g
    import zorvik.gis._testtypes as tt

    def data_type():
        a = g.FeatureAttribute("a", g.AttributeDataType.LONG)
        a.data_type = g.AttributeDataType.DATE
        return a.data_type is g.AttributeDataType.DATE

    def cast(enum, value, member):
        boxed = S.new_object("Zorvik.Gis." + enum.__name__, struct=True, value=value)
        r = enum._cast_to(tt.gn_wrap(g.GisException, boxed))
        return r.value is member

    checks = {
        "AttributeDataType": data_type,
        "AutoIds": lambda: cast(g.AutoIds, 2, g.AutoIds.GUID),
        "PointFormats": lambda: g.GeoConvert.as_point_text(1.0, 2.0, g.PointFormats.MGRS) is None,
        "SpatialReferenceSystemMode": lambda: cast(g.SpatialReferenceSystemMode, 1,
                                                   g.SpatialReferenceSystemMode.WRITE_IN_SYSTEM_TABLE),
        "FeatureStyle.null": lambda: g.FeatureStyle.null is None,
        "PrecisionModel.exact": lambda: g.PrecisionModel.exact is None,
        "NumericFormat.round_trip": lambda: g.NumericFormat.round_trip is None,
    }
    out = {}
    for key, check in checks.items():
        try:
            out[key] = check()
        except Exception as e:
            out[key] = "%s: %s" % (type(e).__name__, e)
    return out


@scenario
def root_type_fault(fault, names):
    """CHAIN, LEFT (zorvik.gis* in sys.modules) and FAILED_LEDGER ([live handles, faults]) of an
    import failing at `fault` (ZORVIK_TEST_INIT_FAULT); then, with the variable unset, ROOT
    (_root_snapshot of `names`), WORKS (_root_works) and LEDGER of the next import."""
    import gc
    import _zorvik_standin as S
    _import_failing_at(fault)
    report("FAILED_LEDGER", [S.live_handles(), S.faults()])
    import zorvik.gis  # noqa: F401
    report("ROOT", _root_snapshot(names))
    report("WORKS", _root_works())
    gc.collect()
    report("LEDGER", [S.live_handles(), S.faults()])


@scenario
def root_unbound(steps):
    """RESULTS: for each Python expression of `steps`, evaluated in order with g = zorvik.gis in a
    process whose stand-in lacks the delegates the test named (if any): [its exception chain (with
    whether each cause is also the context), or null when it succeeded; the call log of the step;
    its value if JSON can hold it, else its repr]; then LEDGER: [live handles, faults]."""
    import gc
    import _zorvik_standin as S
    import zorvik.gis as g
    results = []
    for expression in steps:
        S.clear_log()
        chain = value = None
        try:
            value = eval(expression, {"g": g})
        except Exception as e:
            chain = exception_chain(e, True)
            del e
        else:
            try:
                json.dumps(value)
            except (TypeError, ValueError):
                value = repr(value)
        results.append([chain, S.call_log(), value])
    report("RESULTS", results)
    gc.collect()
    report("LEDGER", [S.live_handles(), S.faults()])

# ---- class hosts that cannot bind -----------------------------------------------------------

@scenario
def class_unbound_host(steps):
    """RESULTS: what each step found, under its key, in a process whose stand-in lacks the
    delegates the test named (ZORVIK_STANDIN_MISSING) and whose wrapper library logs to
    ZORVIK_STANDIN_LOG. `steps` ([key, op, args...], run in order; types are named below
    zorvik.gis):

        ["wrap", type, clr=None, assignable=[]]
                                            gn_wrap of the type around a new object of .NET
                                            type clr (default its own), kept under the key
        ["construct", type, args]           type(*args), kept under the key
        ["create", type]                    type.__new__(type)
        ["static", type, member, args]      type.member(*args), arguments as for "call"
        ["call", key, member, args]         the member of the object kept under key; an
                                            argument {"made": key} is the object kept there
        ["script", interop, delegate, clr]  the delegate answers a new object of .NET type clr
        ["calls", delegate]                 the calls of delegates so named since the step before
        ["binds", interop]                  [member, code] of each delegate the host asked for so far
        ["live"]                            the live handles

    A step that raises gives its exception chain (with whether each cause is also the
    context); a wrap or construct that succeeds gives null, a call [result type name, the
    result or its status when it is a bool, int, str or cast result, the type name of a cast
    result's value or null]."""
    import _zorvik_standin as S
    import zorvik.gis
    import zorvik.gis._testtypes as tt
    made, results = {}, {}

    def type_(name):
        t = zorvik.gis
        for part in name.split("."):
            t = getattr(t, part)
        return t

    def outcome(r):
        if hasattr(r, "status"):
            return [type(r).__name__, r.status, None if r.value is None else type(r.value).__name__]
        return [type(r).__name__, r if isinstance(r, (bool, int, str)) else None, None]

    def attempt(f, key=None):
        try:
            r = f()
        except BaseException as e:
            return exception_chain(e, True)
        if key is not None:
            made[key] = r
            return None
        return outcome(r)

    def arguments(args):
        def one(a):
            if isinstance(a, dict):
                return made[a["made"]]
            return [one(x) for x in a] if isinstance(a, list) else a
        return [one(a) for a in args]

    def binds(interop):
        out = []
        with open(os.environ["ZORVIK_STANDIN_LOG"]) as log:
            for line in log:
                parts = line.split()
                if parts[:1] == ["create_delegate"] and parts[2] == interop:
                    out.append([parts[3], int(parts[4])])
        return out

    ops = {
        "wrap": lambda key, name, clr=None, assignable=(): attempt(
            lambda: tt.gn_wrap(type_(name), S.new_object(clr or "Zorvik.Gis." + name, list(assignable))), key),
        "construct": lambda key, name, args: attempt(lambda: type_(name)(*args), key),
        "create": lambda key, name: attempt(lambda: type_(name).__new__(type_(name))),
        "static": lambda key, name, member, args: attempt(lambda: getattr(type_(name), member)(*arguments(args))),
        "call": lambda key, obj, member, args: attempt(lambda: getattr(made[obj], member)(*arguments(args))),
        "script": lambda key, interop, delegate, clr: S.script(interop, delegate, object_type=clr),
        "calls": lambda key, delegate: [x for x in S.call_log() if x.endswith("." + delegate)],
        "binds": lambda key, interop: binds(interop),
        "live": lambda key: S.live_handles(),
    }
    for key, op, *args in steps:
        if op != "calls":
            S.clear_log()
        results[key] = ops[op](key, *args)
    made.clear()
    import gc
    gc.collect()
    results["live"] = S.live_handles()
    results["faults"] = S.faults()
    report("RESULTS", results)


# ---- keyword values dropped while the call parses them ----------------------------------------

class _Dropping(str):
    """A keyword name whose equality, which the parse runs when it looks this keyword up, deletes
    the keyword `victim` from every dict holding this name (the caller's and the call's own),
    then runs `after`."""

    def __new__(cls, name, victim, after):
        self = str.__new__(cls, name)
        self.victim, self.after, self.fired = victim, after, False
        return self

    __hash__ = str.__hash__

    def __eq__(self, other):
        if not self.fired:
            self.fired = True
            import gc
            for d in gc.get_referrers(self):
                if type(d) is dict and self.victim in d:
                    del d[self.victim]
            self.after()
        return str.__eq__(self, other)


@scenario
def keyword_dropped_during_parse(case):
    """RESULTS: a call through `**d` whose parse, looking up a later keyword, deletes an earlier
    keyword's value from the dicts, the value's last references; `after` then reuses the freed
    memory; "dropped" tells whether the parse ran the name's equality (one that compares names
    without it cannot drop anything). "string": FeatureAttribute(name, data_type) with a
    610-character name; "string_init": the same through __init__ of an instance made by __new__;
    "wrapper": SpatialReferenceSystem.is_equivalent(srs1, srs2), srs1's wrapper dropped;
    "by_reference": Projection.to_projected(...), the list `easting` dropped (it holds itself,
    so that the collector frees it: `after` collects)."""
    import gc
    import _zorvik_standin as S
    import zorvik.gis as gis
    import zorvik.gis._testtypes as tt
    results = {"dropped": False}
    junk = []
    srs_name = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"
    mark = object()

    def refill(fill, count):
        def after():
            results["dropped"] = True
            gc.collect()
            junk.extend(fill() for _ in range(count))  # new objects take the freed memory
        return after

    gc.disable()
    if case in ("string", "string_init"):
        d = {"name": "".join(["n"] * 610),
             _Dropping("data_type", "name", refill(lambda: "".join(["#"] * 610), 50)): gis.AttributeDataType.STRING}
        S.clear_arg_log()
        if case == "string":
            attribute = gis.FeatureAttribute(**d)
        else:
            attribute = gis.FeatureAttribute.__new__(gis.FeatureAttribute)
            attribute.__init__(**d)
        results["type"] = type(attribute).__name__
        results["handle_type"] = S.object_info(tt.handle(attribute))["type_name"]
        del attribute
    elif case == "wrapper":
        t = gis.spatialreferencing.SpatialReferenceSystem
        first = tt.gn_wrap(t, S.new_object(srs_name))
        handle = tt.handle(first)
        d = {"srs1": first, _Dropping("srs2", "srs1", refill(lambda: tt.gn_wrap(t, S.new_object(srs_name)), 5)):
             tt.gn_wrap(t, S.new_object(srs_name))}
        del first
        S.clear_arg_log()
        results["result"] = t.is_equivalent(**d)
        gc.collect()
        results["first_live_after"] = bool(S.is_live(handle))
    elif case == "by_reference":
        host = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Projections.WrpCs_Projecti_0E07B4EC"
        projection = tt.gn_wrap(gis.projections.Projection, S.new_object("Zorvik.Gis.Projections.Projection"))
        S.script(host, "call_000_ToProjected", True)
        S.script(host, "call_000_ToProjected.out", 12.5)
        S.script(host, "call_000_ToProjected.out2", 7.25)
        easting = [0.0, mark]
        easting.append(easting)
        northing = [1.0]
        d = {"longitude": 1.0, "latitude": 2.0, "easting": easting,
             _Dropping("northing", "easting", refill(list, 100)): northing}
        del easting
        S.clear_arg_log()
        results["result"] = projection.to_projected(**d)
        found = [o for o in gc.get_objects() if type(o) is list and len(o) == 3 and o[1] is mark]
        results["easting"] = [[o[0], o[2] is o] for o in found]
        results["northing"] = northing
        results["junk_written"] = [j for j in junk if j != []]
        for o in found:
            o.clear()
        del projection, found
    results["keys_left"] = sorted(str(k) for k in d)  # what the scenario dropped, to debug it
    results["args"] = [e[e.index("(") + 1:-1] for e in S.arg_log() if ".ctor_" in e or ".call_" in e]
    del d, junk[:]
    gc.enable()
    gc.collect()
    results["live"] = S.live_handles()
    results["faults"] = S.faults()
    report("RESULTS", results)


if __name__ == "__main__":
    SCENARIOS[sys.argv[1]](*[json.loads(a) for a in sys.argv[2:]])
