"""Root types of the main road: the driver registry gives the declared driver types, the shared rows
of the file drivers and datasets, the static groups of layers, options properties."""

import pytest

DRIVERS = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Drivers_6EF51735"
FILE_DRIVER = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FileDriv_5BD10E08"
RASTER_DRIVER = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_RasterDr_76857D51"
DATASET = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Dataset_F12B7572"
LAYER = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_VectorLa_19CE0548"


def test_drivers_give_their_declared_types(clr):
    g = clr.gis
    import zorvik.gis.formats.geojson as gj, zorvik.gis.formats.xyztile as xyz, zorvik.gis.formats.jpegw as jw
    import zorvik.gis.formats.postgis as pg
    for name, member, want in (("geo_json", "GeoJson", gj.GeoJsonDriver), ("xyz_tiles", "XyzTiles", xyz.XyzTilesDriver),
                               ("jpeg_w", "JpegW", jw.JpegWDriver), ("post_gis", "PostGis", pg.PostGisDriver)):
        clr.script(DRIVERS, "getsa_" + member, object_type="Zorvik.Gis.Formats.X." + member)
        d = getattr(g.Drivers, name)
        assert type(d) is want and isinstance(d, g.Driver)
        del d
    assert issubclass(gj.GeoJsonDriver, g.FileDriver) and not issubclass(xyz.XyzTilesDriver, g.FileDriver)
    assert issubclass(jw.JpegWDriver, g.RasterDriver) and issubclass(pg.PostGisDriver, g.DatabaseDriver)
    assert g.Drivers.kml is None  # unscripted: a null handle
    with pytest.raises(TypeError, match="no available constructor"):
        g.Drivers()
    assert clr.standin.live_handles() == 0


def test_file_driver_rows(clr):
    g = clr.gis
    d = clr.tt.gn_wrap(g.FileDriver, clr.new("Zorvik.Gis.FileDriver"))
    clr.script(FILE_DRIVER, "call_004_CreateLayer", object_type="Zorvik.Gis.VectorLayer")
    srs = clr.tt.gn_wrap(g.spatialreferencing.SpatialReferenceSystem, clr.new("Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"))
    layer = d.create_layer("x", srs)
    assert type(layer) is g.VectorLayer
    assert d.create_layer("x", None) is None and clr.calls("call_002_CreateLayer")
    assert d.create_layer("x", None, None) is None and clr.calls("call_006_CreateLayer")
    with pytest.raises(TypeError) as e:
        d.open_layer(1)
    assert len(e.value.args[0]) == 4
    with layer as same:
        assert same is layer
    del layer, srs, same, d
    assert clr.standin.live_handles() == 0


def test_dataset_and_layer_static_groups(clr):
    g = clr.gis
    assert g.Dataset.open("a", None) is None and clr.args("call_000_Open") == ['"a", null']
    with pytest.raises(TypeError) as e:
        g.Dataset.open("a")
    assert len(e.value.args[0]) == 4
    srs = clr.tt.gn_wrap(g.spatialreferencing.SpatialReferenceSystem, clr.new("Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"))
    assert g.VectorLayer.create("p", None, srs) is None and clr.calls("call_004_Create")
    with pytest.raises(TypeError) as e:
        g.VectorLayer.open(1, None)
    assert len(e.value.args[0]) == 4
    del srs
    assert clr.standin.live_handles() == 0


def test_options(clr):
    g = clr.gis
    o = g.SavingOptions()
    o.attributes_converter = None
    with pytest.raises(TypeError, match="can't build IAttributesConverter value"):
        o.attributes_converter = lambda a, b: None
    with pytest.raises(ValueError, match="elements removing not supported"):
        del o.driver_options
    a = g.AttributesConverterActions()
    with pytest.raises(TypeError, match="can't build bool"):
        a.exclude = 1
    a.exclude = True
    assert a.exclude is True
    with pytest.raises(TypeError):
        g.ConversionOptions(x=1)
    for t in (g.Dataset, g.DriverOptions, g.DatabaseDriverOptions, g.RasterDriverOptions, g.IAttributesConverter):
        with pytest.raises(TypeError, match="no available constructor"):
            t()
    del o, a
    assert clr.standin.live_handles() == 0


def test_layer_indexer_and_iteration(clr):
    g = clr.gis
    layer = clr.tt.gn_wrap(g.VectorLayer, clr.new("Zorvik.Gis.VectorLayer"))
    with pytest.raises(TypeError):
        len(layer)
    assert layer.count == 0
    assert layer.geometry_type is g.geometries.GeometryType.NULL
    assert layer.driver is None and layer.attributes is None
    assert g.VectorLayer.__mro__[1] is g.FeaturesSequence
    del layer
    assert clr.standin.live_handles() == 0


def test_drivers_fields_are_read_only_and_listed(clr):
    g = clr.gis
    with pytest.raises((AttributeError, TypeError)):
        g.Drivers.geo_json = 1
    names = [n for n in vars(g.Drivers) if not n.startswith("_") and n != "get_type"]
    assert len(names) == 27 and "world_raster" in names and "geo_package" in names
