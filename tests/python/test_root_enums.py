"""The enumerations of zorvik.gis (AttributeDataType, AutoIds, PointFormats,
SpatialReferenceSystemMode): the types the module init builds, the argument and result converters
that the root types use, the type pointers that keep them, and the eight built-ins reaching their
.NET delegates behind the host check."""

import enum
import gc
import pickle
import weakref

import pytest

from support import ENUMS, binding_chain, exact, printed

BUILTINS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as", "_is_assignable",
            "get_type"]
AUTO_IDS = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_AutoIds_92EB98DC"
DATA_TYPE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Attribut_9FEAD1D0"
ATTRIBUTE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FeatureA_33BE87A2"


@pytest.fixture
def gis(clr):
    return clr.gis


def boxed(clr, name, value):
    """A wrapper (of a class type: host mark None) around a boxed .NET value of the enumeration."""
    return clr.tt.gn_wrap(clr.gis.GisException, clr.new("Zorvik.Gis." + name, struct=True, value=value))


@pytest.mark.parametrize("name", ENUMS)
def test_enumeration_type(gis, name):
    t = getattr(gis, name)
    assert t.__bases__ == (enum.IntEnum,)
    assert (t.__name__, t.__qualname__, t.__module__) == (name, name, "zorvik.gis")
    assert [[m.name, m.value] for m in t] == ENUMS[name]
    own = vars(t)
    assert own["_zorvik_clr_castable_obj"] is Ellipsis and "_zorvik_clr_host" not in own
    assert [k for k in own if k in BUILTINS] == BUILTINS
    for m in t:
        assert repr(m) == "<%s.%s: %d>" % (name, m.name, m.value)
        assert t(m.value) is m and isinstance(m, int)
        for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
            assert pickle.loads(pickle.dumps(m, protocol)) is m


def test_point_formats_by_value(gis):
    assert gis.PointFormats(4) is gis.PointFormats.MGRS
    assert gis.PointFormats(10) is gis.PointFormats.UPS


# ---- argument converters: members of the enumeration only ---------------------------------------

@pytest.mark.parametrize("value, type_name", [
    (3, "int"),
    (True, "bool"),
    (None, "NoneType"),
    (4.0, "float"),
    ("DOUBLE", "str"),
    (("AutoIds", "GUID"), "AutoIds"),                        # a member of another enumeration, same value
    (("SpatialReferenceSystemMode", "THROW_EXCEPTION"), "SpatialReferenceSystemMode"),
])
def test_data_type_takes_members_only(clr, gis, value, type_name):
    if isinstance(value, tuple):
        value = getattr(getattr(gis, value[0]), value[1])
    message = "can't build AttributeDataType value from '%s'" % type_name
    a = gis.FeatureAttribute("a", gis.AttributeDataType.STRING)
    with pytest.raises(TypeError, match=exact(message)):
        a.data_type = value
    with pytest.raises(TypeError) as e:  # both constructors refuse it
        gis.FeatureAttribute("b", value)
    assert e.value.args == ([message, message],)
    assert clr.calls("set_DataType") == [] and len(clr.calls("ctor_000_FeatureAttribute")) == 1


def test_point_formats_argument(clr, gis):
    assert gis.GeoConvert.as_point_text(1.5, -2.0, gis.PointFormats.PLUS_CODE) is None
    assert clr.args("call_000_AsPointText") == ["1.5, -2, 7"]
    for value, type_name in ((7, "int"), (gis.AutoIds.NONE, "AutoIds")):
        with pytest.raises(TypeError) as e:
            gis.GeoConvert.as_point_text(1.5, -2.0, value)
        assert e.value.args[0][0] == "can't build PointFormats value from '%s'" % type_name
    assert len(clr.calls("call_000_AsPointText")) == 1


@pytest.mark.parametrize("member", ["INTEGER", "BOOLEAN", "STRING"])
def test_data_type_member_goes_as_its_value(clr, gis, member):
    m = getattr(gis.AttributeDataType, member)
    a = gis.FeatureAttribute("a", m)
    a.data_type = m
    assert clr.args("ctor_000_FeatureAttribute") == ['"a", %d' % m.value]
    assert clr.args("set_DataType") == ["Zorvik.Gis.FeatureAttribute, %d" % m.value]


# ---- result converters: a member, or the enum module's error -------------------------------------

@pytest.mark.parametrize("value", [0, 4, 8])
def test_data_type_result_is_the_member(clr, gis, value):
    a = gis.FeatureAttribute("a", gis.AttributeDataType.STRING)
    clr.script(ATTRIBUTE, "get_DataType", value)
    assert a.data_type is gis.AttributeDataType(value)


@pytest.mark.parametrize("value", [9, -1, 2 ** 31 - 1])
def test_data_type_result_outside_the_members(clr, gis, value):
    a = gis.FeatureAttribute("a", gis.AttributeDataType.STRING)
    clr.script(ATTRIBUTE, "get_DataType", value)
    got = a.data_type  # the plain int: the object stays readable
    assert type(got) is int and got == value


@pytest.mark.parametrize("cast", ["_cast_to", "_cast_as"])
@pytest.mark.parametrize("name, value, member", [
    ("AutoIds", 2, "GUID"), ("SpatialReferenceSystemMode", 1, "WRITE_IN_SYSTEM_TABLE"),
    ("PointFormats", 0, "DECIMAL_DEGREES"), ("AutoIds", 3, None), ("PointFormats", -4, None),
])
def test_casts_give_members(clr, gis, cast, name, value, member):
    t = getattr(gis, name)
    source = boxed(clr, name, value)
    if member is None:
        r = getattr(t, cast)(source)
        assert (r.status, r.value) == (1, value) and type(r.value) is int
    else:
        r = getattr(t, cast)(source)
        assert (r.status, r.value) == (1, getattr(t, member))


