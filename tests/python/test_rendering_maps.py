"""The rendering package against the scripted stand-in: the module tree of rendering and its output
formats, Measurement and the rendering enumerations, Map and its layers (the add and constructor
overloads, the read-only sequence of layers, the background colour record, disposal), and a map of
layers rendered to each output format with the calls and arguments .NET receives."""

import pathlib
import sys

import pytest

from support import (ZEROS, binding_chain, check_enumeration_type, check_with_disposes, exact, int32_message,
                     new_collection, unbound_class_host)

RN = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Rendering."
MAP = RN + "WrpCs_Map_F350FA7A"
MAP_LAYER = RN + "WrpCs_MapLayer_10D4F22B"
MEASUREMENT = RN + "WrpCs_Measurem_D5792BD7"
RENDERER = RN + "WrpCs_Renderer_5AAC7EDE"
RENDERERS = RN + "WrpCs_Renderer_D126520E"
CASTS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]
LIST_METHODS = ["index", "count", "copy", "contains"]


@pytest.fixture
def rendering(clr):
    import zorvik.gis.rendering
    return zorvik.gis.rendering


METHOD_KINDS = ("method_descriptor", "classmethod_descriptor", "staticmethod", "builtin_function_or_method")


def methods(t):
    return [k for k, v in vars(t).items() if k != "__new__" and type(v).__name__ in METHOD_KINDS]


def getsets(t):
    return [k for k, v in vars(t).items() if type(v).__name__ == "getset_descriptor"]


def vector_layer(clr):
    return clr.tt.gn_wrap(clr.gis.VectorLayer, clr.new("Zorvik.Gis.VectorLayer"))


def raster_layer(clr):
    import zorvik.gis.raster as raster
    return clr.tt.gn_wrap(raster.RasterLayer, clr.new("Zorvik.Gis.Raster.RasterLayer"))


def px(rendering, v):
    return rendering.Measurement(v, rendering.Unit.PIXELS)


# ---- modules ----------------------------------------------------------------------------------------

def test_module_tree_and_contents(clr, rendering):
    import zorvik.gis.rendering.formats as formats
    assert rendering.__package__ == "zorvik.gis.rendering" and rendering.__path__ == []
    assert formats.__package__ == "zorvik.gis.rendering.formats" and formats.__path__ == []
    for child in ("colorizers", "formats", "labelings", "sld", "symbolizers"):
        assert getattr(rendering, child).__name__ == "zorvik.gis.rendering." + child
    for child in ("colorizers", "labelings", "sld", "symbolizers"):
        m = getattr(rendering, child)
        assert m.__package__ == "zorvik.gis.rendering" and not hasattr(m, "__path__")
    renderers = {"bmp": "BmpRenderer", "jpeg": "JpegRenderer", "png": "PngRenderer", "svg": "SvgRenderer"}
    for name, type_name in renderers.items():
        leaf = getattr(formats, name)
        assert leaf.__package__ == "zorvik.gis.rendering.formats" and not hasattr(leaf, "__path__")
        t = getattr(leaf, type_name)
        assert t.__base__ is rendering.Renderer and t.__module__ == leaf.__name__
        assert clr.tt.find_registered("Zorvik.Gis.Rendering.Formats.%s.%s" % (name.capitalize(), type_name)) is t
    assert not [k for k, v in vars(formats).items() if isinstance(v, type)]
    for name in ("Map", "MapLayer", "Measurement", "RasterMapLayer", "RasterMapResampling", "Renderer", "Renderers",
                 "VectorMapLayer"):
        t = getattr(rendering, name)
        assert clr.tt.find_registered("Zorvik.Gis.Rendering." + name) is t
        assert vars(t)["_zorvik_clr_host"] is (Ellipsis if name == "Measurement" else None)
    from zorvik.gis._wrpgen import _interop
    iw, dw = _interop._IterableWrapper, _interop._IDisposableWrapper
    assert rendering.Map._additional_interfaces == rendering.Map._implicit_interfaces == {iw, dw}
    for name in ("MapLayer", "RasterMapLayer", "VectorMapLayer"):
        assert vars(getattr(rendering, name))["_additional_interfaces"] == {dw}
    assert "_additional_interfaces" not in vars(rendering.Renderer)


