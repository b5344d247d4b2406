"""The geometry interface wrapper types of zorvik.gis.geometries against the scripted stand-in: their
method and getset tables in order, the members they carry from the interfaces they extend (one
entry per declaring interface, calling that interface's host with the object's handle), the
redeclared members and their result types, the interface argument and result converters, the cast
members, the unbounded indexers of the curve and collection interfaces, the read-only point
sequences against a Python list, iteration, and hosts that cannot bind (fresh processes)."""

import ctypes
import operator

import pytest

from support import NOT_FOUND, assert_search_follows, binding_chain, clear, exact, new_collection, printed

NS = "Zorvik.Gis.Geometries."
GEO = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries."
INTEROP = {
    "IGeometry": "WrpCs_IGeometr_A2577A3F", "ICurve": "WrpCs_ICurve_673294FF", "IPoint": "WrpCs_IPoint_D47525FD",
    "ISurface": "WrpCs_ISurface_4D9E7332", "ILineString": "WrpCs_ILineStr_2BFA05AC",
    "ILinearRing": "WrpCs_ILinearR_0FAA222E", "ICircularString": "WrpCs_ICircula_C4D9EA72",
    "ICompoundCurve": "WrpCs_ICompoun_7E12E136", "ICurvePolygon": "WrpCs_ICurvePo_BB905AEB",
    "IPolygon": "WrpCs_IPolygon_745B6871", "IGeometryCollection": "WrpCs_IGeometr_6CBB83B3",
    "IMultiCurve": "WrpCs_IMultiCu_86812A52", "IMultiLineString": "WrpCs_IMultiLi_42D5A1B9",
    "IMultiPoint": "WrpCs_IMultiPo_15E27895", "IMultiPolygon": "WrpCs_IMultiPo_95953E0E",
    "IMultiSurface": "WrpCs_IMultiSu_CC751F3C",
}
HOST = {name: GEO + short for name, short in INTEROP.items()}
SHORT = {v: k for k, v in HOST.items()}
GENERIC = "Zorvik.WrpGen.Generic.SiApi"
UNLISTED = NS + "Unlisted"  # a .NET class without a wrapper type
PROXY = "Proxy error(System.InvalidOperationException): boom"
NO_INDEX = "list index out of range"
OUT_OF_RANGE = ("Proxy error(System.ArgumentOutOfRangeException): Index was out of range. Must be non-negative and "
                "less than the size of the collection. (Parameter 'index')")

# ---- the tables ---------------------------------------------------------------------------------

G, IGC = "IGeometry", "IGeometryCollection"
GEN, BUILT_IN = "generic", "built-in"


def rows(declarer, names):
    return [(n, declarer) for n in names]


GROUPS = rows(G, ["as_image", "as_text", "as_binary", "within", "intersects", "union"])
METHODS = rows(G, ["replace_polygons_by_lines", "clone", "get_extent", "get_area", "get_length", "get_distance_to",
                   "get_convex_hull", "get_centroid", "get_buffer", "spatially_equals", "disjoint", "touches",
                   "crosses", "spatially_contains", "overlaps", "covers", "covered_by", "relate", "intersection",
                   "difference", "sym_difference"])
PROPS = rows(G, ["geometry_type", "dimension", "is_empty", "is_simple", "is_valid", "has_m", "has_z",
                 "spatial_reference_system", "has_curve_geometry"])
BUILTINS = rows(BUILT_IN, ["get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as",
                           "_is_assignable"])
READ_ONLY_LIST = rows(GEN, ["index", "count", "copy", "contains"])
CURVE_PROPS = rows("ICurve", ["start_point", "end_point", "is_closed"])


def point_sequence(name, *own):
    return (READ_ONLY_LIST + [("to_linear_geometry", "ICurve")] + GROUPS + rows(name, own) + METHODS + BUILTINS,
            [("length", GEN)] + CURVE_PROPS + PROPS)


def multi(name, linear):
    return ([("to_linear_geometry", linear)] + GROUPS + [("to_editable", name)] +
            rows(IGC, ["get_point_on_surface", "replace_polygons_by_lines"]) + METHODS[1:] + BUILTINS,
            [("count", IGC)] + PROPS)


# type -> (methods, getset entries), each in table order with the interface that declares it
TABLES = {
    "IGeometry": ([("to_linear_geometry", G)] + GROUPS + METHODS + BUILTINS, PROPS),
    "ICurve": ([("to_linear_geometry", "ICurve")] + GROUPS + [("to_editable", "ICurve")] + METHODS + BUILTINS,
               CURVE_PROPS + PROPS),
    "IPoint": ([("to_linear_geometry", G)] + GROUPS + [("to_editable", "IPoint")] + METHODS + BUILTINS,
               rows("IPoint", ["x", "y", "z", "m"]) + PROPS),
    "ISurface": ([("to_linear_geometry", "ISurface")] + GROUPS + rows("ISurface", ["get_point_on_surface",
                                                                                   "to_editable"]) +
                 METHODS + BUILTINS, PROPS),
    "ILineString": point_sequence("ILineString", "to_editable"),
    "ILinearRing": point_sequence("ILinearRing", "is_clockwise", "to_editable"),
    "ICircularString": point_sequence("ICircularString", "to_editable"),
    "ICompoundCurve": ([("to_linear_geometry", "ICurve")] + GROUPS + [("to_editable", "ICompoundCurve")] + METHODS +
                       BUILTINS, [("count", "ICompoundCurve")] + CURVE_PROPS + PROPS),
    "ICurvePolygon": ([("to_linear_geometry", "ISurface")] + GROUPS +
                      [("get_interior_ring", "ICurvePolygon"), ("get_point_on_surface", "ISurface"),
                       ("to_editable", "ISurface")] + METHODS + BUILTINS,
                      rows("ICurvePolygon", ["exterior_ring", "interior_rings_count"]) + PROPS),
    "IPolygon": ([("to_linear_geometry", "ISurface")] + GROUPS +
                 [("get_interior_ring", "IPolygon"), ("to_editable", "IPolygon"),
                  ("get_point_on_surface", "ISurface")] + METHODS + BUILTINS,
                 [("exterior_ring", "IPolygon"), ("interior_rings_count", "ICurvePolygon")] + PROPS),
    "IGeometryCollection": ([("to_linear_geometry", IGC)] + GROUPS +
                            rows(IGC, ["get_point_on_surface", "to_editable", "replace_polygons_by_lines"]) +
                            METHODS[1:] + BUILTINS, [("count", IGC)] + PROPS),
    "IMultiCurve": multi("IMultiCurve", "IMultiCurve"),
    "IMultiLineString": multi("IMultiLineString", "IMultiCurve"),
    "IMultiPoint": multi("IMultiPoint", IGC),
    "IMultiPolygon": multi("IMultiPolygon", "IMultiSurface"),
    "IMultiSurface": multi("IMultiSurface", "IMultiSurface"),
}
MARKS = {"_additional_interfaces", "_implicit_interfaces", "_zorvik_clr_host", "_zorvik_clr_castable_obj"}


@pytest.fixture
def m(clr):
    import zorvik.gis.geometries
    return zorvik.gis.geometries


def wrap(clr, type_name, run_time=UNLISTED, **kw):
    """An object of the geometries type `type_name` around a new stand-in object of `run_time`."""
    import zorvik.gis.geometries
    return clr.tt.gn_wrap(getattr(zorvik.gis.geometries, type_name), clr.new(run_time, **kw))


def measurement(clr):
    return clr.tt.gn_wrap(clr.gis.rendering.Measurement, clr.new("Zorvik.Gis.Rendering.Measurement", struct=True))


M = "1:Zorvik.Gis.Rendering.Measurement"


def geometry_calls(clr):
    """The delegates of the geometry interface hosts called since the log was cleared, as
    "Interface.delegate"."""
    out = []
    for entry in clr.standin.call_log():
        host, _, delegate = entry.rpartition(".")
        if host in SHORT:
            out.append(SHORT[host] + "." + delegate)
    return out


