"""zorvik.gis.painting: pens, brushes and stroke templates; paint engines, the painter and their
options; shapes and placed characters. The module's own rules, against scripted stand-in answers."""

import gc
import sys

import pytest

from support import exact, wrapper

PAINTING = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Painting."
PEN = PAINTING + "WrpCs_PainterP_F1C8E9B7"
PEN_OPTIONS = PAINTING + "WrpCs_PainterP_E19ECFEE"
SOLID = PAINTING + "WrpCs_SolidPai_5107D5C4"
STROKES = PAINTING + "WrpCs_StrokeTe_1055AB72"
ENGINES = PAINTING + "WrpCs_PaintEng_F0E0796A"
ENGINE = PAINTING + "WrpCs_PaintEng_035BB9A2"
SD_ENGINE = PAINTING + "WrpCs_SystemDr_26033F13"
PAINTER = PAINTING + "WrpCs_Painter_8A08F341"
LAYER = PAINTING + "WrpCs_PaintLay_36B08374"
CHARACTER = PAINTING + "WrpCs_PlacedCh_89AB50BB"
SHAPE = PAINTING + "WrpCs_Polyline_CF07A56D"

CLASSES = ["PaintEngine", "PaintEngineOptions", "PaintEngineState", "PaintEngines", "PaintLayerOptions", "Painter",
           "PainterBrush", "PainterPen", "PainterPenOptions", "PaintingExtensions", "PlacedCharacter",
           "PolylinesShape", "SolidPainterBrush", "StrokeTemplates", "SvgGeometryOptions", "SvgOptions",
           "SvgTextureBrush", "SystemDrawingAdapter", "SystemDrawingPaintEngine", "SystemDrawingTextureBrush"]


@pytest.fixture
def p(clr):
    return clr.gis.painting


@pytest.fixture
def q():
    import zorvik.quenby
    return zorvik.quenby


wrap = wrapper("Zorvik.Gis.Painting.")


def test_module_types_marks_and_enumerations(clr, p):
    from zorvik.gis._wrpgen._interop import _IDisposableWrapper
    names = [k for k, v in vars(p).items() if isinstance(v, type)]
    assert names == ["BrushStyle", "PenCapStyle", "PenLineJoin", "PenStyle"] + CLASSES
    for name in CLASSES:
        t = getattr(p, name)
        own = vars(t)
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        assert clr.tt.find_registered("Zorvik.Gis.Painting." + name) is t
        disposable = name in ("PaintEngine", "Painter", "SystemDrawingPaintEngine")
        assert own.get("_additional_interfaces") == ({_IDisposableWrapper} if disposable else None), name
        assert own.get("_implicit_interfaces") == ({_IDisposableWrapper} if disposable else None), name
    assert [m for m in vars(p.Painter) if not m.startswith("_")][:2] == ["start_new_layer", "translate"]
    own = list(vars(p.PaintEngine))
    assert own.index("__enter__") + 1 == own.index("__exit__") < own.index("close") < own.index("get_type")
    assert p.SystemDrawingPaintEngine.__base__ is p.PaintEngine
    assert [b.__name__ for b in (p.SolidPainterBrush, p.SvgTextureBrush, p.SystemDrawingTextureBrush)
            if b.__base__ is p.PainterBrush] == ["SolidPainterBrush", "SvgTextureBrush", "SystemDrawingTextureBrush"]
    assert [(e.name, e.value) for e in p.PenStyle][-1] == ("CUSTOM", 6)
    assert p.BrushStyle.DIAGONAL_CROSS_HATCH == 7 and p.PenCapStyle.ROUND == p.PenLineJoin.ROUND == 1
    assert p.PenCapStyle.ROUND is not p.PenLineJoin.ROUND
    for name in ("PainterBrush", "PaintEngine", "SystemDrawingPaintEngine", "PaintLayerOptions", "PaintEngines",
                 "PaintingExtensions", "SystemDrawingAdapter"):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            getattr(p, name)()


