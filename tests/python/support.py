"""What the Python tests share besides fixtures (conftest.py): where the testing build and the
stand-in platform are, the child processes of scenarios.py, and the helpers and expected texts of
several test files."""

import collections
import enum
import functools
import gc
import glob
import json
import os
import pickle
import re
import struct
import subprocess
import sys
import types

import pytest


BUILD_DIR = os.environ.get(
    "ZORVIK_BUILD_DIR", os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "build"))
TESTING_DIR = os.path.join(BUILD_DIR, "testing")
STANDIN_DIR = os.path.join(BUILD_DIR, "standin")
STANDIN_PYTHON = os.path.join(STANDIN_DIR, "python")
RUNTIME_ROOT = os.path.join(STANDIN_DIR, "runtime")
ASSEMBLY_ROOT = os.path.join(STANDIN_DIR, "assemblies")
VARIANTS_ROOT = os.path.join(STANDIN_DIR, "variants")
ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
MODEL = os.path.join(ROOT, "model")
VALIDATE = os.path.join(ROOT, "tools", "validate_model.py")

RUNTIME_VAR = "NETCORE_WRAPPER_NETCORE_DIR_zorvik"
ASSEMBLY_VAR = "NETCORE_WRAPPER_ASSEMBLY_DIR_zorvik"


class Unraisable(list):
    """Collects what reaches sys.unraisablehook inside a `with` block (without the tracebacks,
    which would keep the test's frame and its wrappers alive)."""

    def __enter__(self):
        self._saved = sys.unraisablehook
        sys.unraisablehook = self._hook
        return self

    def _hook(self, args):
        if args.exc_value is not None:
            args.exc_value.__traceback__ = None
        self.append(types.SimpleNamespace(exc_type=args.exc_type, exc_value=args.exc_value, object=args.object))

    def __exit__(self, *exc):
        sys.unraisablehook = self._saved


def variant_runtime(name):
    """Runtime root of a stand-in wrapper library variant that fails the start."""
    return os.path.join(VARIANTS_ROOT, name)


def child_env(env=None):
    """os.environ with the testing build and the stand-in platform; env values of None remove the variable."""
    child = dict(os.environ)
    child["PYTHONPATH"] = os.pathsep.join([TESTING_DIR, STANDIN_PYTHON])
    child[RUNTIME_VAR] = RUNTIME_ROOT
    child[ASSEMBLY_VAR] = ASSEMBLY_ROOT
    for key, value in (env or {}).items():
        if value is None:
            child.pop(key, None)
        else:
            child[key] = value
    return child


SCENARIOS = os.path.join(os.path.dirname(os.path.abspath(__file__)), "scenarios.py")


def scenario_command(name, *args):
    """The command that runs scenarios.NAME(*args) in a fresh interpreter (arguments go as JSON)."""
    return [sys.executable, SCENARIOS, name] + [json.dumps(a) for a in args]


def printed(r, name):
    """The JSON value a scenario printed as its last "NAME=" line; the scenario must have succeeded."""
    assert r.returncode == 0, r.stdout + r.stderr
    line = [l for l in r.stdout.splitlines() if l.startswith(name + "=")][-1]
    return json.loads(line[len(name) + 1:])


NOT_FOUND = -2146233069
REFERENCED = "one or more refereced type is not initialized"


def binding_chain(interop, member, code=NOT_FOUND, referenced=False):
    """The exception chain (as scenarios print it, with whether each cause is also the context) of
    using a type whose host `interop` lacks `member`; `referenced`: reached through a host the
    type references."""
    own = ["TypeError", "While initializing the host for the '%s (Assembly=WrpInterop.Zorvik.Gis)' type, an error "
                        "occurred - Method '%s' not found (error=%d)" % (interop, member, code), False]
    return [["TypeError", REFERENCED, True], own] if referenced else [own]


def check_with_disposes(clr, obj, error=KeyError):
    """`with obj` binds obj itself; leaving it by an exception, which passes on, disposes of the
    .NET object while the wrapper keeps its handle."""
    handle = clr.tt.handle(obj)
    with pytest.raises(error):
        with obj as bound:
            assert bound is obj
            raise error
    assert clr.standin.is_disposed(handle) and clr.tt.handle(obj) == handle