@pytest.mark.parametrize("name", TABLES)
def test_method_and_getset_tables_in_order(m, name):
    t = getattr(m, name)
    methods, props = TABLES[name]
    own = {k: v for k, v in vars(t).items() if not k.startswith("__") and k not in MARKS}
    getset = type(vars(m.IGeometry)["is_empty"])
    assert [k for k, v in own.items() if not isinstance(v, getset)] == [n for n, _ in methods]
    assert [k for k, v in own.items() if isinstance(v, getset)] == [n for n, _ in props]


@pytest.mark.parametrize("name", TABLES)
def test_properties_are_read_only(clr, name):
    obj = wrap(clr, name)
    for prop, _ in TABLES[name][1]:
        for change in (lambda: setattr(obj, prop, None), lambda: delattr(obj, prop)):
            with pytest.raises(AttributeError, match="is not writable"):
                change()


# ---- carried members: the declaring interface's entry and host ---------------------------------

def net_name(python_name):
    return "".join(part.capitalize() for part in python_name.split("_"))


OTHER = ["get_distance_to", "spatially_equals", "disjoint", "touches", "crosses", "spatially_contains", "overlaps",
         "covers", "covered_by", "intersection", "difference", "sym_difference"]


def member_call(clr, name):
    """(positional arguments, delegate, logged arguments after the handle) of a call of member `name`."""
    if name == "as_image":
        width = measurement(clr)
        return [width, width, None, None], "call_002_AsImage", ", %s, %s, null, null" % (M, M)
    special = {
        "within": ([None], "null"), "intersects": ([None], "null"), "union": ([None], "0:null"),
        "get_buffer": ([1.5, -8], "1.5, -8"), "relate": ([None, "T*F**"], '0:null, "T*F**"'),
        "get_interior_ring": ([-3], "-3"),
    }
    args, logged = special.get(name, ([None], "0:null") if name in OTHER else ([], ""))
    return args, "call_000_" + net_name(name), ", " + logged if logged else ""


@pytest.mark.parametrize("name", TABLES)
def test_every_member_runs_the_delegate_of_its_declaring_interface(clr, name):
    run_time = NS + "Run" + name
    obj = wrap(clr, name, run_time)
    methods, props = TABLES[name]
    for member, declarer in methods:
        if declarer in (GEN, BUILT_IN):
            continue
        args, delegate, logged = member_call(clr, member)
        clear(clr)
        getattr(obj, member)(*args)
        assert geometry_calls(clr) == [declarer + "." + delegate], member
        assert clr.args(delegate) == [run_time + logged], member
    for prop, declarer in props:
        if declarer == GEN:
            continue
        clear(clr)
        getattr(obj, prop)
        assert geometry_calls(clr) == [declarer + ".get_" + net_name(prop)], prop
        assert clr.args("get_" + net_name(prop)) == [run_time], prop


def c_function(descriptor):
    """The C function behind a method or getset descriptor (CPython 3.11 layouts: the method or
    getset definition follows the descriptor's type, name and qualified name; the function
    follows the definition's name)."""
    word = ctypes.sizeof(ctypes.c_void_p)
    assert ctypes.c_void_p.from_address(id(descriptor) + 3 * word).value == id(descriptor.__name__)
    definition = ctypes.c_void_p.from_address(id(descriptor) + 5 * word).value
    return ctypes.c_void_p.from_address(definition + word).value


def test_a_carried_member_is_one_entry_of_its_declaring_interface(m):
    entries = {}  # (member, declarer) -> the C functions found in the tables
    for name, (methods, props) in TABLES.items():
        for member, declarer in methods + props:
            if declarer != BUILT_IN:
                entries.setdefault((member, declarer), set()).add(c_function(vars(getattr(m, name))[member]))
    assert all(len(functions) == 1 for functions in entries.values()), entries
    # each declaration its own entry; a redeclaration is not the entry it replaces
    by_member = {}
    for (member, declarer), (function,) in entries.items():
        by_member.setdefault(member, {})[declarer] = function
    for member, functions in by_member.items():
        assert len(set(functions.values())) == len(functions), member
    # the point sequences of the classes read through the same functions
    for sequence in ("LineString", "CircularString"):
        for member in ("index", "count", "copy", "contains", "length"):
            assert c_function(vars(getattr(m, sequence))[member]) == entries[(member, GEN)].copy().pop()


# ---- results ------------------------------------------------------------------------------------

RESULTS = [
    # type, member, arguments (None: a property), declaring host, delegate, .NET run-time type (None:
    # null), the Python type of the result (below zorvik.gis.geometries unless dotted)
    ("IPoint", "to_linear_geometry", (), G, "call_000_ToLinearGeometry", "Polygon", "Polygon"),
    ("IPoint", "to_linear_geometry", (0.5,), G, "call_001_ToLinearGeometry", UNLISTED, "IGeometry"),
    ("ILinearRing", "to_linear_geometry", (), "ICurve", "call_000_ToLinearGeometry", "LinearRing", "LinearRing"),
    ("ILinearRing", "to_linear_geometry", (), "ICurve", "call_000_ToLinearGeometry", "Point", "ILineString"),
    ("ILinearRing", "to_linear_geometry", (2,), "ICurve", "call_001_ToLinearGeometry", UNLISTED, "ILineString"),
    ("ICompoundCurve", "to_linear_geometry", (), "ICurve", "call_000_ToLinearGeometry", None, None),
    ("ICurvePolygon", "to_linear_geometry", (), "ISurface", "call_000_ToLinearGeometry", "Polygon", "Polygon"),
    ("ICurvePolygon", "to_linear_geometry", (), "ISurface", "call_000_ToLinearGeometry", "CurvePolygon", "IPolygon"),
    ("IMultiPoint", "to_linear_geometry", (), IGC, "call_000_ToLinearGeometry", "MultiPoint", "MultiPoint"),
    ("IMultiLineString", "to_linear_geometry", (), "IMultiCurve", "call_000_ToLinearGeometry", "MultiLineString",
     "MultiLineString"),
    ("IMultiLineString", "to_linear_geometry", (1,), "IMultiCurve", "call_001_ToLinearGeometry", "MultiCurve",
     "IMultiLineString"),
    ("IMultiPolygon", "to_linear_geometry", (), "IMultiSurface", "call_000_ToLinearGeometry", "MultiPolygon",
     "MultiPolygon"),
    ("IMultiPolygon", "to_linear_geometry", (1.0,), "IMultiSurface", "call_001_ToLinearGeometry", UNLISTED,
     "IMultiPolygon"),
    # to_editable: the declared class, whatever the run-time class
    ("ICurve", "to_editable", (), "ICurve", "call_000_ToEditable", "LineString", "Curve"),
    ("ICurvePolygon", "to_editable", (), "ISurface", "call_000_ToEditable", "Polygon", "Surface"),
    ("IPolygon", "to_editable", (), "IPolygon", "call_000_ToEditable", "Polygon", "Polygon"),
    ("IPolygon", "to_editable", (), "IPolygon", "call_000_ToEditable", None, None),
    ("ILinearRing", "to_editable", (), "ILinearRing", "call_000_ToEditable", "LinearRing", "LinearRing"),
    ("ICircularString", "to_editable", (), "ICircularString", "call_000_ToEditable", UNLISTED, "CircularString"),
    ("IMultiCurve", "to_editable", (), "IMultiCurve", "call_000_ToEditable", "MultiLineString", "MultiCurve"),
    ("IMultiPolygon", "to_editable", (), "IMultiPolygon", "call_000_ToEditable", "MultiPolygon", "MultiPolygon"),
    ("IMultiPoint", "replace_polygons_by_lines", (), IGC, "call_000_ReplacePolygonsByLines", "MultiPoint",
     "MultiPoint"),
    ("IMultiSurface", "replace_polygons_by_lines", (), IGC, "call_000_ReplacePolygonsByLines", UNLISTED,
     "IGeometryCollection"),
    ("ICurve", "replace_polygons_by_lines", (), G, "call_000_ReplacePolygonsByLines", "MultiLineString",
     "MultiLineString"),
    ("ICurve", "replace_polygons_by_lines", (), G, "call_000_ReplacePolygonsByLines", "Zorvik.Gis.Feature",
     "IGeometry"),
    ("IGeometryCollection", "clone", (), G, "call_000_Clone", "Polygon", "Geometry"),
    ("IPoint", "clone", (), G, "call_000_Clone", None, None),
    ("IMultiPolygon", "get_convex_hull", (), G, "call_000_GetConvexHull", "Polygon", "Polygon"),
    ("ILineString", "union", ([],), G, "call_001_Union", "MultiLineString", "MultiLineString"),
    ("ISurface", "get_centroid", (), G, "call_000_GetCentroid", "Point", "Point"),
    ("ISurface", "get_centroid", (), G, "call_000_GetCentroid", UNLISTED, "IPoint"),
    ("ICurvePolygon", "get_point_on_surface", (), "ISurface", "call_000_GetPointOnSurface", "Point", "Point"),
    ("IMultiCurve", "get_point_on_surface", (), IGC, "call_000_GetPointOnSurface", UNLISTED, "IPoint"),
    ("ICurvePolygon", "get_interior_ring", (1,), "ICurvePolygon", "call_000_GetInteriorRing", "LinearRing",
     "LinearRing"),
    ("ICurvePolygon", "get_interior_ring", (1,), "ICurvePolygon", "call_000_GetInteriorRing", UNLISTED, "ICurve"),
    ("IPolygon", "get_interior_ring", (1,), "IPolygon", "call_000_GetInteriorRing", "LinearRing", "LinearRing"),
    ("IPolygon", "get_interior_ring", (1,), "IPolygon", "call_000_GetInteriorRing", "LineString", "ILinearRing"),
    ("IPolygon", "exterior_ring", None, "IPolygon", "get_ExteriorRing", UNLISTED, "ILinearRing"),
    ("ICurvePolygon", "exterior_ring", None, "ICurvePolygon", "get_ExteriorRing", "CircularString",
     "CircularString"),
    ("ILineString", "start_point", None, "ICurve", "get_StartPoint", "Point", "Point"),
    ("ICompoundCurve", "end_point", None, "ICurve", "get_EndPoint", UNLISTED, "IPoint"),
    ("IPoint", "get_extent", (), G, "call_000_GetExtent", "Zorvik.Gis.Extent", "zorvik.gis.Extent"),
    ("IMultiPoint", "spatial_reference_system", None, G, "get_SpatialReferenceSystem",
     "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem", "zorvik.gis.spatialreferencing.SpatialReferenceSystem"),
]


