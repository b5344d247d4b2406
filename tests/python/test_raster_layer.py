"""The raster module against the scripted stand-in: the values of a cell as an unbounded read-only
indexer of doubles (items, keys, slices, iteration, refused writes and lengths, a .NET failure in
the middle of a slice), the typed readers of a cell, bands, cell sizes, values and drivers typed by
the registry, statistics as optional doubles, the crop group, warp options, rectangles, cell sizes,
the expression context, the module's contents, and constructors that .NET fails after answering."""

import operator

import pytest

from support import Index, NO_INDEX, bad_key, check_enumeration_type, double_bits, exact, int32_message, wrapper

R = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Raster."
LAYER = R + "WrpCs_RasterLa_AE3CC76A"
VALUES = R + "WrpCs_IRasterV_5C19B3B2"
STATS = R + "WrpCs_RasterSt_6052FD65"
BAND = R + "WrpCs_RasterBa_ACE95F8C"
CELL = R + "WrpCs_RasterCe_26B24782"
RECT = R + "WrpCs_RasterRe_B5C5C4DE"
CONTEXT = R + "WrpCs_RasterEx_18951A8B"
WARP = R + "WrpCs_WarpOpti_4237EC2E"
PROXY = "Proxy error(System.InvalidOperationException): no"


@pytest.fixture
def raster(clr):
    import zorvik.gis.raster
    return zorvik.gis.raster


wrap = wrapper("Zorvik.Gis.Raster.")


def layer_of(clr, raster):
    return wrap(clr, raster.RasterLayer)


def values_of(clr, raster, doubles):
    """An IRasterValues whose .NET indexer holds `doubles` (status 2 after the last)."""
    items = [clr.new("System.Double", value=double_bits(x)) for x in doubles]
    clr.script(LAYER, "call_000_GetValues", object_type="Standin.Values", items=items)
    for h in items:
        clr.standin.release(h)
    layer = layer_of(clr, raster)
    values = layer.get_values(3, 4)
    assert type(values) is raster.IRasterValues
    assert clr.args("call_000_GetValues") == ["Zorvik.Gis.Raster.RasterLayer, 3, 4"]
    return values


def reads(clr):
    return [e.split(".")[-1] for e in clr.standin.arg_log() if e.startswith(VALUES + ".btp_")]


CELLS = [0.5, -1.25, 2.0, 1e300, -0.0, 7.75]

# key -> (the indices .NET is asked for, the result or (exception, message))
KEYS = [
    (0, ["btp_SqGetItem(0)"], 0.5),
    (5, ["btp_SqGetItem(5)"], 7.75),
    (True, ["btp_SqGetItem(1)"], -1.25),
    (Index(3), ["btp_SqGetItem(3)"], 1e300),
    (6, ["btp_SqGetItem(6)"], (IndexError, exact(NO_INDEX))),
    (-1, ["btp_SqGetItem(2147483646)"], (IndexError, exact(NO_INDEX))),
    (-2147483647, ["btp_SqGetItem(0)"], 0.5),
    (2 ** 31, [], (OverflowError, int32_message(2 ** 31))),
    (-2 ** 32, [], (OverflowError, int32_message(-2147483649))),
    (1.5, [], (TypeError, bad_key("float"))),
    ("0", [], (TypeError, bad_key("str"))),
    (None, [], (TypeError, bad_key("NoneType"))),
    (slice(0, 3), ["btp_SqGetItemNoCheck(%d)" % i for i in range(3)], [0.5, -1.25, 2.0]),
    (slice(0, 6, 2), ["btp_SqGetItemNoCheck(%d)" % i for i in (0, 2, 4)], [0.5, 2.0, -0.0]),
    (slice(3, 0), [], []),
    (slice(5, 2, -1), ["btp_SqGetItemNoCheck(%d)" % i for i in (5, 4, 3)], [7.75, -0.0, 1e300]),
]


@pytest.mark.parametrize("key,asked,outcome", KEYS, ids=lambda v: repr(v))
def test_values_are_an_unbounded_indexer_of_doubles(clr, raster, key, asked, outcome):
    values = values_of(clr, raster, CELLS)
    clr.standin.clear_arg_log()
    if isinstance(outcome, tuple):
        with pytest.raises(outcome[0], match=outcome[1]):
            values[key]
    else:
        got = values[key]
        assert got == outcome and type(got) is type(outcome)
        if isinstance(got, list):
            assert all(type(x) is float for x in got)
            assert [str(x) for x in got] == [str(x) for x in outcome]  # -0.0 keeps its sign
    assert reads(clr) == asked


