"""The geometry classes of zorvik.gis.geometries against scripted stand-in answers: the factories of
Geometry (text and bytes reach .NET unchanged, results typed by the registry), the text and binary
forms as .NET builds them, the overload choices of within, intersects, union and as_image, the
static field null, clone and to_editable on every class, the narrower results of Curve and
Surface, Point's constructors and properties, the polygons' constructors, equals and rings, and
the collections: constructors without arguments, add / add_range / remove_at, items typed as the
most derived wrapper through GeometryCollection's host, the order of to_linear_geometry."""

import array
import gc

import pytest

from support import BOOM, NO_CONSTRUCTOR, PROXY, binding_chain, exact, int32_message, new_collection, printed

GEO = "Zorvik.Gis.Geometries."
INTEROP = {
    "Geometry": "8BD2869A", "Curve": "16B7636B", "Surface": "9C101D3E", "Point": "458F1F42",
    "LineString": "D2951F4F", "LinearRing": "968F5E78", "CircularString": "8DAE4852", "CompoundCurve": "4F989AAF",
    "Polygon": "C5A02AE5", "CurvePolygon": "325AF646", "GeometryCollection": "95F77D7A", "MultiPoint": "1CEE9290",
    "MultiCurve": "1F459210", "MultiLineString": "73FC5AC7", "MultiSurface": "E5E9A90D", "MultiPolygon": "FCB3AE00",
}
HOST = {name: "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries.WrpCs_%s_%s" % (name[:8], h) for name, h in INTEROP.items()}
SHORT = {v: k for k, v in HOST.items()}
CLASSES = list(INTEROP)
COLLECTIONS = ["GeometryCollection", "MultiPoint", "MultiCurve", "MultiLineString", "MultiSurface", "MultiPolygon"]
SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"


class Geo:
    """Wrapped stand-in objects of the geometry classes, and what their hosts received."""

    def __init__(self, clr):
        self.clr = clr
        self.S = clr.standin
        self.tt = clr.tt
        self.geo = clr.gis.geometries

    def make(self, type_name, run_time=None, text="x", assignable=(), children=None):
        """A wrapper of geometries.<type_name> (or of the dotted type below zorvik.gis) around a new
        object of `run_time` (default: the geometry type's own .NET name); `children`: the names
        of its members below Zorvik.Gis.Geometries (None: a null member)."""
        cls = self.type(type_name)
        clr_name = run_time or GEO + type_name
        if children is None:
            handle = self.S.new_object(clr_name, text=text, assignable=list(assignable))
        else:
            handle = new_collection(self.clr, [None if c is None else self.S.new_object(GEO + c, text=c)
                                               for c in children], clr_name, assignable)
        return self.tt.gn_wrap(cls, handle)

    def type(self, dotted):
        t = self.clr.gis
        for part in ("geometries." + dotted if "." not in dotted else dotted).split("."):
            t = getattr(t, part)
        return t

    def clear(self):
        self.S.clear_arg_log()
        self.S.clear_log()

    def logged(self):
        """The argument log of the geometry class hosts as "Type.member(args)"."""
        out = []
        for entry in self.S.arg_log():
            interop = entry[:entry.index("(")].rsplit(".", 1)[0]
            if interop in SHORT:
                out.append("%s.%s" % (SHORT[interop], entry[len(interop) + 1:]))
        return out

    def calls(self):
        """The delegates called since the last clear, as "Type.member" (a geometry class host by its
        type's name, any other by its interop name)."""
        out = []
        for entry in self.S.call_log():
            interop, member = entry.rsplit(".", 1)
            out.append("%s.%s" % (SHORT.get(interop, interop), member))
        return out

    def run_time(self, obj):
        return self.S.object_info(self.tt.handle(obj))["type_name"]


@pytest.fixture
def geo(clr):
    return Geo(clr)


def raised(fn):
    try:
        fn()
    except Exception as e:  # noqa: BLE001 - the test compares the exception
        return type(e), e.args
    return None


# ---- the base classes ---------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["Geometry", "Curve", "Surface"])
@pytest.mark.parametrize("args, kwargs", [((), {}), ((1,), {}), ((), {"wkt": "x"})])
def test_base_classes_have_no_constructor(geo, name, args, kwargs):
    geo.clear()
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        geo.type(name)(*args, **kwargs)
    assert geo.S.call_log() == []


FACTORY_CALLS = [
    ("from_text", ["POINT (1 2)"], {}, 'call_000_FromText("POINT (1 2)")'),
    ("from_text", ['LINESTRING (0 0, 1 1) "é∑"'], {}, 'call_000_FromText("LINESTRING (0 0, 1 1) "é∑"")'),
    ("from_text", [""], {}, 'call_000_FromText("")'),
    ("from_text", ["POINT (𝄞)"], {}, 'call_000_FromText("POINT (𝄞)")'),  # beyond the BMP: a surrogate pair
    ("from_text", [None], {}, "call_000_FromText(null)"),
    ("from_text", [], {"wkt": "POINT EMPTY"}, 'call_000_FromText("POINT EMPTY")'),
    ("from_text", ["x", None], {}, 'call_001_FromText("x", null)'),
    ("from_text", [], {"spatial_reference_system": None, "wkt": "x"}, 'call_001_FromText("x", null)'),
    ("from_text", ["x"], {"spatial_reference_system": "srs"},
     'call_001_FromText("x", Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem)'),
    ("from_binary", [b"\x01\x00\xff"], {}, "call_000_FromBinary(bytes[3]:0100ff)"),
    ("from_binary", [bytearray(b"ab")], {}, "call_000_FromBinary(bytes[2]:6162)"),
    ("from_binary", [memoryview(b"xyz")[1:]], {}, "call_000_FromBinary(bytes[2]:797a)"),
    ("from_binary", [array.array("h", [1, -1])], {}, "call_000_FromBinary(bytes[4]:0100ffff)"),
    ("from_binary", [b""], {}, "call_000_FromBinary(bytes[0])"),
    ("from_binary", [None], {}, "call_000_FromBinary(null)"),
    ("from_binary", [], {"wkb": b"\x00"}, "call_000_FromBinary(bytes[1]:00)"),
    ("from_binary", [b"\x07", None], {}, "call_001_FromBinary(bytes[1]:07, null)"),
    ("from_binary", [], {"wkb": None, "spatial_reference_system": "srs"},
     "call_001_FromBinary(null, Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem)"),
]


@pytest.mark.parametrize("method, args, kwargs, entry", FACTORY_CALLS)
def test_factories_pass_text_and_bytes_unchanged(geo, method, args, kwargs, entry):
    if kwargs.get("spatial_reference_system") == "srs":
        kwargs = dict(kwargs, spatial_reference_system=geo.make("spatialreferencing.SpatialReferenceSystem", SRS))
    geo.clear()
    assert getattr(geo.geo.Geometry, method)(*args, **kwargs) is None  # .NET answers a null geometry
    assert geo.logged() == ["Geometry." + entry]


def test_factories_through_derived_types_and_instances(geo):
    owners = [geo.geo.Point, geo.geo.MultiPolygon, geo.geo.LinearRing, geo.make("CurvePolygon")]
    geo.clear()
    for owner in owners:
        owner.from_text("t")
        owner.from_binary(b"b", None)
    assert geo.logged() == ['Geometry.call_000_FromText("t")', "Geometry.call_001_FromBinary(bytes[1]:62, null)"] * 4


