"""Reference leaks on the paths of the raster and database types (the measure of test_refleaks.py):
the indexer of cell values (items, slices, iteration, refused keys, a .NET failure in a slice),
optional statistics, interface results typed by the registry, the overload groups of crop, the
raster drivers and the tiles failing in every overload, the builders' strings and their
refusals, constructors that .NET fails after answering."""

import pytest

from support import assert_no_leak, double_bits, failing

NS = "WrpNs_Zorvik.WrpNs_Gis."
R = NS + "WrpNs_Raster."
LAYER = R + "WrpCs_RasterLa_AE3CC76A"
VALUES = R + "WrpCs_IRasterV_5C19B3B2"
STATS = R + "WrpCs_RasterSt_6052FD65"
BAND = R + "WrpCs_RasterBa_ACE95F8C"
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
XYZ = NS + "WrpNs_Formats.WrpNs_XyzTile.WrpCs_XyzTiles_48DD03D0"
QUERY = NS + "WrpNs_Formats.WrpNs_Database.WrpCs_Database_3D03A11A"


def layer_of(env):
    import zorvik.gis.raster as raster
    items = [env.new("System.Double", value=double_bits(x)) for x in (1.5, 2.5, 3.5)]
    env.script(LAYER, "call_000_GetValues", object_type="Standin.Values", items=items)
    for h in items:
        env.standin.release(h)
    return env.tt.gn_wrap(raster.RasterLayer, env.new("Zorvik.Gis.Raster.RasterLayer"))


def test_cell_values(env):
    layer = layer_of(env)
    v = layer.get_values(0, 0)
    for op in (lambda: v[0], lambda: v[0:3], lambda: v[1:], lambda: v[::2], lambda: list(v), lambda: 2.5 in v,
               failing(IndexError, lambda: v[3]), failing(OverflowError, lambda: v[2 ** 31]),
               failing(TypeError, lambda: v[1.0]), failing(TypeError, lambda: v.__class__.__getitem__(v, "a"))):
        assert_no_leak(op)
    env.standin.set_fail_index(VALUES, 1, "System.Exception", "bad")
    assert_no_leak(failing(RuntimeError, lambda: v[0:3]))
    assert_no_leak(failing(RuntimeError, lambda: list(v)))


def test_layer_results_and_groups(env):
    import zorvik.gis.raster as raster
    layer = layer_of(env)
    env.script(LAYER, "call_000_GetBand", object_type="Zorvik.Gis.Raster.RasterBand")
    env.script(LAYER, "get_CellSize", object_type="Standin.Size")
    env.script(LAYER, "call_000_GetStatistics", object_type="Zorvik.Gis.Raster.RasterStatistics")
    env.script(LAYER, "call_001_Crop", object_type="Zorvik.Gis.Raster.RasterLayer")
    env.script(STATS, "get_Min", None)
    env.script(STATS, "get_Max", 2.5)
    stats = layer.get_statistics(0, True)
    masks = [0.0, 255.0]
    for op in (lambda: layer.get_band(1), lambda: layer.cell_size, lambda: stats.min, lambda: stats.max,
               lambda: layer.crop(masks), lambda: layer.crop(masks=None),
               failing(TypeError, lambda: layer.crop(layer)), failing(TypeError, lambda: layer.get_statistics(0, 1)),
               failing(TypeError, lambda: raster.RasterBand(3)),
               failing(TypeError, lambda: raster.RasterExpressionContext(1))):
        assert_no_leak(op, watch=[masks])
    env.script(BAND, "ctor_000_RasterBand", object_type="Zorvik.Gis.Raster.RasterBand",
               throw_after=("System.Exception", "late"))
    assert_no_leak(failing(RuntimeError, lambda: raster.RasterBand(raster.BandTypes.BIT)))


def test_driver_and_tile_groups(env):
    import zorvik.gis.formats.tiffw  # noqa: F401
    import zorvik.gis.formats.xyztile as xyz
    env.script(DRIVERS, "getsa_TiffW", object_type="Zorvik.Gis.Formats.TiffW.TiffWDriver")
    d = env.gis.Drivers.tiff_w
    tiles = xyz.XyzTiles(None)
    env.script(XYZ, "call_001_GetTile", object_type="Zorvik.Gis.Raster.Web.WebTile")
    for op in (lambda: d.open_layer("x"), lambda: d.open_layer(None), failing(TypeError, lambda: d.open_layer(1)),
               failing(TypeError, lambda: d.open_layer()), lambda: tiles.get_tile(1, 2, 3, 256),
               failing(TypeError, lambda: tiles.get_tile(1, 2, 2 ** 31)), failing(TypeError, lambda: tiles.get_tiles(1, 2)),
               lambda: env.gis.Drivers.tiff_w):
        assert_no_leak(op)


def test_builder_strings(env):
    import zorvik.gis.formats.database as db
    env.script(NS + "WrpNs_Formats.WrpNs_Database.WrpCs_Database_C76D8177", "call_000_FromQuery",
               object_type="Zorvik.Gis.Formats.Database.DatabaseQueryDataSourceBuilder")
    q = db.DatabaseDataSourceBuilder().from_query("q")
    env.script(QUERY, "call_000_AsTrackableForChanges",
               object_type="Zorvik.Gis.Formats.Database.DataEditing.DatabaseEditableDataSourceBuilder")
    env.script(QUERY, "call_000_Build", object_type="Standin.Source")
    sql = "SELECT * FROM \"t\" WHERE a = 'é\U0001F5FA'"
    for op in (lambda: q.as_trackable_for_changes(sql, "id", True, sql), lambda: q.build(),
               failing(TypeError, lambda: q.as_trackable_for_changes(sql, "id", 1, sql)),
               failing(TypeError, lambda: q.add_attribute(sql, 8)), failing(TypeError, lambda: q.geometry_field(b"g"))):
        assert_no_leak(op, watch=[sql])
