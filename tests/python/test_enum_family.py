"""The enumeration family over the test enumerations of _testtypes: Sample (IntEnum over int32),
Flags (IntFlag over uint32) and Byte (IntEnum over uint8), all in zorvik.gis._testtypes, with a
host that the stand-in cannot bind. The builder, the argument and result converters, the type
pointer's reference and the built-ins that need no .NET."""

import gc
import pickle
import weakref

import pytest

from support import binding_chain

BUILTINS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as", "_is_assignable",
            "get_type"]
INSTANCE = {"_cast_from", "_as_uni_enum", "get_type"}
KINDS = {"int32": ("Sample", "IntEnum"), "uint32": ("Flags", "IntFlag"), "uint8": ("Byte", "IntEnum")}
HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Testing.WrpCs_TestEnum_00000000"


@pytest.fixture
def enums(tt):
    """The three test enumerations, built afresh and reachable as attributes of _testtypes."""
    built = {}
    for kind, (name, _) in KINDS.items():
        built[kind] = tt.enum_build(kind)
        setattr(tt, name, built[kind])
    yield built
    for name, _ in KINDS.values():
        delattr(tt, name)


@pytest.mark.parametrize("kind", KINDS)
def test_built_type(tt, enums, kind):
    import enum
    t = enums[kind]
    name, base = KINDS[kind]
    assert t.__bases__ == (getattr(enum, base),)
    assert (t.__name__, t.__qualname__, t.__module__) == (name, name, "zorvik.gis._testtypes")
    assert tt.enum_type(kind) is t
    own = t.__dict__
    assert own["_zorvik_clr_castable_obj"] is Ellipsis and "_zorvik_clr_host" not in own
    assert [k for k in own if k in BUILTINS] == BUILTINS
    for b in BUILTINS:
        kind_name = "_InstanceMethodDescrType" if b in INSTANCE else "_StaticMethodDescrType"
        assert type(own[b]).__name__ == kind_name


def test_members_in_order_with_their_values(enums):
    assert [(m.name, m.value) for m in enums["int32"]] == [("ZERO", 0), ("ONE", 1), ("MINUS", -5),
                                                           ("TOP", 2147483647)]
    assert [(m.name, m.value) for m in enums["uint32"]] == [("A", 1), ("B", 2), ("HIGH", 2 ** 31)]
    assert [(m.name, m.value) for m in enums["uint8"]] == [("X", 0), ("Y", 200)]


def test_members_pickle_by_module_and_name(enums):
    for t in enums.values():
        for m in t:
            assert pickle.loads(pickle.dumps(m)) is m
    combined = enums["uint32"].A | enums["uint32"].HIGH
    assert pickle.loads(pickle.dumps(combined)) == combined


def test_argument_converter(tt, enums):
    s, f, b = enums["int32"], enums["uint32"], enums["uint8"]
    assert tt.enum_arg("int32", s.MINUS) == -5 and tt.enum_arg("int32", s.TOP) == 2147483647
    assert tt.enum_arg("uint32", f.HIGH) == 2 ** 31 and tt.enum_arg("uint32", f.A | f.HIGH) == 2 ** 31 + 1
    assert tt.enum_arg("uint8", b.Y) == 200


@pytest.mark.parametrize("kind, value, type_name", [
    ("int32", 1, "int"),           # a plain int, even of a member's value
    ("int32", True, "bool"),
    ("int32", None, "NoneType"),
    ("int32", 1.0, "float"),
    ("int32", "ONE", "str"),
    ("int32", ("uint8", "Y"), "Byte"),      # a member of another enumeration
    ("uint8", ("int32", "ZERO"), "Sample"),
])
def test_argument_converter_takes_members_of_its_own_type_only(tt, enums, kind, value, type_name):
    if isinstance(value, tuple):
        value = getattr(enums[value[0]], value[1])
    with pytest.raises(TypeError) as e:
        tt.enum_arg(kind, value)
    assert str(e.value) == "can't build %s value from '%s'" % (KINDS[kind][0], type_name)