def test_values_iterate_until_dotnet_reports_the_end_and_refuse_writes(clr, raster):
    values = values_of(clr, raster, CELLS)
    clr.standin.clear_arg_log()
    assert list(values) == CELLS
    assert reads(clr) == ["btp_SqGetItem(%d)" % i for i in range(7)]
    assert 2.0 in values and 3.0 not in values
    # an open slice reads until .NET reports the end
    assert values[2:] == CELLS[2:]
    with pytest.raises(TypeError):
        len(values)
    clr.standin.clear_arg_log()
    for write in (lambda: operator.setitem(values, 0, 1.0), lambda: operator.delitem(values, 0),
                  lambda: operator.setitem(values, slice(0, 1), [1.0])):
        with pytest.raises(TypeError):
            write()
    assert reads(clr) == []
    assert not hasattr(raster.IRasterValues, "__len__") and not hasattr(raster.IRasterValues, "__iter__")


def test_a_failure_in_the_middle_of_a_slice_drops_what_was_read(clr, raster):
    values = values_of(clr, raster, CELLS)
    clr.standin.set_fail_index(VALUES, 2, "System.InvalidOperationException", "no")
    clr.standin.clear_arg_log()
    with pytest.raises(RuntimeError, match=exact(PROXY)):
        values[0:5]
    assert reads(clr) == ["btp_SqGetItemNoCheck(%d)" % i for i in range(3)]
    with pytest.raises(RuntimeError, match=exact(PROXY)):
        list(values)
    clr.standin.clear_fail_index(VALUES)
    assert values[0:5] == CELLS[0:5]


def test_typed_readers_of_a_cell(clr, raster):
    values = values_of(clr, raster, [])
    for member, answer, want in [("AsByte", 255, 255), ("AsShort", -32768, -32768), ("AsInteger", -2 ** 31, -2 ** 31),
                                 ("AsLong", -2 ** 63, -2 ** 63), ("AsFloat", 0.1, 0.10000000149011612),
                                 ("AsDouble", 0.1, 0.1), ("IsNull", True, True), ("EqualsNoData", False, False),
                                 ("AsBoolean", True, True)]:
        clr.script(VALUES, "call_000_" + member, answer)
        got = getattr(values, {"IsNull": "is_null", "EqualsNoData": "equals_no_data"}.get(
            member, "as_" + member[2:].lower()))(band_index=2)
        assert got == want and type(got) is type(want), member
        assert clr.args("call_000_" + member) == ["Standin.Values, 2"]
    clr.script(VALUES, "call_000_GetDataType", 9)
    assert values.get_data_type(0) is raster.BandTypes.U_LONG
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        values.as_byte(2 ** 31)
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
        values.as_byte(1.0)


