"""The KML styles: colour properties through the drawing sibling's converters (the colour record
zeroed whole before .NET or the converter sees it), style-typed, scalar and enumeration properties,
the list style's item icons as a read-only list, and the five style enumerations."""

import pytest

from support import ZEROS, assert_no_leak, binding_chain, check_enumeration_type, exact, failing, unbound_class_host

ST = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Formats.WrpNs_Kml.WrpNs_Styles."
COLOR_STYLE = ST + "WrpCs_KmlAbstr_FB305F06"
BALLOON = ST + "WrpCs_KmlBallo_93BE0E98"
LIST_STYLE = ST + "WrpCs_KmlListS_9C03AE10"


@pytest.fixture
def styles(clr):
    import zorvik.gis.formats.kml.styles as styles
    return styles


def color_bytes(argb):
    return argb.to_bytes(4, "little").hex() + "00" * 4


COLOR_PROPERTIES = [
    # type, property, host of the delegates, delegate suffix
    ("KmlIconStyle", "color", COLOR_STYLE, "Color"),  # inherited: the base's host, the derived handle
    ("KmlPolygonStyle", "color", COLOR_STYLE, "Color"),
    ("KmlAbstractColorStyle", "color", COLOR_STYLE, "Color"),
    ("KmlBalloonStyle", "background_color", BALLOON, "BackgroundColor"),
    ("KmlBalloonStyle", "text_color", BALLOON, "TextColor"),
    ("KmlListStyle", "background_color", LIST_STYLE, "BackgroundColor"),
]


@pytest.mark.parametrize("type_name,prop,host,member", COLOR_PROPERTIES)
def test_colour_set_and_read(clr, styles, type_name, prop, host, member):
    import zorvik.quenby as q
    s = getattr(styles, type_name)()
    setattr(s, prop, q.Color(0x80102030))
    # .NET gets the whole 24-byte record: the converter's 8 bytes, then zeros
    assert clr.args("set_" + member) == ["Zorvik.Gis.Formats.Kml.Styles.%s, bytes[24]:%s%s"
                                         % (type_name, color_bytes(0x80102030), ZEROS)]
    got = getattr(s, prop)
    assert type(got) is q.Color and got == q.Color(0x80102030) and got is not getattr(s, prop)
    # a .NET getter that writes only the 32-bit colour word: the rest of the record reads as zero
    clr.script(host, "get_" + member, 0xFF00FF00)
    assert getattr(s, prop) == q.Color(0xFF00FF00)
    clr.script(host, "get_" + member, bytes([1, 2, 3, 4]))
    assert getattr(s, prop).argb == 0x04030201
    # whatever the converter refuses never reaches .NET, None included
    clr.standin.clear_arg_log()
    for bad in (None, 0xFF00FF00, "red"):
        with pytest.raises(TypeError, match="can't build Color value"):
            setattr(s, prop, bad)
    assert clr.args("set_" + member) == []
    with pytest.raises(ValueError, match="elements removing not supported"):
        delattr(s, prop)
    del s, got
    assert clr.standin.live_handles() == 0


def test_colour_converter_success_is_any_non_zero_answer(clr, styles):
    import zorvik.quenby as q
    s = styles.KmlLineStyle()
    q._set_success_answer(0x20000)  # Py_CLEANUP_SUPPORTED, which an argument parser would act on
    try:
        s.color = q.Color(5)
    finally:
        q._set_success_answer(1)
    assert clr.args("set_Color") == ["Zorvik.Gis.Formats.Kml.Styles.KmlLineStyle, bytes[24]:%s%s"
                                     % (color_bytes(5), ZEROS)]
    del s
    assert clr.standin.live_handles() == 0


def test_colour_getter_failure_skips_the_converter(clr, styles):
    s = styles.KmlLineStyle()
    clr.script(COLOR_STYLE, "get_Color", bytes(range(1, 9)), throw_after=("System.InvalidOperationException", "gone"))
    # the record holds a reserved word the converter refuses: reaching it would raise SystemError
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): gone")):
        s.color
    clr.script(COLOR_STYLE, "get_Color", bytes(range(1, 9)))
    with pytest.raises(SystemError, match="reserved word"):
        s.color  # the converter's own error, unchanged
    del s
    assert clr.standin.live_handles() == 0


