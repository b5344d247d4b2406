"""The two ways an enumeration is built: the enum module's simple-enum path where it has one
(CPython 3.11+), else the functional API. Every enumeration, of _testtypes and of the module tree,
is built both ways (the functional one with enum._simple_enum removed) or compared with the
functional API's type of the same names and values, and the two must behave alike: members,
values, repr, str, format, pickling, module and qualified name, iteration and aliases, IntFlag
boundaries and unknown bits, the class dictionary, the castable mark and the eight built-ins."""

import enum
import json
import os
import pickle
import subprocess
import sys
import types

import pytest

from support import child_env

KINDS = {"int32": "Sample", "uint32": "Flags", "uint8": "Byte"}
OWN_KEYS = ["_zorvik_clr_castable_obj", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum",
            "_cast_as", "_is_assignable", "get_type"]
SIMPLE = hasattr(enum, "_simple_enum")
HERE = os.path.dirname(os.path.abspath(__file__))


def _norm(x, t):
    """A JSON-able picture of `x` seen from enumeration `t`: members by name and value, `t` and
    other types by name, functions and descriptors by kind and qualified name."""
    if x is t:
        return "<T>"
    if isinstance(x, t):
        return ["member", x._name_, int(x)]
    if isinstance(x, enum.Enum):
        return ["enum", type(x).__name__, x._name_, repr(x._value_)]
    if isinstance(x, (list, tuple)):
        return [_norm(i, t) for i in x]
    if isinstance(x, dict):
        return sorted([repr(_norm(k, t)), _norm(v, t)] for k, v in x.items())
    if isinstance(x, (bool, int, str, float)) or x is None:
        return x
    kind = type(x).__name__
    if isinstance(x, (staticmethod, classmethod)):
        x = x.__func__
    return [kind, getattr(x, "__qualname__", getattr(x, "__name__", None))]


def _result(fn):
    try:
        return ["ok", fn()]
    except Exception as e:  # the error is part of the behaviour
        return ["error", type(e).__name__, str(e)]


def _probes(t):
    values = {int(m) for m in t.__members__.values()} | {0, 1, 2, 3, 7, 8, 200, 255, -1, -5, 2 ** 31 - 1, 2 ** 31,
                                                           2 ** 32 - 1, 2 ** 32}
    if issubclass(t, enum.Flag):
        values |= {2 ** 31 | int(m) for m in t} | {2 ** 40 | int(m) for m in t} | {-int(m) for m in t}
    return sorted(values)


def _round_trips(t, value, module):
    """Whether `value` comes back from pickle (by module and name) as itself, or equal for a
    pseudo-member, at each protocol; t stands in its module meanwhile."""
    if module is None:
        return None
    saved = vars(module).get(t.__name__, _round_trips)
    setattr(module, t.__name__, t)
    try:
        back = [pickle.loads(pickle.dumps(value, p)) for p in range(pickle.HIGHEST_PROTOCOL + 1)]
        return [[b is value, type(b) is t, b == value] for b in back]
    finally:
        if saved is _round_trips:
            delattr(module, t.__name__)
        else:
            setattr(module, t.__name__, saved)


def describe(t):
    """What a user can observe of enumeration `t`, as a JSON-able dict."""
    module = sys.modules.get(t.__module__)
    d = {
        "names": [t.__name__, t.__qualname__, t.__module__, t.__doc__, [b.__qualname__ for b in t.__mro__]],
        "type": [repr(t), str(t), len(t), bool(t), sorted(dir(t)), [_norm(m, t) for m in t],
                 list(reversed(t)) == list(t)[::-1]],
        "members": _norm(dict(t.__members__), t),
        "dict": _norm(dict(vars(t)), t),
        "data": {k: _norm(getattr(t, k, None), t) for k in ("_member_names_", "_use_args_", "_boundary_",
                                                            "_flag_mask_", "_all_bits_", "_singles_mask_",
                                                            "_inverted_", "_unhashable_values_")},
        "each": {},
        "by_value": {},
    }
    for name, m in t.__members__.items():
        e = [repr(m), str(m), format(m), "{:>12}".format(m), "%s|%d|%r" % (m, m, m), m.name, m.value, int(m),
             type(m) is t, hash(m) == hash(int(m)), sorted(dir(m)), _norm(vars(m), t),
             getattr(t, name) is m, t[name] is m, t(m.value) is m, m in t, _norm(m.__reduce_ex__(4), t)]
        e.append(_round_trips(t, m, module))
        if issubclass(t, enum.Flag):
            e += [repr(~m), repr(~~m), int(~m), repr(m | (1 << 40)), repr(m & 1), repr(m ^ m), repr(-m),
                  [repr(x) for x in m], len(m), bool(m)]
            e += [[repr(m | o), repr(m & o), repr(m ^ o), m in (m | o), o in m] for o in t.__members__.values()]
        d["each"][name] = e
    for v in _probes(t):
        def at(v=v):
            r = t(v)
            return [repr(r), str(r), format(r), r.name, r.value, type(r) is t, _norm(r, t),
                    _round_trips(t, r, module)] + (
                [repr(~r), [repr(x) for x in r], len(r)] if issubclass(t, enum.Flag) else [])
        d["by_value"][str(v)] = _result(at)
    return d


