"""The drawing sibling's converters as member types: handles lent to .NET for the call (Font,
TextureBrush, Graphics), handles .NET hands over and the sibling takes (Font, TextureBrush, Brush, Pen,
GraphicsPath, Matrix, StringFormat; also as a static field and a constructor parameter), released
once when the call fails or the sibling refuses them; the point record .NET fills (zeroed first)."""

import gc
import struct

import pytest

from support import LATE, LATE_MESSAGE, blocks_left, exact

PAINTING = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Painting."
STATE = PAINTING + "WrpCs_PaintEng_840A922D"
ADAPTER = PAINTING + "WrpCs_SystemDr_B53E01F7"
TEXTURE = PAINTING + "WrpCs_SystemDr_23511925"
REFUSED = "stand-in: %s conversion refused"


@pytest.fixture
def q():
    import zorvik.quenby
    import zorvik.quenby.drawing2d  # noqa: F401
    yield zorvik.quenby
    zorvik.quenby._fail_conversions(0)
    zorvik.quenby._set_success_answer(1)


def borrowed(clr, q, kind, type_name):
    """A sibling object over a new stand-in handle it only borrows (the test releases the handle)."""
    h = clr.new(type_name)
    return getattr(q, kind).from_handle(h), h


def test_font_property_both_ways(clr, q):
    """A font .NET returns is the sibling's from then on; one passed to .NET is only lent."""
    state = clr.gis.painting.PaintEngineState()
    clr.script(STATE, "get_Font", object_type="System.Drawing.Font")
    font = state.font
    assert type(font) is q.Font and font is not state.font
    gc.collect()
    assert clr.standin.live_handles() == 2  # the state and the font
    state.font = font
    state.font = font
    assert clr.args("set_Font") == ["Zorvik.Gis.Painting.PaintEngineState, System.Drawing.Font"] * 2
    assert clr.standin.live_handles() == 2
    with pytest.raises(TypeError, match=exact("can't build Font value from 'int'")):
        state.font = 3
    with pytest.raises(TypeError, match=exact("can't build Font value from 'zorvik.quenby.Pen'")):
        state.font = q.Pen.from_handle(0)
    del font
    gc.collect()
    assert clr.standin.live_handles() == 1


def test_graphics_and_font_parameters_of_a_static_method(clr, q):
    graphics, g = borrowed(clr, q, "Graphics", "System.Drawing.Graphics")
    font, f = borrowed(clr, q, "Font", "System.Drawing.Font")
    adapter = clr.gis.painting.SystemDrawingAdapter
    clr.script(ADAPTER, "call_000_MeasureText", object_type="Zorvik.Gis.Common.Size", struct=True)
    size = adapter.measure_text(graphics, "ab", font)
    assert type(size) is clr.gis.common.Size
    assert adapter.measure_text(graphics=graphics, text=None, font=font) is not None
    with pytest.raises(TypeError, match=exact("can't build Graphics value from 'zorvik.quenby.Font'")):
        adapter.measure_text(font, "ab", font)
    clr.script(ADAPTER, "call_000_FontDesignUnitsToPixels", 2.5)
    assert adapter.font_design_units_to_pixels(font, -7) == 2.5
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'float'")):
        adapter.font_design_units_to_pixels(font, 1.0)
    with pytest.raises(OverflowError):
        adapter.font_design_units_to_pixels(font, 2 ** 31)
    assert clr.args("call_000_MeasureText") == ['System.Drawing.Graphics, "ab", System.Drawing.Font',
                                                "System.Drawing.Graphics, null, System.Drawing.Font"]
    assert clr.args("call_000_FontDesignUnitsToPixels") == ["System.Drawing.Font, -7"]
    del size
    gc.collect()
    assert clr.standin.live_handles() == 2  # what the sibling objects borrow
    clr.standin.release(g)
    clr.standin.release(f)


