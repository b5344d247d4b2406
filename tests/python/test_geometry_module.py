"""The module zorvik.gis.geometries: its attributes in the order the init adds them, the registered
names, bases and interface marks of its 32 wrapper types, the foreign types readied before its own
ones, its four enumerations (members, built-ins, argument and result converters, casts) and the
failure of its own init steps with a clean retry (fresh processes)."""

import pytest

from support import check_enumeration_type, check_failed_step_then_retry, exact, type_error

NS = "Zorvik.Gis.Geometries."
MODULE = "zorvik.gis.geometries"
IGEOMETRY_HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries.WrpCs_IGeometr_A2577A3F"
ITERABLE = "zorvik.gis._wrpgen._interop._IterableWrapper"
ITERABLE_G = "zorvik.gis._wrpgen._generic._IterableWrapper_A2577A3F"

ENUMS = {
    "GeometryDimension": [("POINT", 0), ("LINE", 1), ("SURFACE", 2)],
    "GeometryType": [("NULL", 0), ("MIXED", 1), ("POINT", 2), ("LINE_STRING", 3), ("LINEAR_RING", 4),
                     ("CIRCULAR_STRING", 5), ("COMPOUND_CURVE", 6), ("CURVE_POLYGON", 7), ("POLYGON", 8),
                     ("MULTI_POINT", 9), ("MULTI_CURVE", 10), ("MULTI_LINE_STRING", 11), ("MULTI_SURFACE", 12),
                     ("MULTI_POLYGON", 13), ("GEOMETRY_COLLECTION", 14)],
    "WkbVariant": [("SIMPLE_FEATURE_ACCESS_OUTDATED", 0), ("ISO", 1), ("EXTENDED_POST_GIS", 2)],
    "WktVariant": [("SIMPLE_FEATURE_ACCESS_OUTDATED", 0), ("ISO", 1), ("EXTENDED_POST_GIS", 2)],
}

# The wrapper types in ordinal order of their .NET names: base type (None: object), and the
# interfaces both marks list (None: neither mark is set).
I, C, ITER = "IGeometry", "ICurve", "_IterableWrapper"
GC = ["IGeometry", "IGeometryCollection"]
TYPES = {
    "CircularString": ("Curve", [I, C, "ICircularString", ITER]),
    "CompoundCurve": ("Curve", [I, C, "ICompoundCurve", ITER]),
    "Curve": ("Geometry", [I, C]),
    "CurvePolygon": ("Surface", [I, "ISurface", "ICurvePolygon"]),
    "Geometry": (None, [I]),
    "GeometryCollection": ("Geometry", GC + ["_IterableWrapper_A2577A3F", ITER]),
    "ICircularString": (None, [C, I, ITER]),
    "ICompoundCurve": (None, [C, I, ITER]),
    "ICurve": (None, [I]),
    "ICurvePolygon": (None, ["ISurface", I]),
    "IGeometry": (None, None),
    "IGeometryCollection": (None, [I, "_IterableWrapper_A2577A3F", ITER]),
    "ILineString": (None, [C, I, ITER]),
    "ILinearRing": (None, ["ILineString", C, I, ITER]),
    "IMultiCurve": (None, ["IGeometryCollection", I, "_IterableWrapper_A2577A3F", ITER]),
    "IMultiLineString": (None, ["IMultiCurve", "IGeometryCollection", I, "_IterableWrapper_A2577A3F", ITER]),
    "IMultiPoint": (None, ["IGeometryCollection", I, "_IterableWrapper_A2577A3F", ITER]),
    "IMultiPolygon": (None, ["IMultiSurface", "IGeometryCollection", I, "_IterableWrapper_A2577A3F", ITER]),
    "IMultiSurface": (None, ["IGeometryCollection", I, "_IterableWrapper_A2577A3F", ITER]),
    "IPoint": (None, [I]),
    "IPolygon": (None, ["ICurvePolygon", "ISurface", I]),
    "ISurface": (None, [I]),
    "LineString": ("Curve", [I, C, "ILineString", ITER]),
    "LinearRing": ("LineString", [I, C, "ILineString", "ILinearRing", ITER]),
    "MultiCurve": ("GeometryCollection", GC + ["IMultiCurve", "_IterableWrapper_A2577A3F", ITER]),
    "MultiLineString": ("MultiCurve", GC + ["IMultiCurve", "IMultiLineString", "_IterableWrapper_A2577A3F", ITER]),
    "MultiPoint": ("GeometryCollection", GC + ["IMultiPoint", "_IterableWrapper_A2577A3F", ITER]),
    "MultiPolygon": ("MultiSurface", GC + ["IMultiSurface", "IMultiPolygon", "_IterableWrapper_A2577A3F", ITER]),
    "MultiSurface": ("GeometryCollection", GC + ["IMultiSurface", "_IterableWrapper_A2577A3F", ITER]),
    "Point": ("Geometry", [I, "IPoint"]),
    "Polygon": ("Surface", [I, "ISurface", "IPolygon", "ICurvePolygon"]),
    "Surface": ("Geometry", [I, "ISurface"]),
}
INTERFACES = [n for n in TYPES if n.startswith("I") and n[1].isupper()]


