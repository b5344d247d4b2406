"""The geo tools package: the module tree, the geometry operations with their point sites, the
generators and their option types, tile generation, the layers map options, the map builder, the
way analyzer and the vector layer extension, against scripted stand-in answers."""

import pytest

from support import LATE, exact

NS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_GeoTools."
OPS = NS + "WrpCs_Geometry_5FAEAECC"
GEN = NS + "WrpCs_GeoGener_75F4C22D"
TILES = NS + "WrpCs_Generato_976BC9FA"
MAP_GEN = NS + "WrpNs_MapBuilder.WrpCs_MapLayer_6F4B9714"
WAY_GEN = NS + "WrpNs_WayAnalyzer.WrpCs_WayLayer_63EC2373"
EXT = NS + "WrpNs_Extensions.WrpCs_VectorLa_DB046BFE"
OPTIONS = {"NearPointsCleanerOptions": "4EF6DB8F", "SimplifySegmentsOptions": "AEF034B5",
           "PointGeneratorOptions": "CC174C8F", "LineGeneratorOptions": "2E2F71BA",
           "PolygonGeneratorOptions": "4C81FED9", "StarGeneratorOptions": "D430F391"}
GEO = "Zorvik.Gis.Geometries."
LAYER = "Zorvik.Gis.VectorLayer"


@pytest.fixture
def gt(clr):
    return clr.gis.geotools


def layer(clr):
    return clr.tt.gn_wrap(clr.gis.VectorLayer, clr.new(LAYER))


def generic(name):
    import zorvik.gis._wrpgen._generic as g
    return getattr(g, name)


# ---- module tree ----

def test_package_and_leaf_modules(clr, gt):
    assert gt.__path__ == [] and gt.__package__ == "zorvik.gis.geotools"
    for child, names in [("extensions", {"VectorLayerExtention"}),
                         ("layersmap", {"LayersMapBuilder", "MapLayerOptions", "MapOptions", "MapRasterOptions",
                                        "MapSizeModes", "MapTilesOptions"}),
                         ("mapbuilder", {"MapGeneratorOptions", "MapLayersGenerator"}),
                         ("wayanalyzer", {"WayLayerGenerator", "WayOptions"})]:
        m = getattr(gt, child)
        assert m.__name__ == "zorvik.gis.geotools." + child and m.__package__ == "zorvik.gis.geotools"
        assert not hasattr(m, "__path__")
        assert {n for n in vars(m) if not n.startswith("__")} == names
    own = {n for n in vars(gt) if not n.startswith("__")}
    assert own == {"extensions", "layersmap", "mapbuilder", "wayanalyzer", "GeneratorPlaces", "GeneratorTiles",
                   "GeneratorTilesRenderOptions", "GeoGenerator", "GeometryOperations", "LineGeneratorOptions",
                   "NearPointsCleanerOptions", "PointGeneratorOptions", "PolygonGeneratorOptions",
                   "SimplifySegmentsOptions", "StarGeneratorOptions"}


@pytest.mark.parametrize("path", ["GeometryOperations", "GeoGenerator", "GeneratorTiles",
                                  "extensions.VectorLayerExtention"])
def test_static_classes_cast_nothing(clr, gt, path):
    t = gt
    for part in path.split("."):
        t = getattr(t, part)
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        t()
    for value in (None, 5, layer(clr)):
        assert t._is_assignable(value) is False
        name = type(value).__name__ if type(value).__module__ == "builtins" else type(value).__module__ + "." \
            + type(value).__name__
        with pytest.raises(TypeError, match=exact("cannot convert from  '%s' to '%s.%s'"
                                                  % (name, t.__module__, t.__name__))):
            t._reinterpret_obj(value)


# ---- geometry operations ----

def points(clr, n):
    return [clr.gis.geometries.Point(float(i), 0.0) for i in range(n)]


@pytest.mark.parametrize("method", ["build_centerline", "get_centerline_length", "make_voronoi_graph"])
def test_point_sites_reach_dotnet_as_the_python_object(clr, gt, method):
    ops = gt.GeometryOperations
    delegate = "call_000_" + "".join(w.title() for w in method.split("_"))
    sites = points(clr, 2)
    for value in (sites, tuple(sites), (p for p in sites), None):
        getattr(ops, method)(value)
    getattr(ops, method)(sites=sites)
    assert clr.args(delegate) == ["2:py", "2:py", "2:py", "0:null", "2:py"]