@pytest.mark.parametrize("method, args, messages", [
    ("from_binary", [5], ["can't build byte[] from 'int'"] * 2),
    ("from_binary", ["text"], ["can't build byte[] from 'str'"] * 2),
    ("from_binary", [memoryview(b"abcdef")[::2]], ["can't get internal buffer"] * 2),  # no simple view
    ("from_binary", [b"a", 5], ["function takes at most 1 argument (2 given)",
                                "can't build SpatialReferenceSystem value from 'int'"]),
    ("from_binary", [], ["function missing required argument 'wkb' (pos 1)"] * 2),
    ("from_text", [b"POINT"], ["can't build String from 'bytes'"] * 2),
    ("from_text", ["a", None, None], ["function takes at most 1 argument (3 given)",
                                      "function takes at most 2 arguments (3 given)"]),
])
def test_factory_refusals(geo, method, args, messages):
    geo.clear()
    with pytest.raises(TypeError) as info:
        getattr(geo.geo.Geometry, method)(*args)
    assert info.value.args == (messages,)
    assert geo.S.call_log() == []


def test_from_binary_releases_the_buffer_on_every_path(geo):
    data = bytearray(b"\x01\x02")
    geo.geo.Geometry.from_binary(data)
    data.append(3)  # a view still held would refuse the resize
    with pytest.raises(TypeError):
        geo.geo.Geometry.from_binary(data, 5)
    data.append(4)
    geo.S.set_throw(HOST["Geometry"], "call_001_FromBinary", *BOOM)
    with pytest.raises(RuntimeError, match=exact(PROXY % BOOM)):
        geo.geo.Geometry.from_binary(data, None)
    data.append(5)
    assert geo.logged() == ["Geometry.call_000_FromBinary(bytes[2]:0102)"]
    assert geo.calls()[-1] == "Geometry.call_001_FromBinary"


@pytest.mark.parametrize("run_time, expected", [
    (GEO + "Point", "Point"),
    (GEO + "LinearRing", "LinearRing"),
    (GEO + "CurvePolygon", "CurvePolygon"),
    (GEO + "MultiPolygon", "MultiPolygon"),
    ("Zorvik.Gis.Extent", "IGeometry"),          # registered, lists no geometry interface
    (GEO + "NotRegistered", "IGeometry"),
    (None, None),
])
@pytest.mark.parametrize("method, delegate, arg", [("from_text", "call_000_FromText", "w"),
                                                   ("from_binary", "call_000_FromBinary", b"w"),
                                                   ("from_text", "call_001_FromText", "w")])
def test_factory_results_are_typed_by_the_registry(geo, run_time, expected, method, delegate, arg):
    if run_time is None:
        geo.S.script(HOST["Geometry"], delegate, None)
    else:
        geo.S.script(HOST["Geometry"], delegate, object_type=run_time, text="made")
    args = (arg, None) if delegate.startswith("call_001") else (arg,)
    got = getattr(geo.geo.Geometry, method)(*args)
    if expected is None:
        assert got is None
    else:
        assert type(got) is getattr(geo.geo, expected) and str(got) == "made" and geo.run_time(got) == run_time


def test_factory_failing_in_net_releases_the_result(geo):
    geo.S.script(HOST["Geometry"], "call_000_FromText", object_type=GEO + "Point", throw_after=BOOM)
    with pytest.raises(RuntimeError, match=exact(PROXY % BOOM)):
        geo.geo.Geometry.from_text("POINT (0 0)")
    gc.collect()
    assert geo.S.live_handles() == 0


# ---- text and binary forms ----------------------------------------------------------------------

@pytest.mark.parametrize("answer", ["POINT (1 2)", "", "CURVEPOLYGON (é ∑ \"x\")", "𝄞\x00z", None])
def test_as_text_is_the_str_net_built(geo, answer):
    g = geo.make("Polygon")
    geo.S.script(HOST["Geometry"], "call_000_AsText", answer)
    got = g.as_text()
    assert got == answer and type(got) is type(answer)


@pytest.mark.parametrize("answer", [b"\x01\x01\x00\x00\x00", b"", bytes(range(256)), None])
def test_as_binary_is_the_bytearray_net_built(geo, answer):
    g = geo.make("MultiCurve")
    geo.S.script(HOST["Geometry"], "call_000_AsBinary", answer)
    first, second = g.as_binary(), g.as_binary()
    if answer is None:
        assert first is None and second is None
    else:
        assert type(first) is bytearray and first == answer and first is not second


def test_other_results_of_geometry(geo):
    g = geo.make("CurvePolygon")
    geo.S.script(HOST["Geometry"], "call_000_ToSvg", "<svg/>")
    geo.S.script(HOST["Geometry"], "call_000_GetArea", 2.5)
    geo.S.script(HOST["Geometry"], "call_000_GetExtent", object_type="Zorvik.Gis.Unlisted")
    geo.S.script(HOST["Geometry"], "call_000_GetCentroid", object_type=GEO + "Point")
    geo.S.script(HOST["Geometry"], "call_000_GetConvexHull", object_type=GEO + "Polygon")
    geo.S.script(HOST["Geometry"], "get_CoordinateDimension", 3)
    assert g.to_svg(None) == "<svg/>" and g.get_area() == 2.5 and g.coordinate_dimension == 3
    assert type(g.get_extent()) is geo.clr.gis.Extent  # a class result: the declared class
    assert type(g.get_centroid()) is geo.geo.Point and type(g.get_convex_hull()) is geo.geo.Polygon
    geo.S.script(HOST["Geometry"], "getsa_Null", object_type=GEO + "Point")
    assert type(g.null) is geo.geo.Point  # the static field through an instance


VARIANT_CALLS = [
    ("as_text", [], {}, "call_000_AsText(%s)"),
    ("as_text", ["WktVariant.ISO"], {}, "call_001_AsText(%s, 1)"),
    ("as_text", [], {"variant": "WktVariant.EXTENDED_POST_GIS"}, "call_001_AsText(%s, 2)"),
    ("as_text", ["WktVariant.SIMPLE_FEATURE_ACCESS_OUTDATED", None], {}, "call_002_AsText(%s, 0, null)"),
    ("as_text", [], {"format": "format", "variant": "WktVariant.ISO"},
     "call_002_AsText(%s, 1, Zorvik.Gis.NumericFormat)"),
    ("as_binary", [], {}, "call_000_AsBinary(%s)"),
    ("as_binary", ["WkbVariant.EXTENDED_POST_GIS"], {}, "call_001_AsBinary(%s, 2)"),
    ("as_binary", [], {"variant": "WkbVariant.SIMPLE_FEATURE_ACCESS_OUTDATED"}, "call_001_AsBinary(%s, 0)"),
]


def resolve(geo, value):
    if value == "format":
        return geo.tt.gn_wrap(geo.clr.gis.NumericFormat, geo.S.new_object("Zorvik.Gis.NumericFormat"))
    if isinstance(value, str) and value.split(".")[0] in ("WktVariant", "WkbVariant", "GeometryType"):
        enum, member = value.split(".")
        return getattr(getattr(geo.geo, enum), member)
    return value


@pytest.mark.parametrize("method, args, kwargs, entry", VARIANT_CALLS, ids=repr)
def test_variants_reach_net_as_their_values(geo, method, args, kwargs, entry):
    type_name = "MultiPolygon"
    g = geo.make(type_name)
    args = [resolve(geo, a) for a in args]
    kwargs = {k: resolve(geo, v) for k, v in kwargs.items()}
    geo.clear()
    getattr(g, method)(*args, **kwargs)
    assert geo.logged() == ["Geometry." + entry % (GEO + type_name)]


