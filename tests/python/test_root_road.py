"""The main road of zorvik.gis against the scripted stand-in: the rows of the driver and dataset
groups in their order (shared rows of a base, own rows, static rows), the driver registry's fields
and the types they give, layers iterated and indexed over features of derived .NET types, the
context managers of the disposable root types when the block raises, and the properties of the
option types by value category."""

import enum
import gc
import importlib
import operator

import pytest

from support import BOOM, BOOM_MESSAGE, OBJECT_HOST, exact, new_collection

NS = "WrpNs_Zorvik.WrpNs_Gis."
FILE_DRIVER = NS + "WrpCs_FileDriv_5BD10E08"
RASTER_DRIVER = NS + "WrpCs_RasterDr_76857D51"
DATASET = NS + "WrpCs_Dataset_F12B7572"
LAYER = NS + "WrpCs_VectorLa_19CE0548"
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
DRIVER_OPTIONS = NS + "WrpCs_DriverOp_1DB1EEFC"
DATABASE_OPTIONS = NS + "WrpCs_Database_A08196BC"
SAVING = NS + "WrpCs_SavingOp_0F2574BE"
CONVERSION = NS + "WrpCs_Conversi_8B6B3B65"
ACTIONS = NS + "WrpCs_Attribut_117B9989"
ENUMERATOR = "Zorvik.WrpGen.Generic.SiApiEnumerator_77F1A941"
SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"
FEATURE = "Zorvik.Gis.Feature"


def wrapped(clr, t, clr_name, **kw):
    """A wrapper of type `t` around a new stand-in object of the .NET type `clr_name`."""
    return clr.tt.gn_wrap(t, clr.new(clr_name, **kw))


def root(name):
    return lambda clr: wrapped(clr, getattr(clr.gis, name), "Zorvik.Gis." + name)


def srs(clr):
    return wrapped(clr, clr.gis.spatialreferencing.SpatialReferenceSystem, SRS)


def geojson_driver(clr):
    import zorvik.gis.formats.geojson as m
    return wrapped(clr, m.GeoJsonDriver, "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver")


# Argument tokens of the row tables: what the call gets, and how the stand-in logs it.
TOKENS = {
    "s": (lambda clr: "x", '"x"'),
    "N": (lambda clr: None, "null"),
    "P": (root("AbstractPath"), "Zorvik.Gis.AbstractPath"),
    "O": (root("DriverOptions"), "Zorvik.Gis.DriverOptions"),
    "R": (root("RasterDriverOptions"), "Zorvik.Gis.RasterDriverOptions"),
    "S": (srs, SRS),
    "D": (root("FileDriver"), "Zorvik.Gis.FileDriver"),
    "G": (geojson_driver, "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver"),
}


def arguments(clr, pos, kw):
    return [TOKENS[t][0](clr) for t in pos], {k: TOKENS[t][0](clr) for k, t in kw.items()}


def logged(lead, pos, kw):
    """The argument log of a row called with these tokens (keywords written in the row's order)."""
    return ", ".join(lead + [TOKENS[t][1] for t in list(pos) + list(kw.values())])


def net_name(method):
    return "".join(p.capitalize() for p in method.split("_"))


def member_calls(clr, host):
    """The member delegates of `host` called since the log was cleared."""
    return [c[len(host) + 1:] for c in clr.standin.call_log() if c.startswith(host + ".call_")]


def run_row(clr, target, lead, host, method, pos, kw, row, run_time, declared):
    """Calls `method` of `target` and checks that delegate `row` of `host` ran, and no other, with
    the arguments in their order, and that its result is an object of the declared type."""
    delegate = "call_%03d_%s" % (row, net_name(method))
    clr.script(host, delegate, object_type=run_time)
    args, kwargs = arguments(clr, pos, kw)
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    result = getattr(target, method)(*args, **kwargs)
    assert member_calls(clr, host) == [delegate]
    assert clr.args(delegate) == [logged(lead, pos, kw)]
    assert type(result) is declared


# ---- file drivers: shared rows of the base and own rows ---------------------------------------

# method, positional tokens, keyword tokens, the row that takes them (an argument list that a later
# row would also accept goes to the earlier one)
FILE_DRIVER_ROWS = [
    ("open_layer", "s", {}, 0),
    ("open_layer", "N", {}, 0),       # None is the null string: the AbstractPath row is never reached
    ("open_layer", "P", {}, 1),
    ("open_layer", "", {"path": "P"}, 1),
    ("open_layer", "sN", {}, 2),
    ("open_layer", "NN", {}, 2),      # row 003 takes it too
    ("open_layer", "s", {"options": "O"}, 2),
    ("open_layer", "PN", {}, 3),
    ("open_layer", "PO", {}, 3),
    ("create_layer", "s", {}, 0),
    ("create_layer", "P", {}, 1),
    ("create_layer", "sN", {}, 2),    # row 004 takes it too
    ("create_layer", "", {"path": "N", "options": "N"}, 2),
    ("create_layer", "PN", {}, 3),    # row 005 takes it too
    ("create_layer", "sS", {}, 4),    # the options converter refuses a reference system
    ("create_layer", "s", {"spatial_reference_system": "N"}, 4),
    ("create_layer", "PS", {}, 5),
    ("create_layer", "P", {"spatial_reference_system": "N"}, 5),
    ("create_layer", "sNN", {}, 6),
    ("create_layer", "NNN", {}, 6),   # row 007 takes it too
    ("create_layer", "PNN", {}, 7),
    ("create_layer", "", {"path": "P", "options": "O", "spatial_reference_system": "S"}, 7),
    ("edit_layer", "sN", {}, 0),
    ("edit_layer", "NN", {}, 0),
    ("edit_layer", "PO", {}, 1),
    ("open_dataset", "s", {}, 0),
    ("open_dataset", "P", {}, 1),
    ("open_dataset", "NN", {}, 2),
    ("open_dataset", "PO", {}, 3),
    ("create_dataset", "N", {}, 0),
    ("create_dataset", "P", {}, 1),
    ("create_dataset", "sO", {}, 2),
    ("create_dataset", "PN", {}, 3),
]