def python_type(clr, dotted):
    if "." not in dotted:
        return getattr(clr.gis.geometries, dotted)
    t = clr.gis
    for part in dotted.split(".")[2:]:
        t = getattr(t, part)
    return t


@pytest.mark.parametrize("name, member, args, declarer, delegate, run_time, expected", RESULTS)
def test_results_by_the_declaring_member(clr, name, member, args, declarer, delegate, run_time, expected):
    if run_time is None:
        clr.script(HOST[declarer], delegate, None)
    else:
        clr.script(HOST[declarer], delegate, object_type=run_time if "." in run_time else NS + run_time, text="r")
    obj = wrap(clr, name)
    clear(clr)
    got = getattr(obj, member) if args is None else getattr(obj, member)(*args)
    assert geometry_calls(clr) == [declarer + "." + delegate]
    if expected is None:
        assert got is None
    else:
        assert type(got) is python_type(clr, expected) and str(got) == "r"


def test_one_run_time_class_through_several_declared_interfaces(clr, m):
    # the registry's answer for a run-time class is kept per class; each declared interface still
    # decides by the class's own interface list
    declared = [("IPoint", "to_linear_geometry", G), ("ICurve", "to_linear_geometry", "ICurve"),
                ("ISurface", "to_linear_geometry", "ISurface"), ("ICurvePolygon", "exterior_ring", "ICurvePolygon"),
                ("IGeometryCollection", "to_linear_geometry", IGC)]
    expected = {
        NS + "Polygon": ["Polygon", "ILineString", "Polygon", "ICurve", "IGeometryCollection"],
        NS + "LinearRing": ["LinearRing", "LinearRing", "IPolygon", "LinearRing", "IGeometryCollection"],
        NS + "MultiPoint": ["MultiPoint", "ILineString", "IPolygon", "ICurve", "MultiPoint"],
        UNLISTED + "Again": ["IGeometry", "ILineString", "IPolygon", "ICurve", "IGeometryCollection"],
    }
    for run_time, types in expected.items():
        for _ in range(2):
            got = []
            for name, member, declarer in declared:
                delegate = "get_ExteriorRing" if member == "exterior_ring" else "call_000_ToLinearGeometry"
                clr.script(HOST[declarer], delegate, object_type=run_time)
                obj = wrap(clr, name)
                got.append(type(getattr(obj, member) if member == "exterior_ring" else getattr(obj, member)()))
            assert got == [getattr(m, t) for t in types], run_time


def test_image_stream_results(clr):
    obj = wrap(clr, "IPolygon")
    width = measurement(clr)
    clr.script(HOST[G], "call_002_AsImage", object_type="System.IO.MemoryStream")
    assert type(obj.as_image(width, width, None, None)) is clr.gis._wrpgen._interop._StreamWrapper
    clr.script(HOST[G], "call_002_AsImage", None)
    assert obj.as_image(width, width, None, None) is None
    assert obj.as_image("out.png", width, width, None, None) is None  # no result


SCALARS = [
    # type, member, arguments (None: a property), declaring host, delegate, answer, result
    ("IGeometryCollection", "count", None, IGC, "get_Count", -5, -5),
    ("IMultiPolygon", "count", None, IGC, "get_Count", 2 ** 31 - 1, 2 ** 31 - 1),
    ("ICompoundCurve", "count", None, "ICompoundCurve", "get_Count", -2 ** 31, -2 ** 31),
    ("IPolygon", "interior_rings_count", None, "ICurvePolygon", "get_InteriorRingsCount", -1, -1),
    ("IPoint", "m", None, "IPoint", "get_M", -0.5, -0.5),
    ("ILinearRing", "is_clockwise", (), "ILinearRing", "call_000_IsClockwise", True, True),
    ("ICircularString", "is_closed", None, "ICurve", "get_IsClosed", True, True),
    ("IMultiCurve", "is_valid", None, G, "get_IsValid", True, True),
    ("ISurface", "get_area", (), G, "call_000_GetArea", 1e300, 1e300),
    ("IPolygon", "relate", (None, "T"), G, "call_000_Relate", True, True),
    ("ICurve", "as_text", (), G, "call_000_AsText", "LINESTRING (1 2, 3 4)", "LINESTRING (1 2, 3 4)"),
    ("ILineString", "as_binary", (), G, "call_000_AsBinary", b"\x01\x02\x00", bytearray(b"\x01\x02\x00")),
]


@pytest.mark.parametrize("name, member, args, declarer, delegate, answer, expected", SCALARS)
def test_scalar_results(clr, name, member, args, declarer, delegate, answer, expected):
    clr.script(HOST[declarer], delegate, answer)
    obj = wrap(clr, name)
    got = getattr(obj, member) if args is None else getattr(obj, member)(*args)
    assert type(got) is type(expected) and got == expected


@pytest.mark.parametrize("name, member, args, declarer, delegate, answer", [
    ("ICurve", "clone", (), G, "call_000_Clone", {"object_type": NS + "Polygon"}),
    ("IMultiPoint", "to_linear_geometry", (), IGC, "call_000_ToLinearGeometry", {"object_type": NS + "MultiPoint"}),
    ("IPolygon", "exterior_ring", None, "IPolygon", "get_ExteriorRing", {"object_type": NS + "LinearRing"}),
    ("ICompoundCurve", "count", None, "ICompoundCurve", "get_Count", {}),
    ("ILineString", "as_text", (), G, "call_000_AsText", {}),
])
def test_a_net_exception_fails_the_member_and_the_handle_is_released(clr, name, member, args, declarer, delegate,
                                                                     answer):
    # the fixture counts the live handles: what .NET handed over with the exception is released
    value = () if answer else ((3,) if member == "count" else ("text",))
    clr.script(HOST[declarer], delegate, *value, throw_after=("System.InvalidOperationException", "boom"), **answer)
    obj = wrap(clr, name)
    with pytest.raises(RuntimeError, match=exact(PROXY)):
        getattr(obj, member) if args is None else getattr(obj, member)(*args)