@pytest.mark.parametrize("method, arg, type_name", [
    ("as_text", 1, "int"), ("as_text", True, "bool"), ("as_text", "WkbVariant.ISO", "WkbVariant"),
    ("as_text", "GeometryType.POINT", "GeometryType"),
    ("as_binary", 1, "int"), ("as_binary", "WktVariant.ISO", "WktVariant"),
])
def test_variants_refuse_plain_ints_and_other_enumerations(geo, method, arg, type_name):
    g = geo.make("Point")
    geo.clear()
    with pytest.raises(TypeError) as info:
        getattr(g, method)(resolve(geo, arg))
    enum = "WktVariant" if method == "as_text" else "WkbVariant"
    refused = "can't build %s value from '%s'" % (enum, type_name)
    more = [refused] if method == "as_text" else []
    assert info.value.args == (["function takes at most 0 arguments (1 given)", refused] + more,)
    assert geo.S.call_log() == []


# ---- overload choices ---------------------------------------------------------------------------

CHOICES = [
    ("within", [None], "call_000_Within(%s, null)"),
    ("within", ["Extent"], "call_000_Within(%s, Zorvik.Gis.Extent)"),
    ("within", ["Point"], "call_001_Within(%s, 0:Zorvik.Gis.Geometries.Point)"),
    ("within", ["ILineString"], "call_001_Within(%s, 0:Zorvik.Gis.Geometries.LineString)"),
    ("intersects", [None], "call_000_Intersects(%s, null)"),
    ("intersects", ["MultiPolygon"], "call_001_Intersects(%s, 0:Zorvik.Gis.Geometries.MultiPolygon)"),
    ("union", [None], "call_000_Union(%s, 0:null)"),
    ("union", ["Polygon"], "call_000_Union(%s, 0:Zorvik.Gis.Geometries.Polygon)"),
    ("union", ["[geometries]"], "call_001_Union(%s, 2:py)"),
    ("union", ["(geometries)"], "call_001_Union(%s, 3:py)"),
    ("union", [[]], "call_001_Union(%s, 2:py)"),
]


def argument(geo, what):
    if what == "Extent":
        return geo.tt.gn_wrap(geo.clr.gis.Extent, geo.S.new_object("Zorvik.Gis.Extent"))
    if what == "ILineString":
        return geo.make("ILineString", GEO + "LineString")
    if what == "[geometries]":
        return [geo.make("Point"), None]
    if what == "(geometries)":
        return (geo.make("Polygon"),)
    if isinstance(what, str):
        return geo.make(what)
    return what


@pytest.mark.parametrize("method, args, entry", CHOICES, ids=repr)
def test_overload_choice(geo, method, args, entry):
    type_name = "CompoundCurve"
    g = geo.make(type_name)
    args = [argument(geo, a) for a in args]
    geo.clear()
    getattr(g, method)(*args)
    assert geo.logged() == ["Geometry." + entry % (GEO + type_name)]


@pytest.mark.parametrize("method, arg, messages", [
    ("within", 5, ["can't build Extent value from 'int'", "can't build IGeometry value from 'int'"]),
    ("intersects", "g", ["can't build Extent value from 'str'", "can't build IGeometry value from 'str'"]),
    ("union", 5, ["can't build IGeometry value from 'int'", "can't build List value from 'int'"]),
])
def test_overload_refusals(geo, method, arg, messages):
    g = geo.make("Point")
    with pytest.raises(TypeError) as info:
        getattr(g, method)(arg)
    assert info.value.args == (messages,)


@pytest.fixture
def measure(geo):
    return lambda: geo.tt.gn_wrap(geo.clr.gis.rendering.Measurement,
                                  geo.S.new_object("Zorvik.Gis.Rendering.Measurement", struct=True))


def test_as_image(geo, measure):
    g = geo.make("Polygon")
    path = geo.tt.gn_wrap(geo.clr.gis.AbstractPath, geo.S.new_object("Zorvik.Gis.AbstractPath"))
    w, h = measure(), measure()
    geo.S.script(HOST["Geometry"], "call_002_AsImage", object_type="System.IO.MemoryStream")
    geo.clear()
    stream = g.as_image(w, h, None, None)
    assert type(stream) is geo.clr.gis._wrpgen._interop._StreamWrapper
    assert g.as_image("out.png", w, h, None, None) is None
    assert g.as_image(None, w, h, None, None) is None
    assert g.as_image(path, width=w, height=h, renderer=None, symbolizer=None) is None
    measurement = "1:Zorvik.Gis.Rendering.Measurement"
    target = GEO + "Polygon"
    assert geo.logged() == [
        "Geometry.call_002_AsImage(%s, %s, %s, null, null)" % (target, measurement, measurement),
        'Geometry.call_001_AsImage(%s, "out.png", %s, %s, null, null)' % (target, measurement, measurement),
        "Geometry.call_000_AsImage(%s, null, %s, %s, null, null)" % (target, measurement, measurement),
        "Geometry.call_000_AsImage(%s, Zorvik.Gis.AbstractPath, %s, %s, null, null)" % (target, measurement,
                                                                                          measurement)]
    del stream


@pytest.mark.parametrize("args, messages", [
    (["wh"], ["can't build AbstractPath value from 'zorvik.gis.rendering.Measurement'",
              "can't build String from 'zorvik.gis.rendering.Measurement'",
              "function missing required argument 'renderer' (pos 3)"]),
    ([None, None, None, None], ["can't build Measurement value from 'NoneType'"] * 3),
    (["out.png", None, None, None, None], ["can't build AbstractPath value from 'str'",
                                           "can't build Measurement value from 'NoneType'",
                                           "function takes at most 4 arguments (5 given)"]),
])
def test_as_image_refusals(geo, measure, args, messages):
    g = geo.make("Point")
    if args == ["wh"]:
        args = [measure(), measure()]
    geo.clear()
    with pytest.raises(TypeError) as info:
        g.as_image(*args)
    assert info.value.args == (messages,)
    assert geo.logged() == []


# ---- the static field null ----------------------------------------------------------------------

def test_null_is_read_anew_each_time(geo):
    geo.S.script(HOST["Geometry"], "getsa_Null", object_type=GEO + "Point", text="empty")
    geo.clear()
    a, b, c = geo.geo.Geometry.null, geo.geo.Geometry.null, geo.geo.MultiPolygon.null
    assert type(a) is type(b) is type(c) is geo.geo.Point and str(a) == "empty"
    assert a is not b and len({geo.tt.handle(x) for x in (a, b, c)}) == 3
    assert [c for c in geo.calls() if c.endswith("getsa_Null")] == ["Geometry.getsa_Null"] * 3
    geo.S.script(HOST["Geometry"], "getsa_Null", object_type=GEO + "Unregistered")
    assert type(geo.geo.Geometry.null) is geo.geo.IGeometry
    geo.S.script(HOST["Geometry"], "getsa_Null", None)
    assert geo.geo.Geometry.null is None
    with pytest.raises(TypeError, match="immutable type"):
        geo.geo.Geometry.null = None
    with pytest.raises(AttributeError, match="read-only"):
        geo.make("Point").null = None


# ---- clone and to_editable ----------------------------------------------------------------------

