"""What the Python tests share besides fixtures (conftest.py): where the testing build and the
stand-in platform are, the child processes of scenarios.py, and the helpers and expected texts of
several test files."""

import enum
import gc
import json
import os
import pickle
import re
import struct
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


# ---- what the generic wrapper tests share -----------------------------------------------------

def exact(message):
    """A `match` pattern for exactly `message`."""
    return "^%s$" % re.escape(message)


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