@pytest.mark.parametrize("method, pos, kw, row", FILE_DRIVER_ROWS,
                         ids=["%s(%s%s)-%d" % (m, p, "".join("," + k for k in kw), r)
                              for m, p, kw, r in FILE_DRIVER_ROWS])
def test_file_driver_rows_in_order(clr, method, pos, kw, row):
    g = clr.gis
    declared = g.Dataset if method.endswith("dataset") else g.VectorLayer
    run_time = "Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset" if declared is g.Dataset else \
        "Zorvik.Gis.Formats.GeoJson.GeoJsonLayer"
    driver = wrapped(clr, g.FileDriver, "Zorvik.Gis.FileDriver")
    run_row(clr, driver, ["Zorvik.Gis.FileDriver"], FILE_DRIVER, method, pos, kw, row, run_time, declared)


STR, PATH = "can't build String from '%s'", "can't build AbstractPath value from '%s'"
OPTIONS, SYSTEM = "can't build DriverOptions value from '%s'", "can't build SpatialReferenceSystem value from '%s'"
TOO_MANY = "function takes at most %d argument%s (%d given)"

# method, positional tokens or values, the message of each row in the group's order
FILE_DRIVER_MESSAGES = [
    ("open_layer", [1], [STR % "int", PATH % "int", STR % "int", PATH % "int"]),
    ("open_layer", ["x", 1], [TOO_MANY % (1, "", 2)] * 2 + [OPTIONS % "int", PATH % "str"]),
    ("create_layer", ["x", 1], [TOO_MANY % (1, "", 2)] * 2 + [OPTIONS % "int", PATH % "str", SYSTEM % "int",
                                                              PATH % "str", OPTIONS % "int", PATH % "str"]),
    ("create_layer", ["P", "P"], [TOO_MANY % (1, "", 2)] * 2 + [
        STR % "zorvik.gis.AbstractPath", OPTIONS % "zorvik.gis.AbstractPath", STR % "zorvik.gis.AbstractPath",
        SYSTEM % "zorvik.gis.AbstractPath", STR % "zorvik.gis.AbstractPath", OPTIONS % "zorvik.gis.AbstractPath"]),
    ("edit_layer", ["x"], ["function missing required argument 'options' (pos 2)", PATH % "str"]),
    ("open_dataset", [1.5], [STR % "float", PATH % "float", STR % "float", PATH % "float"]),
    ("create_dataset", ["x", None, None], [TOO_MANY % (1, "", 3)] * 2 + [TOO_MANY % (2, "s", 3)] * 2),
]


@pytest.mark.parametrize("method, values, messages", FILE_DRIVER_MESSAGES)
def test_file_driver_group_lists_every_row_in_order(clr, method, values, messages):
    driver = wrapped(clr, clr.gis.FileDriver, "Zorvik.Gis.FileDriver")
    args = [TOKENS[v][0](clr) if v in TOKENS else v for v in values]
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        getattr(driver, method)(*args)
    assert e.value.args == (messages,)
    assert member_calls(clr, FILE_DRIVER) == []


# a registry field, its run-time .NET type, method, tokens, host and row of the base that runs
DERIVED_DRIVER_ROWS = [
    ("geo_json", "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver", "open_layer", "s", FILE_DRIVER, 0, "VectorLayer"),
    ("gdal", "Zorvik.Gis.Formats.GDAL.GdalDriver", "create_layer", "PS", FILE_DRIVER, 5, "VectorLayer"),
    ("geo_package", "Zorvik.Gis.Formats.GeoPackage.GeoPackageDriver", "edit_layer", "PN", FILE_DRIVER, 1,
     "VectorLayer"),
    ("jpeg_w", "Zorvik.Gis.Formats.JpegW.JpegWDriver", "open_layer", "s", RASTER_DRIVER, 1, "raster.RasterLayer"),
    ("geo_tiff", "Zorvik.Gis.Formats.GeoTiff.GeoTiffDriver", "open_layer", "P", RASTER_DRIVER, 2,
     "raster.RasterLayer"),
]


@pytest.mark.parametrize("field, run_time, method, pos, host, row, declared", DERIVED_DRIVER_ROWS)
def test_a_registry_driver_runs_the_rows_of_its_base_with_its_own_handle(clr, field, run_time, method, pos, host,
                                                                         row, declared):
    g = clr.gis
    delegate = {f[0]: f[1] for f in DRIVER_FIELDS}[field]
    clr.script(DRIVERS, "getsa_" + delegate, object_type=run_time)
    driver = getattr(g.Drivers, field)
    declared_type = g
    for part in declared.split("."):
        declared_type = getattr(declared_type, part)
    run_row(clr, driver, [run_time], host, method, pos, {}, row, "Zorvik.Gis.Unlisted", declared_type)