@pytest.mark.parametrize("name", ["AttributeDataType", "AutoIds"])
def test_the_module_attribute_is_not_what_keeps_an_enumeration(clr, gis, name):
    t = getattr(gis, name)
    ref = weakref.ref(t)
    delattr(gis, name)
    del t
    gc.collect()
    try:
        t = ref()
        assert t is not None
        if name == "AttributeDataType":
            a = gis.FeatureAttribute("a", t.LONG)      # arguments
            a.data_type = t.DATE
            assert a.data_type is t.DATE               # results
            clr.script(ATTRIBUTE, "get_DataType", 6)
            assert a.data_type is t.TIME
        else:
            assert t._cast_to(boxed(clr, name, 1)).value is t.NUMBER
            assert t._cast_as(boxed(clr, name, 0)).value is t.NONE
    finally:
        setattr(gis, name, ref())


# ---- built-ins -------------------------------------------------------------------------------

def reinterpret(clr, t):
    import zorvik.sendor
    h = clr.new("Zorvik.Gis.AutoIds", struct=True, value=1)
    try:
        return t._reinterpret_obj(zorvik.sendor.Object.from_handle(h))
    finally:
        clr.standin.release(h)


BUILTIN_CALLS = [
    ("_type_of", lambda clr, t: t._type_of(), "btp_TypeOf", lambda clr, t, r: type(r).__name__ == "Type"),
    ("_cast_to", lambda clr, t: t._cast_to(boxed(clr, "AutoIds", 2)), "btp_CastTo",
     lambda clr, t, r: (r.status, r.value) == (1, t.GUID)),
    ("_cast_to None", lambda clr, t: t._cast_to(None), "btp_CastTo",
     lambda clr, t, r: (r.status, r.value) == (0, None)),
    ("_cast_to int", lambda clr, t: t._cast_to(1), None, lambda clr, t, r: (r.status, r.value) == (0, None)),
    ("_cast_from", lambda clr, t: t.NUMBER._cast_from(boxed(clr, "AutoIds", 2)), None,
     lambda clr, t, r: (r.status, r.value) == (0, None)),
    ("_reinterpret_obj", reinterpret, "btp_ReInterpretObj", lambda clr, t, r: r is t.NUMBER),
    ("_as_uni_enum", lambda clr, t: t.GUID._as_uni_enum(), "btp_AsUniEnum",
     lambda clr, t, r: [clr.standin.object_info(r.handle)[k] for k in ("type_name", "value")]
     == ["Zorvik.Gis.AutoIds", 2]),
    ("_cast_as", lambda clr, t: t._cast_as(boxed(clr, "AutoIds", 0)), "btp_CastAs",
     lambda clr, t, r: (r.status, r.value) == (1, t.NONE)),
    ("_cast_as int", lambda clr, t: t._cast_as(0), None, lambda clr, t, r: (r.status, r.value) == (0, None)),
    ("_is_assignable", lambda clr, t: t._is_assignable(boxed(clr, "AutoIds", 0)), "btp_IsAssignable",
     lambda clr, t, r: r is True),
    ("_is_assignable other", lambda clr, t: t._is_assignable(boxed(clr, "PointFormats", 0)), "btp_IsAssignable",
     lambda clr, t, r: r is False),
    ("get_type", lambda clr, t: t.NUMBER.get_type(), "btp_GetType", lambda clr, t, r: type(r).__name__ == "Type"),
]


@pytest.mark.parametrize("call, delegate, check", [c[1:] for c in BUILTIN_CALLS], ids=[c[0] for c in BUILTIN_CALLS])
def test_builtin_reaches_its_delegate(clr, gis, call, delegate, check):
    t = gis.AutoIds
    clr.standin.clear_log()
    r = call(clr, t)
    own = [c for c in clr.standin.call_log() if c.startswith(AUTO_IDS + ".")]
    assert own == ([AUTO_IDS + "." + delegate] if delegate else [])
    assert check(clr, t, r)


BROKEN_STEPS = [
    "g.AutoIds._type_of()", "g.AutoIds._cast_to(None)", "g.AutoIds._reinterpret_obj(5)",
    "g.AutoIds.GUID._as_uni_enum()", "g.AutoIds._cast_as(5)", "g.AutoIds._is_assignable(5)",
    "g.AutoIds.GUID.get_type()",
    "g.AutoIds.GUID._cast_from(None)",
    # the converters ask no host
    "repr(g.FeatureAttribute('a', g.AttributeDataType.LONG).data_type)",
    "g.AttributeDataType._type_of()",
]


def test_builtins_check_the_host_first(run_scenario):
    missing = "%s:btp_GetType;%s:btp_TypeOf" % (AUTO_IDS, DATA_TYPE)
    r = run_scenario("root_unbound", BROKEN_STEPS, env={"ZORVIK_STANDIN_MISSING": missing})
    results = printed(r, "RESULTS")
    auto_ids = binding_chain(AUTO_IDS, "btp_GetType")
    for step, (chain, calls, _) in zip(BROKEN_STEPS[:7], results):
        assert chain == auto_ids, step
        assert [c for c in calls if c.startswith(AUTO_IDS)] == [], step
    assert results[7][:2] == [None, []]
    chain, calls, value = results[8]
    assert chain is None and ATTRIBUTE + ".get_DataType" in calls and value == "<AttributeDataType.INTEGER: 0>"
    assert results[9][0] == binding_chain(DATA_TYPE, "btp_TypeOf")
    assert printed(r, "LEDGER") == [0, []]