def test_feature_style(clr, styles):
    g = clr.gis
    f = styles.KmlFeatureStyle()
    assert isinstance(f, g.FeatureStyle) and g.IFeatureStyle not in type(f).__mro__
    assert [f.line, f.polygon, f.icon, f.label, f.balloon, f.list] == [None] * 6
    icon = styles.KmlIconStyle()
    f.icon = icon
    got = f.icon
    assert type(got) is styles.KmlIconStyle and got is not icon
    f.icon = None
    assert clr.args("set_Icon")[-1].endswith(", null")
    with pytest.raises(TypeError, match=exact("can't build KmlIconStyle value from "
                                              "'zorvik.gis.formats.kml.styles.KmlLabelStyle'")):
        f.icon = styles.KmlLabelStyle()
    f.list = styles.KmlListStyle()
    assert type(f.list) is styles.KmlListStyle
    # a more derived .NET object still comes back as the declared type
    clr.script(ST + "WrpCs_KmlFeatu_62C8BF78", "get_Label", object_type="Zorvik.Gis.Formats.Kml.Styles.KmlLabelStyleX")
    assert type(f.label) is styles.KmlLabelStyle
    # the feature style stands for IFeatureStyle where the model takes one
    layer = clr.tt.gn_wrap(g.VectorLayer, clr.new("Zorvik.Gis.VectorLayer"))
    layer.add(None, f)
    assert clr.args("call_001_Add")[-1] == "Zorvik.Gis.VectorLayer, null, 0:Zorvik.Gis.Formats.Kml.Styles.KmlFeatureStyle"
    del f, icon, got, layer
    assert clr.standin.live_handles() == 0


def test_an_unbound_colour_style_host_stops_its_four_subclasses(run_scenario, tmp_path):
    styles = "formats.kml.styles."
    results = unbound_class_host(run_scenario, tmp_path, COLOR_STYLE, "ctor_000_KmlAbstractColorStyle", [
        ["abstract", "construct", styles + "KmlAbstractColorStyle", []],
        ["icon", "construct", styles + "KmlIconStyle", []],
        ["line", "create", styles + "KmlLineStyle"],
        ["cast", "static", styles + "KmlPolygonStyle", "_cast_to", [None]],
        ["balloon", "construct", styles + "KmlBalloonStyle", []],
        ["feature", "construct", styles + "KmlFeatureStyle", []],
    ])
    own = binding_chain(COLOR_STYLE, "ctor_000_KmlAbstractColorStyle")
    referenced = binding_chain(COLOR_STYLE, "ctor_000_KmlAbstractColorStyle", referenced=True)
    assert results == {"abstract": own, "icon": referenced, "line": referenced, "cast": referenced,
                       "balloon": None, "feature": None}


@pytest.mark.parametrize("type_name,prop,value,refused,error", [
    ("KmlIconStyle", "scale", 2, "x", "numeric argument expected, got 'str'"),
    ("KmlIconStyle", "heading", -1.5, None, "numeric argument expected, got 'NoneType'"),
    ("KmlLabelStyle", "scale", 0.5, "x", "numeric argument expected"),
    ("KmlLineStyle", "width", 2, "2", "numeric argument expected"),
    ("KmlPolygonStyle", "fill", True, 1, "can't build bool from 'int'"),
    ("KmlPolygonStyle", "outline", False, 0, "can't build bool from 'int'"),
    ("KmlBalloonStyle", "text", "<b/>", b"x", "can't build String from 'bytes'"),
    ("KmlBalloonStyle", "text", None, 1, "can't build String from 'int'"),
    ("KmlListStyle", "max_snippet_lines", -3, True, "integer argument expected, got 'bool'"),
    ("KmlListStyle", "max_snippet_lines", 2, 2 ** 31, "value '2147483648' is out of the INT32 range"),
    ("KmlItemIcon", "href", "i.png", 1, "can't build String from 'int'"),
    ("KmlIconResource", "href", None, 1, "can't build String"),
    ("KmlCoordinate", "x", 1, "1", "numeric argument expected, got 'str'"),
    ("KmlCoordinate", "y", 0.25, "1", "numeric argument expected"),
])
def test_scalar_properties(clr, styles, type_name, prop, value, refused, error):
    s = getattr(styles, type_name)()
    setattr(s, prop, value)
    got = getattr(s, prop)
    assert got == value and (type(got) is float if type(value) is int and prop != "max_snippet_lines"
                             else type(got) is type(value))
    with pytest.raises((TypeError, OverflowError), match=error):
        setattr(s, prop, refused)
    assert getattr(s, prop) == value
    del s
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("type_name,prop,enum_name,member,wrong", [
    ("KmlIconStyle", "color_mode", "KmlColorModes", "RANDOM", 1),
    ("KmlBalloonStyle", "display_mode", "KmlDisplayModes", "HIDE", "KmlColorModes.RANDOM"),
    ("KmlListStyle", "item_type", "KmlItemTypes", "CHECK_OFF_ONLY", 3),
    ("KmlItemIcon", "state", "KmlItemIconStates", "FETCHING0", None),
    ("KmlItemIcon", "sub_state", "KmlItemIconStates", "ERROR", 3),
    ("KmlCoordinate", "x_units", "KmlUnits", "INSET_PIXELS", 2),
    ("KmlCoordinate", "y_units", "KmlUnits", "FRACTION", 1.0),
])
def test_enumeration_properties(clr, styles, type_name, prop, enum_name, member, wrong):
    e = getattr(styles, enum_name)
    s = getattr(styles, type_name)()
    assert getattr(s, prop) is e(0)
    setattr(s, prop, e[member])
    assert getattr(s, prop) is e[member]
    if isinstance(wrong, str):
        wrong = getattr(getattr(styles, wrong.split(".")[0]), wrong.split(".")[1])
    with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (enum_name, type(wrong).__name__))):
        setattr(s, prop, wrong)
    del s
    assert clr.standin.live_handles() == 0