def test_pen_constructor_overloads(clr, p, q):
    p.PainterPen()
    p.PainterPen(None)
    p.PainterPen(q.Color(0xFF000000), 2, p.PenStyle.DASH, p.PenLineJoin.BEVEL)
    with pytest.raises(TypeError) as e:
        p.PainterPen(q.Color(0xFF000000), 2, p.PenStyle.DASH, cap_style=p.PenCapStyle.ROUND)
    assert len(e.value.args[0]) == 3
    with pytest.raises(TypeError) as e:
        p.PainterPen(q.Color(0xFF000000), 2, p.PenStyle.DASH, 2)  # an int for the line join
    assert len(e.value.args[0]) == 3
    assert clr.args("ctor_002_PainterPen") == ["null"]
    assert clr.args("ctor_001_PainterPen") == ["bytes[24]:000000ff" + "00" * 20 + ", 2, 2, 2"]
    assert [c.rsplit(".", 1)[1] for c in clr.calls("ctor_000_PainterPen")] == ["ctor_000_PainterPen"]


def test_enumerations_refuse_plain_ints_and_foreign_members(clr, p):
    options = p.PainterPenOptions()
    options.style = p.PenStyle.DASH
    with pytest.raises(TypeError, match=exact("can't build PenStyle value from 'int'")):
        options.style = 2
    with pytest.raises(TypeError, match="^can't build PenStyle value from '.*BrushStyle'$"):
        options.style = p.BrushStyle.SOLID
    with pytest.raises(TypeError, match="^can't build PenCapStyle value from '.*PenLineJoin'$"):
        options.cap_style = p.PenLineJoin.ROUND
    assert options.style is p.PenStyle.DASH
    with pytest.raises(TypeError) as e:
        p.SolidPainterBrush(p.BrushStyle.SOLID)  # no colour: neither overload parses
    assert len(e.value.args[0]) == 2


def test_pen_options_dash_offset_and_width(clr, p):
    options = p.PainterPenOptions()
    assert options.dash_offset is None
    options.dash_offset = 1
    assert options.dash_offset == 1.0 and type(options.dash_offset) is float
    options.dash_offset = None
    assert options.dash_offset is None
    options.width = 3
    assert options.width == 3.0
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        options.width = "3"
    assert clr.args("set_DashOffset") == ["Zorvik.Gis.Painting.PainterPenOptions, 1",
                                          "Zorvik.Gis.Painting.PainterPenOptions, null"]
    clr.script(PEN, "get_DashOffset", 0.5)
    assert p.PainterPen().dash_offset == 0.5


def test_dash_pattern_list_kept_by_net_is_the_same_object(clr, p):
    options = p.PainterPenOptions()
    pattern = [1.0, 2, 3.5]
    base = sys.getrefcount(pattern)
    options.dash_pattern = pattern
    assert options.dash_pattern is pattern
    assert options.dash_pattern is pattern
    assert sys.getrefcount(pattern) == base + 1  # .NET's own reference
    options.dash_pattern = None
    assert sys.getrefcount(pattern) == base and options.dash_pattern is None
    options.dash_pattern = (x for x in [1.0])  # any iterable goes over as itself
    options.dash_pattern = pattern
    del options
    gc.collect()
    assert sys.getrefcount(pattern) == base
    with pytest.raises(TypeError, match=exact("can't build IEnumerable value from 'int'")):
        p.PainterPenOptions().dash_pattern = 5


def test_dash_pattern_results_fall_back_to_the_declared_wrappers(clr, p):
    from zorvik.gis._wrpgen._generic import _IReadOnlyListWrapper_1BA766B5, _IterableWrapper_1BA766B5
    clr.script(PEN, "get_DashPattern", object_type="Standin.Collection")
    assert type(p.PainterPen().dash_pattern) is _IReadOnlyListWrapper_1BA766B5
    clr.script(PEN_OPTIONS, "get_DashPattern", object_type="Standin.Collection")
    assert type(p.PainterPenOptions().dash_pattern) is _IterableWrapper_1BA766B5
    clr.script(PEN, "get_DashPattern", None)
    assert p.PainterPen().dash_pattern is None