@pytest.fixture
def m(clr):
    import zorvik.gis.geometries
    return zorvik.gis.geometries


def full_name(t):
    return "%s.%s" % (t.__module__, t.__qualname__)


def interface_type(clr, name):
    if name == ITER:
        return clr.gis._wrpgen._interop._IterableWrapper
    if name.startswith("_IterableWrapper_"):
        return getattr(clr.gis._wrpgen._generic, name)
    return getattr(clr.gis.geometries, name)


# ---- the module ---------------------------------------------------------------------------------

def test_attributes_in_the_order_the_init_adds_them(m, clr):
    own = [k for k in vars(m) if not k.startswith("__")]
    assert own == list(ENUMS) + list(TYPES)
    assert m.__name__ == MODULE and m.__package__ == "zorvik.gis"
    assert not hasattr(m, "__path__")
    assert clr.gis.geometries is m


@pytest.mark.parametrize("name", TYPES)
def test_registry_base_and_marks(clr, m, name):
    t = getattr(m, name)
    base, interfaces = TYPES[name]
    own = vars(t)
    assert t.__module__ + "." + t.__name__ == MODULE + "." + name
    assert t.__base__ is (object if base is None else getattr(m, base))
    assert clr.tt.find_registered(NS + name) is t
    assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
    if interfaces is None:
        assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
        return
    # the type's own list, those of its base types included; the very type objects
    expected = {interface_type(clr, n) for n in interfaces}
    assert own["_additional_interfaces"] == expected and own["_implicit_interfaces"] == expected


def test_marks_of_a_derived_type_are_its_own(m):
    ring, line = vars(m.LinearRing), vars(m.LineString)
    assert ring["_implicit_interfaces"] is not line["_implicit_interfaces"]
    assert line["_implicit_interfaces"] < ring["_implicit_interfaces"]
    assert ring["_implicit_interfaces"] - line["_implicit_interfaces"] == {m.ILinearRing}


def test_foreign_types_of_the_marks_are_the_ready_module_types(clr, m):
    # readied by this module's init before the generic and interop modules exist: the marks
    # hold the very types those modules hold later
    g, interop = clr.gis._wrpgen._generic, clr.gis._wrpgen._interop
    ready = 1 << 12
    for t, name in ((g._IterableWrapper_A2577A3F, ITERABLE_G), (interop._IterableWrapper, ITERABLE)):
        assert t.__flags__ & ready and full_name(t) == name
    for name in ("GeometryCollection", "IGeometryCollection", "MultiPolygon", "IMultiPoint"):
        marks = vars(getattr(m, name))["_additional_interfaces"]
        assert g._IterableWrapper_A2577A3F in marks and interop._IterableWrapper in marks


@pytest.mark.parametrize("name", TYPES)
def test_type_objects(m, name):
    t = getattr(m, name)
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})


@pytest.mark.parametrize("name", INTERFACES)
def test_interface_types_have_no_constructor(m, name):
    t = getattr(m, name)
    for args, kwargs in (((), {}), ((1,), {}), ((), {"x": 1})):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t(*args, **kwargs)


# ---- enumerations -------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ENUMS)
def test_enumeration_types(clr, m, name):
    t = getattr(m, name)
    check_enumeration_type(clr, t, name, MODULE, ENUMS[name], NS + name)


def test_members_of_different_enumerations_equal_in_value_only(m):
    assert m.GeometryType.GEOMETRY_COLLECTION == 14 and m.GeometryDimension.SURFACE == 2
    assert m.WkbVariant.ISO == m.WktVariant.ISO == 1
    assert type(m.WkbVariant.ISO) is not type(m.WktVariant.ISO)


def geometry(clr, m, type_name="IGeometry", run_time=NS + "Unlisted"):
    return clr.tt.gn_wrap(getattr(m, type_name), clr.new(run_time))


TOO_MANY_0 = "function takes at most 0 arguments (1 given)"
WKT, WKB = "can't build WktVariant value from '%s'", "can't build WkbVariant value from '%s'"