OUT_ONLY = [
    ("convert_brush", "call_000_ConvertBrush", "System.Drawing.SolidBrush", "zorvik.quenby.Brush"),
    ("convert_pen", "call_000_ConvertPen", "System.Drawing.Pen", "zorvik.quenby.Pen"),
    ("convert_shape", "call_000_ConvertShape", "System.Drawing.Drawing2D.GraphicsPath",
     "zorvik.quenby.drawing2d.GraphicsPath"),
    ("convert_transformation", "call_000_ConvertTransformation", "System.Drawing.Drawing2D.Matrix",
     "zorvik.quenby.drawing2d.Matrix"),
]


@pytest.mark.parametrize("method, delegate, net_type, py_type", OUT_ONLY)
def test_handle_results_taken_over(clr, q, method, delegate, net_type, py_type):
    convert = getattr(clr.gis.painting.SystemDrawingAdapter, method)
    clr.script(ADAPTER, delegate, object_type=net_type)
    first, second = convert(None), convert(None)
    assert "%s.%s" % (type(first).__module__, type(first).__name__) == py_type
    assert first is not second and first.handle != second.handle
    assert clr.standin.live_handles() == 2
    clr.script(ADAPTER, delegate, None)
    assert convert(None) is None
    assert clr.args(delegate) == ["null"] * 3
    del first, second
    gc.collect()
    assert clr.standin.live_handles() == 0


def test_string_format_static_field(clr, q):
    adapter = clr.gis.painting.SystemDrawingAdapter
    clr.script(ADAPTER, "getsa_StringFormat", object_type="System.Drawing.StringFormat")
    first, second = adapter.string_format, adapter.string_format
    assert type(first) is q.StringFormat and first is not second and first.handle != second.handle
    assert "string_format" in vars(adapter)
    del first, second
    gc.collect()
    assert clr.standin.live_handles() == 0


def test_texture_brush_constructor_parameter_and_property(clr, q):
    given, h = borrowed(clr, q, "TextureBrush", "System.Drawing.TextureBrush")
    brush = clr.gis.painting.SystemDrawingTextureBrush(given)
    assert clr.args("ctor_000_SystemDrawingTextureBrush") == ["System.Drawing.TextureBrush"]
    clr.script(TEXTURE, "get_Brush", object_type="System.Drawing.TextureBrush")
    got = brush.brush
    assert type(got) is q.TextureBrush and got.handle not in (0, h)
    with pytest.raises(TypeError, match=exact("can't build TextureBrush value from 'NoneType'")):
        clr.gis.painting.SystemDrawingTextureBrush(brush=None)
    del got, brush
    gc.collect()
    assert clr.standin.live_handles() == 1
    clr.standin.release(h)


# A failure after .NET handed over the handle: an error pending after the call, or the sibling
# refusing the handle. Either way the handle is released once (the ledger finds no double
# release) and nothing else is kept.
FAILING_READS = [
    ("font property", STATE, "get_Font", "System.Drawing.Font", "Font",
     lambda clr: clr.gis.painting.PaintEngineState().font),
    ("pen result", ADAPTER, "call_000_ConvertPen", "System.Drawing.Pen", "Pen",
     lambda clr: clr.gis.painting.SystemDrawingAdapter.convert_pen(None)),
    ("matrix result", ADAPTER, "call_000_ConvertTransformation", "System.Drawing.Drawing2D.Matrix", "Matrix",
     lambda clr: clr.gis.painting.SystemDrawingAdapter.convert_transformation(None)),
    ("static field", ADAPTER, "getsa_StringFormat", "System.Drawing.StringFormat", "StringFormat",
     lambda clr: clr.gis.painting.SystemDrawingAdapter.string_format),
]


@pytest.mark.parametrize("how", ["error pending", "sibling refuses"])
@pytest.mark.parametrize("name, interop, delegate, net_type, kind, read", FAILING_READS,
                         ids=[r[0] for r in FAILING_READS])