def unbound_class_host(run_scenario, tmp_path, interop, member, steps):
    """What scenarios.class_unbound_host(steps) found in a fresh process whose stand-in lacks
    `member` of the host `interop`; it must end with no live handles and no ledger faults."""
    log = tmp_path / "wrapper.log"
    r = run_scenario("class_unbound_host", steps,
                     env={"ZORVIK_STANDIN_MISSING": "%s:%s" % (interop, member), "ZORVIK_STANDIN_LOG": str(log)})
    results = printed(r, "RESULTS")
    assert results.pop("faults") == [] and results.pop("live") == 0
    return results


# ---- names and messages of several test files ------------------------------------------------

def exact(message):
    """A `match` pattern for exactly `message`."""
    return "^%s$" % re.escape(message)


def host_prefix(*namespaces):
    """The start of the interop host names of a .NET namespace below Zorvik.Gis: ("Common", "IO") ->
    "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_IO.WrpCs_"."""
    return "WrpNs_Zorvik.WrpNs_Gis." + "".join("WrpNs_%s." % n for n in namespaces) + "WrpCs_"


OBJECT_HOST = "Zorvik.WrpGen.Interop.ObjectHost"
EXCHANGE = "Zorvik.WrpGen.Interop.ExchangeHost"
DISPOSABLE = "Zorvik.WrpGen.Interop.SiApiDisposable"
STREAM = "Zorvik.WrpGen.Interop.SiApiStream"
GENERIC = "Zorvik.WrpGen.Generic."
COORDINATE = "Zorvik.Gis.Common.Coordinate"
CASTS = ["get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]
PROXY = "Proxy error(%s): %s"
BOOM = ("System.InvalidOperationException", "boom")
BOOM_MESSAGE = exact("Proxy error(System.InvalidOperationException): boom")
LATE = ("System.InvalidOperationException", "late")
LATE_MESSAGE = exact("Proxy error(System.InvalidOperationException): late")
NO_CONSTRUCTOR = "type has no available constructor"
NOT_A_LIST = "argument should be empty list or list contains default value, not '%s'"
ZEROS = "00" * 16


# ---- wrappers and the logs ------------------------------------------------------------------

def gis_type(clr, dotted):
    t = clr.gis
    for part in dotted.split("."):
        t = getattr(t, part)
    return t


def wrap(clr, t, clr_name=None, namespace="Zorvik.Gis.", **kw):
    """A wrapper of `t` (a type, or its name dotted below zorvik.gis) around a new stand-in object
    of `clr_name`, default `namespace` + the type's name."""
    if isinstance(t, str):
        t, name = gis_type(clr, t), t
    else:
        name = t.__name__
    return clr.tt.gn_wrap(t, clr.new(clr_name or namespace + name, **kw))


def wrapper(namespace):
    """`wrap` for the types of one .NET namespace ("Zorvik.Gis.Common.")."""
    return functools.partial(wrap, namespace=namespace)


def clear(clr):
    """Empties the stand-in's call log and argument log."""
    clr.standin.clear_log()
    clr.standin.clear_arg_log()


# ---- what the generic wrapper tests share -----------------------------------------------------

ENUM_BUILTINS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as",
                 "_is_assignable", "get_type"]


def check_enumeration_type(clr, t, name, module, members, registry_name):
    """A generated enumeration: an IntEnum of `members` ([(name, value)]) with its module and
    qualified name (so its members pickle), the castable mark and no other mark, the eight built-ins
    in its own dict in order, not registered."""
    assert t.__bases__ == (enum.IntEnum,)
    assert (t.__name__, t.__qualname__, t.__module__) == (name, name, module)
    assert [(e.name, e.value) for e in t] == members
    own = vars(t)
    assert own["_zorvik_clr_castable_obj"] is Ellipsis and "_zorvik_clr_host" not in own
    assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
    assert [k for k in own if k in ENUM_BUILTINS] == ENUM_BUILTINS
    assert clr.tt.find_registered(registry_name) is None
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        for member in t:
            assert pickle.loads(pickle.dumps(member, protocol)) is member


# ---- what the sequence and indexer tests share ----

NO_INDEX = "list index out of range"
NO_REMOVING = "elements removing not supported"
NOT_ITERABLE = "must assign iterable to extended slice"


def size_message(size, n):
    return exact("attempt to assign sequence of size %d to extended slice of size %d" % (size, n))


def bad_key(type_name):
    return exact("list indices must be integers or slices, not %s" % type_name)