@pytest.mark.parametrize("type_name", CLASSES)
@pytest.mark.parametrize("run_time", [GEO + "MultiPolygon", GEO + "Point", None])
def test_clone_is_a_geometry_and_to_editable_the_declared_class(geo, type_name, run_time):
    # every class lists both but Curve and Surface, which take clone from Geometry
    clone_host = "Geometry" if type_name in ("Curve", "Surface") else type_name
    editable = type_name
    g = geo.make(type_name)
    for host, delegate in ((clone_host, "call_000_Clone"), (editable, "call_000_ToEditable")):
        if run_time:
            geo.S.script(HOST[host], delegate, object_type=run_time, text="copy")
        else:
            geo.S.script(HOST[host], delegate, None)
    geo.clear()
    clone, edited = g.clone(), g.to_editable()
    assert geo.logged() == ["%s.call_000_Clone(%s)" % (clone_host, GEO + type_name),
                            "%s.call_000_ToEditable(%s)" % (editable, GEO + type_name)]
    if run_time is None:
        assert clone is None and edited is None
        return
    assert type(clone) is geo.geo.Geometry and type(edited) is getattr(geo.geo, editable)
    assert geo.run_time(clone) == geo.run_time(edited) == run_time


# Geometry's gives an IGeometry, Curve's an ILineString, Surface's an IPolygon result
@pytest.mark.parametrize("type_name, host, run_time, expected", [
    ("Geometry", "Geometry", GEO + "CurvePolygon", "CurvePolygon"),
    ("Point", "Geometry", GEO + "Point", "Point"),
    ("LineString", "Curve", GEO + "LinearRing", "LinearRing"),
    ("CompoundCurve", "Curve", GEO + "CircularString", "ILineString"),  # lists no ILineString
    ("CircularString", "Curve", GEO + "LineString", "LineString"),
    ("Polygon", "Surface", GEO + "Polygon", "Polygon"),
    ("CurvePolygon", "Surface", GEO + "CurvePolygon", "IPolygon"),       # lists no IPolygon
    ("Surface", "Surface", GEO + "Unregistered", "IPolygon"),
])
def test_to_linear_geometry_narrows_its_result(geo, type_name, host, run_time, expected):
    g = geo.make(type_name)
    for delegate in ("call_000_ToLinearGeometry", "call_001_ToLinearGeometry"):
        geo.S.script(HOST[host], delegate, object_type=run_time)
    geo.clear()
    got = [g.to_linear_geometry(), g.to_linear_geometry(0.25), g.to_linear_geometry(tolerance=2)]
    assert [type(r) for r in got] == [getattr(geo.geo, expected)] * 3
    target = GEO + type_name
    assert geo.logged() == ["%s.call_000_ToLinearGeometry(%s)" % (host, target),
                            "%s.call_001_ToLinearGeometry(%s, 0.25)" % (host, target),
                            "%s.call_001_ToLinearGeometry(%s, 2)" % (host, target)]


def test_curve_and_surface_members(geo):
    c, s = geo.make("Curve", GEO + "LineString"), geo.make("Surface", GEO + "Polygon")
    geo.S.script(HOST["Curve"], "get_StartPoint", object_type=GEO + "Point")
    geo.S.script(HOST["Curve"], "get_IsClosed", True)
    geo.S.script(HOST["Curve"], "get_Dimension", 1)
    geo.S.script(HOST["Surface"], "get_Dimension", 2)
    geo.S.script(HOST["Surface"], "call_000_GetPointOnSurface", object_type=GEO + "Point")
    geo.clear()
    assert type(c.start_point) is geo.geo.Point and c.end_point is None and c.is_closed is True
    assert c.dimension is geo.geo.GeometryDimension.LINE and s.dimension is geo.geo.GeometryDimension.SURFACE
    assert type(s.get_point_on_surface()) is geo.geo.Point
    c.reverse()
    assert [e for e in geo.logged() if "Dimension" not in e] == [
        "Curve.get_StartPoint(%sLineString)" % GEO, "Curve.get_EndPoint(%sLineString)" % GEO,
        "Curve.get_IsClosed(%sLineString)" % GEO, "Surface.call_000_GetPointOnSurface(%sPolygon)" % GEO,
        "Curve.call_000_Reverse(%sLineString)" % GEO]


# ---- members of Geometry on the derived classes -------------------------------------------------

GEOMETRY_MEMBERS = [
    ("round_xy", [-2 ** 31], "call_000_RoundXY(%s, -2147483648)"),
    ("round_m", [2 ** 31 - 1], "call_000_RoundM(%s, 2147483647)"),
    ("get_buffer", [1, 8], "call_000_GetBuffer(%s, 1, 8)"),
    ("relate", [None, "T*F**FFF*"], 'call_000_Relate(%s, 0:null, "T*F**FFF*")'),
    ("to_svg", [None], "call_000_ToSvg(%s, null)"),
    ("get_distance_to", [None], "call_000_GetDistanceTo(%s, 0:null)"),
]


@pytest.mark.parametrize("type_name", ["Point", "LinearRing", "CurvePolygon", "MultiLineString"])
@pytest.mark.parametrize("method, args, entry", GEOMETRY_MEMBERS)
def test_geometry_members_on_derived_classes(geo, type_name, method, args, entry):
    g = geo.make(type_name)
    geo.clear()
    getattr(g, method)(*args)
    assert geo.logged() == ["Geometry." + entry % (GEO + type_name)]


def test_geometry_property_and_argument_refusals(geo):
    g = geo.make("Polygon")
    geo.clear()
    refusals = [
        (lambda: setattr(g, "has_z", 1), (TypeError, ("can't build bool from 'int'",))),
        (lambda: setattr(g, "has_m", None), (TypeError, ("can't build bool from 'NoneType'",))),
        (lambda: delattr(g, "has_z"), (ValueError, ("elements removing not supported",))),
        (lambda: setattr(g, "is_empty", True), (AttributeError, None)),
        (lambda: g.round_xy(2 ** 31), (OverflowError, ("value '2147483648' is out of the INT32 range",))),
        (lambda: g.round_z("1"), (TypeError, ("integer argument expected, got 'str'",))),
        (lambda: g.get_buffer(1, 2 ** 31), (OverflowError, ("value '2147483648' is out of the INT32 range",))),
        (lambda: g.get_distance_to(5), (TypeError, ("can't build IGeometry value from 'int'",))),
    ]
    for fn, (error, args) in refusals:
        got = raised(fn)
        assert got is not None and got[0] is error and (args is None or got[1] == args), fn
    assert geo.S.call_log() == []


# ---- Point --------------------------------------------------------------------------------------

POINT_CONSTRUCTORS = [
    ([], {}, "ctor_000_Point()"),
    ([1, 2], {}, "ctor_001_Point(1, 2)"),
    ([1.5, -2e-300], {}, "ctor_001_Point(1.5, -2e-300)"),
    ([2 ** 63, -2 ** 63], {}, "ctor_001_Point(9223372036854775808, -9223372036854775808)"),
    ([2 ** 64 - 1, 0.0], {}, "ctor_001_Point(18446744073709551616, 0)"),
    ([1, 2, 3], {}, "ctor_002_Point(1, 2, 3)"),
    ([], {"x": 1, "y": 2, "z": 3}, "ctor_002_Point(1, 2, 3)"),
    ([1, 2, 3, 4], {}, "ctor_003_Point(1, 2, 3, 4)"),
    ([], {"m": 4, "z": 3, "y": 2, "x": 1}, "ctor_003_Point(1, 2, 3, 4)"),
    (["Point"], {}, "ctor_004_Point(0:Zorvik.Gis.Geometries.Point)"),
    (["IPoint"], {}, "ctor_004_Point(0:Zorvik.Gis.Geometries.Point)"),
    (["assignable"], {}, "ctor_004_Point(0:Zorvik.Gis.Elsewhere)"),
    ([None], {}, "ctor_004_Point(0:null)"),
    ([], {"other": None}, "ctor_004_Point(0:null)"),
]