def test_results_are_typed_by_the_registry(clr, raster):
    import zorvik.gis.formats.geotiff
    layer = layer_of(clr, raster)
    cases = [
        ("call_000_GetBand", lambda: layer.get_band(0), "Zorvik.Gis.Raster.RasterBand", raster.RasterBand),
        ("call_000_GetBand", lambda: layer.get_band(0), "Standin.OtherBand", raster.IRasterBand),
        ("get_CellSize", lambda: layer.cell_size, "Zorvik.Gis.Raster.RasterCellSize", raster.RasterCellSize),
        ("get_CellSize", lambda: layer.cell_size, "Standin.OtherSize", raster.IRasterCellSize),
        ("get_NoDataValues", lambda: layer.no_data_values, "Standin.Values", raster.IRasterValues),
        # declared classes stay declared: the driver is a Driver, whatever .NET made
        ("get_Driver", lambda: layer.driver, "Zorvik.Gis.Formats.GeoTiff.GeoTiffDriver", clr.gis.Driver),
        ("get_Bounds", lambda: layer.bounds, "Zorvik.Gis.Raster.RasterRect", raster.RasterRect),
        ("call_000_GetExtent", lambda: layer.get_extent(), "Zorvik.Gis.Extent", clr.gis.Extent),
        ("call_000_GetStatistics", lambda: layer.get_statistics(1, True), "Zorvik.Gis.Raster.RasterStatistics",
         raster.RasterStatistics),
        ("call_000_Warp", lambda: layer.warp(raster.WarpOptions()), "Zorvik.Gis.Raster.Sub", raster.RasterLayer),
        ("call_000_GetSpatialPoint", lambda: layer.get_spatial_point(1, 2), "Standin.Point",
         clr.gis.geometries.IPoint),
    ]
    for member, read, net, want in cases:
        clr.script(LAYER, member, object_type=net)
        first, second = read(), read()
        assert type(first) is want and first is not second, (member, net)
        clr.script(LAYER, member, object_type=None)
        assert read() is None, member
        del first, second
    cells = [clr.new("Standin.Values"), None]
    clr.script(LAYER, "call_000_GetValuesDump", object_type="Standin.Dump", items=cells)
    clr.standin.release(cells[0])
    dump = layer.get_values_dump(raster.RasterRect(0, 0, 2, 2))
    assert type(dump).__name__ == "_ArrayWrapper_5C19B3B2"
    assert [type(v) for v in dump] == [raster.IRasterValues, type(None)]
    assert clr.args("call_000_GetStatistics") == ["Zorvik.Gis.Raster.RasterLayer, 1, 1"] * 3
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        layer.get_statistics(0, 1)
    with pytest.raises(TypeError, match=exact("can't build RasterRect value from 'int'")):
        layer.get_values_dump(1)
    with pytest.raises(TypeError, match=exact("can't build WarpOptions value from 'zorvik.gis.raster.RasterRect'")):
        layer.warp(raster.RasterRect(0, 0, 1, 1))


def test_a_values_dump_takes_cell_values_back_and_a_layer_disposes_in_a_with_block(clr, raster):
    layer = layer_of(clr, raster)
    cells = [clr.new("Standin.Values"), None]
    clr.script(LAYER, "call_000_GetValuesDump", object_type="Standin.Dump", items=cells)
    clr.standin.release(cells[0])
    dump = layer.get_values_dump(None)
    assert clr.args("call_000_GetValuesDump") == ["Zorvik.Gis.Raster.RasterLayer, null"]
    dump[1] = dump[0]
    assert [type(v) for v in dump] == [raster.IRasterValues] * 2
    with pytest.raises(TypeError, match=exact("can't build IRasterValues value from 'float'")):
        dump[0] = 1.0
    h = clr.tt.handle(layer)
    with pytest.raises(KeyError):
        with layer as bound:
            assert bound is layer
            raise KeyError("inside")
    assert clr.standin.is_disposed(h)
    del dump, bound


def test_scalar_properties_of_a_layer(clr, raster):
    layer = layer_of(clr, raster)
    for prop, member, answer in [("band_count", "get_BandCount", 3), ("width", "get_Width", 640),
                                 ("height", "get_Height", 480), ("upper_left_x", "get_UpperLeftX", -180.5),
                                 ("upper_left_y", "get_UpperLeftY", 90.25)]:
        clr.script(LAYER, member, answer)
        assert getattr(layer, prop) == answer and type(getattr(layer, prop)) is type(answer)
        with pytest.raises(AttributeError):
            setattr(layer, prop, answer)
    clr.script(LAYER, "get_SpatialReferenceSystem", object_type="Zorvik.Gis.SpatialReferencing.ProjectedSrs")
    assert type(layer.spatial_reference_system) is clr.gis.spatialreferencing.SpatialReferenceSystem


def test_statistics_are_optional_doubles(clr, raster):
    clr.script(LAYER, "call_000_GetStatistics", object_type="Zorvik.Gis.Raster.RasterStatistics")
    stats = layer_of(clr, raster).get_statistics(0, False)
    for name in ("min", "max", "mean", "sum", "count"):
        member = "get_" + name.capitalize()
        clr.script(STATS, member, None)
        assert getattr(stats, name) is None
        clr.script(STATS, member, 100.0 if name == "count" else -2.5)
        got = getattr(stats, name)
        assert type(got) is float and got == (100.0 if name == "count" else -2.5)
        with pytest.raises(AttributeError):
            setattr(stats, name, 1.0)
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        raster.RasterStatistics()