ENUMS = [
    ("rendering", "CapStyle", [("BUTT", 0), ("ROUND", 1), ("SQUARE", 2)]),
    ("rendering", "FillStyle", [("SOLID", 0), ("NONE", 1), ("HORIZONTAL_HATCH", 2), ("VERTICAL_HATCH", 3),
                                ("CROSS_HATCH", 4), ("FORWARD_DIAGONAL_HATCH", 5), ("BACKWARD_DIAGONAL_HATCH", 6),
                                ("DIAGONAL_CROSS_HATCH", 7)]),
    ("rendering", "LineJoin", [("MITER", 0), ("ROUND", 1), ("BEVEL", 2)]),
    ("rendering", "StrokeStyle", [("SOLID", 0), ("NONE", 1), ("DASH", 2), ("DOT", 3), ("DASH_DOT", 4),
                                  ("DASH_DOT_DOT", 5), ("CUSTOM", 6)]),
    ("rendering", "Unit", [("PIXELS", 0), ("POINTS", 1), ("MILLIMETERS", 2), ("INCHES", 3), ("MAP_UNITS", 4),
                           ("METERS_ON_EARTH", 5)]),
    ("rendering.symbolizers", "HorizontalAnchor", [("CENTER", 0), ("LEFT", 1), ("RIGHT", 2)]),
    ("rendering.symbolizers", "MarkerShapeType", [("CIRCLE", 0), ("TRIANGLE", 1), ("SQUARE", 2), ("STAR", 3),
                                                  ("CROSS", 4), ("X", 5)]),
    ("rendering.symbolizers", "RenderingOrder", [("BY_FEATURES", 0), ("BY_LAYERS", 1)]),
    ("rendering.symbolizers", "VerticalAnchor", [("CENTER", 0), ("TOP", 1), ("BOTTOM", 2)]),
    ("rendering.labelings", "LineLabelAlignment", [("HORIZONTAL", 0), ("PARALLEL", 1), ("CURVED", 2)]),
    ("rendering.labelings", "MultipartMode", [("ALL", 0), ("ANY", 1), ("LARGEST", 2)]),
]


@pytest.mark.parametrize("module,name,members", ENUMS)
def test_enumerations(clr, rendering, module, name, members):
    import importlib
    m = importlib.import_module("zorvik.gis." + module)
    net = "Zorvik.Gis." + ".".join(p.capitalize() for p in module.split(".")) + "." + name
    check_enumeration_type(clr, getattr(m, name), name, m.__name__, members, net)


def test_font_style_is_a_flag_enumeration(clr, rendering):
    import enum
    fs = rendering.labelings.FontStyle
    assert fs.__bases__ == (enum.IntFlag,)
    assert [(k, v.value) for k, v in fs.__members__.items()] == [("REGULAR", 0), ("BOLD", 1), ("ITALIC", 2),
                                                                ("UNDERLINE", 4), ("STRIKEOUT", 8)]
    assert vars(fs)["_zorvik_clr_castable_obj"] is Ellipsis


# ---- Measurement ------------------------------------------------------------------------------------

