"""Hosts of the raster, world-file and database types that cannot bind (fresh processes): binding
stops at the first missing delegate, the own host decides for the type, the WorldRasterDriver and
the root bases are referenced types of the drivers and options over them (TypeError chained under
"one or more refereced type is not initialized"), and results that cannot be wrapped are released."""

from support import NOT_FOUND, binding_chain, unbound_class_host

NS = "WrpNs_Zorvik.WrpNs_Gis."
LAYER = NS + "WrpNs_Raster.WrpCs_RasterLa_AE3CC76A"
TILE = NS + "WrpNs_Raster.WrpNs_Web.WrpCs_WebTile_BC7FD20C"
WORLD = NS + "WrpNs_Formats.WrpNs_WorldFile.WrpCs_WorldRas_987818E3"
POSTGIS = NS + "WrpNs_Formats.WrpNs_PostGis.WrpCs_PostGisD_1536CBD2"
DB_OPTIONS = NS + "WrpCs_Database_A08196BC"
DRIVERS = NS + "WrpCs_Drivers_6EF51735"


def test_a_layer_whose_host_stops_binding(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, LAYER, "get_NoDataValues", [
        ["cast", "static", "raster.RasterLayer", "_type_of", []],
        ["binds", "binds", LAYER],
        ["tile", "wrap", "raster.web.WebTile"],
        ["script", "script", TILE, "call_000_AsRaster", "Zorvik.Gis.Raster.RasterLayer"],
        ["as_raster", "call", "tile", "as_raster", []],
        ["after", "live"],
    ])
    own = binding_chain(LAYER, "get_NoDataValues")
    assert r["cast"] == r["as_raster"] == own
    bound = ["call_000_Crop", "call_001_Crop", "call_000_GetBand", "call_000_GetExtent", "call_000_GetSpatialPoint",
             "call_000_GetStatistics", "call_000_GetValuesDump", "call_000_GetValues", "call_000_Warp",
             "get_BandCount"]
    assert r["binds"] == [[m, 0] for m in bound] + [["get_NoDataValues", NOT_FOUND]]
    assert r["tile"] is None and r["after"] == 1  # the tile alone: the layer .NET gave was released


def test_the_world_file_base_stops_its_four_derived_drivers(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, WORLD, "call_001_OpenLayer", [
        ["world", "wrap", "formats.worldfile.WorldRasterDriver"],
        ["tiff", "wrap", "formats.tiffw.TiffWDriver"],
        ["bmp_cast", "static", "formats.bmpw.BmpWDriver", "_cast_to", [None]],
        ["script", "script", DRIVERS, "getsa_PngW", "Zorvik.Gis.Formats.PngW.PngWDriver"],
        ["png", "static", "Drivers", "png_w", []],
        ["geotiff", "wrap", "formats.geotiff.GeoTiffDriver"],
        ["binds", "binds", WORLD],
    ])
    assert r["world"] == binding_chain(WORLD, "call_001_OpenLayer")
    assert r["tiff"] == r["bmp_cast"] == r["png"] == binding_chain(WORLD, "call_001_OpenLayer", referenced=True)
    assert r["geotiff"] is None
    assert r["binds"] == [["call_000_OpenLayer", 0], ["call_001_OpenLayer", NOT_FOUND]]


def test_database_drivers_and_options_over_hosts_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, POSTGIS, "call_000_FromDefinition", [
        ["script", "script", DRIVERS, "getsa_PostGis", "Zorvik.Gis.Formats.PostGis.PostGisDriver"],
        ["field", "static", "Drivers", "post_gis", []],
        ["options", "construct", "formats.postgis.PostGisOptions", []],
    ])
    assert r["field"] == binding_chain(POSTGIS, "call_000_FromDefinition")
    assert r["options"] is None
    r = unbound_class_host(run_scenario, tmp_path, DB_OPTIONS, "set_SpatialReferenceSystemMode", [
        ["postgis", "construct", "formats.postgis.PostGisOptions", []],
        ["sqlserver", "construct", "formats.sqlserver.SqlServerOptions", []],
        ["builder", "construct", "formats.database.DatabaseDataSourceBuilder", []],
    ])
    chain = binding_chain(DB_OPTIONS, "set_SpatialReferenceSystemMode", referenced=True)
    assert r["postgis"] == r["sqlserver"] == chain and r["builder"] is None