def test_build_centerline_overloads(clr, gt):
    ops = gt.GeometryOperations
    polygon = clr.gis.geometries.Polygon()
    ops.build_centerline(polygon=polygon)
    ops.build_centerline(polygon)  # a Polygon is no enumerable of points for .NET
    assert clr.args("call_001_BuildCenterline") == [GEO + "Polygon"] * 2
    with pytest.raises(TypeError) as e:
        ops.build_centerline(42)
    assert e.value.args[0] == ["can't build IEnumerable value from 'int'", "can't build Polygon value from 'int'"]
    with pytest.raises(TypeError) as e:
        ops.build_centerline(sites=[], polygon=polygon)
    assert len(e.value.args[0]) == 2
    assert len(clr.args("call_000_BuildCenterline")) == 0


def test_list_results_and_the_length(clr, gt):
    ops = gt.GeometryOperations
    clr.script(OPS, "call_000_BuildCenterline", object_type="Standin.List")
    clr.script(OPS, "call_000_MakeVoronoiGraph")
    clr.script(OPS, "call_001_GetCenterlineLength", 2.5)
    assert type(ops.build_centerline([])) is generic("_ListWrapper_D2951F4F")
    assert ops.make_voronoi_graph([]) is None
    length = ops.get_centerline_length(polygon=None)
    assert type(length) is float and length == 2.5


def test_a_wrapped_object_is_never_iterated_from_python(clr, gt):
    with pytest.raises(TypeError, match=exact("can't build IEnumerable value from 'zorvik.gis.VectorLayer'")):
        gt.GeometryOperations.make_voronoi_graph(layer(clr))
    assert clr.calls("call_000_MakeVoronoiGraph") == []


@pytest.mark.parametrize("hash_, item, word", [("458F1F42", 1, "Point"), ("D47525FD", "p", "IPoint")])
def test_site_items_convert_as_dotnet_reads_them(clr, hash_, item, word):
    """.NET reads the sites through the callbacks of the parameter's element: points pass, as IPoint
    too; another item fails the read with the item converter's error."""
    sites = points(clr, 2)
    assert clr.tt.gn_read(hash_, sites).splitlines()[1:] == clr.tt.gn_read(hash_, tuple(sites)).splitlines()[1:]
    assert len(clr.tt.gn_read(hash_, sites).splitlines()[1:]) == 2
    with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (word, type(item).__name__))):
        clr.tt.gn_read(hash_, sites + [item])


@pytest.mark.parametrize("hash_", ["458F1F42", "D47525FD"])
def test_a_generator_of_sites_read_twice_fails_the_second_time(clr, gt, hash_):
    sites = points(clr, 3)
    gen = (p for p in sites)
    gt.GeometryOperations.build_centerline(gen)  # the generator itself reaches .NET
    assert len(clr.tt.gn_read(hash_, gen).splitlines()[1:]) == 3
    with pytest.raises(RuntimeError, match="already enumerated to its end"):
        clr.tt.gn_read(hash_, gen)
    assert clr.tt.gn_read(hash_, sites) == clr.tt.gn_read(hash_, sites)  # a list reads again


@pytest.mark.parametrize("method, args, delegate, logged", [
    ("create_midpoints", [None], "call_000_CreateMidpoints", "0:null"),
    ("close_linear_ring", ["point"], "call_000_CloseLinearRing", "0:" + GEO + "Point"),
    ("order_geometry_collection", ["point"], "call_000_OrderGeometryCollection", "0:" + GEO + "Point"),
    ("delete_near_points", ["point", "near"], "call_000_DeleteNearPoints",
     "0:%sPoint, Zorvik.Gis.GeoTools.NearPointsCleanerOptions" % GEO),
    ("simplify_segments", ["point", None], "call_000_SimplifySegments", "0:%sPoint, null" % GEO),
    ("extract_geometry_collection", ["layer"], "call_000_ExtractGeometryCollection", LAYER),
])
def test_geometry_results_are_the_most_derived_wrapper(clr, gt, method, args, delegate, logged):
    made = {"point": clr.gis.geometries.Point(), "near": gt.NearPointsCleanerOptions(), "layer": layer(clr)}
    args = [made.get(a, a) for a in args]
    clr.script(OPS, delegate, object_type=GEO + "LineString")
    assert type(getattr(gt.GeometryOperations, method)(*args)) is clr.gis.geometries.LineString
    clr.script(OPS, delegate)
    assert getattr(gt.GeometryOperations, method)(*args) is None
    assert clr.args(delegate)[0].endswith(logged)


