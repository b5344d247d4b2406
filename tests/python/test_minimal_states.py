"""Aggregate host states of the types that have only a minimal entry: a driver type whose base is a
wrapped driver, and a raster layer marked with the disposable wrapper, each refuses to wrap a .NET
object (releasing its handle) while a host its state chains to cannot bind. Each case runs in a
process whose stand-in lacks one delegate: a host binds once per process."""

import pytest

from support import DISPOSABLE, binding_chain, printed

NS = "WrpNs_Zorvik.WrpNs_Gis."
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
DRIVER = NS + "WrpCs_Driver_4DD0A1D9"
FILE_DRIVER = NS + "WrpCs_FileDriv_5BD10E08"
DATABASE_DRIVER = NS + "WrpCs_Database_B8EC3822"
RASTER_DRIVER = NS + "WrpCs_RasterDr_76857D51"

S = "__import__('_zorvik_standin')"
TT = "__import__('zorvik.gis._testtypes', fromlist=['_'])"

# (missing "interop:member", Drivers property, its getter delegate, the driver's .NET type, a member
# the driver inherits from the broken base and would call through its unbound delegate)
DRIVER_CASES = [
    (FILE_DRIVER + ":get_CanOpenLayers", "geo_json", "getsa_GeoJson", "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver",
     "can_open_layers"),
    (FILE_DRIVER + ":call_000_OpenLayer", "shapefile", "getsa_Shapefile",
     "Zorvik.Gis.Formats.Shapefile.ShapefileDriver", "open_layer('x')"),
    (RASTER_DRIVER + ":get_CanOpenLayers", "geo_tiff", "getsa_GeoTiff", "Zorvik.Gis.Formats.GeoTiff.GeoTiffDriver",
     "can_open_layers"),
    # two minimal levels: JpegWDriver -> WorldRasterDriver -> RasterDriver
    (RASTER_DRIVER + ":get_CanOpenLayers", "jpeg_w", "getsa_JpegW", "Zorvik.Gis.Formats.JpegW.JpegWDriver",
     "can_open_layers"),
    (DATABASE_DRIVER + ":btp_CastAs", "post_gis", "getsa_PostGis", "Zorvik.Gis.Formats.PostGis.PostGisDriver",
     "_cast_as(None)"),
    (DRIVER + ":btp_CastAs", "xyz_tiles", "getsa_XyzTiles", "Zorvik.Gis.Formats.XyzTile.XyzTilesDriver",
     "_cast_as(None)"),
    # the root base, reached through a full base: GeoJsonDriver -> FileDriver -> Driver
    (DRIVER + ":btp_CastAs", "geo_json", "getsa_GeoJson", "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver",
     "can_open_layers"),
]


def type_expression(clr_type):
    """g.<module>.<Type> of a .NET full name below Zorvik.Gis."""
    namespace, _, name = clr_type[len("Zorvik.Gis."):].rpartition(".")
    return "g.%s.%s" % (namespace.lower(), name)


def unbound(run_scenario, missing, steps):
    r = run_scenario("root_unbound", steps, env={"ZORVIK_STANDIN_MISSING": missing})
    results = printed(r, "RESULTS")
    assert printed(r, "LEDGER") == [0, []]
    return results


@pytest.mark.parametrize("missing, prop, getter, clr_type, member", DRIVER_CASES,
                         ids=["%s-%s" % (c[0].split(":")[1], c[1]) for c in DRIVER_CASES])
def test_a_driver_of_a_broken_base_is_refused_and_released(run_scenario, missing, prop, getter, clr_type, member):
    results = unbound(run_scenario, missing, [
        "%s.script(%r, %r, object_type=%r)" % (S, DRIVERS, getter, clr_type),
        "g.Drivers." + prop,
        "g.Drivers.%s.%s" % (prop, member),
        "%s.gn_wrap(%s, %s.new_object(%r, []))" % (TT, type_expression(clr_type), S, clr_type)])
    interop, name = missing.split(":")
    broken = binding_chain(interop, name, referenced=True)
    assert results[0][0] is None
    assert [chain for chain, _, _ in results[1:]] == [broken] * 3
    # the getter reached .NET once; the driver it answered was released (the ledger above)
    assert [c.rsplit(".", 1)[1] for c in results[1][1]].count(getter) == 1


def test_a_raster_layer_of_a_broken_disposable_host_is_refused_and_released(run_scenario):
    layer = "%s.new_object('Zorvik.Gis.Raster.RasterLayer', [])" % S
    results = unbound(run_scenario, DISPOSABLE + ":btp_TypeOf", [
        "%s.gn_wrap(g.raster.RasterLayer, %s)" % (TT, layer),
        "[t.__name__ for t in g.raster.RasterLayer._additional_interfaces]"])
    broken = binding_chain(DISPOSABLE, "btp_TypeOf", referenced=True)
    assert results[0][0] == broken
    assert results[1] == [None, [], ["_IDisposableWrapper"]]