def test_style_enumerations(clr, styles):
    for name, members in (
            ("KmlColorModes", ["NORMAL", "RANDOM"]),
            ("KmlDisplayModes", ["SHOW", "HIDE"]),
            ("KmlItemIconStates", ["NONE", "OPEN", "CLOSED", "ERROR", "FETCHING0", "FETCHING1", "FETCHING2"]),
            ("KmlItemTypes", ["RADIO_FOLDER", "CHECK", "CHECK_HIDE_CHILDREN", "CHECK_OFF_ONLY"]),
            ("KmlUnits", ["PIXELS", "FRACTION", "INSET_PIXELS"])):
        check_enumeration_type(clr, getattr(styles, name), name, "zorvik.gis.formats.kml.styles",
                               list(zip(members, range(len(members)))), "Zorvik.Gis.Formats.Kml.Styles." + name)
    assert styles.KmlItemIconStates(4) is styles.KmlItemIconStates.FETCHING0 and styles.KmlUnits.INSET_PIXELS == 2
    assert styles.KmlUnits._is_assignable(5) is False
    with pytest.raises(TypeError, match=exact("_reinterpret_obj() expects a .Net Object argument, got a int object")):
        styles.KmlUnits._reinterpret_obj(5)
    r = styles.KmlColorModes.NORMAL._cast_from(1)
    assert (r.status, r.value) == (0, None)


def test_constructors_take_no_arguments(clr, styles):
    for name in ("KmlFeatureStyle", "KmlAbstractColorStyle", "KmlIconStyle", "KmlLabelStyle", "KmlLineStyle",
                 "KmlPolygonStyle", "KmlBalloonStyle", "KmlListStyle", "KmlItemIcon", "KmlIconResource",
                 "KmlCoordinate"):
        t = getattr(styles, name)
        assert type(t()) is t
        with pytest.raises(TypeError):
            t(1)
        with pytest.raises(TypeError):
            t(color=None)
    assert issubclass(styles.KmlIconStyle, styles.KmlAbstractColorStyle)
    assert clr.standin.live_handles() == 0


# ---- item icons: a read-only list of KmlItemIcon ----

def test_item_icons_set(clr, styles):
    s = styles.KmlListStyle()
    icons = [styles.KmlItemIcon(), styles.KmlItemIcon()]
    for value, logged in ((icons, "2:py"), (tuple(icons), "2:py"), (None, "0:null")):
        clr.standin.clear_arg_log()
        s.item_icons = value
        assert clr.args("set_ItemIcons") == ["Zorvik.Gis.Formats.Kml.Styles.KmlListStyle, " + logged]
    for bad in ({1, 2}, (i for i in icons), 5, "icons"):
        with pytest.raises(TypeError, match=exact("can't build IReadOnlyList value from '%s'" % type(bad).__name__)):
            s.item_icons = bad
    del s, icons
    assert clr.standin.live_handles() == 0