def test_geometry_arguments_refused(clr, gt):
    ops = gt.GeometryOperations
    for call, message in [
        (lambda: ops.create_midpoints(5), "can't build IGeometry value from 'int'"),
        (lambda: ops.delete_near_points(None, gt.SimplifySegmentsOptions()),
         "can't build NearPointsCleanerOptions value from 'zorvik.gis.geotools.SimplifySegmentsOptions'"),
        (lambda: ops.extract_geometry_collection(clr.gis.geometries.Point()),
         "can't build VectorLayer value from 'zorvik.gis.geometries.Point'"),
    ]:
        with pytest.raises(TypeError, match=exact(message)):
            call()
    with pytest.raises(TypeError):
        ops.create_midpoints()
    assert clr.standin.call_log() == [] or all("GeometryOperations" not in c for c in clr.standin.call_log())


@pytest.mark.parametrize("name", ["NearPointsCleanerOptions", "SimplifySegmentsOptions"])
def test_cleaning_options(clr, gt, name):
    t = getattr(gt, name)
    first = t()
    t(first)
    t(source=first)
    t(None)
    assert clr.args("ctor_001_" + name) == ["Zorvik.Gis.GeoTools." + name] * 2 + ["null"]
    with pytest.raises(TypeError) as e:
        t(first, first)
    assert len(e.value.args[0]) == 2
    first.distance = 2
    assert first.distance == 2.0 and type(first.distance) is float
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        first.distance = "2"
    with pytest.raises(TypeError):
        del first.distance
    assert first.distance == 2.0
    clr.script(NS + "WrpCs_%s_%s" % (name[:8], OPTIONS[name]), "call_000_Clone", object_type="Zorvik.Gis.GeoTools." + name)
    copy = first.clone()
    assert type(copy) is t and copy is not first and first.clone() is not copy


# ---- generators ----

def test_generator_places(clr, gt):
    P = gt.GeneratorPlaces
    assert [(m.name, m.value) for m in P] == [("RANDOM", 0), ("REGULAR", 1)]
    assert P(1) is P.REGULAR and P.RANDOM == 0 and isinstance(P.REGULAR, int)


@pytest.mark.parametrize("method, options, result", [
    ("produce_points", "PointGeneratorOptions", "_IterableWrapper_A2577A3F"),
    ("produce_lines", "LineGeneratorOptions", "_IterableWrapper_2BFA05AC"),
    ("produce_polygons", "PolygonGeneratorOptions", "_IterableWrapper_745B6871"),
    ("produce_stars", "StarGeneratorOptions", "_IterableWrapper_745B6871"),
])
def test_generators_declare_their_enumerables(clr, gt, method, options, result):
    delegate = "call_000_" + "".join(w.title() for w in method.split("_"))
    produce = getattr(gt.GeoGenerator, method)
    assert produce(None, None) is None
    clr.script(GEN, delegate, object_type="Standin.Collection")
    opts = getattr(gt, options)()
    assert type(produce(rect=None, options=opts)) is generic(result)
    assert clr.args(delegate) == ["null, null", "null, Zorvik.Gis.GeoTools." + options]
    for other in ("PointGeneratorOptions", "StarGeneratorOptions"):
        if other != options:
            with pytest.raises(TypeError, match=exact("can't build %s value from 'zorvik.gis.geotools.%s'" % (options, other))):
                produce(None, getattr(gt, other)())
    with pytest.raises(TypeError, match=exact("can't build Extent value from 'int'")):
        produce(1, opts)