# ---- arguments: overload groups and parse errors -------------------------------------------------

NUMERIC = "numeric argument expected, got '%s'"
EXTENT, GEOM = "can't build Extent value from '%s'", "can't build IGeometry value from '%s'"


def test_overload_groups_choose_by_what_parses(clr, m):
    obj = wrap(clr, "IMultiSurface", NS + "Run")
    extent = clr.tt.gn_wrap(clr.gis.Extent, clr.new("Zorvik.Gis.Extent"))
    point = wrap(clr, "Point", NS + "Point")
    clear(clr)
    obj.within(extent)
    obj.within(point)
    obj.within(other=point)
    obj.intersects(extent=None)
    obj.union([point, None])
    obj.union(other=point)
    obj.to_linear_geometry(tolerance=2)
    assert geometry_calls(clr) == ["IGeometry.call_000_Within", "IGeometry.call_001_Within",
                                   "IGeometry.call_001_Within", "IGeometry.call_000_Intersects",
                                   "IGeometry.call_001_Union", "IGeometry.call_000_Union",
                                   "IMultiSurface.call_001_ToLinearGeometry"]
    assert clr.args("call_001_Union") == [NS + "Run, 2:py"]
    assert clr.args("call_001_ToLinearGeometry") == [NS + "Run, 2"]


KEYWORDS = [
    # type, member, keyword arguments ("M": a measurement), delegate, logged arguments after the handle
    ("ICurve", "get_buffer", {"quadrant_segments": 4, "distance": 2.5}, "call_000_GetBuffer", "2.5, 4"),
    ("IPolygon", "relate", {"intersection_pattern_matrix": "T*", "other": None}, "call_000_Relate", '0:null, "T*"'),
    ("IPoint", "as_text", {"variant": ("WktVariant", "ISO"), "format": None}, "call_002_AsText", "1, null"),
    ("IMultiPoint", "as_binary", {"variant": ("WkbVariant", "ISO")}, "call_001_AsBinary", "1"),
    ("ISurface", "as_image", {"output_path": "out.png", "width": "M", "height": "M", "renderer": None,
                              "symbolizer": None}, "call_001_AsImage", '"out.png", %s, %s, null, null' % (M, M)),
    ("ISurface", "as_image", {"output_path": None, "width": "M", "height": "M", "renderer": None,
                              "symbolizer": None}, "call_000_AsImage", "null, %s, %s, null, null" % (M, M)),
    ("ICurvePolygon", "get_interior_ring", {"index": 2}, "call_000_GetInteriorRing", "2"),
    ("ILineString", "to_linear_geometry", {"tolerance": 0.25}, "call_001_ToLinearGeometry", "0.25"),
    ("IGeometry", "union", {"other": []}, "call_001_Union", "2:py"),
    ("IGeometry", "intersects", {"extent": None}, "call_000_Intersects", "null"),
    ("ICompoundCurve", "covered_by", {"other": None}, "call_000_CoveredBy", "0:null"),
]


@pytest.mark.parametrize("name, member, kwargs, delegate, logged", KEYWORDS)
def test_keyword_names(clr, m, name, member, kwargs, delegate, logged):
    def value(v):
        if v == "M":
            return measurement(clr)
        return getattr(getattr(m, v[0]), v[1]) if isinstance(v, tuple) else v

    obj = wrap(clr, name, NS + "Run")
    kwargs = {k: value(v) for k, v in kwargs.items()}
    clear(clr)
    getattr(obj, member)(**kwargs)
    assert clr.args(delegate) == [NS + "Run, " + logged]


@pytest.mark.parametrize("member, args, kwargs, messages", [
    ("within", [5], {}, [EXTENT % "int", GEOM % "int"]),
    ("intersects", ["x"], {}, [EXTENT % "str", GEOM % "str"]),
    ("union", [5], {}, [GEOM % "int", "can't build List value from 'int'"]),
    ("to_linear_geometry", ["x"], {}, ["function takes at most 0 arguments (1 given)", NUMERIC % "str"]),
    ("to_linear_geometry", [], {"tolerance": None}, ["function takes at most 0 keyword arguments (1 given)",
                                                     NUMERIC % "NoneType"]),
    ("within", [], {"other": None, "extent": None}, ["function takes at most 1 keyword argument (2 given)"] * 2),
])
def test_overload_group_lists_every_overload_in_order(clr, member, args, kwargs, messages):
    obj = wrap(clr, "ICurvePolygon")
    clear(clr)
    with pytest.raises(TypeError) as e:
        getattr(obj, member)(*args, **kwargs)
    assert e.value.args == (messages,)
    assert geometry_calls(clr) == []


@pytest.mark.parametrize("member, args, error, message", [
    ("get_buffer", ["x", 1], TypeError, NUMERIC % "str"),
    ("get_buffer", [1.0, 2 ** 31], OverflowError, "value '2147483648' is out of the INT32 range"),
    ("get_buffer", [1.0, "1"], TypeError, "integer argument expected, got 'str'"),
    ("get_buffer", [1.0], TypeError, "function missing required argument 'quadrant_segments' (pos 2)"),
    ("relate", [None, 5], TypeError, "can't build String from 'int'"),
    ("get_distance_to", [3.5], TypeError, GEOM % "float"),
])
def test_single_methods_refuse_before_net(clr, member, args, error, message):
    obj = wrap(clr, "IPolygon")
    clear(clr)
    with pytest.raises(error, match=exact(message)):
        getattr(obj, member)(*args)
    assert geometry_calls(clr) == []


def test_interior_ring_index_reaches_net_unchanged(clr):
    obj = wrap(clr, "IPolygon", NS + "Run")
    clear(clr)
    for index in (-2 ** 31, -1, 2 ** 31 - 1):
        obj.get_interior_ring(index)
    assert clr.args("call_000_GetInteriorRing") == [NS + "Run, -2147483648", NS + "Run, -1", NS + "Run, 2147483647"]
    with pytest.raises(OverflowError, match=exact("value '-2147483649' is out of the INT32 range")):
        obj.get_interior_ring(-2 ** 31 - 1)


# ---- the interface argument converters ----------------------------------------------------------

def asked(clr):
    """The hosts whose btp_IsAssignable ran since the log was cleared (geometry interfaces by name)."""
    return [SHORT.get(c.rpartition(".")[0], c) for c in clr.calls("btp_IsAssignable")]


def made(clr, kind, assignable=()):
    """An argument value of the kind the test names."""
    assignable = list(assignable)
    if kind.startswith("geometries."):
        return wrap(clr, kind[len("geometries."):], NS + "Arg", assignable=assignable)
    if kind == "Feature":
        return clr.tt.gn_wrap(clr.gis.Feature, clr.new("Zorvik.Gis.Feature", assignable=assignable))
    if kind == "Coordinate":
        return clr.tt.gn_wrap(clr.gis.common.Coordinate,
                              clr.new("Zorvik.Gis.Common.Coordinate", struct=True, assignable=assignable))
    if kind == "Iterable":
        return clr.tt.gn_wrap(clr.gis._wrpgen._generic._IterableWrapper_A2577A3F,
                              clr.new("Standin.Arg", assignable=assignable))
    return {"None": None, "str": "x", "int": 5}[kind]