def test_stroke_templates_static_members(clr, p):
    from zorvik.gis._wrpgen._generic import _ArrayWrapper_1BA766B5
    t = p.StrokeTemplates
    for name, delegate in (("DOT_MULTIPLIERS", "getsa_DotMultipliers"), ("DASH_MULTIPLIERS", "getsa_DashMultipliers"),
                           ("DASH_DOT_MULTIPLIERS", "getsa_DashDotMultipliers"),
                           ("DASH_DOT_DOT_MULTIPLIERS", "getsa_DashDotDotMultipliers")):
        clr.script(STROKES, delegate, object_type="System.Double[]")
        first, second = getattr(t, name), getattr(t, name)
        assert type(first) is _ArrayWrapper_1BA766B5 and first is not second
    clr.script(STROKES, "call_000_IsEqualPattern", True)
    assert t.is_equal_pattern([1.0, 2.0], (1.0, 2.0)) is True
    assert t().is_equal_pattern(multipliers=None, pattern=[0.5]) is True
    with pytest.raises(TypeError, match=exact("can't build Array value from 'list_iterator'")):
        t.is_equal_pattern([1.0], iter([1.0]))
    assert clr.args("call_000_IsEqualPattern") == ["2:py, 3:py", "0:null, 2:py"]


def test_static_fields_give_new_objects(clr, p):
    clr.script(PEN, "getsa_NoPen", object_type="Zorvik.Gis.Painting.PainterPen")
    clr.script(SOLID, "getsa_NoBrush", object_type="Zorvik.Gis.Painting.SolidPainterBrush")
    clr.script(LAYER, "getsa_ByDefault", object_type="Zorvik.Gis.Painting.PaintLayerOptions")
    for t, name in ((p.PainterPen, "no_pen"), (p.SolidPainterBrush, "no_brush"), (p.PaintLayerOptions, "by_default")):
        first, second = getattr(t, name), getattr(t, name)
        assert type(first) is t and first is not second


def test_equals_keywords(clr, p, q):
    solid = p.SolidPainterBrush()
    svg = p.SvgTextureBrush(None)
    for b in (solid, svg):
        b.equals(base_other=solid)
        b.equals(None)
        with pytest.raises(TypeError):
            b.equals(other=solid)
    p.PainterBrush.equals(solid, other=svg)
    p.PainterPen().equals(other=None)
    with pytest.raises(TypeError, match=exact("can't build PainterBrush value from 'zorvik.gis.painting.PainterPen'")):
        solid.equals(p.PainterPen())
    assert clr.args("ctor_000_SvgTextureBrush") == ["null"]
    assert len(clr.calls("call_000_Equals")) == 6


def test_paint_engine_factories(clr, p):
    path = wrap(clr, clr.gis.common.AbstractPathInternal, "Zorvik.Gis.Common.AbstractPathInternal")
    for name, options in (("g_svg", p.SvgGeometryOptions()), ("svg", p.SvgOptions()),
                          ("png", p.PaintEngineOptions()), ("bmp", None), ("jpeg", None)):
        delegate = "call_000_" + {"g_svg": "GSvg"}.get(name, name.capitalize())
        clr.script(ENGINES, delegate, object_type="Zorvik.Gis.Painting.SystemDrawingPaintEngine")
        engine = getattr(p.PaintEngines, name)(path, options)
        assert type(engine) is p.PaintEngine
        with pytest.raises(TypeError, match=exact("can't build AbstractPathInternal value from 'str'")):
            getattr(p.PaintEngines, name)("out.png", options)
        assert getattr(p.PaintEngines, name)(None, None) is not None
    with pytest.raises(TypeError, match=exact("can't build SvgOptions value from 'zorvik.gis.painting.PaintEngineOptions'")):
        p.PaintEngines.svg(path, p.PaintEngineOptions())