@pytest.mark.parametrize("name, ints", [
    ("PointGeneratorOptions", ["count", "seed"]),
    ("LineGeneratorOptions", ["count", "seed"]),
    ("PolygonGeneratorOptions", ["count", "minimum_polygon_points", "maximum_polygon_points", "seed"]),
    ("StarGeneratorOptions", ["count", "minimum_star_vertex", "maximum_star_vertex", "seed"]),
])
def test_generator_options(clr, gt, name, ints):
    t = getattr(gt, name)
    with pytest.raises(TypeError):
        t(1)
    o = t()
    assert len(clr.calls("ctor_000_" + name)) == 1
    for prop in ints:
        setattr(o, prop, -1)
        assert getattr(o, prop) == -1
        with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
            setattr(o, prop, 2147483648)
        with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
            setattr(o, prop, 1.0)
    with pytest.raises(TypeError, match=exact("can't build GeneratorPlaces value from 'int'")):
        o.place = 1
    o.place = gt.GeneratorPlaces.REGULAR
    assert o.place is gt.GeneratorPlaces.REGULAR
    with pytest.raises(TypeError):
        del o.place
    assert o.place is gt.GeneratorPlaces.REGULAR
    clr.script(NS + "WrpCs_%s_%s" % (name[:8], OPTIONS[name]), "call_000_Clone", object_type="Zorvik.Gis.GeoTools." + name)
    assert type(o.clone()) is t


# ---- tile generation ----

def test_generate_tiles_overloads(clr, gt):
    tiles = gt.GeneratorTiles.generate_tiles
    one, two = layer(clr), layer(clr)
    extent = clr.gis.Extent()
    options = gt.GeneratorTilesRenderOptions()
    assert tiles([one, two], "out", 3, options) is None
    tiles([one, two], "out", 3, extent, options)
    tiles(one, "out", 3, None)
    tiles(one, None, 3, extent, None)
    tiles((x for x in [one]), "out", 3, None)
    tiles(None, "out", 3, None)
    tiles(layer=None, out_directory="out", zoom=3, options=None)
    R = "Zorvik.Gis.GeoTools.GeneratorTilesRenderOptions"
    assert clr.args("call_000_GenerateTiles") == ['2:py, "out", 3, ' + R, '2:py, "out", 3, null',
                                                  '0:null, "out", 3, null']
    assert clr.args("call_001_GenerateTiles") == ['2:py, "out", 3, Zorvik.Gis.Extent, ' + R]
    assert clr.args("call_002_GenerateTiles") == [LAYER + ', "out", 3, null', 'null, "out", 3, null']
    assert clr.args("call_003_GenerateTiles") == [LAYER + ", null, 3, Zorvik.Gis.Extent, null"]


@pytest.mark.parametrize("zoom, message", [
    (2147483648, "value '2147483648' is out of the INT32 range"),
    (True, "integer argument expected, got 'bool'"),
])
def test_generate_tiles_zoom_fails_every_overload(clr, gt, zoom, message):
    with pytest.raises(TypeError) as e:
        gt.GeneratorTiles.generate_tiles([], "out", zoom, None)
    assert len(e.value.args[0]) == 4 and e.value.args[0][0] == message
    with pytest.raises(TypeError) as e:
        gt.GeneratorTiles.generate_tiles(5, "out", 1, None)
    assert e.value.args[0][0] == "can't build IEnumerable value from 'int'"
    assert e.value.args[0][2] == "can't build VectorLayer value from 'int'"
    assert all("GenerateTiles" not in c for c in clr.standin.call_log())


def test_render_options(clr, gt):
    import zorvik.quenby as q
    o = gt.GeneratorTilesRenderOptions()
    o.tile_size = 256
    o.tile_name_template = None
    assert o.tile_size == 256.0 and o.tile_name_template is None
    o.background_color = q.Color(0x80102030)
    assert o.background_color == q.Color(0x80102030)
    for bad in (None, "red"):
        with pytest.raises(TypeError, match="can't build Color value"):
            o.background_color = bad
    assert o.background_color == q.Color(0x80102030)
    for prop in ("tile_size", "tile_name_template", "background_color"):
        with pytest.raises(TypeError):
            delattr(o, prop)
    with pytest.raises(TypeError) as e:
        gt.GeneratorTiles.generate_tiles(None, "out", 1, 5)
    assert e.value.args[0][0] == "can't build GeneratorTilesRenderOptions value from 'int'"


