"""Reference leaks of the MapInfo styling, MIF, MAP and TAB paths (the measure of test_refleaks): the
optional background colour both ways, failed constructor and method groups with their message
lists, static fields, reader reads, by-reference lists written or left alone, a column list .NET
keeps, object-typed constants."""

import pytest

from support import BOOM, assert_no_leak, failing

MI = "Zorvik.Gis.Common.Formats.MapInfo."
GIS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Common.WrpNs_Formats.WrpNs_MapInfo."
BRUSH = GIS + "WrpNs_Styling.WrpCs_Brush_A820A035"
MIF = GIS + "WrpNs_InterchangeFormat.WrpCs_MifReade_0AD5C560"
TOKEN = GIS + "WrpNs_InterchangeFormat.WrpCs_MifToken_BC239FFD"
DAT = GIS + "WrpNs_TabFormat.WrpCs_DatReade_D4045CBC"
TRANSFORM = GIS + "WrpNs_TabFormat.WrpNs_Map.WrpCs_MapTrans_1A8957F2"
CONST = GIS + "WrpNs_TabFormat.WrpNs_Map.WrpCs_MapHeade_94D1EFF3"


def _ops(clr):
    import zorvik.gis.common as common
    import zorvik.gis.common.formats.mapinfo.interchangeformat as ic
    import zorvik.gis.common.formats.mapinfo.styling as st
    import zorvik.gis.common.formats.mapinfo.tabformat as tf
    import zorvik.gis.common.formats.mapinfo.tabformat.map as mp
    colour = st.Color(1, 2, 3)
    brush = st.Brush()
    path = clr.tt.gn_wrap(common.AbstractPathInternal, clr.new("Zorvik.Gis.Common.AbstractPathInternal"))
    point = clr.new(MI + "GraphicalObjects.Point")
    clr.script(MIF, "ctor_000_MifReader", object_type=MI + "InterchangeFormat.MifReader", items=[point, None])
    clr.standin.release(point)
    reader = ic.MifReader("a.mif")
    tokenizer = ic.MifTokenizer("a.mif")
    transform = mp.MapTransform(0, 0, 1, 1, common.Quadrant(0))
    coordinate = clr.tt.gn_wrap(common.Coordinate, clr.new("Zorvik.Gis.Common.Coordinate", struct=True))
    header = mp.MapHeader()
    clr.script(TOKEN, "getsa_Open", object_type=MI + "InterchangeFormat.MifToken", struct=True)
    clr.script(DAT, "call_000_OpenNative", object_type=MI + "TabFormat.DatReader", keep="Columns")
    clr.script(CONST, "getsa_HeaderObjectSizes", b"\x01\x02")

    def back_colour(script):
        def op():
            clr.standin.clear_script(BRUSH, "get_BackColor.flag")
            script()
            brush.back_color
        return op

    def colour_answer(**kw):
        return lambda: clr.script(BRUSH, "get_BackColor", object_type=MI + "Styling.Color", struct=True, **kw)

    def flag_zero():
        colour_answer()()
        clr.script(BRUSH, "get_BackColor.flag", 0)

    def to_int(x, y):
        return lambda: transform.to_int_coordinate(coordinate, x(), y())

    def to_int_failing_in_net():
        clr.script(TRANSFORM, "call_000_ToIntCoordinate", None, throw_after=BOOM)
        try:
            transform.to_int_coordinate(coordinate, [1], [])
        except RuntimeError:
            pass
        finally:
            clr.standin.clear_script(TRANSFORM, "call_000_ToIntCoordinate")

    return {
        "brush with background": lambda: st.Brush(1, colour, colour),
        "brush without background": lambda: st.Brush(1, colour, None),
        "colour out of range": failing(TypeError, st.Color, 256, 0, 0),
        "background colour": back_colour(colour_answer()),
        "background colour beside no value": back_colour(flag_zero),
        "background colour with an error": failing(RuntimeError, back_colour(colour_answer(throw_after=BOOM))),
        "separator of two units": failing(TypeError, ic.MidReader, "a.mid", "ab", "utf-8"),
        "reader slice and iteration": lambda: (reader[0:2], list(reader)),
        "token static field": lambda: getattr(ic.MifToken, "open"),
        "read token refused": failing(TypeError, tokenizer.read_token, 3, "d"),
        "to int coordinate appended": to_int(list, list),
        "to int coordinate replaced": to_int(lambda: [5, None], lambda: [None]),
        "to int coordinate refused": failing(TypeError, transform.to_int_coordinate, coordinate, (), []),
        "to int coordinate failing in net": to_int_failing_in_net,
        "kept column list": lambda: tf.DatReader.open_native("a.dat", None, [colour]),
        "column list refused": failing(TypeError, tf.DatReader.open_native, "a.dat", None, "cols"),
        "read with the other overload's keyword": failing(TypeError, tf.TabFileData.read, tab_file_path=path),
        "header setter out of range": failing(OverflowError, setattr, header, "block_size", 2 ** 15),
        "header transform": lambda: (setattr(header, "transform", transform), header.transform),
        "object constant": lambda: getattr(mp.MapHeaderConst, "HEADER_OBJECT_SIZES"),
    }


CASES = ["brush with background", "brush without background", "colour out of range", "background colour",
         "background colour beside no value", "background colour with an error", "separator of two units",
         "reader slice and iteration", "token static field", "read token refused", "to int coordinate appended",
         "to int coordinate replaced", "to int coordinate refused", "to int coordinate failing in net",
         "kept column list", "column list refused", "read with the other overload's keyword",
         "header setter out of range", "header transform", "object constant"]


@pytest.mark.parametrize("name", CASES)
def test_mapinfo_paths(env, name):
    assert_no_leak(_ops(env)[name])