# host, a maker of the object, method, tokens, the row that fails in .NET and the rows after it that
# would also have taken the arguments
FAILING_ROWS = [
    (FILE_DRIVER, root("FileDriver"), "create_layer", "sN", 2, [4]),
    (FILE_DRIVER, root("FileDriver"), "open_layer", "PN", 3, []),
    (RASTER_DRIVER, root("RasterDriver"), "open_layer", "NN", 0, [3]),
    (DATASET, lambda clr: clr.gis.Dataset, "open", "NNN", 2, [3]),
    (DATASET, root("Dataset"), "create_layer", "NN", 2, [3]),
]


@pytest.mark.parametrize("host, make, method, pos, row, later", FAILING_ROWS,
                         ids=["%s-%d" % (m, r) for _, _, m, _, r, _ in FAILING_ROWS])
def test_a_row_failing_in_net_ends_its_group(clr, host, make, method, pos, row, later):
    target = make(clr)
    delegate = "call_%03d_%s" % (row, net_name(method))
    clr.script(host, delegate, object_type="Zorvik.Gis.Unlisted", throw_after=BOOM)
    args, _ = arguments(clr, pos, {})
    clr.standin.clear_log()
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(target, method)(*args)
    assert member_calls(clr, host) == [delegate]
    for other in later:
        assert not clr.calls("call_%03d_%s" % (other, net_name(method)))
    del target, args
    gc.collect()
    assert clr.standin.live_handles() == 0  # the object handed back with the exception is released


# ---- raster drivers: the own row first ----------------------------------------------------------

RASTER_ROWS = [
    ("PR", {}, 0),
    ("PN", {}, 0),
    ("NN", {}, 0),                  # row 003 (str, options) takes it too
    ("", {"path": "P", "options": "N"}, 0),
    ("s", {}, 1),
    ("N", {}, 1),
    ("", {"path": "s"}, 1),         # row 000 lacks its options
    ("P", {}, 2),
    ("", {"path": "P"}, 2),
    ("sN", {}, 3),
    ("sR", {}, 3),
    ("s", {"options": "R"}, 3),
]


@pytest.mark.parametrize("pos, kw, row", RASTER_ROWS)
def test_raster_driver_rows_in_order(clr, pos, kw, row):
    g = clr.gis
    driver = wrapped(clr, g.RasterDriver, "Zorvik.Gis.RasterDriver")
    run_row(clr, driver, ["Zorvik.Gis.RasterDriver"], RASTER_DRIVER, "open_layer", pos, kw, row,
            "Zorvik.Gis.Raster.GeoTiffRasterLayer", g.raster.RasterLayer)


@pytest.mark.parametrize("values, messages", [
    ([1], [PATH % "int", STR % "int", PATH % "int", STR % "int"]),
    (["P", "O"], ["can't build RasterDriverOptions value from 'zorvik.gis.DriverOptions'"] +
     [TOO_MANY % (1, "", 2)] * 2 + [STR % "zorvik.gis.AbstractPath"]),
])
def test_raster_driver_group_lists_its_own_row_first(clr, values, messages):
    driver = wrapped(clr, clr.gis.RasterDriver, "Zorvik.Gis.RasterDriver")
    args = [TOKENS[v][0](clr) if v in TOKENS else v for v in values]
    with pytest.raises(TypeError) as e:
        driver.open_layer(*args)
    assert e.value.args == (messages,)


# ---- datasets: static shared rows, instance rows -------------------------------------------------

# through the class or an instance, method, tokens, keywords, row
DATASET_STATIC_ROWS = [
    ("class", "open", "sD", {}, 0),
    ("class", "open", "sN", {}, 0),      # a null driver
    ("class", "open", "sG", {}, 0),      # a derived driver passes as a FileDriver
    ("class", "open", "PD", {}, 1),
    ("class", "open", "", {"path": "P", "driver": "N"}, 1),
    ("class", "open", "sDN", {}, 2),
    ("class", "open", "NNN", {}, 2),     # row 003 takes it too
    ("class", "open", "PDO", {}, 3),
    ("instance", "open", "sD", {}, 0),
    ("instance", "open", "PNN", {}, 3),
    ("class", "create", "NN", {}, 0),
    ("class", "create", "PD", {}, 1),
    ("instance", "create", "sDO", {}, 2),
    ("class", "create", "PNO", {}, 3),
]


@pytest.mark.parametrize("through, method, pos, kw, row", DATASET_STATIC_ROWS)
def test_dataset_static_rows_pass_no_handle(clr, through, method, pos, kw, row):
    g = clr.gis
    target = g.Dataset if through == "class" else wrapped(clr, g.Dataset, "Zorvik.Gis.Dataset")
    run_row(clr, target, [], DATASET, method, pos, kw, row, "Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset",
            g.Dataset)


DATASET_LAYER_ROWS = [
    ("", {}, 0),
    ("S", {}, 1),
    ("N", {}, 1),
    ("NN", {}, 2),                       # row 003 takes it too
    ("", {"options": "O", "spatial_reference_system": "N"}, 2),
    ("sN", {}, 3),                       # the options converter refuses the name
    ("", {"name": "N", "spatial_reference_system": "N"}, 3),
    ("sNN", {}, 4),
    ("sOS", {}, 4),
]