def test_render_options_symbolizer(clr, gt):
    o = gt.GeneratorTilesRenderOptions()
    o.geometry_symbolizer = None
    with pytest.raises(TypeError, match=exact("can't build MixedGeometrySymbolizer value from 'int'")):
        o.geometry_symbolizer = 5
    clr.script(NS + "WrpCs_Generato_C5AE91C9", "get_GeometrySymbolizer",
               object_type="Zorvik.Gis.Rendering.Symbolizers.MixedGeometrySymbolizer")
    got = o.geometry_symbolizer
    assert type(got) is clr.gis.rendering.symbolizers.MixedGeometrySymbolizer and o.geometry_symbolizer is not got
    with pytest.raises(TypeError):
        del o.geometry_symbolizer
    assert clr.args("set_GeometrySymbolizer") == ["Zorvik.Gis.GeoTools.GeneratorTilesRenderOptions, null"]


# ---- layers map ----

def test_map_options_layers_are_held_collections(clr, gt):
    lm = gt.layersmap
    m = lm.MapOptions()
    items = [lm.MapLayerOptions(), lm.MapLayerOptions()]
    m.layers = items
    m.layers = tuple(items)
    m.rasters = None
    with pytest.raises(TypeError, match=exact("can't build Array value from 'int'")):
        m.layers = 5
    with pytest.raises(TypeError, match=exact("can't build Array value from 'zorvik.gis.geotools.layersmap.MapRasterOptions'")):
        m.rasters = lm.MapRasterOptions()
    assert clr.args("set_Layers") == ["Zorvik.Gis.GeoTools.LayersMap.MapOptions, 2:py",
                                      "Zorvik.Gis.GeoTools.LayersMap.MapOptions, 3:py"]
    assert clr.args("set_Rasters") == ["Zorvik.Gis.GeoTools.LayersMap.MapOptions, 0:null"]
    clr.script(NS + "WrpNs_LayersMap.WrpCs_MapOptio_B5687761", "get_Layers", None)
    assert m.layers is None
    clr.script(NS + "WrpNs_LayersMap.WrpCs_MapOptio_B5687761", "get_Layers", object_type="Standin.Array")
    got = m.layers
    assert type(got) is generic("_ArrayWrapper_CE783AEB") and m.layers is not got


def test_map_options_scalars_and_references(clr, gt):
    lm = gt.layersmap
    m = lm.MapOptions()
    with pytest.raises(TypeError, match=exact("can't build MapSizeModes value from 'int'")):
        m.size_mode = 1
    m.size_mode = lm.MapSizeModes.CUSTOM
    assert m.size_mode is lm.MapSizeModes.CUSTOM
    assert [(x.name, x.value) for x in lm.MapSizeModes] == [("NONE", 0), ("AUTO", 1), ("CUSTOM", 2)]
    with pytest.raises(ValueError):
        lm.MapSizeModes(3)
    m.width = 2147483647
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        m.width = 2147483648
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
        m.height = 1.5
    assert m.width == 2147483647
    m.tiles = None
    assert m.tiles is None
    import zorvik.quenby as q
    m.background_color = q.Color(0x80102030)
    assert m.background_color == q.Color(0x80102030)
    # a .NET getter that writes only the colour word: the rest of the record reads as zero
    clr.script(NS + "WrpNs_LayersMap.WrpCs_MapOptio_B5687761", "get_BackgroundColor", bytes([1, 2, 3, 4]))
    assert m.background_color.argb == 0x04030201
    with pytest.raises(TypeError, match=exact("can't build MapTilesOptions value from 'zorvik.gis.geotools.layersmap.MapOptions'")):
        m.tiles = m
    for prop in ("background_color", "width", "layers"):
        with pytest.raises(TypeError):
            delattr(m, prop)
    with pytest.raises(TypeError):
        lm.MapOptions(1)
    with pytest.raises(TypeError):
        lm.LayersMapBuilder(x=1)
    assert {n for n in dir(lm.LayersMapBuilder()) if not n.startswith(("__", "_zorvik"))} == {
        "get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"}
    assert len(clr.calls("ctor_000_MapOptions")) == 1 and len(clr.calls("ctor_000_LayersMapBuilder")) == 1