def test_measurement_constructors_factories_and_fields(clr, rendering):
    M, U = rendering.Measurement, rendering.Unit
    assert methods(M)[:6] == ["pixels", "points", "millimeters", "inches", "map_units", "meters_on_earth"]
    m = M(unit=U.POINTS, value=3)
    assert clr.args("ctor_000_Measurement") == ["3, 1"]
    M()
    assert len(clr.calls("ctor_001_Measurement")) == 1
    for bad, first in [((2.5,), None), ((1.0, 0), "can't build Unit value from 'int'"),
                       ((True, U.PIXELS), "numeric argument expected, got 'bool'"),
                       ((1.0, rendering.CapStyle.ROUND), "can't build Unit value from 'CapStyle'")]:
        with pytest.raises(TypeError) as e:
            M(*bad)
        assert len(e.value.args[0]) == 2, bad
        if first:
            assert first in str(e.value.args[0][0])
    # the factories are static: on the class by keyword and on an instance by position
    for name in ("pixels", "points", "millimeters", "inches", "map_units", "meters_on_earth"):
        delegate = "call_000_" + "".join(p.capitalize() for p in name.split("_"))
        clr.script(MEASUREMENT, delegate, object_type="Zorvik.Gis.Rendering.Measurement", struct=True)
        a, b = getattr(M, name)(value=2.5), getattr(m, name)(4)
        assert type(a) is M and type(b) is M
        assert clr.args(delegate) == ["2.5", "4"]
    with pytest.raises(TypeError, match="numeric argument expected, got 'str'"):
        M.pixels("1")
    # read-only value and unit
    clr.script(MEASUREMENT, "get_Value", 7.25)
    clr.script(MEASUREMENT, "get_Unit", 3)
    assert m.value == 7.25 and m.unit is U.INCHES
    for prop in ("value", "unit"):
        with pytest.raises(AttributeError):
            setattr(m, prop, 1.0)
        with pytest.raises(AttributeError):
            delattr(m, prop)
    # every read of zero is a new wrapper
    clr.script(MEASUREMENT, "getsa_Zero", object_type="Zorvik.Gis.Rendering.Measurement", struct=True)
    z1, z2 = M.zero, m.zero
    assert type(z1) is M and z1 is not z2 and len(clr.calls("getsa_Zero")) == 2
    with pytest.raises(TypeError):
        m < z1
    del m, a, b, z1, z2


def test_measurement_argument_refuses_none_and_foreign_values(clr, rendering):
    line = rendering.symbolizers.SimpleLine()
    for bad, name in [(None, "NoneType"), (1.0, "float"), (rendering.Unit.PIXELS, "Unit")]:
        with pytest.raises(TypeError, match=exact("can't build Measurement value from '%s'" % name)):
            line.width = bad
    assert clr.args("set_Width") == []
    line.width = rendering.Measurement(1, rendering.Unit.POINTS)
    assert clr.args("set_Width") == ["Zorvik.Gis.Rendering.Symbolizers.SimpleLine, 1:Zorvik.Gis.Rendering.Measurement"]


# ---- Map --------------------------------------------------------------------------------------------

def test_map_tables(clr, rendering):
    assert methods(rendering.Map) == LIST_METHODS + ["__enter__", "__exit__", "add", "render", "get_type"] + CASTS
    assert getsets(rendering.Map) == ["length", "extent", "padding", "width", "height", "resolution",
                                      "background_color", "spatial_reference_system"]
    assert methods(rendering.VectorMapLayer) == ["__enter__", "__exit__", "import_sld", "import_sld_from_string",
                                                 "get_type"] + CASTS
    for name in ("MapLayer", "RasterMapLayer"):
        assert methods(getattr(rendering, name)) == ["__enter__", "__exit__", "get_type"] + CASTS
    assert methods(rendering.Renderer) == ["render", "get_type"] + CASTS
    assert getsets(rendering.VectorMapLayer) == ["features_sequence", "symbolizer", "labeling"]
    assert rendering.VectorMapLayer.__base__ is rendering.MapLayer and "opacity" in dir(rendering.VectorMapLayer)


def test_map_constructors(clr, rendering):
    m = rendering.Map(px(rendering, 800), height=px(rendering, 600))
    assert clr.args("ctor_000_Map") == ["1:Zorvik.Gis.Rendering.Measurement, 1:Zorvik.Gis.Rendering.Measurement"]
    rendering.Map()
    assert len(clr.calls("ctor_001_Map")) == 1
    for bad in [(px(rendering, 1),), (None, None), (px(rendering, 1), None)]:
        with pytest.raises(TypeError) as e:
            rendering.Map(*bad)
        assert len(e.value.args[0]) == 2
    with pytest.raises(TypeError, match="type has no available constructor"):
        rendering.MapLayer()
    del m


