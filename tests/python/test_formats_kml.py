"""The KML layer and the KML specific-field records: the layer's unbounded indexer over its own
delegates, its lists, declared result types and context manager; the records' constructors,
nullable, class-typed and scalar properties."""

import pytest

from support import NO_INDEX, OBJECT_HOST, bad_key, exact, int32_message, new_collection

LAYER = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Formats.WrpNs_Kml.WrpCs_KmlLayer_F8A7066B"
SF = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Formats.WrpNs_Kml.WrpNs_SpecificFields."


@pytest.fixture
def kml(clr):
    import zorvik.gis.formats.kml as kml
    return kml


def layer_of(clr, kml, tags):
    features = [clr.new("Zorvik.Gis.Feature", text=t) for t in tags]
    return clr.tt.gn_wrap(kml.KmlLayer, new_collection(clr, features, type_name="Zorvik.Gis.Formats.Kml.KmlLayer"))


def indexer_log(clr):
    prefix = LAYER + "."
    return [e[len(prefix):] for e in clr.standin.arg_log() if e.startswith(prefix)]


@pytest.mark.parametrize("key,sent,outcome", [
    (0, ["btp_SqGetItem(0)"], "f0"),
    (-2147483647, ["btp_SqGetItem(0)"], "f0"),
    (-2147483645, ["btp_SqGetItem(2)"], "f2"),
    (-1, ["btp_SqGetItem(2147483646)"], (IndexError, exact(NO_INDEX))),
    (-2 ** 31, ["btp_SqGetItem(-1)"], (IndexError, exact(NO_INDEX))),
    (5, ["btp_SqGetItem(5)"], (IndexError, exact(NO_INDEX))),
    (2 ** 31, [], (OverflowError, int32_message(2 ** 31))),
    (2 ** 70, [], (IndexError, "cannot fit 'int' into an index-sized integer")),
    ("a", [], (TypeError, bad_key("str"))),
    (1.0, [], (TypeError, bad_key("float"))),
    (slice(0, 3), ["btp_SqGetItemNoCheck(%d)" % i for i in range(3)], ["f0", "f1", "f2"]),
    (slice(5, 2), [], []),
    (slice(4, 0, -2), ["btp_SqGetItemNoCheck(4)", "btp_SqGetItemNoCheck(2)"], ["f4", "f2"]),
    (slice(3, None), ["btp_SqGetItem(%d)" % i for i in (3, 4, 5)], ["f3", "f4"]),  # open: until .NET's end
    (slice(0, 2, 0), [], (ValueError, "slice step cannot be zero")),
])
def test_layer_indexer(clr, kml, key, sent, outcome):
    layer = layer_of(clr, kml, ["f%d" % i for i in range(5)])
    clr.standin.clear_arg_log()
    if isinstance(outcome, tuple):
        with pytest.raises(outcome[0], match=outcome[1]):
            layer[key]
    else:
        got = layer[key]
        if isinstance(outcome, list):
            assert type(got) is list and [str(f) for f in got] == outcome
            assert all(type(f) is clr.gis.Feature for f in got)
        else:
            assert type(got) is clr.gis.Feature and str(got) == outcome
        del got
    assert indexer_log(clr) == sent
    del layer
    assert clr.standin.live_handles() == 0


def test_layer_has_no_length_and_iterates_its_features(clr, kml):
    layer = layer_of(clr, kml, ["f0", "f1"])
    with pytest.raises(TypeError):
        len(layer)
    with pytest.raises(TypeError, match="does not support item assignment"):
        layer[0] = None
    assert callable(kml.KmlLayer.__iter__) and kml.KmlLayer.__mro__[1] is clr.gis.VectorLayer
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        kml.KmlLayer()
    del layer
    assert clr.standin.live_handles() == 0