def test_layer_and_raster_options(clr, gt):
    lm = gt.layersmap
    lo, ro, to = lm.MapLayerOptions(), lm.MapRasterOptions(), lm.MapTilesOptions()
    with pytest.raises(TypeError, match=exact("can't build VectorLayer value from "
                                              "'zorvik.gis.geotools.layersmap.MapLayerOptions'")):
        lo.layer = lm.MapLayerOptions()
    lo.layer = layer(clr)
    assert type(lo.layer) is clr.gis.VectorLayer
    lo.symbolyzer = None
    lo.labeling = None
    with pytest.raises(TypeError, match=exact("can't build Labeling value from 'int'")):
        lo.labeling = 5
    assert clr.args("set_Labeling") == ["Zorvik.Gis.GeoTools.LayersMap.MapLayerOptions, null"]
    ro.raster = None
    assert lo.symbolyzer is None and ro.raster is None
    ro.pixel_per_row = 3
    with pytest.raises(TypeError):
        del ro.pixel_per_row
    assert ro.pixel_per_row == 3
    to.url = None
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        to.url = 5
    assert clr.args("set_Url") == ["Zorvik.Gis.GeoTools.LayersMap.MapTilesOptions, null"]


# ---- map builder ----

def test_list_of_layers_kept_by_dotnet_comes_back_as_itself(clr, gt):
    mb = gt.mapbuilder
    # a map options object .NET reports assignable to the generator options keeps the Python list
    options = clr.tt.gn_wrap(gt.layersmap.MapOptions, clr.new(
        "Zorvik.Gis.GeoTools.LayersMap.MapOptions", assignable=["Zorvik.Gis.GeoTools.MapBuilder.MapGeneratorOptions"]))
    layers = [gt.layersmap.MapLayerOptions()]
    options.layers = layers
    clr.script(MAP_GEN, "call_000_GetListOfLayers", kept="Layers")
    assert mb.MapLayersGenerator.get_list_of_layers(options) is layers
    assert mb.MapLayersGenerator().get_list_of_layers(options=options) is layers
    del options, layers


def test_list_of_layers_results(clr, gt):
    mb = gt.mapbuilder
    options = mb.MapGeneratorOptions()
    assert mb.MapLayersGenerator.get_list_of_layers(None) is None
    clr.script(MAP_GEN, "call_000_GetListOfLayers", object_type="Standin.List")
    first = mb.MapLayersGenerator.get_list_of_layers(options)
    assert type(first) is generic("_ListWrapper_19CE0548")
    assert mb.MapLayersGenerator.get_list_of_layers(options) is not first
    assert clr.args("call_000_GetListOfLayers") == ["null", "Zorvik.Gis.GeoTools.MapBuilder.MapGeneratorOptions"] * 1 \
        + ["Zorvik.Gis.GeoTools.MapBuilder.MapGeneratorOptions"]
    with pytest.raises(TypeError, match=exact("can't build MapGeneratorOptions value from "
                                              "'zorvik.gis.geotools.mapbuilder.MapLayersGenerator'")):
        mb.MapLayersGenerator.get_list_of_layers(mb.MapLayersGenerator())
    for bad in [(), (options, options)]:
        with pytest.raises(TypeError):
            mb.MapLayersGenerator.get_list_of_layers(*bad)
    clr.script(NS + "WrpNs_MapBuilder.WrpCs_MapGener_4798D7D8", "call_000_Clone",
               object_type="Zorvik.Gis.GeoTools.MapBuilder.MapGeneratorOptions")
    copy = options.clone()
    assert type(copy) is mb.MapGeneratorOptions and copy is not options
    options.width = 2147483647
    with pytest.raises(OverflowError):
        options.width = 2147483648
    with pytest.raises(TypeError):
        del options.height
    with pytest.raises(TypeError):
        mb.MapGeneratorOptions(1)


def test_produce_map(clr, gt):
    mb = gt.mapbuilder
    options = mb.MapGeneratorOptions()
    assert mb.MapLayersGenerator.produce_map(None) is None
    clr.script(MAP_GEN, "call_000_ProduceMap", object_type="Zorvik.Gis.Rendering.Map")
    made = mb.MapLayersGenerator().produce_map(options=options)
    assert type(made) is clr.gis.rendering.Map
    assert clr.args("call_000_ProduceMap") == ["null", "Zorvik.Gis.GeoTools.MapBuilder.MapGeneratorOptions"]
    with pytest.raises(TypeError, match=exact("can't build MapGeneratorOptions value from 'int'")):
        mb.MapLayersGenerator.produce_map(1)