IGEOMETRY_ARGUMENTS = [
    # argument, the hosts .NET is asked by, the logged record or the type name of the refusal
    ("geometries.Point", [], "0:" + NS + "Arg"),
    ("geometries.Polygon", [], "0:" + NS + "Arg"),
    ("geometries.MultiPolygon", [], "0:" + NS + "Arg"),
    ("geometries.ILineString", [], "0:" + NS + "Arg"),
    ("geometries.IMultiCurve", [], "0:" + NS + "Arg"),
    ("geometries.IGeometry", [], "0:" + NS + "Arg"),
    ("None", [], "0:null"),
    ("str", [], "'str'"),
    ("int", [], "'int'"),
    ("Feature", [G], "'zorvik.gis.Feature'"),
    ("Iterable", [G], "'zorvik.gis._wrpgen._generic._IterableWrapper_A2577A3F'"),
]


@pytest.mark.parametrize("kind, net, outcome", IGEOMETRY_ARGUMENTS)
def test_igeometry_argument(clr, kind, net, outcome):
    obj = wrap(clr, "ICurve", NS + "Run")
    value = made(clr, kind)
    clear(clr)
    if outcome.startswith("'"):
        with pytest.raises(TypeError, match=exact("can't build IGeometry value from %s" % outcome)):
            obj.get_distance_to(value)
        assert not clr.args("call_000_GetDistanceTo")
    else:
        obj.get_distance_to(value)
        assert clr.args("call_000_GetDistanceTo") == [NS + "Run, " + outcome]
    assert asked(clr) == net


@pytest.mark.parametrize("kind, logged", [("Feature", "0:Zorvik.Gis.Feature"),
                                          ("Coordinate", "1:Zorvik.Gis.Common.Coordinate")])
def test_a_wrapper_net_reports_assignable(clr, kind, logged):
    obj = wrap(clr, "IMultiPoint", NS + "Run")
    value = made(clr, kind, [NS + "IGeometry"])
    clear(clr)
    assert obj.spatially_contains(value) is False
    assert asked(clr) == [G]
    assert clr.args("call_000_SpatiallyContains") == [NS + "Run, " + logged]


# a single method of a geometry class whose parameter is of the interface type
PARAMETER_OF = {
    "ILineString": ("LineString", "equals"), "ILinearRing": ("Polygon", "add_interior_ring"),
    "ICurve": ("CompoundCurve", "add_curve"), "IPoint": ("Point", "equals"),
    "ICircularString": ("CircularString", "equals"), "ICompoundCurve": ("CompoundCurve", "equals"),
    "ICurvePolygon": ("CurvePolygon", "equals"), "IGeometryCollection": ("GeometryCollection", "equals"),
}


def other_interfaces(clr, interface, value):
    """Passes `value` where the interface is the parameter type."""
    class_name, method = PARAMETER_OF[interface]
    return getattr(getattr(clr.gis.geometries, class_name)(), method)(value)


INTERFACE_ARGUMENTS = [
    # parameter interface, argument, accepted without .NET
    ("ILineString", "geometries.ILinearRing", True),
    ("ICurve", "geometries.ILinearRing", True),
    ("ICurve", "geometries.ICompoundCurve", True),
    ("ICurve", "geometries.LinearRing", True),
    ("ICurve", "geometries.Polygon", False),
    ("ILinearRing", "geometries.ILineString", False),
    ("ILinearRing", "geometries.LineString", False),
    ("ILinearRing", "geometries.LinearRing", True),
    ("IPoint", "geometries.Point", True),
    ("IPoint", "geometries.IGeometry", False),
    ("ICircularString", "geometries.CircularString", True),
    ("ICircularString", "geometries.ICircularString", True),
    ("ICompoundCurve", "geometries.ICurve", False),
    ("ICurvePolygon", "geometries.IPolygon", True),
    ("ICurvePolygon", "geometries.Polygon", True),
    ("IGeometryCollection", "geometries.IMultiSurface", True),
    ("IGeometryCollection", "geometries.MultiPoint", True),
    ("IGeometryCollection", "geometries.IGeometry", False),
]


@pytest.mark.parametrize("interface, kind, listed", INTERFACE_ARGUMENTS)
def test_interface_arguments(clr, interface, kind, listed):
    refused = exact("can't build %s value from 'zorvik.gis.geometries.%s'" % (interface, kind.split(".")[1]))
    value = made(clr, kind)
    clear(clr)
    if listed:
        other_interfaces(clr, interface, value)
        assert asked(clr) == []
        return
    with pytest.raises(TypeError, match=refused):
        other_interfaces(clr, interface, value)
    assert asked(clr) == [interface]
    # offered to .NET, which decides
    value = made(clr, kind, [NS + interface])
    clear(clr)
    other_interfaces(clr, interface, value)
    assert asked(clr) == [interface]


@pytest.mark.parametrize("interface", PARAMETER_OF)
def test_interface_arguments_refuse_other_values_by_name(clr, interface):
    for value, type_name in ((5, "int"), ("s", "str"), (2.5, "float")):
        with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (interface, type_name))):
            other_interfaces(clr, interface, value)


# ---- casts --------------------------------------------------------------------------------------

def test_cast_members_that_need_no_net(clr, m):
    point = wrap(clr, "Point", NS + "Point")
    ring = wrap(clr, "ILinearRing")
    clear(clr)
    for name in ("IGeometry", "ILinearRing", "IMultiCurve"):
        t = getattr(m, name)
        for value, type_name in ((point, "zorvik.gis.geometries.Point"), (5, "int"), (None, "NoneType")):
            with pytest.raises(TypeError, match=exact("cannot convert from  '%s' to 'zorvik.gis.geometries.%s'" % (
                    type_name, name))):
                t._reinterpret_obj(value)
        assert t._is_assignable(None) is False
        for value in (5, "x"):
            assert t._is_assignable(value) is False
            r = t._cast_to(value)
            assert (r.status, r.value) == (0, None)
        for value in (5, None):
            r = t._cast_as(value)
            assert (r.status, r.value) == (0, None)
    for value in (point, None, 5):
        r = ring._cast_from(value)
        assert (r.status, r.value) == (0, None)
    assert geometry_calls(clr) == []


CASTS = [
    # interface, member, argument (assignable to the interface?, cast status of the stand-in),
    # (status, result type) expected
    ("IGeometry", "_cast_to", (True, None), (1, "IGeometry")),
    ("IGeometry", "_cast_to", (False, None), (0, None)),
    ("ICurve", "_cast_to", (True, 7), (7, "ICurve")),
    ("IMultiPolygon", "_cast_as", (True, 3), (3, "IMultiPolygon")),
    ("IMultiPolygon", "_cast_as", (False, 3), (0, None)),
    ("IPoint", "_cast_to", None, (1, None)),          # None: a null value, asked of .NET
    ("IPoint", "_cast_as", "struct", (1, "IPoint")),  # a value-type wrapper passes its record
]


@pytest.mark.parametrize("name, member, argument, expected", CASTS)
def test_casts_through_the_own_host(clr, m, name, member, argument, expected):
    if argument == "struct":
        value = clr.tt.gn_wrap(clr.gis.common.Coordinate,
                               clr.new("Zorvik.Gis.Common.Coordinate", struct=True, assignable=[NS + name]))
    elif argument is None:
        value = None
    else:
        assignable, status = argument
        kw = {} if status is None else {"hash": status}
        value = wrap(clr, "Point", NS + "Point", assignable=[NS + name] if assignable else [], **kw)
    clear(clr)
    r = getattr(getattr(m, name), member)(value)
    assert geometry_calls(clr) == [name + ".btp_" + ("CastTo" if member == "_cast_to" else "CastAs")]
    status, type_name = expected
    assert r.status == status
    assert r.value is None if type_name is None else type(r.value) is getattr(m, type_name)


def test_is_assignable_and_type_of_ask_the_own_host(clr, m):
    yes = wrap(clr, "Polygon", NS + "Polygon", assignable=[NS + "IPolygon"])
    no = wrap(clr, "Polygon", NS + "Polygon")
    clear(clr)
    assert m.IPolygon._is_assignable(yes) is True and m.IPolygon._is_assignable(no) is False
    t = m.IMultiSurface._type_of()
    assert type(t).__name__ == "Type"
    assert geometry_calls(clr) == ["IPolygon.btp_IsAssignable"] * 2 + ["IMultiSurface.btp_TypeOf"]