@pytest.mark.parametrize("pos, kw, row", DATASET_LAYER_ROWS)
def test_dataset_create_layer_rows_in_order(clr, pos, kw, row):
    g = clr.gis
    dataset = wrapped(clr, g.Dataset, "Zorvik.Gis.Dataset")
    run_row(clr, dataset, ["Zorvik.Gis.Dataset"], DATASET, "create_layer", pos, kw, row,
            "Zorvik.Gis.Formats.GeoJson.GeoJsonLayer", g.VectorLayer)


DRIVER = "can't build FileDriver value from '%s'"


DATASET_MESSAGES = [
    ("open", ["a"], ["function missing required argument 'driver' (pos 2)", PATH % "str"] * 2),
    ("open", ["a", 1], [DRIVER % "int", PATH % "str"] * 2),
    ("open", ["a", "O"], [DRIVER % "zorvik.gis.DriverOptions", PATH % "str"] * 2),
    ("create", [1, None], [STR % "int", PATH % "int"] * 2),
    ("create_layer", [1], [TOO_MANY % (0, "s", 1), SYSTEM % "int", OPTIONS % "int", STR % "int", STR % "int"]),
]


@pytest.mark.parametrize("through, method, values, messages", [
    (through, m, v, msg) for m, v, msg in DATASET_MESSAGES
    for through in (("instance",) if m == "create_layer" else ("class", "instance"))])
def test_dataset_group_lists_every_row_in_order(clr, through, method, values, messages):
    g = clr.gis
    target = g.Dataset if through == "class" else wrapped(clr, g.Dataset, "Zorvik.Gis.Dataset")
    args = [TOKENS[v][0](clr) if v in TOKENS else v for v in values]
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        getattr(target, method)(*args)
    assert e.value.args == (messages,)
    assert member_calls(clr, DATASET) == []


# ---- the driver registry ------------------------------------------------------------------------

# Python name, delegate, module below zorvik.gis.formats, wrapper type, .NET type, direct base
DRIVER_FIELDS = [
    ("esri_json", "EsriJson", "esrijson", "EsriJsonDriver", "EsriJson.EsriJsonDriver", "FileDriver"),
    ("gdal", "GDAL", "gdal", "GdalDriver", "GDAL.GdalDriver", "FileDriver"),
    ("geo_json", "GeoJson", "geojson", "GeoJsonDriver", "GeoJson.GeoJsonDriver", "FileDriver"),
    ("geo_json_seq", "GeoJsonSeq", "geojsonseq", "GeoJsonSeqDriver", "GeoJsonSeq.GeoJsonSeqDriver", "FileDriver"),
    ("in_memory", "InMemory", "inmemory", "InMemoryDriver", "InMemory.InMemoryDriver", "FileDriver"),
    ("in_file", "InFile", "infile", "InFileDriver", "InFile.InFileDriver", "FileDriver"),
    ("kml", "Kml", "kml", "KmlDriver", "Kml.KmlDriver", "FileDriver"),
    ("shapefile", "Shapefile", "shapefile", "ShapefileDriver", "Shapefile.ShapefileDriver", "FileDriver"),
    ("osm_xml", "OsmXml", "osmxml", "OsmXmlDriver", "OsmXml.OsmXmlDriver", "FileDriver"),
    ("gpx", "Gpx", "gpx", "GpxDriver", "Gpx.GpxDriver", "FileDriver"),
    ("gml", "Gml", "gml", "GmlDriver", "Gml.GmlDriver", "FileDriver"),
    ("file_gdb", "FileGdb", "filegdb", "FileGdbDriver", "FileGdb.FileGdbDriver", "FileDriver"),
    ("topo_json", "TopoJson", "topojson", "TopoJsonDriver", "TopoJson.TopoJsonDriver", "FileDriver"),
    ("map_info_interchange", "MapInfoInterchange", "mapinfointerchange", "MapInfoInterchangeDriver",
     "MapInfoInterchange.MapInfoInterchangeDriver", "FileDriver"),
    ("map_info_tab", "MapInfoTab", "mapinfotab", "MapInfoTabDriver", "MapInfoTab.MapInfoTabDriver", "FileDriver"),
    ("post_gis", "PostGis", "postgis", "PostGisDriver", "PostGis.PostGisDriver", "DatabaseDriver"),
    ("sql_server", "SqlServer", "sqlserver", "SqlServerDriver", "SqlServer.SqlServerDriver", "DatabaseDriver"),
    ("esri_ascii", "EsriAscii", "esriascii", "EsriAsciiDriver", "EsriAscii.EsriAsciiDriver", "RasterDriver"),
    ("geo_tiff", "GeoTiff", "geotiff", "GeoTiffDriver", "GeoTiff.GeoTiffDriver", "RasterDriver"),
    ("world_raster", "WorldRaster", "worldfile", "WorldRasterDriver", "WorldFile.WorldRasterDriver", "RasterDriver"),
    ("jpeg_w", "JpegW", "jpegw", "JpegWDriver", "JpegW.JpegWDriver", "WorldRasterDriver"),
    ("png_w", "PngW", "pngw", "PngWDriver", "PngW.PngWDriver", "WorldRasterDriver"),
    ("bmp_w", "BmpW", "bmpw", "BmpWDriver", "BmpW.BmpWDriver", "WorldRasterDriver"),
    ("tiff_w", "TiffW", "tiffw", "TiffWDriver", "TiffW.TiffWDriver", "WorldRasterDriver"),
    ("xyz_tiles", "XyzTiles", "xyztile", "XyzTilesDriver", "XyzTile.XyzTilesDriver", "Driver"),
    ("csv", "Csv", "csv", "CsvDriver", "Csv.CsvDriver", "FileDriver"),
    ("geo_package", "GeoPackage", "geopackage", "GeoPackageDriver", "GeoPackage.GeoPackageDriver", "FileDriver"),
]