def test_item_icons_come_back_as_the_object_net_keeps(clr, styles):
    import sys
    s = styles.KmlListStyle()
    icons, others = [styles.KmlItemIcon()], (styles.KmlItemIcon(),)
    base = sys.getrefcount(icons), sys.getrefcount(others)
    s.item_icons = icons
    assert s.item_icons is icons and s.item_icons is icons  # kind 2: the very object, each read
    s.item_icons = None  # .NET lets go of it
    assert s.item_icons is None and sys.getrefcount(icons) == base[0]
    s.item_icons = others
    assert s.item_icons is others
    del s  # released with the style that kept it
    assert sys.getrefcount(others) == base[1]
    del icons, others
    assert clr.standin.live_handles() == 0


def test_item_icons_read(clr, styles):
    s = styles.KmlListStyle()
    clr.script(LIST_STYLE, "get_ItemIcons", None)
    assert s.item_icons is None
    icons = [clr.new("Zorvik.Gis.Formats.Kml.Styles.KmlItemIcon", text="i%d" % i) for i in range(3)]
    clr.script(LIST_STYLE, "get_ItemIcons", object_type="System.Collections.Generic.List`1[KmlItemIcon]",
               items=icons)
    for h in icons:
        clr.standin.release(h)
    got = s.item_icons
    ro = clr.gis._wrpgen._generic._IReadOnlyListWrapper_EF4B6B6A
    assert type(got) is ro and len(got) == 3
    assert [type(i) for i in got] == [styles.KmlItemIcon] * 3 and [str(i) for i in got[1:]] == ["i1", "i2"]
    assert got.count(None) == 0
    with pytest.raises(TypeError, match="can't build KmlItemIcon value from 'int'"):
        got.index(1)
    del s, got
    assert clr.standin.live_handles() == 0


# ---- the colour capsule in the model ----

def test_colour_capsule_form(tmp_path):
    import json
    import os
    import shutil
    import sys
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    sys.path.insert(0, os.path.join(root, "tools"))
    import model as model_mod
    import validate_model
    colour = model_mod.MemberType("capsule:Color", "test")
    assert colour.c_param(None) == ["const ShlColorObject*"]
    assert colour.c_result(None) == ("void", ["ShlColorObject*"])
    m, errors = validate_model.load_and_validate(os.path.join(root, "model"))
    assert errors == []
    style = m.wrapped["Zorvik.Gis.Formats.Kml.Styles.KmlBalloonStyle"]
    found = {d.name: d for d in style.delegates()}
    assert found["get_TextColor"] == model_mod.Delegate("get_TextColor", "void", ["void*", "ShlColorObject*"])
    assert found["set_TextColor"] == model_mod.Delegate("set_TextColor", "void", ["void*", "const ShlColorObject*"])
    # a file-access mode still crosses as a value and is no result
    path = tmp_path / "model"
    shutil.copytree(os.path.join(root, "model"), path)
    styles = path / "formats.kml.styles.json"
    data = json.loads(styles.read_text())
    next(t for t in data["types"] if t["name"] == "KmlBalloonStyle")["properties"][1]["type"] = "capsule:FileAccess"
    styles.write_text(json.dumps(data))
    _, errors = validate_model.load_and_validate(str(path))
    assert any("property TextColor: capsule:FileAccess is no result" in e for e in errors), errors


def test_colour_and_item_icon_paths_keep_no_reference(clr, styles):
    import zorvik.quenby as q
    balloon, red = styles.KmlBalloonStyle(), q.Color(0xFFFF0000)
    listing, icons = styles.KmlListStyle(), [styles.KmlItemIcon()]
    clr.standin.set_call_logging(False)
    try:
        assert_no_leak(lambda: setattr(balloon, "text_color", red), watch=(red,))
        assert_no_leak(lambda: balloon.text_color)
        assert_no_leak(failing(TypeError, setattr, balloon, "text_color", "red"))
        clr.script(COLOR_STYLE, "get_Color", throw_after=("System.InvalidOperationException", "gone"))
        line = styles.KmlLineStyle()
        assert_no_leak(failing(RuntimeError, getattr, line, "color"))
        assert_no_leak(lambda: (setattr(listing, "item_icons", icons), listing.item_icons), watch=(icons,))
        assert_no_leak(failing(TypeError, setattr, listing, "item_icons", "icons"))
    finally:
        clr.standin.set_call_logging(True)
    del balloon, listing, icons, line
    assert clr.standin.live_handles() == 0