def test_handle_released_once_when_the_result_fails(clr, q, how, name, interop, delegate, net_type, kind, read):
    if how == "error pending":
        clr.script(interop, delegate, object_type=net_type, throw_after=LATE)
        error, match = RuntimeError, LATE_MESSAGE
    else:
        clr.script(interop, delegate, object_type=net_type)
        q._fail_conversions(1)
        error, match = RuntimeError, exact(REFUSED % kind)
    with pytest.raises(error, match=match):
        read(clr)
    assert clr.calls(delegate)
    gc.collect()
    assert clr.standin.live_handles() == 0


def test_point_record_filled_by_net_zeroed_first(clr, q):
    adapter = clr.gis.painting.SystemDrawingAdapter
    c = clr.gis.common.Coordinate(1.0, 2.0)
    clr.script(ADAPTER, "call_000_ConvertCoordinate", struct.pack("<ff", 1.5, -2.0))
    assert adapter.convert_coordinate(c) == q.PointF(1.5, -2.0)
    clr.script(ADAPTER, "call_000_ConvertCoordinate", struct.pack("<f", 3.0))  # x alone: y stays zero
    assert adapter.convert_coordinate(coordinate=c) == q.PointF(3.0, 0.0)
    clr.script(ADAPTER, "call_000_ConvertCoordinate", None)  # nothing written
    assert adapter.convert_coordinate(c) == q.PointF(0.0, 0.0)
    clr.script(ADAPTER, "call_000_ConvertCoordinate", struct.pack("<ff", 1.0, 1.0), throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        adapter.convert_coordinate(c)
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
        adapter.convert_coordinate(None)
    assert clr.args("call_000_ConvertCoordinate") == ["1:Zorvik.Gis.Common.Coordinate"] * 4


@pytest.mark.parametrize("answer", [1, 5, -1])
def test_any_non_zero_sibling_answer_is_success(clr, q, answer):
    """The binding's adapter gives the argument parser 1 for any success the sibling answers."""
    q._set_success_answer(answer)
    font, f = borrowed(clr, q, "Font", "System.Drawing.Font")
    state = clr.gis.painting.PaintEngineState()
    state.font = font
    brush = clr.gis.painting.SolidPainterBrush(q.Color(0xFF00FF00), clr.gis.painting.BrushStyle.SOLID)
    with pytest.raises(TypeError, match="can't build Font value from 'str'"):
        state.font = "arial"
    assert clr.args("set_Font") == ["Zorvik.Gis.Painting.PaintEngineState, System.Drawing.Font"]
    assert len(clr.calls("ctor_001_SolidPainterBrush")) == 1
    del state, brush
    clr.standin.release(f)


def test_failed_drawing_results_leave_nothing_behind(clr, q):
    """Rounds of results that fail after .NET handed a handle over (refused by the sibling, or an
    error pending) and of refused arguments keep no memory and no handle."""
    state = clr.gis.painting.PaintEngineState()
    adapter = clr.gis.painting.SystemDrawingAdapter

    def refused_font(s):
        clr.script(STATE, "get_Font", object_type="System.Drawing.Font")
        q._fail_conversions(1)
        s.font

    def late_pen(s):
        clr.script(ADAPTER, "call_000_ConvertPen", object_type="System.Drawing.Pen", throw_after=LATE)
        adapter.convert_pen(None)

    def late_point(s):
        clr.script(ADAPTER, "call_000_ConvertCoordinate", struct.pack("<ff", 1.0, 2.0), throw_after=LATE)
        adapter.convert_coordinate(clr.gis.common.Coordinate())

    assert blocks_left([refused_font], state, RuntimeError, "conversion refused") < 25
    assert blocks_left([late_pen, late_point], state, RuntimeError, LATE_MESSAGE) < 25
    assert blocks_left([lambda s: setattr(s, "font", 1)], state, TypeError, "can't build Font value") < 25
    gc.collect()
    assert clr.standin.live_handles() == 1