def test_layer_properties_give_their_declared_types(clr, kml):
    layer = layer_of(clr, kml, [])
    g = clr.gis
    generic = g._wrpgen._generic
    assert layer.root is None and layer.region_list is None and layer.driver is None and layer.count == 0
    assert layer.geometry_type is g.geometries.GeometryType.NULL
    for prop, member, want in (
            ("root", "get_Root", g.XmlNodeLink),
            ("region_list", "get_RegionList", generic._ListWrapper_B2A0BAD5),
            ("ground_overlay_list", "get_GroundOverlayList", generic._ListWrapper_3DC83356),
            ("network_link_list", "get_NetworkLinkList", generic._ListWrapper_44B4EBA9),
            ("driver", "get_Driver", g.Driver),  # not KmlDriver: the declared type
            ("spatial_reference_system", "get_SpatialReferenceSystem", g.spatialreferencing.SpatialReferenceSystem),
            ("features", "get_Features", generic._ArrayWrapper_77F1A941)):
        clr.script(LAYER, member, object_type="Zorvik.Gis.Formats.Kml.KmlDriver")
        value = getattr(layer, prop)
        assert type(value) is want, prop
        del value
    clr.script(LAYER, "get_Count", 7)
    assert layer.count == 7
    clr.script(LAYER, "get_RegionList", throw_after=("System.InvalidOperationException", "closed"),
               object_type="Zorvik.Gis.Formats.Kml.KmlRegionInfo")
    with pytest.raises(RuntimeError, match="closed"):
        layer.region_list
    del layer
    assert clr.standin.live_handles() == 0


def test_layer_with_block_disposes_and_lets_the_error_through(clr, kml):
    layer = layer_of(clr, kml, [])
    h = clr.tt.handle(layer)
    clr.standin.clear_log()
    with pytest.raises(KeyError):
        with layer as bound:
            assert bound is layer
            raise KeyError("inside")
    assert clr.standin.call_log().count(OBJECT_HOST + ".Dispose") == 1 and clr.standin.is_disposed(h)
    del layer, bound
    assert clr.standin.live_handles() == 0


def test_layer_cast_from_a_vector_layer(clr, kml):
    plain = clr.tt.gn_wrap(clr.gis.VectorLayer, clr.new("Zorvik.Gis.Formats.Kml.KmlLayer",
                                                       assignable=["Zorvik.Gis.VectorLayer"]))
    r = kml.KmlLayer._cast_to(plain)
    assert r.status != 0 and type(r.value) is kml.KmlLayer
    del plain, r
    assert clr.standin.live_handles() == 0


# ---- specific fields ----

def test_icon_info_constructor(clr, kml):
    sf = kml.specificfields
    for args, kwargs in (((None,), {}), ((), {"link": None})):
        icon = sf.IconInfo(*args, **kwargs)
        assert type(icon) is sf.IconInfo and isinstance(icon, clr.gis.XmlNodeLink)
        del icon
    assert clr.args("ctor_000_IconInfo") == ["null", "null"]
    region = clr.tt.gn_wrap(sf.KmlRegionInfo, clr.new("Zorvik.Gis.Formats.Kml.SpecificFields.KmlRegionInfo"))
    icon = sf.IconInfo(region)  # every record is a node link
    assert clr.args("ctor_000_IconInfo")[-1] == "Zorvik.Gis.Formats.Kml.SpecificFields.KmlRegionInfo"
    with pytest.raises(TypeError):
        sf.IconInfo()
    with pytest.raises(TypeError, match=exact("can't build NodeLink value from 'str'")):
        sf.IconInfo("href")
    for name in ("KmlGroundOverlayInfo", "KmlLatLonAltBox", "KmlLatLonBox", "KmlLodSettings", "KmlNetworkLinkInfo",
                 "KmlRegionInfo", "LinkInfo"):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            getattr(sf, name)()
    del icon, region
    assert clr.standin.live_handles() == 0


def record(clr, kml, name):
    return clr.tt.gn_wrap(getattr(kml.specificfields, name),
                          clr.new("Zorvik.Gis.Formats.Kml.SpecificFields." + name))