def point_argument(geo, what):
    if what == "Point":
        return geo.make("Point")
    if what == "IPoint":
        return geo.make("IPoint", GEO + "Point")
    if what == "assignable":
        return geo.tt.gn_wrap(geo.clr.gis.Extent, geo.S.new_object("Zorvik.Gis.Elsewhere",
                                                                   assignable=[GEO + "IPoint"]))
    return what


@pytest.mark.parametrize("args, kwargs, entry", POINT_CONSTRUCTORS)
def test_point_constructors(geo, args, kwargs, entry):
    args = [point_argument(geo, a) for a in args]
    geo.clear()
    p = geo.geo.Point(*args, **kwargs)
    assert type(p) is geo.geo.Point and geo.run_time(p) == GEO + "Point"
    assert geo.logged() == ["Point." + entry]


@pytest.mark.parametrize("args, kwargs, messages", [
    ([], {"x": 1, "y": 2, "m": 4}, ["function takes at most 0 keyword arguments (3 given)",
                                    "function takes at most 2 keyword arguments (3 given)",
                                    "function missing required argument 'z' (pos 3)",
                                    "function missing required argument 'z' (pos 3)",
                                    "function takes at most 1 keyword argument (3 given)"]),
    ([1], {}, ["function takes at most 0 arguments (1 given)"] + ["function missing required argument 'y' (pos 2)"] * 3
     + ["can't build IPoint value from 'int'"]),
    (["a", "b"], {}, ["function takes at most 0 arguments (2 given)"] + ["numeric argument expected, got 'str'"] * 3
     + ["function takes at most 1 argument (2 given)"]),
    ([True, 2], {}, ["function takes at most 0 arguments (2 given)"] + ["numeric argument expected, got 'bool'"] * 3
     + ["function takes at most 1 argument (2 given)"]),
    ([2 ** 64, 0], {}, ["function takes at most 0 arguments (2 given)"] + ["int too big to convert"] * 3
     + ["function takes at most 1 argument (2 given)"]),
    (["LineString"], {}, ["function takes at most 0 arguments (1 given)"]
     + ["numeric argument expected, got 'LineString'"] * 3 + ["can't build IPoint value from 'LineString'"]),
])
def test_point_constructor_refusals(geo, args, kwargs, messages):
    args = [geo.make("LineString") if a == "LineString" else a for a in args]
    geo.clear()
    with pytest.raises(TypeError) as info:
        geo.geo.Point(*args, **kwargs)
    want = [m.replace("'LineString'", "'zorvik.gis.geometries.LineString'") for m in messages]
    assert info.value.args == (want,)
    assert [c for c in geo.calls() if c.startswith("Point.")] == []


def test_point_properties(geo):
    p = geo.make("Point")
    geo.clear()
    p.x, p.y, p.z, p.m = 1, -2.5, 2 ** 53 + 1, float("inf")
    assert (p.x, p.y, p.z, p.m) == (1.0, -2.5, 2.0 ** 53, float("inf"))
    assert all(type(v) is float for v in (p.x, p.y, p.z, p.m))
    p.has_m = True
    p.spatial_reference_system = None
    assert geo.logged()[:4] == ["Point.set_X(%sPoint, 1)" % GEO, "Point.set_Y(%sPoint, -2.5)" % GEO,
                                "Point.set_Z(%sPoint, 9007199254740992)" % GEO, "Point.set_M(%sPoint, inf)" % GEO]
    assert geo.logged()[-2:] == ["Point.set_HasM(%sPoint, 1)" % GEO,
                                 "Point.set_SpatialReferenceSystem(%sPoint, null)" % GEO]
    geo.clear()
    for fn, error, message in [
        (lambda: setattr(p, "x", True), TypeError, "numeric argument expected, got 'bool'"),
        (lambda: setattr(p, "y", "1"), TypeError, "numeric argument expected, got 'str'"),
        (lambda: setattr(p, "z", 2 ** 64), OverflowError, "int too big to convert"),
        (lambda: setattr(p, "m", -2 ** 63 - 1), OverflowError, "can't convert negative int to unsigned"),
        (lambda: setattr(p, "has_m", 1), TypeError, "can't build bool from 'int'"),
        (lambda: delattr(p, "x"), ValueError, "elements removing not supported"),
        (lambda: delattr(p, "spatial_reference_system"), ValueError, "elements removing not supported"),
        (lambda: setattr(p, "dimension", None), AttributeError, None),
    ]:
        got = raised(fn)
        assert got is not None and got[0] is error and (message is None or got[1] == (message,)), fn
    assert geo.S.call_log() == []
    assert p.x == 1.0


def test_point_methods(geo):
    p, q = geo.make("Point"), geo.make("Point", text="q")
    line = geo.make("LineString")
    geo.S.script(HOST["Point"], "call_000_Equals", True)
    geo.clear()
    assert p.equals(q) is True and p.equals(other=None) is True
    p.set_empty()
    with pytest.raises(TypeError, match=exact("can't build IPoint value from 'int'")):
        p.equals(3)
    with pytest.raises(TypeError, match=exact("can't build IPoint value from 'zorvik.gis.geometries.LineString'")):
        p.equals(line)
    assert geo.logged() == ["Point.call_000_Equals(%sPoint, 0:%sPoint)" % (GEO, GEO),
                            "Point.call_000_Equals(%sPoint, 0:null)" % GEO, "Point.call_000_SetEmpty(%sPoint)" % GEO]
    geo.S.script(HOST["Point"], "get_GeometryType", 2)
    geo.S.script(HOST["Point"], "get_Dimension", 0)
    assert p.geometry_type is geo.geo.GeometryType.POINT and p.dimension is geo.geo.GeometryDimension.POINT


def test_point_net_failure_keeps_the_handle(geo):
    p = geo.make("Point")
    h = geo.tt.handle(p)
    geo.S.set_throw(HOST["Point"], "set_X", *BOOM)
    with pytest.raises(RuntimeError, match=exact(PROXY % BOOM)):
        p.x = 1
    geo.S.set_throw(HOST["Point"], "ctor_001_Point", *BOOM)
    with pytest.raises(RuntimeError, match=exact(PROXY % BOOM)):
        geo.geo.Point(1, 2)
    assert geo.tt.handle(p) == h


# ---- polygons -----------------------------------------------------------------------------------

def ring(geo, what):
    """A constructor or member argument named in a table."""
    if what is None or not isinstance(what, str):
        return what
    if what.startswith("["):
        return [ring(geo, w) for w in what[1:-1].split(",")]
    if what.startswith("("):
        return tuple(ring(geo, w) for w in what[1:-1].split(","))
    if what == "ILinearRing":
        return geo.make("ILinearRing", GEO + "LinearRing")
    if what == "IPolygonOnly":  # a wrapped object .NET reports assignable to IPolygon alone
        return geo.tt.gn_wrap(geo.clr.gis.Extent, geo.S.new_object("Zorvik.Gis.Elsewhere",
                                                                   assignable=[GEO + "IPolygon"]))
    if what == "LineString+ring":
        return geo.make("LineString", assignable=[GEO + "ILinearRing"])
    return geo.make(what)