def functional_twin(t):
    """The functional API's enumeration of t's names and values (aliases included), with t's base,
    module and qualified name, given t's castable mark and built-ins."""
    base = next(b for b in (enum.IntFlag, enum.IntEnum) if issubclass(t, b))
    twin = base(t.__name__, [(n, int(m)) for n, m in t.__members__.items()], module=t.__module__,
                qualname=t.__qualname__)
    for key in OWN_KEYS:
        type.__setattr__(twin, key, vars(t)[key])
    return twin


def difference(a, b, path=""):
    """The path to the first place where descriptions a and b differ, with both values; or None."""
    if isinstance(a, dict) and isinstance(b, dict):
        for key in list(a) + [k for k in b if k not in a]:
            if key not in a or key not in b:
                return "%s.%s: only in one" % (path, key)
            found = difference(a[key], b[key], "%s.%s" % (path, key))
            if found:
                return found
        return None
    if isinstance(a, list) and isinstance(b, list) and len(a) == len(b):
        for i, (x, y) in enumerate(zip(a, b)):
            found = difference(x, y, "%s[%d]" % (path, i))
            if found:
                return found
        return None
    return None if a == b else "%s: %r != %r" % (path, a, b)


def assert_same(functional, built, name=""):
    found = difference(describe(functional), describe(built), name)
    assert found is None, found


def stdlib_check(functional, built):
    """The standard library's own equivalence check of an enumeration against the functional one
    (given the castable mark and the built-ins of `built`: it compares their descriptors by identity)."""
    if not SIMPLE:
        return
    for key in OWN_KEYS:
        type.__setattr__(functional, key, vars(built)[key])
    enum._test_simple_enum(functional, built)


def module_enumerations():
    """{qualified name: type} of the enumerations the module tree built."""
    found = {}
    for name, module in list(sys.modules.items()):
        if name != "zorvik.gis" and not name.startswith("zorvik.gis."):
            continue
        for value in list(vars(module).values()):
            if (isinstance(value, enum.EnumType) and value.__module__ == name
                    and "_zorvik_clr_castable_obj" in vars(value)):
                found[name + "." + value.__qualname__] = value
    return found


def dump_module_enumerations(preload=None):
    """Child process: import the tree and print the description of each of its enumerations and
    the other modules the import brought. With `preload` (those modules), they are imported first,
    then enum's simple path is removed, so that the tree's enumerations take the functional API."""
    if preload is not None:
        for name in preload:
            __import__(name)
        del enum._simple_enum
    before = set(sys.modules)
    import zorvik.gis  # noqa: F401
    brought = sorted(n for n in set(sys.modules) - before if not n.startswith("zorvik"))
    print("ENUMS=" + json.dumps({k: describe(t) for k, t in sorted(module_enumerations().items())}))
    print("MODULES=" + json.dumps(brought))


@pytest.fixture
def built(tt):
    """build(kind, simple) -> the test enumeration built afresh, reachable from _testtypes."""
    def build(kind, simple=True):
        saved = None if simple else enum.__dict__.get("_simple_enum")
        if saved is not None:
            del enum._simple_enum
        try:
            t = tt.enum_build(kind)
        finally:
            if saved is not None:
                enum._simple_enum = saved
        setattr(tt, KINDS[kind], t)
        return t

    yield build
    for name in KINDS.values():
        if hasattr(tt, name):
            delattr(tt, name)


@pytest.mark.parametrize("kind", KINDS)
def test_both_ways_alike(built, kind):
    functional = built(kind, simple=False)
    simple = built(kind)
    assert simple is not functional
    assert_same(functional, simple)
    assert list(vars(simple))[-len(OWN_KEYS):] == OWN_KEYS
    stdlib_check(functional, simple)


@pytest.mark.parametrize("kind", KINDS)
def test_like_the_functional_api_in_python(built, kind):
    t = built(kind)
    twin = functional_twin(t)
    assert_same(twin, t)
    stdlib_check(twin, t)