@pytest.mark.parametrize("box", ["KmlLatLonAltBox", "KmlLatLonBox"])
def test_boxes_nullable_and_double_values(clr, kml, box):
    b = record(clr, kml, box)
    for prop in ("min_altitude", "max_altitude", "rotation"):
        assert getattr(b, prop) is None  # has-value 0
        setattr(b, prop, 2)
        assert getattr(b, prop) == 2.0 and type(getattr(b, prop)) is float
        setattr(b, prop, None)
        assert getattr(b, prop) is None
        with pytest.raises(TypeError, match="numeric argument expected, got 'str'"):
            setattr(b, prop, "1")
    member = "set_MinAltitude"
    assert clr.args(member) == ["Zorvik.Gis.Formats.Kml.SpecificFields.%s, 2" % box,
                                "Zorvik.Gis.Formats.Kml.SpecificFields.%s, null" % box]
    for prop in ("north", "south", "east", "west"):
        setattr(b, prop, 3)
        assert getattr(b, prop) == 3.0
    with pytest.raises(TypeError, match="numeric argument expected, got 'NoneType'"):
        b.north = None
    del b
    assert clr.standin.live_handles() == 0


def test_record_properties(clr, kml):
    sf = kml.specificfields
    overlay, lod, link = record(clr, kml, "KmlGroundOverlayInfo"), record(clr, kml, "KmlLodSettings"), \
        record(clr, kml, "KmlNetworkLinkInfo")
    overlay.visibility = True
    assert overlay.visibility is True
    with pytest.raises(TypeError, match="can't build bool from 'int'"):
        overlay.visibility = 1
    overlay.name = None
    assert overlay.name is None and clr.args("set_Name")[-1].endswith(", null")
    with pytest.raises(TypeError, match="can't build String from 'int'"):
        overlay.name = 1
    overlay.draw_order = 2
    assert overlay.draw_order == 2.0
    lod.min_lod_pixels = -1
    assert lod.min_lod_pixels == -1
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        lod.max_lod_pixels = 2 ** 31
    with pytest.raises(TypeError, match="integer argument expected, got 'float'"):
        lod.min_fade_extent = 1.0
    # class-typed: None passes a null handle, a record of another type is refused
    box = record(clr, kml, "KmlLatLonBox")
    overlay.lat_lon_box = box
    got = overlay.lat_lon_box
    assert type(got) is sf.KmlLatLonBox and got is not box
    overlay.icon = None
    assert overlay.icon is None and clr.args("set_Icon")[-1].endswith(", null")
    with pytest.raises(TypeError, match=exact("can't build KmlRegionInfo value from "
                                              "'zorvik.gis.formats.kml.specificfields.KmlLatLonBox'")):
        link.region = box
    clr.script(SF + "WrpCs_KmlNetwo_44B4EBA9", "get_Region",
               object_type="Zorvik.Gis.Formats.Kml.SpecificFields.KmlRegionInfo")
    region = link.region
    assert type(region) is sf.KmlRegionInfo
    region.id = "r1"
    assert region.id == "r1"
    assert [type(x) for x in (region.lat_lon_alt_box, region.lod)] == [type(None)] * 2
    del overlay, lod, link, box, got, region
    assert clr.standin.live_handles() == 0


def test_region_list_items_are_records(clr, kml):
    layer = layer_of(clr, kml, [])
    items = [clr.new("Zorvik.Gis.Formats.Kml.SpecificFields.KmlRegionInfo", text="r%d" % i) for i in range(2)]
    clr.script(LAYER, "get_RegionList", object_type="System.Collections.Generic.List`1[KmlRegionInfo]",
               items=items)
    for h in items:
        clr.standin.release(h)
    regions = layer.region_list
    got = list(regions)
    assert [type(r) for r in got] == [kml.specificfields.KmlRegionInfo] * 2 and [str(r) for r in got] == ["r0", "r1"]
    with pytest.raises(TypeError, match="can't build KmlRegionInfo value from 'int'"):
        regions.append(1)
    del layer, regions, got
    assert clr.standin.live_handles() == 0
