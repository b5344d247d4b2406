"""The root module zorvik.gis and its own types: what the module holds and in which order, the
marks each type carries in its own dictionary, the type registry, the type objects themselves, and
the failure of each type and enumeration step of the root init (injected by the testing build
through ZORVIK_TEST_INIT_FAULT, in fresh processes) with a clean retry."""

import pytest

from support import ENUMS, ROOT_CHILDREN, printed

ITERABLE = "zorvik.gis._wrpgen._interop._IterableWrapper"
DISPOSABLE = "zorvik.gis._wrpgen._interop._IDisposableWrapper"

# The root's own types in ordinal order of their .NET names: base, and the interfaces both marks
# list (None: neither mark is set).
TYPES = {
    "AbstractPath": ("object", None),
    "AttributesConverterActions": ("object", None),
    "BaseFeatureAttributeCollection": ("object", [ITERABLE]),
    "ConversionOptions": ("object", None),
    "DatabaseDriver": ("Driver", None),
    "DatabaseDriverOptions": ("DriverOptions", None),
    "Dataset": ("object", [DISPOSABLE]),
    "Driver": ("object", None),
    "DriverOptions": ("object", None),
    "Drivers": ("object", None),
    "DynamicFeature": ("Feature", None),
    "Extent": ("object", None),
    "Feature": ("object", None),
    "FeatureAttribute": ("object", None),
    "FeatureAttributeCollection": ("BaseFeatureAttributeCollection", [ITERABLE]),
    "FeatureStyle": ("object", ["zorvik.gis.IFeatureStyle"]),
    "FeaturesSequence": ("object", [ITERABLE]),
    "FileDriver": ("Driver", None),
    "GeoConvert": ("object", None),
    "GisException": ("object", None),
    "IAttributesConverter": ("object", None),
    "IFeatureStyle": ("object", None),
    "JsonNodeLink": ("NodeLink", None),
    "MultiStreamPath": ("AbstractPath", [DISPOSABLE]),
    "NodeLink": ("object", None),
    "NumericFormat": ("object", None),
    "PrecisionModel": ("object", None),
    "RasterDriver": ("Driver", None),
    "RasterDriverOptions": ("DriverOptions", None),
    "SavingOptions": ("object", None),
    "VectorLayer": ("FeaturesSequence", [DISPOSABLE, ITERABLE]),  # sorted, as the snapshot gives them
    "XmlNodeLink": ("NodeLink", None),
}
CHECKED = [name for name, info in TYPES.items() if info is not None]


def expected_snapshot():
    """What scenarios._root_snapshot gives for every checked type and enumeration."""
    out = {}
    for name, (base, ifcs) in ((n, TYPES[n]) for n in CHECKED):
        marks = ifcs if ifcs is not None else "absent"
        out[name] = ["zorvik.gis." + name, base, "None", "None", marks, marks, True]
    for name, members in ENUMS.items():
        out[name] = ["zorvik.gis." + name, "IntEnum", "absent", "Ellipsis", members]
    return out


@pytest.fixture
def gis(clr):
    return clr.gis


def test_children_then_enumerations_then_types_in_order(run_scenario):
    # in a process of its own: tests here put enumerations back after deleting them
    keys = printed(run_scenario("root_unbound", ["list(vars(g))"]), "RESULTS")[0][2]
    expected = ROOT_CHILDREN + list(ENUMS) + list(TYPES)
    start = keys.index(ROOT_CHILDREN[0])
    assert keys[start:start + len(expected)] == expected
    # the descriptor types come before the children, what the start-up adds after the types
    assert keys.index("_FieldDescrType") < keys.index("_MixMethodDescrType") < start
    assert keys.index("_wrpgen") > start + len(expected)


def test_marks_bases_and_registry_of_every_type(gis):
    from scenarios import _root_snapshot
    assert _root_snapshot(CHECKED + list(ENUMS)) == expected_snapshot()


def test_marks_hold_the_very_interface_types(gis):
    interop = gis._wrpgen._interop
    own = {name: vars(getattr(gis, name)) for name in ("FeatureStyle", "MultiStreamPath", "FeatureAttributeCollection")}
    assert own["FeatureStyle"]["_implicit_interfaces"] == {gis.IFeatureStyle}
    assert own["MultiStreamPath"]["_additional_interfaces"] == {interop._IDisposableWrapper}
    fac = own["FeatureAttributeCollection"]
    assert fac["_implicit_interfaces"] == {interop._IterableWrapper}
    # a set of its own, not the base's
    assert fac["_implicit_interfaces"] is not vars(gis.BaseFeatureAttributeCollection)["_implicit_interfaces"]


def test_enumerations_are_not_registered(clr, gis):
    for name in ENUMS:
        assert clr.tt.find_registered("Zorvik.Gis." + name) is None


STYLE = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FeatureS_009031DA"