@pytest.mark.parametrize("simple", [True, False], ids=["simple", "functional"])
def test_flag_boundaries_and_unknown_bits(built, simple):
    f = built("uint32", simple)
    twin = functional_twin(f)
    assert f._boundary_ is twin._boundary_ is enum.KEEP
    assert [m.name for m in f] == ["A", "B", "HIGH"]
    unknown = f(0x80000000 | 0x10 | 1)
    assert (unknown.value, [m.name for m in unknown], type(unknown)) == (0x80000011, ["A", "HIGH"], f)
    cases = [lambda t: t(0x80000000 | 3), lambda t: t(0x80000011), lambda t: ~t.A, lambda t: ~t.HIGH,
             lambda t: t(-1), lambda t: t(-(2 ** 31)), lambda t: t(0), lambda t: ~t(0), lambda t: t.A | 16,
             lambda t: t(2 ** 32), lambda t: ~t(2 ** 32 | 1), lambda t: t.A ^ t.HIGH ^ 4, lambda t: t.B & 3]
    for case in cases:
        got, expected = case(f), case(twin)
        assert (repr(got), str(got), got.value, type(got) is f) == (repr(expected), str(expected), expected.value,
                                                                     True)
    assert pickle.loads(pickle.dumps(unknown)) == unknown


def test_member_access_is_the_member_itself(built):
    """Members sit in the class dictionary as the functional API leaves them (not behind the
    simple path's redirect properties); the doc is the functional API's."""
    for kind in KINDS:
        t = built(kind)
        assert all(vars(t)[n] is m for n, m in t.__members__.items())
        assert t.__doc__ is None


def check_module_enumerations_like_the_functional_api():
    """Child process: every enumeration of the freshly imported tree against its functional twin
    (in a test worker, earlier uses of a flag have cached pseudo-members and inversions)."""
    import zorvik.gis  # noqa: F401
    found = module_enumerations()
    assert len(found) >= 15
    for name, t in found.items():
        assert_same(functional_twin(t), t, name=name)


def test_every_module_enumeration_like_the_functional_api():
    code = ("import sys\n"
            "sys.path.insert(0, %r)\n"
            "import test_enum_build\n"
            "test_enum_build.check_module_enumerations_like_the_functional_api()\n" % HERE)
    r = subprocess.run([sys.executable, "-c", code], env=child_env(), capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr


def _module_descriptions(preload=None):
    code = ("import sys\n"
            "sys.path.insert(0, %r)\n"
            "import test_enum_build\n"
            "test_enum_build.dump_module_enumerations(%r)\n" % (HERE, preload))
    r = subprocess.run([sys.executable, "-c", code], env=child_env(), capture_output=True, text=True, timeout=120)
    assert r.returncode == 0, r.stdout + r.stderr
    found = {}
    for line in r.stdout.splitlines():
        key, _, value = line.partition("=")
        found[key] = json.loads(value)
    return found["ENUMS"], found["MODULES"]


@pytest.mark.skipif(not SIMPLE, reason="the enum module has no simple path")
def test_every_module_enumeration_both_ways():
    simple, modules = _module_descriptions()
    functional, _ = _module_descriptions(modules)
    assert len(simple) >= 15 and list(simple) == list(functional)
    found = difference(functional, simple)
    assert found is None, found


def _raising(*args, **kwargs):
    raise RuntimeError("no simple enums today")


@pytest.mark.skipif(not SIMPLE, reason="the enum module has no simple path")
@pytest.mark.parametrize("simple_enum, error, message", [
    (_raising, RuntimeError, "^no simple enums today$"),
    (lambda base: _raising, RuntimeError, "^no simple enums today$"),
    (lambda base: (lambda cls: 5), TypeError, "^creating the enumeration 'Sample' gave a 'int' object, not a type$"),
])
def test_a_failing_simple_path_fails_the_build(tt, built, monkeypatch, simple_enum, error, message):
    built("int32")
    before = tt.enum_type("int32")
    monkeypatch.setattr(enum, "_simple_enum", simple_enum)
    with pytest.raises(error, match=message):
        tt.enum_build("int32")
    assert tt.enum_type("int32") is before


@pytest.mark.skipif(not SIMPLE, reason="the enum module has no simple path")
def test_the_simple_path_is_taken(tt, built, monkeypatch):
    calls = []
    original = enum._simple_enum

    def spy(base, **kwargs):
        calls.append((base, kwargs))
        return original(base, **kwargs)

    monkeypatch.setattr(enum, "_simple_enum", spy)
    for kind, base in (("int32", enum.IntEnum), ("uint32", enum.IntFlag), ("uint8", enum.IntEnum)):
        built(kind)
        assert calls.pop() == (base, {})