@pytest.mark.parametrize("method, value, messages", [
    ("as_text", 1, [TOO_MANY_0, WKT % "int", WKT % "int"]),
    ("as_text", True, [TOO_MANY_0, WKT % "bool", WKT % "bool"]),
    ("as_text", ("WkbVariant", "ISO"), [TOO_MANY_0, WKT % "WkbVariant", WKT % "WkbVariant"]),
    ("as_text", ("GeometryType", "MIXED"), [TOO_MANY_0, WKT % "GeometryType", WKT % "GeometryType"]),
    ("as_binary", 1, [TOO_MANY_0, WKB % "int"]),
    ("as_binary", ("WktVariant", "ISO"), [TOO_MANY_0, WKB % "WktVariant"]),
    ("as_binary", ("GeometryDimension", "LINE"), [TOO_MANY_0, WKB % "GeometryDimension"]),
])
def test_variant_arguments_take_members_of_their_own_type_only(clr, m, method, value, messages):
    if isinstance(value, tuple):
        value = getattr(getattr(m, value[0]), value[1])
    g = geometry(clr, m)
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        getattr(g, method)(value)
    assert e.value.args == (messages,)
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("type_name", ["IGeometry", "IPolygon", "IMultiSurface"])
def test_variant_arguments_reach_net_as_their_values(clr, m, type_name):
    g = geometry(clr, m, type_name, NS + "Run")
    clr.standin.clear_arg_log()
    g.as_text(m.WktVariant.EXTENDED_POST_GIS)
    g.as_text(variant=m.WktVariant.SIMPLE_FEATURE_ACCESS_OUTDATED)
    g.as_binary(m.WkbVariant.ISO)
    assert clr.args("call_001_AsText") == [NS + "Run, 2", NS + "Run, 0"]
    assert clr.args("call_001_AsBinary") == [NS + "Run, 1"]


@pytest.mark.parametrize("prop, delegate, value, expected", [
    ("geometry_type", "get_GeometryType", 8, ("GeometryType", "POLYGON")),
    ("geometry_type", "get_GeometryType", 0, ("GeometryType", "NULL")),
    ("geometry_type", "get_GeometryType", 14, ("GeometryType", "GEOMETRY_COLLECTION")),
    ("dimension", "get_Dimension", 2, ("GeometryDimension", "SURFACE")),
    ("dimension", "get_Dimension", 0, ("GeometryDimension", "POINT")),
])
def test_enumeration_results_are_members(clr, m, prop, delegate, value, expected):
    clr.script(IGEOMETRY_HOST, delegate, value)
    got = getattr(geometry(clr, m, "ICurve"), prop)
    member = getattr(getattr(m, expected[0]), expected[1])
    assert got is member and type(got) is not int and got == value


@pytest.mark.parametrize("prop, delegate, value, name", [
    ("geometry_type", "get_GeometryType", 15, "GeometryType"),
    ("geometry_type", "get_GeometryType", -1, "GeometryType"),
    ("dimension", "get_Dimension", 3, "GeometryDimension"),
])
def test_a_value_that_is_no_member(clr, m, prop, delegate, value, name):
    clr.script(IGEOMETRY_HOST, delegate, value)
    g = geometry(clr, m, "IPoint")
    got = getattr(g, prop)  # the plain int: the object stays readable
    assert type(got) is int and got == value


@pytest.mark.parametrize("name, value, member", [
    ("WkbVariant", 2, "EXTENDED_POST_GIS"),
    ("WktVariant", 1, "ISO"),
    ("GeometryType", 13, "MULTI_POLYGON"),
    ("GeometryDimension", 1, "LINE"),
])
def test_enumeration_casts_build_members(clr, m, name, value, member):
    # the variants have no result converter: their casts build the member themselves
    t = getattr(m, name)
    for cast in ("_cast_to", "_cast_as"):
        boxed = clr.tt.gn_wrap(clr.gis.GisException, clr.new(NS + name, struct=True, value=value))
        r = getattr(t, cast)(boxed)
        assert r.status != 0 and r.value is getattr(t, member), cast


# ---- failures of this module's own init steps (fresh processes) ---------------------------------

FAULTS = [
    # the generic type the marks name, readied here first; an own type
    ("-1015:" + ITERABLE_G, type_error(-1015, ITERABLE_G)),
    ("-1015:zorvik.gis.geometries.Curve", type_error(-1015, "zorvik.gis.geometries.Curve")),
    ("-1013:zorvik.gis.geometries.WktVariant", type_error(-1013, "zorvik.gis.geometries.WktVariant")),
    ("-1017:zorvik.gis.geometries.IMultiPolygon", type_error(-1017, "zorvik.gis.geometries.IMultiPolygon")),
    ("-1014:zorvik.gis.geometries.Surface", type_error(-1014, MODULE, "zorvik.gis.geometries.Surface")),
    # the extra init of Geometry (its static field null)
    ("-1020:zorvik.gis.geometries.Geometry.null", type_error(-1020, "zorvik.gis.geometries.Geometry", "null")),
    ("-1022:zorvik.gis.geometries",
     ["ImportError", "Module initialization internal error (-1022) <zorvik.gis.geometries>", True]),
]


@pytest.mark.parametrize("fault, error", FAULTS, ids=[f for f, _ in FAULTS])
def test_failed_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)