@pytest.mark.parametrize("run_time, declared", [
    ("Zorvik.Gis.FeatureStyle", "FeatureStyle"),     # registered and lists IFeatureStyle
    ("Zorvik.Gis.Extent", "IFeatureStyle"),          # registered, does not list it
    ("Zorvik.Gis.Tests.RootStyle", "IFeatureStyle"),  # not registered
])
def test_interface_result_typed_through_the_registry(clr, gis, run_time, declared):
    clr.script(STYLE, "getsa_Null", object_type=run_time, text="style")
    clr.standin.clear_log()
    got = [gis.FeatureStyle.null for _ in range(2)]
    assert [type(x) for x in got] == [getattr(gis, declared)] * 2 and str(got[0]) == "style"
    # the run-time type is looked up by name once, a miss too
    assert len(clr.calls("GetTypeName")) <= 1


@pytest.mark.parametrize("name", CHECKED)
def test_type_object(gis, name):
    t = getattr(gis, name)
    assert repr(t) == "<class 'zorvik.gis.%s'>" % name
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    assert not t.__flags__ & (1 << 10) and not t.__flags__ & (1 << 14)  # neither a base type nor collected
    with pytest.raises(TypeError, match=r"^type 'zorvik\.gis\.%s' is not an acceptable base type$" % name):
        type("Derived", (t,), {})


OUTER = ["ImportError", "One or more errors occurred while loading the module 'zorvik.gis' (-1006)", True]


def type_error(code, *names):
    return ["ImportError", "Type initialization internal error (%d) <%s>" % (code, ",".join(names)), True]


def created(name, *below):
    """An enumeration whose builder failed: the root's -1013 over the builder's own error."""
    return [type_error(-1013, "zorvik.gis." + name)] + list(below)


FAULTS = [
    # readying: a foreign type of the marks, own types of each kind
    ("-1015:" + DISPOSABLE, [type_error(-1015, DISPOSABLE)]),
    ("-1015:zorvik.gis.AbstractPath", [type_error(-1015, "zorvik.gis.AbstractPath")]),
    ("-1015:zorvik.gis.FeatureAttributeCollection", [type_error(-1015, "zorvik.gis.FeatureAttributeCollection")]),
    ("-1015:zorvik.gis.IFeatureStyle", [type_error(-1015, "zorvik.gis.IFeatureStyle")]),
    # enumerations: created, their castable mark and built-ins, added
    ("-1013:zorvik.gis.AttributeDataType", created("AttributeDataType")),
    ("-1013:zorvik.gis.SpatialReferenceSystemMode", created("SpatialReferenceSystemMode")),
    ("-1021:zorvik.gis.PointFormats", created("PointFormats", type_error(-1021, "PointFormats"))),
    ("-1020:zorvik.gis.AutoIds._type_of", created("AutoIds", type_error(-1020, "AutoIds", "_type_of"))),
    ("-1020:zorvik.gis.AttributeDataType.get_type",
     created("AttributeDataType", type_error(-1020, "AttributeDataType", "get_type"))),
    ("-1014:zorvik.gis.AutoIds", [type_error(-1014, "zorvik.gis", "zorvik.gis.AutoIds")]),
    # the steps of each own type
    ("-1017:zorvik.gis.BaseFeatureAttributeCollection",
     [type_error(-1017, "zorvik.gis.BaseFeatureAttributeCollection")]),
    ("-1017:zorvik.gis.MultiStreamPath", [type_error(-1017, "zorvik.gis.MultiStreamPath")]),
    ("-1018:zorvik.gis.FeatureStyle", [type_error(-1018, "zorvik.gis.FeatureStyle")]),
    ("-1018:zorvik.gis.FeatureAttributeCollection", [type_error(-1018, "zorvik.gis.FeatureAttributeCollection")]),
    ("-1016:zorvik.gis.GeoConvert", [type_error(-1016, "zorvik.gis.GeoConvert")]),
    ("-1016:zorvik.gis.IFeatureStyle", [type_error(-1016, "zorvik.gis.IFeatureStyle")]),
    ("-1021:zorvik.gis.NumericFormat", [type_error(-1021, "zorvik.gis.NumericFormat")]),
    # the extra init of a type with static fields
    ("-1020:zorvik.gis.FeatureStyle.null", [type_error(-1020, "zorvik.gis.FeatureStyle", "null")]),
    ("-1020:zorvik.gis.PrecisionModel.exact", [type_error(-1020, "zorvik.gis.PrecisionModel", "exact")]),
    ("-1014:zorvik.gis.PrecisionModel", [type_error(-1014, "zorvik.gis", "zorvik.gis.PrecisionModel")]),
    ("-1014:zorvik.gis.XmlNodeLink", [type_error(-1014, "zorvik.gis", "zorvik.gis.XmlNodeLink")]),
]


@pytest.mark.parametrize("fault, errors", FAULTS, ids=[f for f, _ in FAULTS])
def test_failed_type_step_then_a_whole_root(run_scenario, fault, errors):
    code, name = fault.split(":")
    r = run_scenario("root_type_fault", fault, CHECKED + list(ENUMS))
    injected = ["RuntimeError", "injected fault (%s) <%s>" % (code, name), False]
    assert printed(r, "CHAIN") == [OUTER] + errors + [injected]
    assert printed(r, "LEFT") == []
    assert printed(r, "FAILED_LEDGER") == [0, []]
    # the next import builds every type and enumeration anew, the converters use the new enumerations
    assert printed(r, "ROOT") == expected_snapshot()
    assert set(printed(r, "WORKS").values()) == {True}
    assert printed(r, "LEDGER") == [0, []]