def test_crop_tries_geometry_and_masks_then_masks_alone(clr, raster):
    layer = layer_of(clr, raster)
    g = wrap(clr, clr.gis.geometries.IGeometry, "Zorvik.Gis.Geometries.Point")
    mask_array = wrap(clr, raster.RasterLayer)  # not an array: refused by the masks converter
    rows = [((g, [0.0, 255.0]), {}, "call_000_Crop"), ((), {"geometry": g, "masks": None}, "call_000_Crop"),
            (([1.0, 2],), {}, "call_001_Crop"), ((), {"masks": [0.0]}, "call_001_Crop"), ((None,), {}, "call_001_Crop")]
    clr.script(LAYER, "call_000_Crop", object_type="Zorvik.Gis.Raster.RasterLayer")
    clr.script(LAYER, "call_001_Crop", object_type="Zorvik.Gis.Raster.RasterLayer")
    for args, kwargs, member in rows:
        clr.standin.clear_arg_log()
        cropped = layer.crop(*args, **kwargs)
        assert type(cropped) is raster.RasterLayer and cropped is not layer
        assert [e.split("(")[0].rsplit(".", 1)[1] for e in clr.standin.arg_log()] == [member], (args, kwargs)
    assert clr.args("call_001_Crop")[-1] == "Zorvik.Gis.Raster.RasterLayer, 0:null"
    for args, kwargs in [((g,), {}), ((), {"geometry": g}), ((mask_array,), {}), ((), {})]:
        clr.standin.clear_arg_log()
        with pytest.raises(TypeError) as e:
            layer.crop(*args, **kwargs)
        assert isinstance(e.value.args[0], list) and len(e.value.args[0]) == 2
        assert clr.standin.arg_log() == []
    del cropped, g, mask_array


def test_bands_and_the_band_enumeration(clr, raster):
    check_enumeration_type(clr, raster.BandTypes, "BandTypes", "zorvik.gis.raster",
                           [("RAW_BITS", 0), ("BIT", 1), ("S_BYTE", 2), ("BYTE", 3), ("SHORT", 4), ("U_SHORT", 5),
                            ("INTEGER", 6), ("U_INTEGER", 7), ("LONG", 8), ("U_LONG", 9), ("FLOAT", 10),
                            ("DOUBLE", 11)], "Zorvik.Gis.Raster.BandTypes")
    band = raster.RasterBand(raster.BandTypes.BYTE)
    raster.RasterBand(data_type=raster.BandTypes.DOUBLE)
    assert clr.args("ctor_000_RasterBand") == ["3", "11"]
    with pytest.raises(TypeError, match=exact("can't build BandTypes value from 'int'")):
        raster.RasterBand(3)
    clr.script(BAND, "get_DataType", 4)
    assert band.data_type is raster.BandTypes.SHORT
    assert raster.IRasterBand in raster.RasterBand._implicit_interfaces
    for t in (raster.RasterLayer, raster.IRasterBand, raster.IRasterValues):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()


def test_cell_sizes_rectangles_and_warp_options(clr, raster):
    cs = raster.RasterCellSize()
    cs.scale_x = 2
    cs.skew_y = -0.5
    assert clr.args("set_ScaleX") == ["Zorvik.Gis.Raster.RasterCellSize, 2"]
    assert clr.args("set_SkewY") == ["Zorvik.Gis.Raster.RasterCellSize, -0.5"]
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        cs.scale_x = "2"
    with pytest.raises(AttributeError):
        cs.height = 1.0
    with pytest.raises(TypeError):
        raster.RasterCellSize(1)
    r = raster.RasterRect(1, 2, 3, 4)
    raster.RasterRect(height=8, width=7, y=6, x=5)
    assert clr.args("ctor_000_RasterRect") == ["1, 2, 3, 4", "5, 6, 7, 8"]
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        raster.RasterRect(x=0, y=0, width=2147483648, height=1)
    clr.script(RECT, "get_Width", 3)
    assert r.width == 3
    opts = raster.WarpOptions()
    opts.cell_width = 10
    opts.target_extent = None
    opts.target_spatial_reference_system = None
    assert clr.args("set_CellWidth") == ["Zorvik.Gis.Raster.WarpOptions, 10"]
    assert clr.args("set_TargetExtent") == ["Zorvik.Gis.Raster.WarpOptions, null"]
    with pytest.raises(OverflowError):
        opts.width = 2147483648
    with pytest.raises(TypeError, match=exact("can't build Extent value from 'zorvik.gis.raster.RasterRect'")):
        opts.target_extent = r
    with pytest.raises(TypeError):
        raster.WarpOptions(width=1)
    clr.script(WARP, "get_DefaultSpatialReferenceSystem",
               object_type="Zorvik.Gis.SpatialReferencing.GeographicSrs")
    assert type(opts.default_spatial_reference_system) is clr.gis.spatialreferencing.SpatialReferenceSystem