SURFACE_CONSTRUCTORS = [
    ("Polygon", [], {}, "ctor_000_Polygon()"),
    ("Polygon", ["LinearRing"], {}, "ctor_001_Polygon(0:%sLinearRing)" % GEO),
    ("Polygon", ["ILinearRing"], {}, "ctor_001_Polygon(0:%sLinearRing)" % GEO),
    ("Polygon", [None], {}, "ctor_001_Polygon(0:null)"),
    ("Polygon", ["LineString+ring"], {}, "ctor_001_Polygon(0:%sLineString)" % GEO),
    ("Polygon", ["LinearRing", "[LinearRing,LinearRing]"], {}, "ctor_002_Polygon(0:%sLinearRing, 2:py)" % GEO),
    ("Polygon", ["LinearRing", None], {}, "ctor_002_Polygon(0:%sLinearRing, 0:null)" % GEO),
    ("Polygon", [], {"exterior_ring": "LinearRing", "interior_rings": "(LinearRing)"},
     "ctor_002_Polygon(0:%sLinearRing, 2:py)" % GEO),
    ("Polygon", [], {"interior_rings": None, "exterior_ring": None}, "ctor_002_Polygon(0:null, 0:null)"),
    ("CurvePolygon", [], {}, "ctor_000_CurvePolygon()"),
    ("CurvePolygon", ["LineString"], {}, "ctor_001_CurvePolygon(0:%sLineString)" % GEO),
    ("CurvePolygon", ["CircularString"], {}, "ctor_001_CurvePolygon(0:%sCircularString)" % GEO),
    ("CurvePolygon", ["CompoundCurve", "[LinearRing,CircularString]"], {},
     "ctor_002_CurvePolygon(0:%sCompoundCurve, 2:py)" % GEO),
    ("CurvePolygon", [], {"exterior_ring": "LinearRing", "interior_rings": None},
     "ctor_002_CurvePolygon(0:%sLinearRing, 0:null)" % GEO),
]


@pytest.mark.parametrize("type_name, args, kwargs, entry", SURFACE_CONSTRUCTORS)
def test_surface_constructors(geo, type_name, args, kwargs, entry):
    args = [ring(geo, a) for a in args]
    kwargs = {k: ring(geo, v) for k, v in kwargs.items()}
    geo.clear()
    s = getattr(geo.geo, type_name)(*args, **kwargs)
    assert type(s) is getattr(geo.geo, type_name) and geo.run_time(s) == GEO + type_name
    assert geo.logged() == ["%s.%s" % (type_name, entry)]


@pytest.mark.parametrize("type_name, args, messages", [
    ("Polygon", ["LineString"], ["function takes at most 0 arguments (1 given)"]
     + ["can't build ILinearRing value from 'zorvik.gis.geometries.LineString'"] * 2),
    ("Polygon", ["Point"], ["function takes at most 0 arguments (1 given)"]
     + ["can't build ILinearRing value from 'zorvik.gis.geometries.Point'"] * 2),
    ("Polygon", ["LinearRing", 5], ["function takes at most 0 arguments (2 given)",
                                    "function takes at most 1 argument (2 given)",
                                    "can't build IEnumerable value from 'int'"]),
    ("CurvePolygon", ["Point"], ["function takes at most 0 arguments (1 given)"]
     + ["can't build ICurve value from 'zorvik.gis.geometries.Point'"] * 2),
    ("CurvePolygon", ["Polygon"], ["function takes at most 0 arguments (1 given)"]
     + ["can't build ICurve value from 'zorvik.gis.geometries.Polygon'"] * 2),
])
def test_surface_constructor_refusals(geo, type_name, args, messages):
    args = [ring(geo, a) for a in args]
    geo.clear()
    with pytest.raises(TypeError) as info:
        getattr(geo.geo, type_name)(*args)
    assert info.value.args == (messages,)
    assert [e for e in geo.logged() if e.startswith(type_name + ".ctor")] == []


@pytest.mark.parametrize("type_name, arg, delegate", [
    ("Polygon", "Polygon", "call_000_Equals"),          # ICurvePolygon is tried first
    ("Polygon", "CurvePolygon", "call_000_Equals"),
    ("Polygon", "IPolygon", "call_000_Equals"),         # IPolygon lists ICurvePolygon
    ("Polygon", None, "call_000_Equals"),
    ("Polygon", "IPolygonOnly", "call_001_Equals"),     # refused as ICurvePolygon, taken as IPolygon
    ("CurvePolygon", "Polygon", "call_000_Equals"),
])
def test_polygon_equals_order(geo, type_name, arg, delegate):
    s = geo.make(type_name)
    other = geo.make("IPolygon", GEO + "Polygon") if arg == "IPolygon" else ring(geo, arg)
    geo.S.script(HOST[type_name], delegate, True)
    geo.clear()
    assert s.equals(other) is True
    assert [e.split("(")[0] for e in geo.logged()] == ["%s.%s" % (type_name, delegate)]


def test_polygon_equals_refusal(geo):
    with pytest.raises(TypeError) as info:
        geo.make("Polygon").equals(geo.make("LineString"))
    assert info.value.args == (["can't build ICurvePolygon value from 'zorvik.gis.geometries.LineString'",
                                "can't build IPolygon value from 'zorvik.gis.geometries.LineString'"],)


@pytest.mark.parametrize("type_name, run_time, expected", [
    ("Polygon", "LinearRing", "LinearRing"),
    ("Polygon", "CircularString", "ILinearRing"),     # lists no ILinearRing
    ("Polygon", None, None),
    ("CurvePolygon", "CircularString", "CircularString"),
    ("CurvePolygon", "LinearRing", "LinearRing"),
    ("CurvePolygon", "CompoundCurve", "CompoundCurve"),
    ("CurvePolygon", "Point", "ICurve"),               # lists no ICurve
    ("CurvePolygon", None, None),
])
def test_rings_come_back_as_registered_types(geo, type_name, run_time, expected):
    s = geo.make(type_name)
    for delegate in ("get_ExteriorRing", "call_000_GetInteriorRing"):
        if run_time:
            geo.S.script(HOST[type_name], delegate, object_type=GEO + run_time, text="ring")
        else:
            geo.S.script(HOST[type_name], delegate, None)
    got = [s.exterior_ring, s.get_interior_ring(0), s.get_interior_ring(index=1)]
    if expected is None:
        assert got == [None] * 3
    else:
        assert [type(r) for r in got] == [getattr(geo.geo, expected)] * 3 and str(got[0]) == "ring"


@pytest.mark.parametrize("type_name", ["Polygon", "CurvePolygon"])
def test_polygon_ring_members(geo, type_name):
    s = geo.make(type_name)
    r = geo.make("LinearRing")
    geo.S.script(HOST[type_name], "get_InteriorRingsCount", 3)
    geo.clear()
    s.get_interior_ring(-1)
    s.get_interior_ring(2 ** 31 - 1)
    s.add_interior_ring(r)
    s.add_interior_ring(ring=None)
    s.exterior_ring = r
    s.exterior_ring = None
    assert s.interior_rings_count == 3
    me = GEO + type_name
    assert geo.logged() == [
        "%s.call_000_GetInteriorRing(%s, -1)" % (type_name, me),
        "%s.call_000_GetInteriorRing(%s, 2147483647)" % (type_name, me),
        "%s.call_000_AddInteriorRing(%s, 0:%sLinearRing)" % (type_name, me, GEO),
        "%s.call_000_AddInteriorRing(%s, 0:null)" % (type_name, me),
        "%s.set_ExteriorRing(%s, 0:%sLinearRing)" % (type_name, me, GEO),
        "%s.set_ExteriorRing(%s, 0:null)" % (type_name, me),
        "%s.get_InteriorRingsCount(%s)" % (type_name, me)]
    geo.clear()
    interface = "ILinearRing" if type_name == "Polygon" else "ICurve"
    for fn, error, message in [
        (lambda: s.get_interior_ring(2 ** 31), OverflowError, "value '2147483648' is out of the INT32 range"),
        (lambda: s.get_interior_ring(-2 ** 31 - 1), OverflowError, "value '-2147483649' is out of the INT32 range"),
        (lambda: s.get_interior_ring("1"), TypeError, "integer argument expected, got 'str'"),
        (lambda: s.add_interior_ring(5), TypeError, "can't build %s value from 'int'" % interface),
        (lambda: setattr(s, "exterior_ring", 5), TypeError, "can't build %s value from 'int'" % interface),
        (lambda: delattr(s, "exterior_ring"), ValueError, "elements removing not supported"),
    ]:
        assert raised(fn) == (error, (message,)), fn
    assert geo.S.call_log() == []