def test_a_failure_status_without_an_error(clr, m):
    # -1 from a cast delegate that raised nothing is not taken for a cast
    value = wrap(clr, "Point", NS + "Point", assignable=[NS + "IGeometry"], hash=-1)
    for member in ("_cast_to", "_cast_as"):
        with pytest.raises(SystemError, match=exact("cast delegate reported failure without an error")):
            getattr(m.IGeometry, member)(value)


# ---- unbounded indexers of ICompoundCurve and IGeometryCollection --------------------------------

def items(clr, *kinds):
    """Children for a stand-in collection: .NET objects of the geometry classes (None: a null child)."""
    return [None if k is None else clr.new(k if "." in k else NS + k, text="e%d" % i) for i, k in enumerate(kinds)]


INDEXED = [
    # type, the host its slots call, children, the Python types read back
    ("ICompoundCurve", "ICompoundCurve", ["LineString", "Point", None, UNLISTED],
     ["LineString", "ICurve", None, "ICurve"]),
    ("IGeometryCollection", IGC, ["Point", UNLISTED, None, "MultiPolygon"],
     ["Point", "IGeometry", None, "MultiPolygon"]),
    ("IMultiPoint", IGC, ["Point", "Point", None, UNLISTED], ["Point", "Point", None, "IGeometry"]),
    ("IMultiPolygon", IGC, ["Polygon", "LinearRing", None, "Feature"], ["Polygon", "LinearRing", None, "IGeometry"]),
]


def indexed(clr, name, children):
    kinds = [c if c != "Feature" else "Zorvik.Gis.Feature" for c in children]
    return wrap_collection(clr, name, items(clr, *kinds))


def wrap_collection(clr, name, handles):
    return clr.tt.gn_wrap(getattr(clr.gis.geometries, name), new_collection(clr, handles))


def described(clr, x):
    return None if x is None else (type(x).__name__, str(x))


def expected_items(types):
    return [None if t is None else (t, "e%d" % i) for i, t in enumerate(types)]


KEYS = [
    # key, the delegate calls with their indices, the positions read (or the exception)
    (0, ["btp_SqGetItem(0)"], 0),
    (3, ["btp_SqGetItem(3)"], 3),
    (True, ["btp_SqGetItem(1)"], 1),
    (-2147483645, ["btp_SqGetItem(2)"], 2),
    (-1, ["btp_SqGetItem(2147483646)"], (IndexError, exact(NO_INDEX))),
    (4, ["btp_SqGetItem(4)"], (IndexError, exact(NO_INDEX))),
    (2 ** 31, [], (OverflowError, exact("the index (2147483648) is out of the INT32 range"))),
    (-2 ** 32, [], (OverflowError, exact("the index (-2147483649) is out of the INT32 range"))),
    ("0", [], (TypeError, exact("list indices must be integers or slices, not str"))),
    (1.0, [], (TypeError, exact("list indices must be integers or slices, not float"))),
    (slice(0, 2), ["btp_SqGetItemNoCheck(0)", "btp_SqGetItemNoCheck(1)"], [0, 1]),
    (slice(3, 0, -2), ["btp_SqGetItemNoCheck(3)", "btp_SqGetItemNoCheck(1)"], [3, 1]),
    (slice(5, 5), [], []),
    (slice(3, 1), [], []),
    (slice(1, None), ["btp_SqGetItem(%d)" % i for i in range(1, 5)], [1, 2, 3]),
    (slice(None, None, -1), ["btp_SqGetItemNoCheck(2147483646)"], (RuntimeError, exact(OUT_OF_RANGE))),
    (slice(2, 6), ["btp_SqGetItemNoCheck(%d)" % i for i in range(2, 5)], (RuntimeError, exact(OUT_OF_RANGE))),
]


@pytest.mark.parametrize("name, host, children, types", INDEXED, ids=[c[0] for c in INDEXED])
def test_indexer_keys(clr, name, host, children, types):
    x = indexed(clr, name, children)
    want = expected_items(types)
    for key, sent, outcome in KEYS:
        clear(clr)
        if isinstance(outcome, tuple):
            with pytest.raises(outcome[0], match=outcome[1]):
                x[key]
        elif isinstance(outcome, list):
            got = x[key]
            assert type(got) is list and [described(clr, e) for e in got] == [want[i] for i in outcome], key
        else:
            assert described(clr, x[key]) == want[outcome], key
        assert clr.args("btp_SqGetItem") + clr.args("btp_SqGetItemNoCheck") == [s[s.index("(") + 1:-1] for s in sent]
        assert all(e.startswith(HOST[host] + ".btp_SqGetItem") for e in clr.standin.arg_log()), key


@pytest.mark.parametrize("name", ["ICompoundCurve", "IGeometryCollection", "IMultiCurve", "IMultiSurface"])
def test_indexers_have_no_length_and_no_assignment(clr, name):
    x = indexed(clr, name, ["LineString"])
    (element,) = x[0:1]
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis.geometries.%s' has no len()" % name)):
        len(x)
    clear(clr)
    for key in (0, slice(0, 1)):
        with pytest.raises(TypeError, match=exact("'zorvik.gis.geometries.%s' object does not support item "
                                                  "assignment" % name)):
            x[key] = element if isinstance(key, int) else [element]
        with pytest.raises(TypeError, match="^'zorvik.gis.geometries.%s' object (does not|doesn't) support item "
                                            "deletion$" % name):
            del x[key]
    assert clr.standin.arg_log() == []


@pytest.mark.parametrize("name, host", [("ICompoundCurve", "ICompoundCurve"), ("IMultiLineString", IGC)])
def test_indexer_reads_that_net_fails(clr, name, host):
    # .NET hands the element over, then fails: the element is released (the fixture counts handles)
    x = indexed(clr, name, ["LineString", "LineString", "LineString"])
    clr.standin.set_fail_index(HOST[host], 1)
    for read in (lambda: x[1], lambda: x[0:2], lambda: x[0:], lambda: list(x[2:0:-1])):
        with pytest.raises(RuntimeError, match="the element at 1 cannot be read"):
            read()
    clr.standin.clear_fail_index(HOST[host])
    assert [type(e).__name__ for e in x[0:3]] == ["LineString"] * 3


# ---- iteration ------------------------------------------------------------------------------------

@pytest.mark.parametrize("name, host, children, types", INDEXED, ids=[c[0] for c in INDEXED])
def test_iteration_through_the_enumerable_of_the_element_interface(clr, name, host, children, types):
    x = indexed(clr, name, children)
    element_hash = "673294FF" if name == "ICompoundCurve" else "A2577A3F"
    clear(clr)
    assert [described(clr, e) for e in x] == expected_items(types)
    assert clr.calls("GetEnumerator") == [GENERIC + "Enumerable_%s.GetEnumerator" % element_hash]
    assert not [e for e in clr.standin.arg_log() if ".btp_SqGetItem" in e]


def test_membership_of_a_collection_goes_through_iteration(clr):
    x = indexed(clr, "IGeometryCollection", ["Point", "Polygon"])
    first = x[0]
    clear(clr)
    assert first in x
    assert clr.calls("GetEnumerator") and not clr.args("btp_SqGetItem")


# ---- the read side of the point sequence interfaces ---------------------------------------------

SEQUENCES = ["ILineString", "ILinearRing", "ICircularString"]
TAGS = ["p0", "p1", None, "p0", "p4"]  # the unregistered class of p4 reads back as IPoint


def points(clr, tags, unlisted=("p4",)):
    return [None if t is None else clr.new(UNLISTED if t in unlisted else NS + "Point", text=t) for t in tags]


def tag(x):
    return None if x is None else str(x)