def test_expression_context_is_a_value_type_with_two_constructors(clr, raster):
    C = raster.RasterExpressionContext
    a, b, c = C(3, 4), C(), C(cell_y=4, cell_x=3)
    assert clr.args("ctor_000_RasterExpressionContext") == ["3, 4", "3, 4"]
    assert clr.args("ctor_001_RasterExpressionContext") == [""]
    with pytest.raises(TypeError) as e:
        C(3)
    assert isinstance(e.value.args[0], list) and len(e.value.args[0]) == 2
    with pytest.raises(TypeError, match=exact("can't build RasterExpressionContext value from 'NoneType'")):
        a.equals(None)
    clr.script(CONTEXT, "call_000_Equals", True)
    assert a.equals(b) is True
    assert clr.args("call_000_Equals")[-1].endswith(", 1:Zorvik.Gis.Raster.RasterExpressionContext")
    assert vars(C)["_zorvik_clr_host"] is Ellipsis
    del a, b, c


def test_the_module_holds_its_child_then_its_enumeration_then_its_types(clr, raster):
    names = [k for k in vars(raster) if not (k.startswith("__") and k.endswith("__"))]
    types = ["IRasterBand", "IRasterCellSize", "IRasterValues", "RasterBand", "RasterCellSize",
             "RasterExpressionContext", "RasterLayer", "RasterRect", "RasterStatistics", "WarpOptions"]
    assert names == ["web", "BandTypes"] + types
    assert raster.web.__name__ == "zorvik.gis.raster.web" and raster.__path__ == []
    assert raster.__package__ == "zorvik.gis.raster" and raster.web.__package__ == "zorvik.gis.raster"
    for name in types:
        t = getattr(raster, name)
        assert clr.tt.find_registered("Zorvik.Gis.Raster." + name) is t
        assert vars(t)["_zorvik_clr_host"] is (Ellipsis if name == "RasterExpressionContext" else None)
        assert vars(t)["_zorvik_clr_castable_obj"] is None
    for name, ifc in [("RasterLayer", "_IDisposableWrapper"), ("RasterBand", "IRasterBand"),
                      ("RasterCellSize", "IRasterCellSize")]:
        t = getattr(raster, name)
        assert [i.__name__ for i in t._additional_interfaces] == [ifc]
        assert t._implicit_interfaces == t._additional_interfaces


# constructors .NET answers with a handle and then fails: the handle goes with the error
CONSTRUCTORS = [
    ("raster", BAND, "ctor_000_RasterBand", "RasterBand", lambda m: [m.BandTypes.BIT]),
    ("raster", CELL, "ctor_000_RasterCellSize", "RasterCellSize", lambda m: []),
    ("raster", RECT, "ctor_000_RasterRect", "RasterRect", lambda m: [1, 2, 3, 4]),
    ("raster", CONTEXT, "ctor_000_RasterExpressionContext", "RasterExpressionContext", lambda m: [1, 2]),
    ("raster", CONTEXT, "ctor_001_RasterExpressionContext", "RasterExpressionContext", lambda m: []),
    ("raster", WARP, "ctor_000_WarpOptions", "WarpOptions", lambda m: []),
]


@pytest.mark.parametrize("module,host,member,name,args", CONSTRUCTORS, ids=[c[2] for c in CONSTRUCTORS])
def test_a_failed_constructor_releases_the_handle_it_was_given(clr, module, host, member, name, args):
    import importlib
    m = importlib.import_module("zorvik.gis." + module)
    clr.script(host, member, object_type="Zorvik.Gis.Raster." + name,
               throw_after=("System.InvalidOperationException", "no"))
    with pytest.raises(RuntimeError, match=exact(PROXY)):
        getattr(m, name)(*args(m))
    assert clr.standin.live_handles() == 0