def test_only_the_curve_polygon_takes_any_curve(geo):
    line = geo.make("LineString")
    p, c = geo.make("Polygon"), geo.make("CurvePolygon")
    geo.clear()
    with pytest.raises(TypeError, match=exact("can't build ILinearRing value from 'zorvik.gis.geometries.LineString'")):
        p.exterior_ring = line
    c.exterior_ring = line
    assert geo.logged() == ["CurvePolygon.set_ExteriorRing(%sCurvePolygon, 0:%sLineString)" % (GEO, GEO)]
    assert [e for e in geo.calls() if e.endswith("btp_IsAssignable")] == [
        "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries.WrpCs_ILinearR_0FAA222E.btp_IsAssignable"]


# ---- collections --------------------------------------------------------------------------------

@pytest.mark.parametrize("type_name", COLLECTIONS)
def test_collection_constructors_take_no_arguments(geo, type_name):
    cls = getattr(geo.geo, type_name)
    p = geo.make("Point")
    geo.clear()
    c = cls()
    assert type(c) is cls and geo.run_time(c) == GEO + type_name
    assert geo.logged() == ["%s.ctor_000_%s()" % (type_name, type_name)]
    for args, kwargs, message in (((p,), {}, "function takes at most 0 arguments (1 given)"),
                                  (([p],), {}, "function takes at most 0 arguments (1 given)"),
                                  ((), {"geometries": [p]}, "function takes at most 0 keyword arguments (1 given)")):
        with pytest.raises(TypeError, match=exact(message)):
            cls(*args, **kwargs)
    assert len(geo.logged()) == 1


COLLECTION_EDITS = [
    ("add", ["Point"], "call_000_Add(%s, 0:%sPoint)" % ("%s", GEO)),
    ("add", ["Polygon"], "call_000_Add(%s, 0:%sPolygon)" % ("%s", GEO)),
    ("add", ["ILineString"], "call_000_Add(%s, 0:%sLineString)" % ("%s", GEO)),
    ("add", [None], "call_000_Add(%s, 0:null)"),
    ("add_range", ["[Point,Polygon]"], "call_000_AddRange(%s, 2:py)"),
    ("add_range", ["(Point)"], "call_000_AddRange(%s, 2:py)"),
    ("add_range", ["MultiPoint"], "call_000_AddRange(%s, 0:%sMultiPoint)" % ("%s", GEO)),
    ("add_range", [None], "call_000_AddRange(%s, 0:null)"),
    ("remove_at", [-1], "call_000_RemoveAt(%s, -1)"),
    ("remove_at", [2 ** 31 - 1], "call_000_RemoveAt(%s, 2147483647)"),
    ("set_empty", [], "call_000_SetEmpty(%s)"),
    ("equals", ["MultiPolygon"], "call_000_Equals(%s, 0:%sMultiPolygon)" % ("%s", GEO)),
    ("get_point_on_surface", [], "call_000_GetPointOnSurface(%s)"),
]


def member_argument(geo, what):
    if what == "ILineString":
        return geo.make("ILineString", GEO + "LineString")
    return ring(geo, what)


@pytest.mark.parametrize("type_name", COLLECTIONS)
@pytest.mark.parametrize("method, args, entry", COLLECTION_EDITS, ids=repr)
def test_collection_members_run_on_the_collection_host(geo, type_name, method, args, entry):
    c = geo.make(type_name)
    args = [member_argument(geo, a) for a in args]
    geo.clear()
    getattr(c, method)(*args)
    assert geo.logged() == ["GeometryCollection." + entry % (GEO + type_name)]
    assert not any(e.endswith("btp_IsAssignable") for e in geo.calls())  # geometries are taken by their marks