def test_system_drawing_engine_own_keywords_and_base_members(clr, p, q):
    engine = wrap(clr, p.SystemDrawingPaintEngine)
    plain = wrap(clr, p.PaintEngine)
    f = clr.new("System.Drawing.Font")
    font = q.Font.from_handle(f)  # borrows the handle
    for call in (lambda e: e.draw_image(stream=None, width=1, height=1, opacity=1),
                 lambda e: e.draw_characters(path=None), lambda e: e.measure_text("a", font=font),
                 lambda e: e.measure_text_characters(text="a", font=font)):
        call(plain)
        with pytest.raises(TypeError):
            call(engine)
    engine.draw_image(image_path=None, width=1, height=1, opacity=1)
    engine.draw_characters(text_path=[])
    engine.measure_text("a", text_font=font)
    engine.draw_rectangle(clr.gis.common.Rectangle())
    engine.draw_polyline(clr.gis.common.Coordinate() for _ in range(2))
    own = [c.rsplit(".", 1)[1] for c in clr.standin.call_log() if c.startswith(SD_ENGINE + ".call")]
    base = [c.rsplit(".", 1)[1] for c in clr.standin.call_log() if c.startswith(ENGINE + ".call")]
    assert own == ["call_000_DrawImage", "call_000_DrawCharacters", "call_000_MeasureText"]
    assert base[-2:] == ["call_000_DrawRectangle", "call_000_DrawPolyline"]
    assert clr.args("call_000_DrawRectangle")[-1] == "Zorvik.Gis.Painting.SystemDrawingPaintEngine, " \
                                                     "1:Zorvik.Gis.Common.Rectangle"
    del font
    clr.standin.release(f)


def test_painter_overload_groups(clr, p):
    painter = p.Painter(None)
    state = p.PaintEngineState()
    painter.start_new_layer(None)
    painter.start_new_layer(1)
    painter.translate(1, 2)
    with pytest.raises(TypeError) as e:
        painter.translate(None)
    assert len(e.value.args[0]) == 2
    for target in (painter, state):
        target.rotate(30)
        target.rotate(0.5, 0.5)
        target.rotate(cos=1, sin=0)
        with pytest.raises(TypeError) as e:
            target.rotate(degrees=1, sin=0)
        assert len(e.value.args[0]) == 2
    assert clr.args("call_000_StartNewLayer")[-1] == "Zorvik.Gis.Painting.Painter, null"
    assert clr.args("call_001_StartNewLayer") == ["Zorvik.Gis.Painting.Painter, 1"]
    assert clr.args("call_001_Translate") == ["Zorvik.Gis.Painting.Painter, 1, 2"]
    assert [a.split(", ", 1)[1] for a in clr.args("call_000_Rotate")] == ["30", "30"]
    assert [a.split(", ", 1)[1] for a in clr.args("call_001_Rotate")] == ["0.5, 0.5", "1, 0"] * 2
    assert hasattr(painter, "tranformation") and hasattr(state, "is_transfromation_dirty")
    assert hasattr(state, "transformation")


def test_engine_and_painter_are_context_managers(clr, p):
    h = clr.new("Zorvik.Gis.Painting.Painter")
    painter = clr.tt.gn_wrap(p.Painter, h)
    with pytest.raises(KeyError):
        with painter as bound:
            assert bound is painter
            raise KeyError("inside")
    assert clr.standin.is_disposed(h)
    e = clr.new("Zorvik.Gis.Painting.SystemDrawingPaintEngine")
    engine = clr.tt.gn_wrap(p.SystemDrawingPaintEngine, e)
    with engine:
        engine.close()
    assert clr.standin.is_disposed(e) and clr.calls("call_000_Close")
    assert engine.rounded_width == 0.0  # the wrapper keeps its handle until it dies


def test_draw_collections(clr, p):
    engine = wrap(clr, p.PaintEngine)
    c = clr.gis.common.Coordinate()
    engine.draw_polyline(x for x in [c, c])
    engine.draw_polyline(None)
    engine.draw_characters([p.PlacedCharacter(), None])
    engine.draw_characters((p.PlacedCharacter(),))
    engine.draw_characters(None)
    with pytest.raises(TypeError, match=exact("can't build Array value from 'generator'")):
        engine.draw_characters(x for x in [p.PlacedCharacter()])
    with pytest.raises(TypeError, match=exact("can't build IEnumerable value from 'int'")):
        engine.draw_polyline(1)
    assert [a.split(", ", 1)[1] for a in clr.args("call_000_DrawCharacters")] == ["2:py", "3:py", "0:null"]
    assert [a.split(", ", 1)[1] for a in clr.args("call_000_DrawPolyline")] == ["2:py", "0:null"]