class Index:
    """An integer-like key (`__index__`) that is no int."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value

    def __repr__(self):
        return "Index(%d)" % self.value


def int32_message(value):
    return exact("the index (%d) is out of the INT32 range" % value)


def double_bits(x):
    """The bits of a double, as a stand-in System.Double takes its value."""
    return struct.unpack("<q", struct.pack("<d", x))[0]


def new_collection(clr, handles=(), type_name="Standin.Collection", assignable=()):
    """A stand-in collection of `handles` (None: a null item); it takes them over, each released
    once the collection holds it."""
    handles = list(handles)
    h = clr.tt.gn_new_collection(type_name, list(assignable), handles)
    for e in handles:
        if e is not None:
            clr.standin.release(e)
    return h


def blocks_left(operations, obj, error, match, rounds=60):
    """How many more memory blocks are allocated after `rounds` rounds of the operations on `obj`
    (each must raise `error` matching `match`) than after the first ten."""
    gc.collect()
    blocks = None
    for i in range(rounds):
        for operation in operations:
            with pytest.raises(error, match=match):
                operation(obj)
        if i == 9:
            gc.collect()
            blocks = sys.getallocatedblocks()
    gc.collect()
    return sys.getallocatedblocks() - blocks


def assert_search_follows(x, oracle, absent, value, index_ranges, refused):
    """`in`, contains, count and index (also within each of `index_ranges`) of `x` agree with the
    list of tags `oracle` for each of its tags and `absent`, given as `value(tag)`; every search
    raises `error` matching `pattern` for each (argument, error, pattern) of `refused`."""
    for tag in oracle + [absent]:
        v = value(tag)
        assert (v in x) is (tag in oracle), tag
        assert x.contains(v) is (tag in oracle), tag
        assert x.count(v) == oracle.count(tag), tag
        for args in index_ranges:
            try:
                want = oracle.index(tag, *args)
            except ValueError:
                with pytest.raises(ValueError, match=exact("value is not in list")):
                    x.index(v, *args)
            else:
                assert x.index(v, *args) == want, (tag, args)
    for arg, error, pattern in refused:
        for search in (lambda: arg in x, lambda: x.contains(arg), lambda: x.count(arg), lambda: x.index(arg)):
            with pytest.raises(error, match=pattern):
                search()


class Sized:
    """A sized sequence that is neither a list nor a tuple nor a wrapper."""

    def __init__(self, items):
        self.items = list(items)

    def __len__(self):
        return len(self.items)

    def __getitem__(self, i):
        return self.items[i]


class UnreadableItems(Sized):
    def __getitem__(self, j):
        raise LookupError("operand item %d" % j)


# ---- the reference-leak measure --------------------------------------------------------------

WARMUP = 50
N = 2000
BOUND = 400
REF_BOUND = 20
TOTAL_REFS = getattr(sys, "gettotalrefcount", None)  # debug interpreter only


# Objects that outlive every call: a reference leaked to one of them allocates nothing, so their
# reference counts are watched too.
SHARED = (None, True, False, Ellipsis, NotImplemented, 0, 1, "")
Growth = collections.namedtuple("Growth", "blocks refs total")


def growth(op, watch=()):
    """Growth over N calls: blocks, [reference count of each watched object], and the total
    reference count (None without the debug interpreter)."""
    watched = SHARED + tuple(watch)
    for _ in range(WARMUP):
        op()
    gc.collect()
    counts = [sys.getrefcount(o) for o in watched]
    before = sys.getallocatedblocks()
    total = TOTAL_REFS() if TOTAL_REFS else 0
    for _ in range(N):
        op()
    gc.collect()
    total = TOTAL_REFS() - total if TOTAL_REFS else None
    return Growth(sys.getallocatedblocks() - before, [sys.getrefcount(o) - c for o, c in zip(watched, counts)],
                  total)


def assert_no_leak(op, watch=()):
    grown = growth(op, watch)
    assert grown.blocks < BOUND, "grew by %d blocks over %d calls" % (grown.blocks, N)
    leaked = [(o, r) for o, r in zip(SHARED + tuple(watch), grown.refs) if r >= BOUND]
    assert not leaked, "references leaked over %d calls: %r" % (N, leaked)
    if grown.total is not None:
        assert abs(grown.total) <= REF_BOUND, "total reference count moved by %d over %d calls" % (grown.total, N)


def failing(error, fn, *args, **kwargs):
    """An operation that must raise `error`."""
    def op(*more):
        try:
            fn(*args, *more, **kwargs)
        except error:
            return
        raise AssertionError("%r did not raise %s" % (fn, error.__name__))
    return op


# ---- the module tree a scenario reports ------------------------------------------------------

MODEL_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model")
ROOT_CHILDREN = ["common", "epsg", "formats", "geotools", "geometries", "imagemetadata", "indexing", "labeling",
                 "painting", "projections", "raster", "relationship", "rendering", "spatialreferencing", "topology"]
FORMATS_CHILDREN = ["bmpw", "csv", "database", "esriascii", "esrijson", "filegdb", "gdal", "geojson", "geojsonseq",
                    "geopackage", "geotiff", "gml", "gpx", "infile", "inmemory", "jpegw", "kml", "mapinfointerchange",
                    "mapinfotab", "osmxml", "pngw", "postgis", "shapefile", "sqlserver", "tiffw", "topojson",
                    "worldfile", "xyztile"]
PACKAGES = {"", "common", "common.formats", "common.formats.mapinfo", "common.formats.mapinfo.tabformat", "formats",
            "formats.database", "formats.kml", "geotools", "indexing", "labeling", "raster", "relationship",
            "rendering", "rendering.formats", "topology"}
SOME_CHILDREN = [
    ("common", ["formats", "io"]),
    ("common.formats", ["dbase", "gdbtable", "mapinfo", "wkb", "wkt", "xml"]),
    ("common.formats.mapinfo", ["graphicalobjects", "interchangeformat", "styling", "tabformat"]),
    ("rendering", ["colorizers", "formats", "labelings", "sld", "symbolizers"]),
    ("rendering.formats", ["bmp", "jpeg", "png", "svg"]),
    ("topology", ["algorithms", "buffer", "graph"]),
    ("labeling", ["line"]),
]


def full(short):
    return "zorvik.gis" + ("." + short if short else "")


def model_modules():
    """Module names of the namespaces the model lists."""
    names = set()
    for path in glob.glob(os.path.join(MODEL_DIR, "*.json")):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if "namespace" in data:
            names.add(data["namespace"].lower())
    return names


# The .NET internal modules below the root, beside the namespace tree.
WRPGEN = ["zorvik.gis._wrpgen", "zorvik.gis._wrpgen._interop", "zorvik.gis._wrpgen._generic"]


def check_tree(tree):
    by_name = {m["name"]: m for m in tree}
    namespace_modules = [m["name"] for m in tree if "._" not in m["name"]]
    assert len(namespace_modules) == 83
    assert set(namespace_modules) == model_modules()
    assert set(WRPGEN) <= set(by_name)
    for m in tree:
        assert m["in_sys"] and m["importlib"], m["name"]
    # depth first, children before the next sibling
    assert namespace_modules.index("zorvik.gis.common.io") < namespace_modules.index("zorvik.gis.epsg")
    assert [c for c in by_name["zorvik.gis"]["children"] if not c.startswith("_")] == ROOT_CHILDREN
    assert by_name["zorvik.gis.formats"]["children"] == FORMATS_CHILDREN
    for short, children in SOME_CHILDREN:
        assert by_name[full(short)]["children"] == children
    for name in namespace_modules:
        m = by_name[name]
        if name[len("zorvik.gis."):] in PACKAGES or name == "zorvik.gis":
            assert (m["package"], m["path"]) == (name, []), name
        else:
            assert (m["package"], m["path"]) == (name.rpartition(".")[0], None), name
            assert m["children"] == [], name


# ---- a fault injected while the module tree is built -----------------------------------------

OUTER = ["ImportError", "One or more errors occurred while loading the module 'zorvik.gis' (-1006)", True]


def module_error(code, *names):
    return ["ImportError", "Module initialization internal error (%d) <%s>" % (code, ",".join(names)), True]


def type_error(code, *names):
    return ["ImportError", "Type initialization internal error (%d) <%s>" % (code, ",".join(names)), True]


def check_failed_step_then_retry(run_scenario, fault, error):
    """The import fails at the injected step with `error` straight below the import's own (on the
    cause of the failure: no parent wraps it), leaves nothing behind, and the next import builds
    the whole tree."""
    r = run_scenario("module_tree_fault", fault)
    code, name = fault.split(":")[:2]
    assert printed(r, "CHAIN") == [OUTER, error, ["RuntimeError", "injected fault (%s) <%s>" % (code, name), False]]
    assert printed(r, "LEFT") == []
    assert printed(r, "ALIVE") == []
    assert printed(r, "FAILED_LEDGER") == [0, []]
    check_tree(printed(r, "TREE"))
    assert printed(r, "LEDGER") == [0, []]


# ---- a fresh process whose stand-in lacks delegates ------------------------------------------

PRELUDE = """if True:
    import json, _zorvik_standin as S, zorvik.gis as g, zorvik.gis._testtypes as tt
    out = {}
    def chain(f):
        try:
            f()
        except Exception as e:
            items = []
            while e is not None:
                items.append([type(e).__name__, str(e), e.__cause__ is not None and e.__cause__ is e.__context__])
                e = e.__cause__
            return items