def test_map_add_binds_the_overload_its_arguments_fit(clr, rendering):
    sym, lab = rendering.symbolizers, rendering.labelings
    m = rendering.Map()
    layer, raster = vector_layer(clr), raster_layer(clr)
    line, labeling = sym.SimpleLine(), lab.SimpleLabeling()
    srs = clr.gis.spatialreferencing.SpatialReferenceSystem._cast_to(None).value
    vml = rendering.VectorMapLayer(layer)
    rml = rendering.RasterMapLayer(raster, rendering.colorizers.SingleBandColor(), False)
    M, V, S, L = "Zorvik.Gis.Rendering.Map", "Zorvik.Gis.VectorLayer", "Zorvik.Gis.Rendering.Symbolizers.SimpleLine", \
        "Zorvik.Gis.Rendering.Labelings.SimpleLabeling"
    cases = [
        ((layer, True), {}, "call_000_Add", [M, V, "1"]),
        ((layer, line), {"keep_open": False}, "call_001_Add", [M, V, S, "0"]),
        ((layer, line, labeling, True), {}, "call_002_Add", [M, V, S, L, "1"]),
        ((layer, line, None), {"default_reference_system": srs, "keep_open": True}, "call_003_Add",
         [M, V, S, "null", "null", "1"]),
        ((layer,), {}, "call_004_Add", [M, V]),  # a VectorLayer is a FeaturesSequence
        ((None,), {}, "call_004_Add", [M, "null"]),
        ((layer, line), {}, "call_005_Add", [M, V, S]),
        ((layer, line, labeling), {}, "call_006_Add", [M, V, S, L]),
        ((vml,), {}, "call_007_Add", [M, "Zorvik.Gis.Rendering.VectorMapLayer"]),
        ((), {"map_layer": rml}, "call_007_Add", [M, "Zorvik.Gis.Rendering.RasterMapLayer"]),
        ((raster, rendering.colorizers.MultiBandColor(), True), {}, "call_008_Add",
         [M, "Zorvik.Gis.Raster.RasterLayer", "Zorvik.Gis.Rendering.Colorizers.MultiBandColor", "1"]),
    ]
    for args, kw, delegate, want in cases:
        clr.standin.clear_arg_log()
        assert m.add(*args, **kw) is None
        got = [e for e in clr.standin.arg_log() if ".call_0" in e]
        assert got == ["%s.%s(%s)" % (MAP, delegate, ", ".join(want))], (args, kw)
    clr.standin.clear_arg_log()
    for args in [(layer, 1), (layer, line, labeling, 1), ("layer.shp",)]:
        with pytest.raises(TypeError) as e:
            m.add(*args)
        assert len(e.value.args[0]) == 9
    assert [e for e in clr.standin.arg_log() if "_Add(" in e] == []
    del m, layer, raster, line, labeling, vml, rml


def map_of(clr, rendering, handles):
    return clr.tt.gn_wrap(rendering.Map, new_collection(clr, handles, "Zorvik.Gis.Rendering.Map"))