def test_result_converter(tt, enums):
    s, f, b = enums["int32"], enums["uint32"], enums["uint8"]
    assert tt.enum_result("int32", -5) is s.MINUS
    assert tt.enum_result("uint8", 200) is b.Y
    assert tt.enum_result("uint32", 2 ** 31) is f.HIGH
    combined = tt.enum_result("uint32", 3)
    assert type(combined) is f and combined == f.A | f.B
    unknown = tt.enum_result("int32", 7)  # no member: the plain int
    assert type(unknown) is int and unknown == 7
    kept = tt.enum_result("uint32", 2 ** 31 | 64)  # unknown bits stay, as IntFlag keeps them
    assert type(kept) is f and kept.value == 2 ** 31 | 64


def test_the_type_pointer_keeps_the_type(tt, enums):
    t = enums["int32"]
    ref = weakref.ref(t)
    del tt.Sample, t
    enums.clear()
    gc.collect()
    assert ref() is not None
    assert tt.enum_result("int32", 1) is ref().ONE
    tt.Sample = ref()  # for the fixture's clean-up


def test_a_rebuild_replaces_and_lets_go_of_the_old_type(tt, enums):
    old = weakref.ref(enums["int32"])
    new = tt.enum_build("int32")
    assert tt.enum_type("int32") is new and new is not old()
    tt.Sample = new
    enums.clear()
    gc.collect()
    assert old() is None
    assert tt.enum_arg("int32", new.ONE) == 1


def test_converters_without_a_type(tt, enums):
    member = enums["int32"].ONE
    tt.enum_forget("int32")
    try:
        with pytest.raises(TypeError, match=r"^can't build Sample value from 'Sample'$"):
            tt.enum_arg("int32", member)
        with pytest.raises(SystemError):
            tt.enum_result("int32", 1)
    finally:
        tt.enum_build("int32")


def test_cast_from_needs_no_net(tt, enums, clr):
    clr.standin.clear_log()
    for value in (None, 5, enums["int32"].ONE):
        r = enums["int32"].ZERO._cast_from(value)
        assert (r.status, r.value) == (0, None)
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("call", [
    lambda t: t._type_of(), lambda t: t._cast_to(None), lambda t: t._cast_as(5), lambda t: t._is_assignable(5),
    lambda t: t._reinterpret_obj(5), lambda t: t.ONE._as_uni_enum(), lambda t: t.ONE.get_type(),
], ids=["type_of", "cast_to", "cast_as", "is_assignable", "reinterpret_obj", "as_uni_enum", "get_type"])
def test_builtins_check_the_host_first(tt, enums, call):
    with pytest.raises(TypeError) as e:
        call(enums["int32"])
    assert [[type(e.value).__name__, str(e.value), False]] == binding_chain(HOST, "btp_TypeOf")


@pytest.mark.parametrize("fault, message", [
    ("-1021:zorvik.gis._testtypes.Sample", "Type initialization internal error (-1021) <Sample>"),
    ("-1020:zorvik.gis._testtypes.Sample._type_of", "Type initialization internal error (-1020) <Sample,_type_of>"),
    ("-1020:zorvik.gis._testtypes.Sample.get_type", "Type initialization internal error (-1020) <Sample,get_type>"),
])
def test_a_failed_build_leaves_the_pointer_and_frees_the_type(tt, enums, monkeypatch, fault, message):
    import enum
    before = tt.enum_type("int32")
    gc.collect()
    count = sum(1 for o in gc.get_objects() if isinstance(o, enum.EnumType) and o.__name__ == "Sample")
    monkeypatch.setenv("ZORVIK_TEST_INIT_FAULT", fault)
    with pytest.raises(ImportError) as e:
        tt.enum_build("int32")
    assert str(e.value) == message
    assert type(e.value.__cause__) is RuntimeError and e.value.__context__ is e.value.__cause__
    del e
    assert tt.enum_type("int32") is before
    gc.collect()
    assert sum(1 for o in gc.get_objects() if isinstance(o, enum.EnumType) and o.__name__ == "Sample") == count


def test_a_failing_base_class_fails_the_build(tt, enums, monkeypatch):
    import enum

    def broken(*args, **kwargs):
        raise RuntimeError("no enums today")

    before = tt.enum_type("uint32")
    monkeypatch.setattr(enum, "IntFlag", broken)
    with pytest.raises(RuntimeError, match="^no enums today$"):
        tt.enum_build("uint32")
    assert tt.enum_type("uint32") is before