@pytest.mark.parametrize("name", SEQUENCES)
def test_point_sequence_reads_follow_a_python_list(clr, name, m):
    x = wrap_collection(clr, name, points(clr, TAGS))
    oracle = TAGS
    assert len(x) == x.length == 5
    for i in range(-5, 5):
        assert tag(x[i]) == oracle[i], i
    assert type(x[1]) is m.Point and type(x[4]) is m.IPoint and x[2] is None
    for key in (slice(None), slice(1, 4), slice(None, None, -1), slice(4, 0, -2), slice(-100, 100), slice(3, 1),
                slice(2, 2), slice(None, None, 3)):
        got = x[key]
        assert type(got) is list and [tag(e) for e in got] == oracle[key], key
    for key, error, message in ((5, IndexError, "list index out of range"),
                                (-6, IndexError, "list index out of range"),
                                ("0", TypeError, "list indices must be integers or slices, not str")):
        with pytest.raises(error, match=exact(message)):
            x[key]
    assert [tag(e) for e in x] == oracle
    copy = x.copy()
    assert type(copy) is list and [tag(e) for e in copy] == oracle and x.copy() is not copy
    extra = [object()]
    joined = x + extra
    assert [tag(e) for e in joined[:5]] == oracle and joined[5] is extra[0]
    assert [tag(e) for e in x + x] == oracle * 2
    assert [tag(e) for e in x * 2] == [tag(e) for e in 2 * x] == oracle * 2
    assert x * 0 == [] and x * -1 == []
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        x + 5


@pytest.mark.parametrize("name", SEQUENCES)
def test_point_sequence_search_follows_a_python_list(clr, name):
    x = wrap_collection(clr, name, points(clr, TAGS))
    source = wrap_collection(clr, "ILineString", points(clr, ["p0", "p1", "p4", "zz"]))
    values = {t: v for t, v in zip(["p0", "p1", "p4", "zz"], source.copy())}
    values[None] = None
    refused = [(5, TypeError, exact("can't build IPoint value from 'int'")),
               ("p0", TypeError, exact("can't build IPoint value from 'str'"))]
    assert_search_follows(x, TAGS, "zz", values.__getitem__, [(), (1,), (1, 3), (0, 5), (3, 3)], refused)


@pytest.mark.parametrize("name", SEQUENCES)
def test_point_sequence_interfaces_refuse_assignment(clr, name):
    x = wrap_collection(clr, name, points(clr, ["p0", "p1"]))
    p = x[0]
    clear(clr)
    message = "'zorvik.gis.geometries.%s' object does not support item assignment" % name
    for key, value in ((0, p), (-1, None), (slice(0, 1), [p]), (slice(None), [])):
        with pytest.raises(TypeError, match=exact(message)):
            x[key] = value
    with pytest.raises(TypeError, match="doesn't support item deletion"):
        del x[0]
    for missing in ("append", "extend", "insert", "pop", "remove", "sort", "reverse"):
        assert not hasattr(x, missing), missing
    assert clr.standin.call_log() == []
    assert [tag(e) for e in x] == ["p0", "p1"]


def test_point_sequence_iteration_asks_the_enumerable_of_ipoint(clr, m):
    x = wrap_collection(clr, "ILinearRing", points(clr, ["p0", None, "p4"]))
    clear(clr)
    got = list(x)
    assert [type(e) for e in got] == [m.Point, type(None), m.IPoint]
    assert clr.calls("GetEnumerator") == [GENERIC + "Enumerable_D47525FD.GetEnumerator"]


# ---- objects without a handle -------------------------------------------------------------------

@pytest.mark.parametrize("name", ["IGeometry", "ICurvePolygon", "ILinearRing", "ICompoundCurve", "IMultiPolygon"])
def test_an_object_made_without_a_handle_calls_nothing(clr, m, name):
    t = getattr(m, name)
    x = t.__new__(t)
    uses = [lambda: x.clone(), lambda: x.within(None), lambda: x.is_empty, lambda: x.to_linear_geometry(),
            lambda: x.get_type()]
    if name in ("ILinearRing", "ICompoundCurve", "IMultiPolygon"):
        uses += [lambda: x[0], lambda: x[0:2], lambda: list(x)]
    if name == "ILinearRing":
        uses += [lambda: len(x), lambda: x.length, lambda: x.count(None), lambda: x + [], lambda: x * 2,
                 lambda: operator.contains(x, None)]
    clear(clr)
    for use in uses:
        with pytest.raises(TypeError, match=exact("'zorvik.gis.geometries.%s' object is not initialized" % name)):
            use()
    assert clr.standin.call_log() == []
    r = x._cast_from(None)
    assert (r.status, r.value) == (0, None)


# ---- hosts that cannot bind (fresh processes: a host binds once per process) ---------------------

def unbound(run_scenario, tmp_path, missing, steps):
    """What scenarios.class_unbound_host found for `steps` with the delegates `missing`
    ([interop type, member] pairs) unknown to the stand-in; it ends with no live handles and no
    ledger faults."""
    log = tmp_path / "wrapper.log"
    r = run_scenario("class_unbound_host", steps,
                     env={"ZORVIK_STANDIN_MISSING": ";".join("%s:%s" % pair for pair in missing),
                          "ZORVIK_STANDIN_LOG": str(log)})
    results = printed(r, "RESULTS")
    assert results.pop("faults") == [] and results.pop("live") == 0
    return results


def wraps(*names):
    return [[name, "wrap", "geometries." + name, UNLISTED] for name in names]


def test_a_broken_igeometry_host(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, [(HOST[G], "call_000_Clone")], wraps(
        "IGeometry", "ICurve", "ILinearRing", "IPolygon", "IMultiPolygon", "ICurve") + [
        ["construct", "construct", "geometries.IGeometry", []],
        ["_type_of", "static", "geometries.ICurve", "_type_of", []],
        ["_cast_to", "static", "geometries.IMultiPoint", "_cast_to", [None]],
        ["point", "wrap", "geometries.Point", NS + "Point"],
        ["other", "wrap", "geometries.Point", NS + "Point"],
        ["feature", "wrap", "Feature", "Zorvik.Gis.Feature", [NS + "IGeometry"]],
        # the class's own members; a listed wrapper for an IGeometry parameter needs no host
        ["clone", "call", "point", "clone", []],
        ["listed", "call", "point", "get_distance_to", [{"made": "other"}]],
        ["offered", "call", "point", "get_distance_to", [{"made": "feature"}]],
        ["script", "script", GEO + "WrpCs_Geometry_8BD2869A", "call_000_GetConvexHull", UNLISTED],
        ["hull", "call", "point", "get_convex_hull", []],
        ["live_now", "live"],
        ["script2", "script", GEO + "WrpCs_Geometry_8BD2869A", "call_000_GetConvexHull", NS + "Polygon"],
        ["polygon", "call", "point", "get_convex_hull", []],
    ])
    own = binding_chain(HOST[G], "call_000_Clone")
    chained = binding_chain(HOST[G], "call_000_Clone", referenced=True)
    assert r["IGeometry"] == r["construct"] == own
    assert r["ICurve"] == r["ILinearRing"] == r["IPolygon"] == r["IMultiPolygon"] == chained
    assert r["_type_of"] == r["_cast_to"] == chained
    assert r["point"] is None and r["clone"] == ["NoneType", None, None]
    assert r["listed"] == ["float", None, None]
    assert r["offered"] == own
    assert r["hull"] == own and r["live_now"] == 3  # the result .NET returned is released
    assert r["polygon"] == ["Polygon", None, None]