"""


def fresh(missing, body):
    """What `body` (code after PRELUDE, filling the dict `out`) found in a fresh process whose
    stand-in lacks the delegates `missing` ([(interop type, member)]); it must end with no live
    handles and no ledger faults."""
    code = PRELUDE + "".join("    " + line + "\n" for line in body.strip().splitlines()) + \
        '    out["live"] = S.live_handles()\n    out["faults"] = S.faults()\n    print("OUT=" + json.dumps(out))\n'
    r = subprocess.run([sys.executable, "-c", code], capture_output=True, text=True, timeout=60,
                       env=child_env({"ZORVIK_STANDIN_MISSING": ";".join("%s:%s" % m for m in missing)}))
    assert r.returncode == 0, r.stdout + r.stderr
    out = json.loads([l for l in r.stdout.splitlines() if l.startswith("OUT=")][-1][4:])
    assert (out.pop("live"), out.pop("faults")) == (0, [])
    return out


def chain_of(interop, member, referenced=False):
    return [list(x) for x in binding_chain(interop, member, referenced=referenced)]


# ---- the root module -------------------------------------------------------------------------

ENUMS = {
    "AttributeDataType": [["INTEGER", 0], ["LONG", 1], ["GUID", 2], ["BOOLEAN", 3], ["DOUBLE", 4], ["DATE", 5],
                          ["TIME", 6], ["DATE_TIME", 7], ["STRING", 8]],
    "AutoIds": [["NONE", 0], ["NUMBER", 1], ["GUID", 2]],
    "PointFormats": [["DECIMAL_DEGREES", 0], ["DEGREE_MINUTES_SECONDS", 1], ["DEGREE_DECIMAL_MINUTES", 2],
                     ["GEO_REF", 3], ["MGRS", 4], ["USNG", 5], ["GARS", 6], ["PLUS_CODE", 7], ["MAIDENHEAD", 8],
                     ["UTM", 9], ["UPS", 10]],
    "SpatialReferenceSystemMode": [["THROW_EXCEPTION", 0], ["WRITE_IN_SYSTEM_TABLE", 1], ["SETUP_TO_ZERO", 2]],
}


# ---- the class hosts of the root types -------------------------------------------------------

HASHES = {
    "AbstractPath": "EED2800E", "DynamicFeature": "022C5186", "Extent": "FD1D736E", "Feature": "77F1A941",
    "FeatureAttribute": "33BE87A2", "FeatureStyle": "009031DA", "GeoConvert": "B1525751",
    "GisException": "59103FE8", "IFeatureStyle": "E9552F1D", "JsonNodeLink": "630A1869",
    "MultiStreamPath": "5B067C50", "NodeLink": "C3CCC160", "NumericFormat": "03D66649",
    "PrecisionModel": "5A0B5BA3", "XmlNodeLink": "22AF9E07",
}


def interop(name, hash_, namespace="WrpNs_Gis"):
    return "WrpNs_Zorvik.%s.WrpCs_%s_%s" % (namespace, name[:8], hash_)


HOST = {name: interop(name, h) for name, h in HASHES.items()}
HOST["IPoint"] = interop("IPoint", "D47525FD", "WrpNs_Gis.WrpNs_Geometries")
HOST["IGeometry"] = interop("IGeometry", "A2577A3F", "WrpNs_Gis.WrpNs_Geometries")
SHORT = {v: k for k, v in HOST.items()}


def short(entry):
    for interop_name, name in SHORT.items():
        if entry.startswith(interop_name + "."):
            return name + entry[len(interop_name):]
    return None


def calls(clr):
    """The delegates of the class hosts called since the log was cleared, as "Type.member"."""
    return [s for s in map(short, clr.standin.call_log()) if s is not None]


def logged(clr):
    """The argument log of the class hosts' member delegates, as "Type.member(args)"."""
    return [s for s in map(short, clr.standin.arg_log()) if s is not None]