def test_map_is_a_read_only_sequence_of_map_layers(clr, rendering):
    handles = [clr.new("Zorvik.Gis.Rendering.VectorMapLayer", text="v",
                       assignable=["Zorvik.Gis.Rendering.MapLayer"]),
               clr.new("Zorvik.Gis.Rendering.RasterMapLayer", text="r",
                       assignable=["Zorvik.Gis.Rendering.MapLayer"])]
    m = map_of(clr, rendering, handles)
    assert len(m) == m.length == 2
    items = [m[0], m[-1]] + list(m) + m[:] + m.copy() + m * 1 + (m + [5])[:2]
    assert {type(x) for x in items} == {rendering.MapLayer}
    assert [str(x) for x in m] == ["v", "r"] and type(iter(m)).__name__ == "_IterWrapper_10D4F22B"
    assert not hasattr(m[0], "symbolizer") and hasattr(m[0], "opacity")
    cast = rendering.VectorMapLayer._cast_to(m[0])
    assert cast.status != 0 and type(cast.value) is rendering.VectorMapLayer
    with pytest.raises(IndexError, match=exact("list index out of range")):
        m[5]
    with pytest.raises(OverflowError, match=int32_message(2 ** 40)):
        m[2 ** 40]
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        m["a"]
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        m + 5
    with pytest.raises(TypeError):
        m[0] = None
    with pytest.raises(TypeError):
        del m[0]
    # membership of a foreign value is a TypeError, as decided; None is a null layer
    with pytest.raises(TypeError, match=exact("can't build MapLayer value from 'str'")):
        "layer" in m
    assert (None in m) is False and m[0] in m and m.index(m[1]) == 1 and m.count(m[0]) == 1
    with pytest.raises(ValueError, match=exact("value is not in list")):
        m.index(rendering.VectorMapLayer(vector_layer(clr)))
    del items, cast, m


def test_map_and_layers_are_context_managers(clr, rendering):
    m = rendering.Map()
    layer = rendering.VectorMapLayer(vector_layer(clr))
    for obj in (m, layer):
        check_with_disposes(clr, obj)
    del m, layer


def test_map_properties(clr, rendering):
    import zorvik.quenby as q
    m = rendering.Map()
    m.background_color = q.Color(0x80102030)
    assert clr.args("set_BackgroundColor") == ["Zorvik.Gis.Rendering.Map, bytes[24]:%s%s"
                                               % ((0x80102030).to_bytes(4, "little").hex() + "00" * 4, ZEROS)]
    got = m.background_color
    assert type(got) is q.Color and got == q.Color(0x80102030)
    clr.script(MAP, "get_BackgroundColor", 0xFF00FF00)
    assert m.background_color == q.Color(0xFF00FF00)
    with pytest.raises(TypeError, match="can't build Color value"):
        m.background_color = None
    m.width = px(rendering, 10)
    assert type(m.width) is rendering.Measurement
    with pytest.raises(TypeError, match=exact("can't build Measurement value from 'NoneType'")):
        m.padding = None
    m.resolution = 96
    assert m.resolution == 96.0 and type(m.resolution) is float
    m.extent = None
    m.spatial_reference_system = None
    assert m.extent is None and m.spatial_reference_system is None
    with pytest.raises(TypeError, match=exact("can't build Extent value from 'int'")):
        m.extent = 1
    with pytest.raises(ValueError, match="elements removing not supported"):
        del m.width
    r = rendering.RasterMapResampling()
    r.width = -2 ** 31
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        r.height = 2 ** 31
    with pytest.raises(TypeError):
        rendering.RasterMapResampling(1)
    del m, got, r