def test_a_linear_ring_does_not_need_the_line_string_host(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, [(HOST["ILineString"], "call_000_ToEditable")], wraps(
        "ILineString", "ILinearRing") + [
        ["clone", "call", "ILinearRing", "clone", []],
        ["linear", "call", "ILinearRing", "to_linear_geometry", []],
        ["copy", "call", "ILinearRing", "copy", []],
        ["curve", "wrap", "geometries.Curve", NS + "Curve"],
        ["script0", "script", GEO + "WrpCs_Curve_16B7636B", "call_000_ToLinearGeometry", UNLISTED],
        ["curve_linear", "call", "curve", "to_linear_geometry", []],
        ["script", "script", HOST["ICurve"], "call_000_ToLinearGeometry", UNLISTED],
        ["ring_unlisted", "call", "ILinearRing", "to_linear_geometry", []],
        ["script2", "script", HOST["ICurve"], "call_000_ToLinearGeometry", NS + "LinearRing"],
        ["ring_listed", "call", "ILinearRing", "to_linear_geometry", []],
        # a listed ILinearRing for an ILineString parameter: no host is asked
        ["line", "construct", "geometries.LineString", []],
        ["equals", "call", "line", "equals", [{"made": "ILinearRing"}]],
    ])
    own = binding_chain(HOST["ILineString"], "call_000_ToEditable")
    assert r["ILineString"] == own
    assert r["ILinearRing"] is None and r["curve"] is None
    assert r["curve_linear"] == own  # an ILineString result of a class member
    assert r["clone"] == ["NoneType", None, None] and r["linear"] == ["NoneType", None, None]
    assert r["copy"] == ["list", None, None]
    assert r["ring_unlisted"] == own and r["ring_listed"] == ["LinearRing", None, None]
    assert r["equals"] == ["bool", False, None]


# missing delegates, type -> the host whose text the type raises (own: unchained), None: usable
CHAINS = [
    ([("ICurve", "get_IsClosed")],
     {"ICurve": "ICurve", "ILineString": "ICurve", "ILinearRing": "ICurve", "ICircularString": "ICurve",
      "ICompoundCurve": "ICurve", "IPoint": None, "ISurface": None, "ICurvePolygon": None, "IGeometry": None}),
    # the first failing query in each type's order decides
    ([("ISurface", "call_000_ToEditable"), ("ICurvePolygon", "get_ExteriorRing")],
     {"IPolygon": "ISurface", "ICurvePolygon": "ICurvePolygon", "ISurface": "ISurface", "ICurve": None}),
    ([("ICurve", "btp_TypeOf"), ("IGeometry", "get_IsValid")],
     {"ILinearRing": "ICurve", "ICompoundCurve": "ICurve", "IPoint": "IGeometry", "IGeometry": "IGeometry"}),
    ([("IPolygon", "btp_CastTo"), ("ICurvePolygon", "btp_CastTo")], {"IPolygon": "IPolygon"}),
    ([("IGeometryCollection", "get_Count")],
     {"IGeometryCollection": "IGeometryCollection", "IMultiPoint": "IGeometryCollection",
      "IMultiPolygon": "IGeometryCollection", "IMultiCurve": "IGeometryCollection", "IGeometry": None}),
    ([("IMultiSurface", "call_001_ToLinearGeometry")],
     {"IMultiPolygon": "IMultiSurface", "IMultiSurface": "IMultiSurface", "IMultiCurve": None,
      "IMultiLineString": None}),
    ([("IMultiCurve", "call_000_ToEditable"), ("IMultiSurface", "btp_CastAs")],
     {"IMultiLineString": "IMultiCurve", "IMultiPolygon": "IMultiSurface", "IMultiPoint": None}),
    # the generic hosts the point sequences and collections read through
    ([(GENERIC + "CntReadOnlyList_D47525FD", "IndexBy")],
     {"ILineString": "generic", "ILinearRing": "generic", "ICircularString": "generic", "ICurve": None,
      "IPoint": None}),
    ([(GENERIC + "Enumerable_673294FF", "GetEnumerator")], {"ICompoundCurve": "generic", "ICurve": None}),
    ([(GENERIC + "Enumerable_A2577A3F", "GetEnumerator")],
     {"IGeometryCollection": "generic", "IMultiSurface": "generic", "IGeometry": None}),
]


@pytest.mark.parametrize("missing, outcomes", CHAINS, ids=["+".join(m for _, m in c[0]) for c in CHAINS])
def test_aggregate_states(run_scenario, tmp_path, missing, outcomes):
    pairs = [(HOST.get(t, t), member) for t, member in missing]
    r = unbound(run_scenario, tmp_path, pairs, wraps(*outcomes) + [
        [name + "_cast", "static", "geometries." + name, "_is_assignable", [None]] for name in outcomes])
    for name, failing in outcomes.items():
        if failing is None:
            assert r[name] is None and r[name + "_cast"] == ["bool", False, None], name
            continue
        interop, member = pairs[0] if failing == "generic" else (HOST[failing], dict(missing)[failing])
        expected = binding_chain(interop, member, referenced=failing != name)
        assert r[name] == r[name + "_cast"] == expected, name


DELEGATES = {
    "IGeometry": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_AsImage", "call_001_AsImage",
                  "call_002_AsImage", "call_000_AsText", "call_001_AsText", "call_002_AsText", "call_000_AsBinary",
                  "call_001_AsBinary", "call_000_Within", "call_001_Within", "call_000_Intersects",
                  "call_001_Intersects", "call_000_Union", "call_001_Union", "call_000_ReplacePolygonsByLines",
                  "call_000_Clone", "call_000_GetExtent", "call_000_GetArea", "call_000_GetLength",
                  "call_000_GetDistanceTo", "call_000_GetConvexHull", "call_000_GetCentroid", "call_000_GetBuffer",
                  "call_000_SpatiallyEquals", "call_000_Disjoint", "call_000_Touches", "call_000_Crosses",
                  "call_000_SpatiallyContains", "call_000_Overlaps", "call_000_Covers", "call_000_CoveredBy",
                  "call_000_Relate", "call_000_Intersection", "call_000_Difference", "call_000_SymDifference",
                  "get_GeometryType", "get_Dimension", "get_IsEmpty", "get_IsSimple", "get_IsValid", "get_HasM",
                  "get_HasZ", "get_SpatialReferenceSystem", "get_HasCurveGeometry"],
    "ICurve": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_ToEditable", "get_StartPoint",
               "get_EndPoint", "get_IsClosed"],
    "IPoint": ["call_000_ToEditable", "get_X", "get_Y", "get_Z", "get_M"],
    "ISurface": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_GetPointOnSurface",
                 "call_000_ToEditable"],
    "ILineString": ["call_000_ToEditable"],
    "ILinearRing": ["call_000_IsClockwise", "call_000_ToEditable"],
    "ICircularString": ["call_000_ToEditable"],
    "ICompoundCurve": ["call_000_ToEditable", "get_Count", "btp_SqGetItem", "btp_SqGetItemNoCheck"],
    "ICurvePolygon": ["call_000_GetInteriorRing", "get_ExteriorRing", "get_InteriorRingsCount"],
    "IPolygon": ["call_000_GetInteriorRing", "call_000_ToEditable", "get_ExteriorRing"],
    "IGeometryCollection": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_GetPointOnSurface",
                            "call_000_ToEditable", "call_000_ReplacePolygonsByLines", "get_Count", "btp_SqGetItem",
                            "btp_SqGetItemNoCheck"],
    "IMultiCurve": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_ToEditable"],
    "IMultiLineString": ["call_000_ToEditable"],
    "IMultiPoint": ["call_000_ToEditable"],
    "IMultiPolygon": ["call_000_ToEditable"],
    "IMultiSurface": ["call_000_ToLinearGeometry", "call_001_ToLinearGeometry", "call_000_ToEditable"],
}
CAST_DELEGATES = ["btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable"]


def test_interface_hosts_bind_their_delegates_in_order(run_scenario, tmp_path):
    # every host lacks its last delegate: the binding runs through the whole list once
    steps = wraps(*DELEGATES) + [["binds_" + name, "binds", HOST[name]] for name in DELEGATES]
    r = unbound(run_scenario, tmp_path, [(HOST[name], "btp_IsAssignable") for name in DELEGATES], steps)
    for name, delegates in DELEGATES.items():
        expected = delegates + CAST_DELEGATES
        assert r["binds_" + name] == [[d, 0] for d in expected[:-1]] + [[expected[-1], NOT_FOUND]], name
        assert r[name] == binding_chain(HOST[name], "btp_IsAssignable"), name
