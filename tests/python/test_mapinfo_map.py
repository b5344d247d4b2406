"""The module zorvik.gis.common.formats.mapinfo.tabformat.map against the scripted stand-in: its
contents in the order the init adds them with their marks and tables; the MAP reader's overloads,
sequence and disposal; the objects header and file header setters at the edges of their widths; the
coordinates section; the transform with its by-reference lists; the constant classes fetched on
every read; the object kind codes."""

import gc

import pytest

from support import BOOM, CASTS, NOT_A_LIST, check_enumeration_type, check_with_disposes, clear, exact, host_prefix

MODULE = "zorvik.gis.common.formats.mapinfo.tabformat.map"
MI = "Zorvik.Gis.Common.Formats.MapInfo."
NS = MI + "TabFormat.Map."
GO = MI + "GraphicalObjects."
PREFIX = host_prefix("Common", "Formats", "MapInfo", "TabFormat", "Map")
HOSTS = {"MapBlockTypes": "MapBlock_D49635CD", "MapCoordinatesSection": "MapCoord_A6DC85BD",
         "MapHeader": "MapHeade_11273B82", "MapHeaderConst": "MapHeade_94D1EFF3",
         "MapObjectsHeader": "MapObjec_DF8680AC", "MapReader": "MapReade_FB66231E", "MapTransform": "MapTrans_1A8957F2"}
PATH = "Zorvik.Gis.Common.AbstractPathInternal"
CODES = [("NONE", 0), ("POINT", 2), ("LINE", 5), ("POLYLINE", 8), ("ARC", 11), ("REGION", 14), ("TEXT", 17),
         ("RECTANGLE", 20), ("ROUNDED_RECTANGLE", 23), ("ELLIPSE", 26), ("MULTI_POLYLINE", 38), ("FONT_POINT", 41),
         ("CUSTOM_POINT", 44), ("V450_REGION", 47), ("V450_MULTI_POLYLINE", 50), ("MULTI_POINT", 53),
         ("COLLECTION", 56), ("UNKNOWN1", 59), ("V800_REGION", 62), ("V800_MULTI_POLYLINE", 65),
         ("V800_MULTI_POINT", 68), ("V800_COLLECTION", 71)]
BLOCK_FIELDS = [("RAW_BIN", "RawBin"), ("HEADER", "Header"), ("SPATIAL_INDEX", "SpatialIndex"),
                ("OBJECTS", "Objects"), ("COORDINATES", "Coordinates"), ("GARBAGE", "Garbage"), ("TOOL", "Tool")]
HEADER_FIELDS = [("MAP_VERSION", "MapVersion"), ("TAB_VERSION", "TabVersion"),
                 ("FILE_MAGIC_NUMBER", "FileMagicNumber"), ("HEADER_OBJECT_SIZES", "HeaderObjectSizes")]
# MapHeader: property, its .NET name, the setter's width (None: read-only)
HEADER = [("map_file_version", "MapFileVersion", "int16"), ("block_size", "BlockSize", "int16"),
          ("first_block_size", "FirstBlockSize", None),
          ("coordinate_system_to_distance_units", "CoordinateSystemToDistanceUnits", "double"),
          ("bounding_box", "BoundingBox", None),
          ("first_index_block_position", "FirstIndexBlockPosition", "int32"),
          ("first_garbage_block_position", "FirstGarbageBlockPosition", "int32"),
          ("first_tool_block_position", "FirstToolBlockPosition", "int32"), ("points_count", "PointsCount", "int32"),
          ("lines_count", "LinesCount", "int32"), ("regions_count", "RegionsCount", "int32"),
          ("texts_count", "TextsCount", "int32"),
          ("maximal_coordinates_buffer_size", "MaximalCoordinatesBufferSize", "int32"),
          ("distance_units_code", "DistanceUnitsCode", "uint8"),
          ("maximal_spatial_index_depth", "MaximalSpatialIndexDepth", "uint8"),
          ("coordinate_precision", "CoordinatePrecision", "uint8"),
          ("reflect_x_axis_coordinate", "ReflectXAxisCoordinate", "uint8"),
          ("objects_length_array_id", "ObjectsLengthArrayId", "uint8"), ("pens_count", "PensCount", "int32"),
          ("brushes_count", "BrushesCount", "int32"), ("symbols_count", "SymbolsCount", "int32"),
          ("fonts_count", "FontsCount", "int32"), ("tool_blocks_count", "ToolBlocksCount", "int32"),
          ("coordinate_system", "CoordinateSystem", None), ("transform", "Transform", "MapTransform")]