def test_vector_map_layer(clr, rendering):
    sym, lab = rendering.symbolizers, rendering.labelings
    layer, line = vector_layer(clr), sym.SimpleLine()
    V = "Zorvik.Gis.VectorLayer"
    cases = [
        ((layer,), {}, "ctor_000_VectorMapLayer", [V]),
        ((layer, line), {}, "ctor_001_VectorMapLayer", [V, "Zorvik.Gis.Rendering.Symbolizers.SimpleLine"]),
        ((layer, None, None, None), {}, "ctor_002_VectorMapLayer", [V, "null", "null", "null"]),
        ((), {"layer": layer, "keep_open": True}, "ctor_003_VectorMapLayer", [V, "1"]),
        ((layer, line, False), {}, "ctor_004_VectorMapLayer", [V, "Zorvik.Gis.Rendering.Symbolizers.SimpleLine", "0"]),
        ((layer, None, None, True), {}, "ctor_005_VectorMapLayer", [V, "null", "null", "1"]),
        ((layer, None, None, None, False), {}, "ctor_006_VectorMapLayer", [V, "null", "null", "null", "0"]),
    ]
    for args, kw, delegate, want in cases:
        clr.standin.clear_arg_log()
        v = rendering.VectorMapLayer(*args, **kw)
        assert clr.args(delegate) == [", ".join(want)], delegate
    with pytest.raises(TypeError) as e:
        rendering.VectorMapLayer(layer, line, lab.SimpleLabeling())  # no such constructor
    assert len(e.value.args[0]) == 7
    v.import_sld("style.sld", None)
    v.import_sld(path=clr.tt.gn_wrap(clr.gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath")),
                 options=rendering.sld.SldImportOptions())
    assert clr.args("call_000_ImportSld") == ['Zorvik.Gis.Rendering.VectorMapLayer, "style.sld", null']
    assert clr.args("call_001_ImportSld") == ["Zorvik.Gis.Rendering.VectorMapLayer, Zorvik.Gis.AbstractPath, "
                                              "Zorvik.Gis.Rendering.Sld.SldImportOptions"]
    with pytest.raises(TypeError) as e:
        v.import_sld("style.sld")
    assert len(e.value.args[0]) == 2
    with pytest.raises(TypeError, match=exact("can't build SldImportOptions value from 'bool'")):
        v.import_sld_from_string("<sld/>", True)
    clr.script(RN + "WrpCs_VectorMa_B1CB7D68", "get_FeaturesSequence", object_type="Zorvik.Gis.VectorLayer")
    assert type(v.features_sequence) is clr.gis.FeaturesSequence
    v.symbolizer = line
    v.labeling = lab.SimpleLabeling()
    assert type(v.symbolizer) is sym.VectorSymbolizer and type(v.labeling) is lab.Labeling
    with pytest.raises(AttributeError):
        v.features_sequence = layer
    del layer, line, v


# ---- rendering --------------------------------------------------------------------------------------

FORMATS = [("svg", "SvgRenderer"), ("png", "PngRenderer"), ("jpeg", "JpegRenderer"), ("bmp", "BmpRenderer")]


@pytest.mark.parametrize("field,type_name", FORMATS)
def test_a_map_of_layers_renders_to_each_format(clr, rendering, field, type_name):
    """Map, two layers with a symbolizer and a labeling, rendered through both render members."""
    import zorvik.gis.rendering.formats as formats
    sym, lab = rendering.symbolizers, rendering.labelings
    leaf = getattr(formats, field)
    clr.script(RENDERERS, "getsa_" + field.capitalize(),
               object_type="Zorvik.Gis.Rendering.Formats.%s.%s" % (field.capitalize(), type_name))
    renderer = getattr(rendering.Renderers, field)
    assert type(renderer) is getattr(leaf, type_name) and isinstance(renderer, rendering.Renderer)
    assert renderer is not getattr(rendering.Renderers, field)
    m = rendering.Map(px(rendering, 640), px(rendering, 480))
    line = sym.SimpleLine()
    line.dash_pattern = [px(rendering, 2)]
    labeling = lab.SimpleLabeling("name")
    m.add(vector_layer(clr), line, labeling)
    m.add(rendering.VectorMapLayer(vector_layer(clr), sym.SimpleFill()))
    clr.standin.clear_arg_log()
    out = "map." + field
    m.render(out, renderer)
    m.render(output_path=None, renderer=renderer)
    R = "Zorvik.Gis.Rendering.Formats.%s.%s" % (field.capitalize(), type_name)
    assert clr.args("call_000_Render") == ['Zorvik.Gis.Rendering.Map, "%s", %s' % (out, R),
                                           "Zorvik.Gis.Rendering.Map, null, %s" % R]
    path = clr.tt.gn_wrap(clr.gis.AbstractPath, clr.new("Zorvik.Gis.AbstractPath"))
    m.render(path, renderer)
    # the renderer's own render goes through the base type's host with the derived handle
    clr.standin.clear_arg_log()
    renderer.render(m, out)
    renderer.render(map=m, output_path=path)
    log = clr.standin.arg_log()
    assert log == ['%scall_000_Render(%s, Zorvik.Gis.Rendering.Map, "%s")' % (RENDERER + ".", R, out),
                   "%scall_001_Render(%s, Zorvik.Gis.Rendering.Map, Zorvik.Gis.AbstractPath)" % (RENDERER + ".", R)]
    for bad in (pathlib.Path(out), 5):
        with pytest.raises(TypeError) as e:
            m.render(bad, renderer)
        assert len(e.value.args[0]) == 2
        with pytest.raises(TypeError) as e:
            renderer.render(m, bad)
        assert len(e.value.args[0]) == 2
    with pytest.raises(TypeError) as e:
        m.render(out, rendering.Map())
    assert "can't build Renderer value from 'zorvik.gis.rendering.Map'" in str(e.value.args[0][0])
    renderer.render(None, out)  # a null map is .NET's matter
    del m, line, labeling, renderer, path


def test_render_failure_and_plain_renderer_results(clr, rendering):
    m = rendering.Map()
    clr.script(RENDERERS, "getsa_Png", object_type="Zorvik.Gis.Rendering.Formats.Png.PngRenderer")
    clr.script(MAP, "call_000_Render", None, throw_after=("System.IO.IOException", "disk full"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): disk full")):
        m.render("x.png", rendering.Renderers.png)
    clr.script(RENDERERS, "getsa_Bmp", None)
    assert rendering.Renderers.bmp is None
    with pytest.raises(TypeError, match="type has no available constructor"):
        rendering.Renderers()
    for t in (rendering.Renderer, rendering.formats.svg.SvgRenderer):
        with pytest.raises(TypeError, match="type has no available constructor"):
            t()
    cast = rendering.Renderers._cast_to(m)
    assert (cast.status, cast.value) == (0, None) and rendering.Renderers._is_assignable(m) is False
    del m, cast


def test_unbound_renderer_hosts(run_scenario, tmp_path):
    results = unbound_class_host(run_scenario, tmp_path, RENDERER, "call_001_Render", [
        ["renderer", "wrap", "rendering.Renderer"],
        ["svg", "wrap", "rendering.formats.svg.SvgRenderer"],
        ["cast", "static", "rendering.formats.png.PngRenderer", "_cast_to", [None]],
        ["map", "construct", "rendering.Map", []],
    ])
    assert results == {"renderer": binding_chain(RENDERER, "call_001_Render"),
                       "svg": binding_chain(RENDERER, "call_001_Render", referenced=True),
                       "cast": binding_chain(RENDERER, "call_001_Render", referenced=True), "map": None}


def test_a_broken_map_layer_list_host_makes_map_unusable(run_scenario, tmp_path):
    roll = "Zorvik.WrpGen.Generic.SiApiCntReadOnlyCollection_10D4F22B"
    results = unbound_class_host(run_scenario, tmp_path, roll, "SqLength", [
        ["map", "construct", "rendering.Map", []],
        ["layer", "static", "rendering.MapLayer", "_cast_to", [None]],
    ])
    assert results["map"] == binding_chain(roll, "SqLength", referenced=True)
    assert results["layer"][0] != "TypeError"


def test_failing_groups_and_refused_values_leak_nothing(clr, rendering):
    from support import blocks_left
    import zorvik.quenby as q
    layer, line = vector_layer(clr), rendering.symbolizers.SimpleLine()
    m = rendering.Map()
    operations = [
        lambda m: m.add(layer, 1),
        lambda m: m.render(pathlib.Path("x.svg"), None),
        lambda m: rendering.Map(px(rendering, 1)),
        lambda m: setattr(line, "dash_pattern", 5),
        lambda m: setattr(m, "background_color", "red"),
        lambda m: "layer" in m,
    ]
    assert blocks_left(operations, m, TypeError, "") <= 0
    # keeping and replacing a dash pattern, and a colour round trip, leave nothing behind either
    pattern = [px(rendering, 1)]
    base = sys.getrefcount(pattern)
    for _ in range(20):
        line.dash_pattern = pattern
        assert line.dash_pattern is pattern
        m.background_color = q.Color(1)
        m.background_color
    line.dash_pattern = None
    assert sys.getrefcount(pattern) == base
    del layer, line, m, pattern