@pytest.mark.parametrize("method, arg, error, message", [
    ("add", 3, TypeError, "can't build IGeometry value from 'int'"),
    ("add", "POINT (1 2)", TypeError, "can't build IGeometry value from 'str'"),
    ("add_range", 5, TypeError, "can't build IEnumerable value from 'int'"),
    ("remove_at", 2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
    ("remove_at", "1", TypeError, "integer argument expected, got 'str'"),
    ("remove_at", 1.0, TypeError, "integer argument expected, got 'float'"),
    ("equals", 5, TypeError, "can't build IGeometryCollection value from 'int'"),
])
def test_collection_member_refusals(geo, method, arg, error, message):
    c = geo.make("MultiSurface")
    geo.clear()
    with pytest.raises(error, match=exact(message)):
        getattr(c, method)(arg)
    assert geo.S.call_log() == []


MEMBERS = ["Point", "LineString", None, "MultiPolygon", "CurvePolygon", "Unregistered"]


def member_tags(geo, got):
    return [None if g is None else (type(g).__name__, str(g)) for g in got]


@pytest.mark.parametrize("type_name", COLLECTIONS)
def test_collection_items_are_the_most_derived_wrappers(geo, type_name):
    c = geo.make(type_name, children=MEMBERS)
    want = [None if m is None else ("IGeometry" if m == "Unregistered" else m, m) for m in MEMBERS]
    geo.clear()
    assert member_tags(geo, [c[i] for i in range(6)]) == want
    assert member_tags(geo, c[0:6]) == want
    assert member_tags(geo, c[5:1:-2]) == [want[5], want[3]]
    assert c[5:5] == [] and c[3:1] == []
    assert member_tags(geo, c) == want
    assert type(iter(c)).__name__ == "_IterWrapper_A2577A3F"
    # every class reads through GeometryCollection's indexer on its own handle
    assert geo.logged() == ["GeometryCollection." + e for e in (
        ["btp_SqGetItem(%d)" % i for i in range(6)] + ["btp_SqGetItemNoCheck(%d)" % i for i in (0, 1, 2, 3, 4, 5, 5, 3)])]


@pytest.mark.parametrize("key, sent, error, match", [
    (2, "btp_SqGetItem(2)", IndexError, exact("list index out of range")),
    (-1, "btp_SqGetItem(2147483646)", IndexError, exact("list index out of range")),
    (2 ** 31, None, OverflowError, int32_message(2 ** 31)),
    ("0", None, TypeError, exact("list indices must be integers or slices, not str")),
    (1.0, None, TypeError, exact("list indices must be integers or slices, not float")),
    (slice(1, 3), "btp_SqGetItemNoCheck(2)", RuntimeError, "ArgumentOutOfRangeException"),
])
def test_collection_index_errors(geo, key, sent, error, match):
    c = geo.make("MultiPolygon", children=["Polygon", "Polygon"])
    geo.clear()
    with pytest.raises(error, match=match):
        c[key]
    log = geo.logged()
    assert (log[-1:] if sent else log) == (["GeometryCollection." + sent] if sent else [])


def test_collections_have_no_length_and_no_assignment(geo):
    c = geo.make("MultiPoint", children=["Point"])
    p = geo.make("Point")
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis.geometries.MultiPoint' has no len()")):
        len(c)
    with pytest.raises(TypeError, match="does not support item assignment"):
        c[0] = p
    with pytest.raises(TypeError, match="doesn't support item deletion"):
        del c[0]
    geo.S.script(HOST["GeometryCollection"], "get_Count", 1)
    geo.clear()
    assert c.count == 1 and p not in c  # membership iterates: a new wrapper is never the same object
    assert geo.logged()[0] == "GeometryCollection.get_Count(%sMultiPoint)" % GEO


@pytest.mark.parametrize("type_name, args, host, delegate", [
    ("GeometryCollection", [], "GeometryCollection", "call_000_ToLinearGeometry"),
    ("GeometryCollection", [0.5], "GeometryCollection", "call_001_ToLinearGeometry"),
    ("MultiPoint", [], "GeometryCollection", "call_000_ToLinearGeometry"),
    ("MultiCurve", [], "MultiCurve", "call_001_ToLinearGeometry"),  # the tolerance overload comes first
    ("MultiCurve", [0.5], "MultiCurve", "call_000_ToLinearGeometry"),
    ("MultiLineString", [], "MultiCurve", "call_001_ToLinearGeometry"),
    ("MultiLineString", [0.5], "MultiCurve", "call_000_ToLinearGeometry"),
    ("MultiSurface", [], "MultiSurface", "call_000_ToLinearGeometry"),
    ("MultiSurface", [0.5], "MultiSurface", "call_001_ToLinearGeometry"),
    ("MultiPolygon", [0.5], "MultiSurface", "call_001_ToLinearGeometry"),
])
def test_to_linear_geometry_overload_order(geo, type_name, args, host, delegate):
    c = geo.make(type_name)
    geo.clear()
    c.to_linear_geometry(*args)
    tail = ", 0.5" if args else ""
    assert geo.logged() == ["%s.%s(%s%s)" % (host, delegate, GEO + type_name, tail)]


@pytest.mark.parametrize("type_name, tolerance_first", [("GeometryCollection", False), ("MultiCurve", True),
                                                         ("MultiLineString", True), ("MultiSurface", False)])
def test_to_linear_geometry_messages_in_overload_order(geo, type_name, tolerance_first):
    messages = ["function takes at most 0 keyword arguments (1 given)", "numeric argument expected, got 'str'"]
    with pytest.raises(TypeError) as info:
        geo.make(type_name).to_linear_geometry(tolerance="x")
    assert info.value.args == (messages[::-1] if tolerance_first else messages,)


@pytest.mark.parametrize("type_name, host, run_time, expected", [
    ("GeometryCollection", "GeometryCollection", "MultiPoint", "MultiPoint"),
    ("MultiPoint", "GeometryCollection", "GeometryCollection", "GeometryCollection"),
    ("MultiCurve", "MultiCurve", "MultiLineString", "MultiLineString"),
    ("MultiLineString", "MultiCurve", "MultiCurve", "IMultiLineString"),  # lists no IMultiLineString
    ("MultiSurface", "MultiSurface", "MultiPolygon", "MultiPolygon"),
    ("MultiPolygon", "MultiSurface", "Polygon", "IMultiPolygon"),
])
def test_to_linear_geometry_results(geo, type_name, host, run_time, expected):
    c = geo.make(type_name)
    for delegate in ("call_000_ToLinearGeometry", "call_001_ToLinearGeometry"):
        geo.S.script(HOST[host], delegate, object_type=GEO + run_time)
    assert type(c.to_linear_geometry()) is type(c.to_linear_geometry(1)) is getattr(geo.geo, expected)
    geo.S.script(HOST[host], "call_000_ToLinearGeometry", None)
    geo.S.script(HOST[host], "call_001_ToLinearGeometry", None)
    assert c.to_linear_geometry() is None


def test_collection_properties(geo):
    c = geo.make("MultiLineString")
    geo.S.script(HOST["MultiCurve"], "get_IsClosed", True)
    geo.S.script(HOST["MultiLineString"], "get_GeometryType", 11)
    geo.S.script(HOST["MultiCurve"], "get_Dimension", 1)
    geo.clear()
    assert c.is_closed is True and c.geometry_type is geo.geo.GeometryType.MULTI_LINE_STRING
    assert c.dimension is geo.geo.GeometryDimension.LINE
    c.has_m = False
    c.spatial_reference_system = None
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        c.has_m = 1
    me = GEO + "MultiLineString"
    assert geo.logged() == ["MultiCurve.get_IsClosed(%s)" % me, "MultiLineString.get_GeometryType(%s)" % me,
                            "MultiCurve.get_Dimension(%s)" % me, "GeometryCollection.set_HasM(%s, 0)" % me,
                            "GeometryCollection.set_SpatialReferenceSystem(%s, null)" % me]


# ---- hosts that cannot bind (fresh processes: a host binds once per process) ---------------------

def unbound(run_scenario, tmp_path, missing, steps):
    """What scenarios.class_unbound_host found for `steps` with the delegate `missing`
    ("Type:member") unknown to the stand-in; it must end with no live handles and no faults."""
    type_name, member = missing.split(":")
    r = run_scenario("class_unbound_host", steps,
                     env={"ZORVIK_STANDIN_MISSING": "%s:%s" % (HOST[type_name], member),
                          "ZORVIK_STANDIN_LOG": str(tmp_path / "wrapper.log")})
    results = printed(r, "RESULTS")
    assert results.pop("faults") == [] and results.pop("live") == 0
    return results


def test_an_unbound_geometry_host_stops_its_factories_and_every_derived_class(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "Geometry:getsa_Null", [
        ["text", "static", "geometries.Geometry", "from_text", ["POINT (1 2)"]],
        ["binary", "static", "geometries.Point", "from_binary", [None]],
        ["null", "create", "geometries.Geometry.null"],  # the field's read fails before anything is created
        ["net", "calls", "call_000_FromText"],
        ["point", "construct", "geometries.Point", [1, 2]],
        ["ring", "construct", "geometries.LinearRing", []],
        ["multi", "construct", "geometries.MultiPolygon", []],
        ["ctors", "calls", "ctor_000_MultiPolygon"],
        ["binds", "binds", HOST["Geometry"]],
    ])
    own = binding_chain(HOST["Geometry"], "getsa_Null")
    assert r["text"] == r["binary"] == r["null"] == own
    assert r["net"] == [] and r["ctors"] == []
    assert r["point"] == r["ring"] == r["multi"] == binding_chain(HOST["Geometry"], "getsa_Null", referenced=True)
    assert [m for m, _ in r["binds"]][-1] == "getsa_Null" and len(r["binds"]) == 61


def test_an_unbound_point_host(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "Point:set_M", [
        ["script", "script", HOST["Geometry"], "call_000_FromText", GEO + "Point"],
        ["parsed", "static", "geometries.Geometry", "from_text", ["POINT (1 2)"]],
        ["live_now", "live"],
        ["point", "construct", "geometries.Point", [1, 2]],
        ["line", "construct", "geometries.LineString", []],
        ["script_line", "script", HOST["Geometry"], "call_000_FromText", GEO + "LineString"],
        ["parsed_line", "static", "geometries.Geometry", "from_text", ["LINESTRING (0 0, 1 1)"]],
    ])
    own = binding_chain(HOST["Point"], "set_M")
    assert r["parsed"] == own and r["live_now"] == 0  # the point .NET made is released
    assert r["point"] == own
    assert r["line"] is None and r["parsed_line"] == ["LineString", None, None]