# the edges of each integer width: accepted values, then (value, error, message) refused
EDGES = {
    "int16": ([-2 ** 15, 2 ** 15 - 1], [(2 ** 15, OverflowError, "value '32768' is out of the INT16 range"),
                                        (1.0, TypeError, "integer argument expected, got 'float'")]),
    "int32": ([-2 ** 31, 2 ** 31 - 1], [(2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
                                        ("1", TypeError, "integer argument expected, got 'str'")]),
    "uint8": ([0, 255], [(256, OverflowError, "value '256' is out of the UINT8 range"), (-1, OverflowError, None)]),
}


@pytest.fixture
def mp(clr):
    import zorvik.gis.common.formats.mapinfo.tabformat.map
    return zorvik.gis.common.formats.mapinfo.tabformat.map


def host(name):
    return PREFIX + HOSTS[name]


def quadrant(n=1):
    import zorvik.gis.common as common
    return common.Quadrant(n)


def coordinate(clr):
    import zorvik.gis.common as common
    return clr.tt.gn_wrap(common.Coordinate, clr.new("Zorvik.Gis.Common.Coordinate", struct=True))


def methods(t):
    return [k for k, v in vars(t).items() if callable(v) and (not k.startswith("__") or k in ("__enter__", "__exit__"))]


def getsets(t):
    return [k for k, v in vars(t).items() if type(v).__name__ == "getset_descriptor"]


def test_module_contents_marks_and_tables(clr, mp):
    import zorvik.gis._wrpgen._interop as interop
    import zorvik.gis.common.formats.mapinfo as mi
    assert [k for k in vars(mp) if not k.startswith("__")] == ["MapObjectTypeCodes", "MapBlockTypes",
                                                               "MapCoordinatesSection", "MapHeader", "MapHeaderConst",
                                                               "MapObjectsHeader", "MapReader", "MapTransform"]
    assert mp.__package__ == "zorvik.gis.common.formats.mapinfo.tabformat" and not hasattr(mp, "__path__")
    check_enumeration_type(clr, mp.MapObjectTypeCodes, "MapObjectTypeCodes", MODULE, CODES, NS + "MapObjectTypeCodes")
    reader_marks = {mi.IGraphcialObjectsFile, interop._IterableWrapper, interop._IDisposableWrapper}
    for name in HOSTS:
        t = getattr(mp, name)
        own = vars(t)
        assert clr.tt.find_registered(NS + name) is t
        assert own["_zorvik_clr_host"] is (Ellipsis if name == "MapCoordinatesSection" else None)
        assert own["_zorvik_clr_castable_obj"] is None
        mark = reader_marks if name == "MapReader" else None
        assert own.get("_additional_interfaces") == mark and own.get("_implicit_interfaces") == mark
    assert methods(mp.MapReader) == ["index", "count", "copy", "contains", "__enter__", "__exit__"] + CASTS
    assert methods(mp.MapTransform) == ["apply", "to_int_coordinate"] + CASTS
    for name in ("MapHeader", "MapHeaderConst", "MapBlockTypes", "MapObjectsHeader", "MapCoordinatesSection"):
        assert methods(getattr(mp, name)) == CASTS
    assert getsets(mp.MapReader) == ["length", "coordinate_system", "common_graphical_objects_type"]
    assert getsets(mp.MapHeader) == [p for p, _, _ in HEADER]
    assert getsets(mp.MapTransform) == ["coordinates_origin_quadrant", "coordinates_origin_quadrant_byte",
                                        "x_displacement", "y_displacement", "x_scale", "y_scale"]


def test_object_kind_codes(mp):
    codes = mp.MapObjectTypeCodes
    assert codes.REGION == 14 and codes(71) is codes.V800_COLLECTION and codes.NONE == 0 and len(codes) == 22
    for value in (3, 29):
        with pytest.raises(ValueError):
            codes(value)


# ---- constants ---------------------------------------------------------------------------------------

@pytest.mark.parametrize("name, fields", [("MapBlockTypes", BLOCK_FIELDS), ("MapHeaderConst", HEADER_FIELDS)])
def test_constants_are_read_from_net_on_every_access(clr, mp, name, fields):
    t = getattr(mp, name)
    assert [k for k in vars(t) if k.isupper()] == [f for f, _ in fields]
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        t()
    for i, (field, net) in enumerate(fields):
        answer = b"\x01\x02" if field == "HEADER_OBJECT_SIZES" else -i - 1
        clr.script(host(name), "getsa_" + net, answer)
        clear(clr)
        assert getattr(t, field) == answer and getattr(t, field) == answer
        assert len(clr.calls("getsa_" + net)) == 2
    assert t._is_assignable(mp.MapHeader()) is False
    cast = t._cast_to(1)
    assert (cast.status, cast.value) == (0, None)


def test_header_object_sizes_is_the_object_net_builds(clr, mp):
    clr.script(host("MapHeaderConst"), "getsa_HeaderObjectSizes", "sizes")
    assert mp.MapHeaderConst.HEADER_OBJECT_SIZES == "sizes"
    clr.script(host("MapHeaderConst"), "getsa_HeaderObjectSizes", None)
    assert mp.MapHeaderConst.HEADER_OBJECT_SIZES is None


# ---- headers and sections ------------------------------------------------------------------------------

def check_integer_setter(clr, obj, prop, net, width):
    accepted, refused = EDGES[width]
    clear(clr)
    for value in accepted:
        setattr(obj, prop, value)
    me = clr.standin.object_info(clr.tt.handle(obj))["type_name"]
    assert clr.args("set_" + net) == ["%s, %d" % (me, v) for v in accepted]
    for value, error, message in refused:
        with pytest.raises(error, match=None if message is None else exact(message)):
            setattr(obj, prop, value)
    assert len(clr.calls("set_" + net)) == len(accepted)  # a refused value never reaches .NET
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        delattr(obj, prop)
    assert len(clr.calls("set_" + net)) == len(accepted)


@pytest.mark.parametrize("prop, net, width", [h for h in HEADER if h[2] in EDGES], ids=[h[0] for h in HEADER
                                                                                          if h[2] in EDGES])
def test_header_integer_setters(clr, mp, prop, net, width):
    check_integer_setter(clr, mp.MapHeader(), prop, net, width)


@pytest.mark.parametrize("prop, net, width", [
    ("identifier", "Identifier", "int16"), ("used_bytes_count", "UsedBytesCount", "int16"),
    ("center_x", "CenterX", "int32"), ("center_y", "CenterY", "int32"),
    ("last_coordinate_block", "LastCoordinateBlock", "int32"),
    ("first_coordinate_block", "FirstCoordinateBlock", "int32"),
])
def test_objects_header_setters(clr, mp, prop, net, width):
    h = mp.MapObjectsHeader()
    check_integer_setter(clr, h, prop, net, width)
    clr.script(host("MapObjectsHeader"), "get_" + net, -1)
    assert getattr(h, prop) == -1


def test_header_other_properties(clr, mp):
    import zorvik.gis.common as common
    import zorvik.gis.common.formats.mapinfo as mi
    h = mp.MapHeader()
    me = NS + "MapHeader"
    h.coordinate_system_to_distance_units = 2
    h.coordinate_system_to_distance_units = 0.5
    assert clr.args("set_CoordinateSystemToDistanceUnits") == [me + ", 2", me + ", 0.5"]
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        h.coordinate_system_to_distance_units = "2"
    t = mp.MapTransform(0, 0, 1, 1, quadrant())
    h.transform = t
    h.transform = None
    assert clr.args("set_Transform") == [me + ", " + NS + "MapTransform", me + ", null"]
    with pytest.raises(TypeError, match=exact("can't build MapTransform value from 'int'")):
        h.transform = 1
    clr.script(host("MapHeader"), "get_Transform", object_type=NS + "MapTransform")
    assert type(h.transform) is mp.MapTransform and h.transform is not h.transform
    clr.script(host("MapHeader"), "get_BoundingBox", object_type="Zorvik.Gis.Common.BoundingBox")
    clr.script(host("MapHeader"), "get_CoordinateSystem", object_type=MI + "CoordinateSystem")
    assert type(h.bounding_box) is common.BoundingBox and type(h.coordinate_system) is mi.CoordinateSystem
    for prop in ("first_block_size", "bounding_box", "coordinate_system"):
        with pytest.raises(AttributeError):
            setattr(h, prop, None)
    for args, kwargs in (([0], {}), ([], {"x": 0})):
        with pytest.raises(TypeError):
            mp.MapHeader(*args, **kwargs)


def test_coordinates_section_overloads(clr, mp):
    clear(clr)
    made = [mp.MapCoordinatesSection(3, 1), mp.MapCoordinatesSection(holes_count=1, coordinates_count=3),
            mp.MapCoordinatesSection()]
    assert clr.args("ctor_000_MapCoordinatesSection") == ["3, 1", "3, 1"]
    assert clr.args("ctor_001_MapCoordinatesSection") == [""]
    with pytest.raises(TypeError) as e:
        mp.MapCoordinatesSection(3)
    assert e.value.args == (["function missing required argument 'holes_count' (pos 2)",
                             "function takes at most 0 arguments (1 given)"],)
    clr.script(host("MapCoordinatesSection"), "get_HolesCount", 2 ** 31 - 1)
    assert made[0].holes_count == 2 ** 31 - 1
    with pytest.raises(AttributeError):
        made[0].coordinates_count = 1


# ---- the transform -------------------------------------------------------------------------------------

def test_transform_constructor_and_apply(clr, mp):
    import zorvik.gis.common as common
    clear(clr)
    t = mp.MapTransform(0.5, -1, 2, 3.25, quadrant(2))
    assert clr.args("ctor_000_MapTransform") == ["0.5, -1, 2, 3.25, 2"]
    with pytest.raises(TypeError, match=exact("can't build Quadrant value from 'int'")):
        mp.MapTransform(0.0, 0.0, 1.0, 1.0, 1)
    clr.script(host("MapTransform"), "call_000_Apply", object_type="Zorvik.Gis.Common.Coordinate", struct=True)
    assert type(t.apply(1, 2)) is common.Coordinate
    assert clr.args("call_000_Apply") == [NS + "MapTransform, 1, 2"]
    with pytest.raises(TypeError):
        t.apply(1)
    clr.script(host("MapTransform"), "get_CoordinatesOriginQuadrant", 3)
    clr.script(host("MapTransform"), "get_CoordinatesOriginQuadrantByte", 255)
    clr.script(host("MapTransform"), "get_XScale", 1e300)
    assert t.coordinates_origin_quadrant is quadrant(3)
    clr.script(host("MapTransform"), "get_CoordinatesOriginQuadrant", 9)
    assert type(t.coordinates_origin_quadrant) is int and t.coordinates_origin_quadrant == 9
    assert (t.coordinates_origin_quadrant_byte, t.x_scale) == (255, 1e300)
    with pytest.raises(AttributeError):
        t.x_scale = 1.0


def test_to_int_coordinate_writes_into_the_lists(clr, mp):
    t = mp.MapTransform(0, 0, 1, 1, quadrant())
    c = coordinate(clr)
    clr.script(host("MapTransform"), "call_000_ToIntCoordinate.out", 11)
    clr.script(host("MapTransform"), "call_000_ToIntCoordinate.out2", -22)
    clear(clr)
    a, b = [], []
    assert t.to_int_coordinate(c, a, b) is None and (a, b) == ([11], [-22])
    x, y = [5, "kept"], [None]
    t.to_int_coordinate(c, x, y)
    same = []
    t.to_int_coordinate(c, same, same)  # one list twice: n_x appended, then replaced by n_y
    assert (x, y, same) == ([11, "kept"], [-22], [-22])
    me, co = NS + "MapTransform", "1:Zorvik.Gis.Common.Coordinate"
    assert clr.args("call_000_ToIntCoordinate") == ["%s, %s, 0, 0" % (me, co), "%s, %s, 5, 0" % (me, co),
                                                    "%s, %s, 0, 0" % (me, co)]
    for args, error, message in (((c, (), []), TypeError, NOT_A_LIST % "tuple"),
                                 ((c, [], None), TypeError, NOT_A_LIST % "NoneType"),
                                 ((None, [], []), TypeError, "can't build Coordinate value from 'NoneType'"),
                                 ((c, [2 ** 31], []), OverflowError, "value '2147483648' is out of the INT32 range")):
        with pytest.raises(error, match=exact(message)):
            t.to_int_coordinate(*args)
    assert len(clr.calls("call_000_ToIntCoordinate")) == 3


def test_to_int_coordinate_failing_in_net_leaves_the_lists(clr, mp):
    t = mp.MapTransform(0, 0, 1, 1, quadrant())
    clr.script(host("MapTransform"), "call_000_ToIntCoordinate.out", 11)
    clr.script(host("MapTransform"), "call_000_ToIntCoordinate", None, throw_after=BOOM)
    a, b = [1], []
    with pytest.raises(RuntimeError, match="boom"):
        t.to_int_coordinate(coordinate(clr), a, b)
    assert (a, b) == ([1], [])


# ---- the reader ----------------------------------------------------------------------------------------

def test_reader_overloads_sequence_and_disposal(clr, mp):
    import zorvik.gis.common as common
    import zorvik.gis.common.formats.mapinfo.graphicalobjects as go
    handles = [clr.new(GO + "Point", assignable=[GO + "GraphicalObject"]), clr.new(GO + "Text"), None]
    for n in ("000", "001"):
        clr.script(host("MapReader"), "ctor_%s_MapReader" % n, object_type=NS + "MapReader", items=handles)
    for h in handles[:2]:
        clr.standin.release(h)
    path = clr.tt.gn_wrap(common.AbstractPathInternal, clr.new(PATH))
    clear(clr)
    readers = [mp.MapReader("a.map", "cp1252"), mp.MapReader(None, None), mp.MapReader(path, "utf-8")]
    assert clr.args("ctor_000_MapReader") == ['"a.map", "cp1252"', "null, null"]
    assert clr.args("ctor_001_MapReader") == [PATH + ', "utf-8"']
    with pytest.raises(TypeError) as e:
        mp.MapReader("a.map")
    assert e.value.args == (["function missing required argument 'encoding' (pos 2)",
                             "can't build AbstractPathInternal value from 'str'"],)
    r = readers[0]
    assert len(r) == r.length == 3
    assert [type(x) for x in r] == [go.GraphicalObject, go.GraphicalObject, type(None)]
    assert str(r[-2]) == GO + "Text" and r[0] is not r[0] and len(r[1:3]) == 2
    with pytest.raises(IndexError, match=exact("list index out of range")):
        r[3]
    with pytest.raises(OverflowError):
        r[2 ** 31]
    clr.script(host("MapReader"), "get_CommonGraphicalObjectsType", None)
    assert r.common_graphical_objects_type is None
    clr.script(host("MapReader"), "get_CommonGraphicalObjectsType", 9)
    assert r.common_graphical_objects_type is go.GraphicalObjectType.ELLIPSE
    check_with_disposes(clr, r)
    del readers, r
    gc.collect()