# ---- way analyzer ----

def test_way_options_and_generator(clr, gt):
    wa = gt.wayanalyzer
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        wa.WayOptions(2 ** 31)
    options = wa.WayOptions(scale=2)
    wa.WayLayerGenerator(None)
    g = wa.WayLayerGenerator(options)
    assert clr.args("ctor_000_WayOptions") == ["2"]
    assert clr.args("ctor_000_WayLayerGenerator") == ["null", "Zorvik.Gis.GeoTools.WayAnalyzer.WayOptions"]
    with pytest.raises(TypeError, match=exact("can't build WayOptions value from 'int'")):
        wa.WayLayerGenerator(5)
    g.add_block(1, 2, 3, 4, 5)
    for bad in (1.0, True):
        with pytest.raises(TypeError, match=exact("integer argument expected, got '%s'" % type(bad).__name__)):
            g.add_block(bad, 2, 3, 4, 5)
    assert clr.args("call_000_AddBlock") == ["Zorvik.Gis.GeoTools.WayAnalyzer.WayLayerGenerator, 1, 2, 3, 4, 5"]
    a = clr.gis.geometries.Point()
    g.add_road(a, None, 1.5)
    with pytest.raises(TypeError, match=exact("can't build Point value from 'int'")):
        g.add_road(1, None, 1.5)
    assert g.find_the_way(a, a, 2.0) is None
    clr.script(WAY_GEN, "call_000_FindTheWay", object_type=GEO + "LineString")
    assert type(g.find_the_way(start_point=a, goal_point=None, radius=2)) is clr.gis.geometries.LineString


def test_way_options_properties(clr, gt):
    o = gt.wayanalyzer.WayOptions(1)
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        o.is_move_only_road = 1
    o.is_move_only_road = True
    assert o.is_move_only_road is True
    o.radius = 3
    with pytest.raises(TypeError):
        del o.radius
    assert o.radius == 3.0
    with pytest.raises(AttributeError):
        o.is_scale_fixed = True
    assert o.is_scale_fixed is False
    o.start_point = clr.gis.geometries.Point()
    assert type(o.start_point) is clr.gis.geometries.Point and o.goal_point is None
    clr.script(NS + "WrpNs_WayAnalyzer.WrpCs_WayOptio_6B390F19", "call_000_Clone",
               object_type="Zorvik.Gis.GeoTools.WayAnalyzer.WayOptions")
    copy = o.clone()
    assert type(copy) is gt.wayanalyzer.WayOptions and copy is not o


# ---- vector layer extension ----

def test_add_features_takes_any_iterable_of_geometries(clr, gt):
    ext = gt.extensions.VectorLayerExtention
    target = layer(clr)
    geoms = [clr.gis.geometries.Point(), None]
    for value in (geoms, tuple(geoms), (g for g in geoms)):
        assert ext.add_features(target, value) is None
    clr.script(EXT, "call_000_ReadGeometries", object_type="Standin.Collection")
    read = ext.read_geometries(layer=layer(clr))
    assert type(read) is generic("_IterableWrapper_A2577A3F") and ext.read_geometries(target) is not read
    ext.add_features(layer=target, geometries=read)  # the .NET enumerable's handle, no Python copy
    assert clr.args("call_000_AddFeatures") == [LAYER + ", 2:py"] * 3 + [LAYER + ", 0:Standin.Collection"]
    with pytest.raises(TypeError, match=exact("can't build IEnumerable value from 'int'")):
        ext.add_features(target, 5)
    with pytest.raises(TypeError, match=exact("can't build IGeometry value from 'int'")):
        clr.tt.gn_read("A2577A3F", [5])
    with pytest.raises(TypeError, match=exact("can't build VectorLayer value from 'zorvik.gis.geometries.Point'")):
        ext.read_geometries(clr.gis.geometries.Point())


def test_dotnet_failure_reaches_python(clr, gt):
    clr.script(EXT, "call_000_AddFeatures", throw_after=LATE)
    clr.script(OPS, "call_000_CreateMidpoints", object_type=GEO + "Point", throw_after=LATE)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): late")):
        gt.extensions.VectorLayerExtention.add_features(None, [])
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): late")):
        gt.GeometryOperations.create_midpoints(None)