def formats_type(module, name):
    return getattr(importlib.import_module("zorvik.gis.formats." + module), name)


@pytest.mark.parametrize("field, member, module, name, clr_name, base", DRIVER_FIELDS,
                         ids=[f[0] for f in DRIVER_FIELDS])
def test_registry_field_gives_its_declared_driver_type(clr, field, member, module, name, clr_name, base):
    g = clr.gis
    want = formats_type(module, name)
    assert getattr(g.Drivers, field) is None  # unscripted: a null handle
    clr.script(DRIVERS, "getsa_" + member, object_type="Zorvik.Gis.Formats." + clr_name)
    clr.standin.clear_log()
    first, second = getattr(g.Drivers, field), getattr(g.Drivers, field)
    assert type(first) is type(second) is want and first is not second
    assert clr.calls("getsa_" + member) == [DRIVERS + ".getsa_" + member] * 2
    assert type(first).__mro__[1].__name__ == base and isinstance(first, g.Driver)
    assert clr.standin.live_handles() == 2


def test_registry_fields_in_declaration_order(clr):
    g = clr.gis
    fields = [n for n, v in vars(g.Drivers).items() if type(v) is g._FieldDescrType]
    assert fields == [f[0] for f in DRIVER_FIELDS]


@pytest.mark.parametrize("field, member, run_time, module, name", [
    ("world_raster", "WorldRaster", "Zorvik.Gis.Formats.JpegW.JpegWDriver", "worldfile", "WorldRasterDriver"),
    ("esri_json", "EsriJson", "Zorvik.Gis.Formats.EsriJson.EsriJsonDriverV2", "esrijson", "EsriJsonDriver"),
    ("shapefile", "Shapefile", "Zorvik.Gis.FileDriver", "shapefile", "ShapefileDriver"),
])
def test_registry_field_of_another_run_time_type_is_the_declared_type(clr, field, member, run_time, module, name):
    clr.script(DRIVERS, "getsa_" + member, object_type=run_time, text="drv")
    d = getattr(clr.gis.Drivers, field)
    assert type(d) is formats_type(module, name) and str(d) == "drv"


# ---- layers: iteration and the read-only indexer over features of derived types ------------------

def new_layer(clr):
    """A layer of the features f0, d1 (a DynamicFeature), a null feature and f3."""
    items = [clr.new(FEATURE, text="f0"),
             clr.new("Zorvik.Gis.DynamicFeature", text="d1", assignable=[FEATURE]),
             None,
             clr.new(FEATURE, text="f3")]
    return clr.tt.gn_wrap(clr.gis.VectorLayer, new_collection(clr, items, "Zorvik.Gis.VectorLayer"))


def tags(gis, values):
    """The texts of the features (None for None), each checked to be exactly a Feature."""
    assert all(v is None or type(v) is gis.Feature for v in values), [type(v) for v in values]
    return [None if v is None else str(v) for v in values]


ALL = ["f0", "d1", None, "f3"]


def test_layer_iterates_every_feature_as_a_feature(clr):
    layer = new_layer(clr)
    g = clr.gis
    assert tags(g, list(layer)) == ALL
    assert tags(g, [f for f in layer]) == ALL  # each iteration starts a new enumeration
    it = iter(layer)
    assert tags(g, [next(it) for _ in range(4)]) == ALL
    for _ in range(2):
        with pytest.raises(StopIteration):
            next(it)
    # membership iterates and compares through .NET equality
    assert wrapped(clr, g.Feature, FEATURE, text="f3") in layer
    assert wrapped(clr, g.Feature, FEATURE, text="f9") not in layer
    del it


@pytest.mark.parametrize("key, expected, sent", [
    (1, "d1", "1"),                      # a DynamicFeature comes back as the declared Feature
    (2, None, "2"),
    (-2147483647, "f0", "0"),            # a negative index counts back from the nominal end
    (slice(1, None), ["d1", None, "f3"], None),
    (slice(None, None, 2), ["f0", None], None),
    (slice(3, 1), [], None),
])
def test_layer_indexer_reads_features_as_features(clr, key, expected, sent):
    layer = new_layer(clr)
    clr.standin.clear_arg_log()
    got = layer[key]
    if isinstance(key, slice):
        assert type(got) is list and tags(clr.gis, got) == expected
    else:
        assert tags(clr.gis, [got]) == [expected]
        assert clr.args("btp_SqGetItem") == [sent]


@pytest.mark.parametrize("key, error, message, sent", [
    (4, IndexError, "list index out of range", "4"),
    (-1, IndexError, "list index out of range", "2147483646"),   # not the last feature
    (2 ** 31, OverflowError, "the index (2147483648) is out of the INT32 range", None),
    ("f0", TypeError, "list indices must be integers or slices, not str", None),
])
def test_layer_indexer_refuses(clr, key, error, message, sent):
    layer = new_layer(clr)
    clr.standin.clear_arg_log()
    with pytest.raises(error, match=exact(message)):
        layer[key]
    assert clr.args("btp_SqGetItem") == ([sent] if sent else [])