def test_options_and_state_members(clr, p, q):
    options = p.PaintEngineOptions()
    options.width = -5
    assert options.width == -5
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        options.width = 2 ** 31
    options.background_color = q.Color(0x01020304)
    assert options.background_color == q.Color(0x01020304)
    svg = p.SvgOptions()
    svg.width = None
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        svg.height = 100
    assert clr.args("set_Width")[-1] == "Zorvik.Gis.Painting.SvgOptions, null"
    layer = wrap(clr, p.PaintLayerOptions)
    clr.script(LAYER, "call_000_WithScale", object_type="Zorvik.Gis.Painting.PaintLayerOptions")
    assert type(layer.with_scale(1, 2)) is p.PaintLayerOptions
    clr.script(LAYER, "call_000_NearlyEqual", True)
    assert layer.nearly_equal(None) is True
    state = p.PaintEngineState()
    state.pen = p.PainterPen()
    state.brush = p.SolidPainterBrush()
    with pytest.raises(TypeError, match=exact("can't build PainterBrush value from 'zorvik.gis.painting.PainterPen'")):
        state.brush = p.PainterPen()
    clr.script(PAINTING + "WrpCs_PaintEng_840A922D", "get_Brush", object_type="Zorvik.Gis.Painting.SolidPainterBrush")
    assert type(state.brush) is p.PainterBrush  # the declared class
    assert clr.args("set_Brush") == ["Zorvik.Gis.Painting.PaintEngineState, Zorvik.Gis.Painting.SolidPainterBrush"]


def test_placed_character_members(clr, p):
    ch = p.PlacedCharacter()
    ch.symbol = "A"
    assert ch.symbol == "A"
    for bad in ("", "ab", "\U0001F600"):
        with pytest.raises(TypeError, match=exact("string must contain one UTF-16 code unit")):
            ch.symbol = bad
    with pytest.raises(TypeError, match=exact("can't build Char from 'int'")):
        ch.symbol = 65
    clr.script(CHARACTER, "get_Symbol", 0xD800)
    with pytest.raises(UnicodeDecodeError):
        ch.symbol
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
        ch.bottom_left = None
    ch.rotate = 2
    assert ch.rotate == 2.0
    assert clr.args("set_Symbol") == ["Zorvik.Gis.Painting.PlacedCharacter, 65"]


def test_shape_polylines(clr, p):
    from zorvik.gis._wrpgen._generic import _IReadOnlyListWrapper_6A7336E5
    shape = p.PolylinesShape()
    shape.add_polyline(x for x in [clr.gis.common.Coordinate()])
    shape.add_polyline(None)
    with pytest.raises(TypeError, match=exact("can't build Rectangle value from 'NoneType'")):
        shape.add_rectangle(None)
    assert shape.polylines is None
    clr.script(SHAPE, "get_Polylines", object_type="Standin.Collection")
    assert type(shape.polylines) is _IReadOnlyListWrapper_6A7336E5
    with pytest.raises(TypeError, match=exact("can't build PolylinesShape value from 'zorvik.gis.painting.PlacedCharacter'")):
        p.PaintEngineState()  # noqa: B018 (a fresh object between the calls)
        wrap(clr, p.PaintEngine).draw_shape(p.PlacedCharacter())


def test_polylines_kept_by_net_come_back_as_themselves(clr, p):
    """A collection .NET keeps from a call on the shape and hands back: that very object, let go
    with the shape."""
    shape = p.PolylinesShape()
    held = [[clr.gis.common.Coordinate()]]
    base = sys.getrefcount(held)
    clr.script(SHAPE, "call_000_AddPolyline", keep="Polylines")
    clr.script(SHAPE, "get_Polylines", kept="Polylines")
    shape.add_polyline(held)
    assert shape.polylines is held and shape.polylines is held
    assert sys.getrefcount(held) == base + 1
    del shape
    gc.collect()
    assert sys.getrefcount(held) == base