def test_layer_has_no_length_and_refuses_changes(clr):
    layer = new_layer(clr)
    g = clr.gis
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis.VectorLayer' has no len()")):
        len(layer)
    feature = wrapped(clr, g.Feature, FEATURE)
    assigning = exact("'zorvik.gis.VectorLayer' object does not support item assignment")
    deleting = "'zorvik.gis.VectorLayer' object %s support item deletion"
    for change, message in [
        (lambda: operator.setitem(layer, 0, feature), assigning),
        (lambda: operator.setitem(layer, slice(0, 1), [feature]), assigning),
        (lambda: operator.delitem(layer, 0), exact(deleting % "doesn't")),
        (lambda: operator.delitem(layer, slice(0, 1)), exact(deleting % "does not")),
    ]:
        clr.standin.clear_log()
        with pytest.raises(TypeError, match=message):
            change()
        assert not [c for c in clr.standin.call_log() if c.startswith(LAYER)]
    assert tags(g, layer[0:]) == ALL


def test_layer_error_mid_iteration_releases_every_handle(clr):
    layer = new_layer(clr)
    gc.collect()
    held = clr.standin.live_handles()  # the layer and its features
    seen = []
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        for f in layer:
            seen.append(str(f))
            if len(seen) == 2:  # the next element is written, then .NET fails
                clr.standin.set_throw(ENUMERATOR, "MoveNext.afterwrite", *BOOM)
    assert seen == ["f0", "d1"]
    clr.standin.clear_throw(ENUMERATOR, "MoveNext.afterwrite")
    del f
    gc.collect()
    assert clr.standin.live_handles() == held
    clr.standin.set_fail_index(LAYER, 2, *BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        layer[0:4]
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        layer[2]
    gc.collect()
    assert clr.standin.live_handles() == held


def test_a_driver_layer_is_read_feature_by_feature(clr):
    g = clr.gis
    items = [clr.new(FEATURE, text="a"), clr.new("Zorvik.Gis.DynamicFeature", text="b", assignable=[FEATURE])]
    clr.script(DRIVERS, "getsa_GeoJson", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonDriver")
    clr.script(FILE_DRIVER, "call_000_OpenLayer", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonLayer", items=items)
    clr.script(NS + "WrpCs_Features_43D8EB53", "call_000_WhereEqual", object_type="Zorvik.Gis.FeaturesSequence",
               items=items[1:])
    for h in items:
        clr.standin.release(h)
    driver = g.Drivers.geo_json
    with driver.open_layer("roads.json") as layer:
        assert type(layer) is g.VectorLayer
        assert tags(g, list(layer)) == tags(g, layer[0:]) == ["a", "b"]
        selected = layer.where_equal("kind", 5)
        assert type(selected) is g.FeaturesSequence and tags(g, list(selected)) == ["b"]
    assert clr.standin.is_disposed(clr.tt.handle(layer))
    assert clr.args("call_000_OpenLayer") == ['Zorvik.Gis.Formats.GeoJson.GeoJsonDriver, "roads.json"']
    assert clr.args("call_000_WhereEqual") == ['Zorvik.Gis.Formats.GeoJson.GeoJsonLayer, "kind", 6:5']


# owner, its host, the run-time driver and the base classes .NET knows it by, whether it casts to
# a FileDriver
DRIVER_PROPERTIES = [
    ("Dataset", DATASET, "Zorvik.Gis.Formats.GeoPackage.GeoPackageDriver", ["Zorvik.Gis.FileDriver"], True),
    ("VectorLayer", LAYER, "Zorvik.Gis.Formats.Shapefile.ShapefileDriver", ["Zorvik.Gis.FileDriver"], True),
    ("Dataset", DATASET, "Zorvik.Gis.Formats.PostGis.PostGisDriver", ["Zorvik.Gis.DatabaseDriver"], False),
]


@pytest.mark.parametrize("owner, host, run_time, bases, castable", DRIVER_PROPERTIES)
def test_driver_property_is_a_driver_and_a_cast_reaches_the_file_driver(clr, owner, host, run_time, bases, castable):
    g = clr.gis
    obj = root(owner)(clr)
    clr.script(host, "get_Driver", object_type=run_time, assignable=bases + ["Zorvik.Gis.Driver"])
    driver = obj.driver
    assert type(driver) is g.Driver and not hasattr(driver, "open_layer")
    cast = g.FileDriver._cast_as(driver)
    assert cast.status == int(castable)
    if castable:
        assert type(cast.value) is g.FileDriver
        assert cast.value.open_layer("a") is None
        assert clr.args("call_000_OpenLayer") == [run_time + ', "a"']
    else:
        assert cast.value is None


# ---- context managers of the disposable root types ----------------------------------------------

DISPOSABLE = {
    "Dataset": root("Dataset"),
    "VectorLayer": root("VectorLayer"),
    "MultiStreamPath": lambda clr: clr.gis.MultiStreamPath("e", [], []),
}


def disposals(clr):
    return clr.standin.call_log().count(OBJECT_HOST + ".Dispose")


@pytest.mark.parametrize("name", DISPOSABLE)
def test_with_block_that_raises_disposes_once_and_lets_the_exception_through(clr, name):
    obj = DISPOSABLE[name](clr)
    h = clr.tt.handle(obj)
    raised = KeyError("inside")
    clr.standin.clear_log()
    with pytest.raises(KeyError) as e:
        with obj as bound:
            assert bound is obj and not clr.standin.is_disposed(h)
            raise raised
    assert e.value is raised and e.value.__context__ is None
    assert disposals(clr) == 1 and clr.standin.is_disposed(h)
    assert clr.standin.is_live(h) and clr.tt.handle(obj) == h  # the wrapper keeps its handle
    del e, bound


@pytest.mark.parametrize("name", DISPOSABLE)
def test_dispose_failing_while_an_exception_propagates_replaces_it(clr, name):
    obj = DISPOSABLE[name](clr)
    raised = KeyError("inside")
    clr.standin.set_throw(OBJECT_HOST, "Dispose", "System.IO.IOException", "locked")
    clr.standin.clear_log()
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): locked")) as e:
        with obj:
            raise raised
    assert e.value.__context__ is raised
    assert disposals(clr) == 1
    clr.standin.clear_throw(OBJECT_HOST, "Dispose")
    del e


# ---- options: properties by value category ------------------------------------------------------

OPTION_OWNERS = {
    "saving": (lambda clr: clr.gis.SavingOptions(), SAVING, "Zorvik.Gis.SavingOptions"),
    "conversion": (lambda clr: clr.gis.ConversionOptions(), CONVERSION, "Zorvik.Gis.ConversionOptions"),
    "actions": (lambda clr: clr.gis.AttributesConverterActions(), ACTIONS, "Zorvik.Gis.AttributesConverterActions"),
    "driver": (root("DriverOptions"), DRIVER_OPTIONS, "Zorvik.Gis.DriverOptions"),
    "database": (root("DatabaseDriverOptions"), DATABASE_OPTIONS, "Zorvik.Gis.DatabaseDriverOptions"),
    "raster": (root("RasterDriverOptions"), None, "Zorvik.Gis.RasterDriverOptions"),
}


def converter(clr):
    return wrapped(clr, clr.gis.IAttributesConverter, "Zorvik.Gis.Formats.Csv.CsvAttributesConverter",
                   assignable=["Zorvik.Gis.IAttributesConverter"])


def assignable_feature(clr):
    """A wrapper of another type whose .NET object .NET finds assignable to the converter interface."""
    return wrapped(clr, clr.gis.Feature, FEATURE, assignable=["Zorvik.Gis.IAttributesConverter"])


def is_type(name):
    def check(g, v):
        t = g
        for part in name.split("."):
            t = getattr(t, part)
        return type(v) is t
    return check


def member(name):
    return lambda clr: getattr(clr.gis.SpatialReferenceSystemMode, name)


# owner, property, host of its delegates (None: the owner's own), value or its maker, what the setter
# logs after the object, the value before any set, what the getter gives back (a value compared with
# its type, or a check)
OPTION_PROPERTIES = [
    ("actions", "exclude", None, True, "1", False, True),
    ("driver", "create_midpoints", None, True, "1", False, True),
    ("database", "validate_geometries_on_write", DRIVER_OPTIONS, False, "0", False, False),
    ("driver", "delete_near_points_distance", None, 2, "2", 0.0, 2.0),
    ("raster", "linearization_tolerance", DRIVER_OPTIONS, -0.25, "-0.25", 0.0, -0.25),
    ("driver", "xy_precision_model", None, root("PrecisionModel"), "Zorvik.Gis.PrecisionModel", None,
     is_type("PrecisionModel")),
    ("database", "m_precision_model", DRIVER_OPTIONS, None, "null", None, None),
    ("database", "spatial_reference_system_mode", None, member("SETUP_TO_ZERO"), "2",
     lambda g, v: v is g.SpatialReferenceSystemMode.THROW_EXCEPTION,
     lambda g, v: v is g.SpatialReferenceSystemMode.SETUP_TO_ZERO),
    # a subtype passes as its base; the getter gives the declared type
    ("saving", "driver_options", None, root("DatabaseDriverOptions"), "Zorvik.Gis.DatabaseDriverOptions", None,
     is_type("DriverOptions")),
    ("saving", "spatial_reference_system", None, srs, SRS, None, is_type("spatialreferencing.SpatialReferenceSystem")),
    ("saving", "attributes_converter", None, converter, "0:Zorvik.Gis.Formats.Csv.CsvAttributesConverter", None,
     is_type("IAttributesConverter")),
    ("saving", "attributes_converter", None, assignable_feature, "0:Zorvik.Gis.Feature", None,
     is_type("IAttributesConverter")),
    ("saving", "attributes_converter", None, None, "0:null", None, None),
    ("conversion", "source_driver_options", None, root("RasterDriverOptions"), "Zorvik.Gis.RasterDriverOptions", None,
     is_type("DriverOptions")),
    ("conversion", "destination_driver_options", None, None, "null", None, None),
    ("conversion", "attributes_converter", None, converter, "0:Zorvik.Gis.Formats.Csv.CsvAttributesConverter", None,
     is_type("IAttributesConverter")),
    ("conversion", "destination_spatial_reference_system", None, srs, SRS, None,
     is_type("spatialreferencing.SpatialReferenceSystem")),
]


def matches(g, expected, value):
    if callable(expected):
        return expected(g, value)
    return value == expected and type(value) is type(expected)


@pytest.mark.parametrize("owner, prop, host, value, logged_value, before, back", OPTION_PROPERTIES,
                         ids=["%s.%s" % (o, p) for o, p, *_ in OPTION_PROPERTIES])
def test_option_property_round_trip(clr, owner, prop, host, value, logged_value, before, back):
    g = clr.gis
    make, own_host, clr_name = OPTION_OWNERS[owner]
    host = host or own_host
    obj = make(clr)
    assert matches(g, before, getattr(obj, prop))
    v = value(clr) if callable(value) else value
    clr.standin.clear_log()
    setattr(obj, prop, v)
    setter = "set_" + net_name(prop).replace("Xy", "XY")
    assert clr.calls(setter) == [host + "." + setter]
    assert clr.args(setter) == [clr_name + ", " + logged_value]
    first, second = getattr(obj, prop), getattr(obj, prop)
    assert matches(g, back, first) and matches(g, back, second)
    if first is not None and not isinstance(first, (bool, float, enum.Enum)):
        assert first is not second and first is not v  # every read makes a new wrapper


# owner, property, value or its maker, error, message
OPTION_REFUSALS = [
    ("actions", "exclude", 1, TypeError, "can't build bool from 'int'"),
    ("driver", "create_midpoints", None, TypeError, "can't build bool from 'NoneType'"),
    ("database", "simplify_segments", "yes", TypeError, "can't build bool from 'str'"),
    ("driver", "delete_near_points_distance", True, TypeError, "numeric argument expected, got 'bool'"),
    ("raster", "simplify_segments_distance", "1", TypeError, "numeric argument expected, got 'str'"),
    ("driver", "linearization_tolerance", None, TypeError, "numeric argument expected, got 'NoneType'"),
    ("driver", "z_precision_model", root("DriverOptions"), TypeError,
     "can't build PrecisionModel value from 'zorvik.gis.DriverOptions'"),
    ("database", "spatial_reference_system_mode", 1, TypeError,
     "can't build SpatialReferenceSystemMode value from 'int'"),
    ("database", "spatial_reference_system_mode", lambda clr: clr.gis.AttributeDataType.STRING, TypeError,
     "can't build SpatialReferenceSystemMode value from 'AttributeDataType'"),
    ("database", "spatial_reference_system_mode", None, TypeError,
     "can't build SpatialReferenceSystemMode value from 'NoneType'"),
    ("saving", "driver_options", lambda clr: clr.gis.SavingOptions(), TypeError,
     "can't build DriverOptions value from 'zorvik.gis.SavingOptions'"),
    ("saving", "spatial_reference_system", "EPSG:4326", TypeError,
     "can't build SpatialReferenceSystem value from 'str'"),
    ("saving", "attributes_converter", lambda clr: (lambda a, b: None), TypeError,
     "can't build IAttributesConverter value from 'function'"),
    ("saving", "attributes_converter", root("Feature"), TypeError,
     "can't build IAttributesConverter value from 'zorvik.gis.Feature'"),
    ("conversion", "destination_driver_options", root("Extent"), TypeError,
     "can't build DriverOptions value from 'zorvik.gis.Extent'"),
    ("conversion", "attributes_converter", 0, TypeError, "can't build IAttributesConverter value from 'int'"),
]


@pytest.mark.parametrize("owner, prop, value, error, message", OPTION_REFUSALS,
                         ids=["%s.%s" % (o, p) for o, p, *_ in OPTION_REFUSALS])
def test_option_property_refuses_a_value_of_the_wrong_kind(clr, owner, prop, value, error, message):
    obj = OPTION_OWNERS[owner][0](clr)
    v = value(clr) if callable(value) and not isinstance(value, type) else value
    clr.standin.clear_log()
    with pytest.raises(error, match=exact(message)):
        setattr(obj, prop, v)
    assert not [c for c in clr.standin.call_log() if ".set_" in c]


# every property of the option types in the order of their getset tables
OPTION_PROPERTY_NAMES = {
    "SavingOptions": ["driver_options", "spatial_reference_system", "attributes_converter"],
    "ConversionOptions": ["source_driver_options", "destination_driver_options", "attributes_converter",
                          "destination_spatial_reference_system"],
    "AttributesConverterActions": ["exclude"],
    "DriverOptions": ["validate_geometries_on_write", "write_polygons_as_lines", "create_midpoints",
                      "close_linear_ring", "delete_near_points", "delete_near_points_distance", "simplify_segments",
                      "simplify_segments_distance", "xy_precision_model", "z_precision_model", "m_precision_model",
                      "linearization_tolerance"],
    "DatabaseDriverOptions": ["spatial_reference_system_mode"],
    "RasterDriverOptions": [],
}
OWNER_OF_TYPE = {"SavingOptions": "saving", "ConversionOptions": "conversion", "AttributesConverterActions": "actions",
                 "DriverOptions": "driver", "DatabaseDriverOptions": "database", "RasterDriverOptions": "raster"}


@pytest.mark.parametrize("type_name", OPTION_PROPERTY_NAMES)
def test_option_properties_are_listed_and_cannot_be_deleted(clr, type_name):
    g = clr.gis
    t = getattr(g, type_name)
    own = [n for n, v in vars(t).items() if type(v).__name__ == "getset_descriptor" and not n.startswith("__")]
    assert own == OPTION_PROPERTY_NAMES[type_name]
    obj = OPTION_OWNERS[OWNER_OF_TYPE[type_name]][0](clr)
    reachable = own + (OPTION_PROPERTY_NAMES["DriverOptions"] if t.__base__ is g.DriverOptions else [])
    clr.standin.clear_log()
    for prop in reachable:
        with pytest.raises(ValueError, match=exact("elements removing not supported")):
            delattr(obj, prop)
    assert not [c for c in clr.standin.call_log() if ".set_" in c]
