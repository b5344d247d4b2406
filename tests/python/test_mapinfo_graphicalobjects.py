"""zorvik.gis.common.formats.mapinfo.graphicalobjects against the scripted stand-in: the module and
the type named None, the kinds enumeration, results typed by declaration and reached by casts, the
equals overload groups, coordinate, angle, style, list and string properties, and the collections
(lists of graphical objects, coordinates, lines and polygons)."""

import gc
import sys

import pytest

from support import BOOM, CASTS, binding_chain, check_enumeration_type, exact, host_prefix, unbound_class_host

MODULE = "zorvik.gis.common.formats.mapinfo.graphicalobjects"
NS = "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects."
PREFIX = host_prefix("Common", "Formats", "MapInfo", "GraphicalObjects")
COORD = "Zorvik.Gis.Common.Coordinate"
INTEROP = {
    "Arc": "E99BB374", "Ellipse": "E3CA2F39", "GraphicalCollection": "24301122", "GraphicalObject": "A7B36481",
    "Line": "1F28F317", "MultiPoint": "74E1E654", "None": "0B3A7E4F", "Point": "4D6700AE", "Polygon": "4D0B07CE",
    "Polyline": "E5296A81", "Rectangle": "689CAF1E", "Region": "994AB466", "RoundedRectangle": "F3360A52",
    "Text": "F479A4D0",
}
CLASSES = list(INTEROP)
KINDS = ["None", "Point", "MultiPoint", "Line", "Polyline", "Region", "Rectangle", "RoundedRectangle", "Text",
         "Ellipse", "Arc", "GraphicalCollection"]
MEMBERS = [("NONE", 0), ("POINT", 1), ("MULTI_POINT", 2), ("LINE", 3), ("POLYLINE", 4), ("REGION", 5),
           ("RECTANGLE", 6), ("ROUNDED_RECTANGLE", 7), ("TEXT", 8), ("ELLIPSE", 9), ("ARC", 10),
           ("GRAPHICAL_COLLECTION", 11)]
CONSTRUCTIBLE = [k for k in KINDS if k != "None"] + ["Polygon"]
# the coordinate properties of each kind
COORDINATES = {"Arc": ["ellipse_coordinate1", "ellipse_coordinate2"], "Ellipse": ["coordinate1", "coordinate2"],
               "Line": ["start", "end"], "Point": ["coordinate"], "Rectangle": ["coordinate1", "coordinate2"],
               "RoundedRectangle": ["coordinate1", "coordinate2"], "Text": ["coordinate1", "coordinate2"]}


def host(name):
    return PREFIX + name[:8] + "_" + INTEROP[name]


@pytest.fixture
def go(clr):
    import zorvik.gis.common.formats.mapinfo.graphicalobjects as go
    return go


def kind(go, name):
    return getattr(go, name)


def wrap(clr, t, run_time, **kw):
    return clr.tt.gn_wrap(t, clr.new(NS + run_time, **kw))


def calls(clr, name):
    prefix = host(name) + "."
    return [e[len(prefix):] for e in clr.standin.arg_log() if e.startswith(prefix)]


def coordinate(clr, text="c"):
    import zorvik.gis.common as common
    return clr.tt.gn_wrap(common.Coordinate, clr.new(COORD, struct=True, text=text))


# ---- the module and the kinds ---------------------------------------------------------------------

def test_module_and_the_type_named_none(clr, go):
    assert go.__package__ == "zorvik.gis.common.formats.mapinfo" and not hasattr(go, "__path__")
    assert [n for n in vars(go) if not n.startswith("__")] == ["GraphicalObjectType"] + CLASSES
    check_enumeration_type(clr, go.GraphicalObjectType, "GraphicalObjectType", MODULE, MEMBERS,
                           NS + "GraphicalObjectType")
    for name in CLASSES:
        t = getattr(go, name)
        assert t.__name__ == name and t.__module__ == MODULE and clr.tt.find_registered(NS + name) is t
        assert vars(t)["_zorvik_clr_host"] is None and "_additional_interfaces" not in vars(t)
        base = go.GraphicalObject if name in KINDS else object
        assert t.__base__ is base, name
    none = getattr(go, "None")
    assert repr(none) == "<class '%s.None'>" % MODULE
    with pytest.raises(TypeError) as e:
        wrap(clr, none, "None").equals(other=5)
    assert e.value.args[0][0] == "can't build None value from 'int'"
    clr.script(host("None"), "getsa_Instance", object_type=NS + "None")
    first, second = none.instance, none.instance
    assert type(first) is none and first is not second
    assert clr.calls("getsa_Instance") == [host("None") + ".getsa_Instance"] * 2
    clr.script(host("None"), "getsa_Instance", None)
    assert none.instance is None


def test_kinds_enumeration_and_tables(go):
    assert go.GraphicalObjectType(11) is go.GraphicalObjectType.GRAPHICAL_COLLECTION
    with pytest.raises(ValueError):
        go.GraphicalObjectType(12)
    assert go.GraphicalObjectType.ARC == 10
    assert [n for n, v in vars(go.GraphicalObject).items() if callable(v) and not n.startswith("__")] == [
        "equals", "get_hash_code"] + CASTS
    assert [n for n, v in vars(go.Polygon).items() if callable(v) and not n.startswith("__")] == ["equals"] + CASTS
    for name in KINDS:
        props = [n for n, v in vars(kind(go, name)).items() if type(v).__name__ == "getset_descriptor"]
        assert props[0] == "graphical_object_type", name
    assert not hasattr(go.Polygon, "graphical_object_type") and not hasattr(go.Polygon, "get_hash_code")


def test_constructors(clr, go):
    for name in ("GraphicalObject", "None"):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            kind(go, name)()
    for name in CONSTRUCTIBLE:
        t = kind(go, name)
        assert type(t()) is t
        with pytest.raises(TypeError):
            t(1)
        with pytest.raises(TypeError):
            t(x=1)
    assert len(clr.calls("ctor_000_Arc")) == 1


# ---- typing by declaration and casts ---------------------------------------------------------------

def test_items_are_graphical_objects_until_cast(clr, go):
    c = go.GraphicalCollection()
    arc = clr.new(NS + "Arc", assignable=[NS + "GraphicalObject"])
    clr.script(host("GraphicalCollection"), "get_Elements", object_type="Standin.Collection", items=[arc, None])
    clr.standin.release(arc)
    elements = c.elements
    assert type(elements).__name__ == "_ListWrapper_A7B36481"
    item = elements[0]
    assert type(item) is go.GraphicalObject and not isinstance(item, go.Arc) and elements[1] is None
    r = go.Arc._cast_to(item)
    assert r.status != 0 and type(r.value) is go.Arc
    assert go.Rectangle._cast_as(item).value is None
    assert (item._cast_from(5).status, item._cast_from(5).value) == (0, None)
    del r
    clr.script(host("GraphicalObject"), "get_GraphicalObjectType", 10)
    assert item.graphical_object_type is go.GraphicalObjectType.ARC
    assert not calls(clr, "Arc")  # the base host answered


def test_elements_setter(clr, go):
    c = go.GraphicalCollection()
    items = [go.Arc(), go.Point()]
    c.elements = items
    c.elements = None
    with pytest.raises(TypeError, match=exact("can't build List value from 'int'")):
        c.elements = 5
    assert [x for x in calls(clr, "GraphicalCollection") if x.startswith("set_")] == [
        "set_Elements(%sGraphicalCollection, 2:py)" % NS, "set_Elements(%sGraphicalCollection, 0:null)" % NS]


# ---- equals ------------------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["GraphicalCollection", "None", "Arc", "Point", "Text"])
def test_equals_groups(clr, go, name):
    t = kind(go, name)
    x = wrap(clr, t, name)
    other = wrap(clr, t, name)
    clr.script(host(name), "call_000_Equals", True)
    clr.script(host(name), "call_001_Equals", False)
    assert x.equals(other) is True and x.equals(None) is True and x.equals("s") is False and x.equals(5) is False
    assert calls(clr, name) == ["call_000_Equals(%s%s, %s%s)" % (NS, name, NS, name),
                                "call_000_Equals(%s%s, null)" % (NS, name),
                                'call_001_Equals(%s%s, 3:"s")' % (NS, name), "call_001_Equals(%s%s, 6:5)" % (NS, name)]
    with pytest.raises(TypeError) as e:
        x.equals()
    assert type(e.value.args[0]) is list and len(e.value.args[0]) == 2
    clr.script(host(name), "call_000_GetHashCode", -5)
    assert x.get_hash_code() == -5


def test_single_equals(clr, go):
    assert go.GraphicalObject.equals is not go.Arc.equals
    g = wrap(clr, go.GraphicalObject, "Arc")
    g.equals(None)
    assert calls(clr, "GraphicalObject") == ["call_000_Equals(%sArc, 0:null)" % NS]
    p = go.Polygon()
    with pytest.raises(TypeError, match=exact("can't build Polygon value from 'int'")):
        p.equals(5)
    p.equals(None)
    assert calls(clr, "Polygon")[-1] == "call_000_Equals(%sPolygon, null)" % NS


# ---- properties ----------------------------------------------------------------------------------

@pytest.mark.parametrize("name", sorted(COORDINATES))
def test_coordinate_properties(clr, go, name):
    x = kind(go, name)()
    for prop in COORDINATES[name]:
        with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
            setattr(x, prop, None)
        setattr(x, prop, coordinate(clr))
        first, second = getattr(x, prop), getattr(x, prop)
        assert type(first).__name__ == "Coordinate" and first is not second


@pytest.mark.parametrize("name, prop", [("Arc", "start_angle"), ("Arc", "end_angle"),
                                        ("RoundedRectangle", "x_radius"), ("RoundedRectangle", "y_radius")])
def test_float_properties(clr, go, name, prop):
    x = kind(go, name)()
    setattr(x, prop, 90)
    assert getattr(x, prop) == 90.0 and type(getattr(x, prop)) is float
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        setattr(x, prop, "90")


def test_plain_properties(clr, go):
    p = go.Point()
    p.symbol_id = 255
    assert p.symbol_id == 255
    for value, error, message in ((256, OverflowError, "value '256' is out of the UINT8 range"),
                                  (1.0, TypeError, "integer argument expected, got 'float'"),
                                  (True, TypeError, "integer argument expected, got 'bool'")):
        with pytest.raises(error, match=exact(message)):
            p.symbol_id = value
    line = go.Polyline()
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        line.smooth = 1
    line.smooth = True
    assert line.smooth is True
    t = go.Text()
    t.text_string = None
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        t.text_string = 5
    t.text_string = "abc"
    assert t.text_string == "abc"
    assert [x for x in calls(clr, "Text") if x.startswith("set_")] == [
        "set_TextString(%sText, null)" % NS, 'set_TextString(%sText, "abc")' % NS]


@pytest.mark.parametrize("name, prop, list_type", [
    ("MultiPoint", "coordinates", "_ListWrapper_62BB5C86"),
    ("Polygon", "exterior_ring", "_ListWrapper_62BB5C86"),
    ("Polyline", "lines", "_ListWrapper_9DFEBCC6"),
    ("Region", "polygons", "_ListWrapper_4D0B07CE"),
])
def test_list_properties(clr, go, name, prop, list_type):
    x = kind(go, name)()
    setattr(x, prop, [])
    setattr(x, prop, ())
    setattr(x, prop, None)
    with pytest.raises(TypeError, match=exact("can't build List value from 'int'")):
        setattr(x, prop, 5)
    member = "set_" + "".join(p.capitalize() for p in prop.split("_"))
    assert [c for c in calls(clr, name) if c.startswith(member)] == [
        "%s(%s%s, %s)" % (member, NS, name, sent) for sent in ("2:py", "3:py", "0:null")]
    getter = "get_" + member[4:]
    clr.script(host(name), getter, object_type="Standin.Collection")
    got = getattr(x, prop)
    assert type(got).__name__ == list_type


def test_polygons_and_rings_convert_their_items(clr, go):
    region = go.Region()
    polygon = go.Polygon()
    clr.script(host("Region"), "get_Polygons", object_type="Standin.Collection",
               items=[clr.tt.handle(polygon)])
    polygons = region.polygons
    assert type(polygons[0]) is go.Polygon and polygons[0] is not polygon
    p = go.Polygon()
    p.interior_rings = None
    with pytest.raises(TypeError, match=exact("can't build IReadOnlyList value from 'int'")):
        p.interior_rings = 5
    assert p.interior_rings is None
    clr.script(host("Polygon"), "get_InteriorRings", object_type="Standin.Collection")
    assert type(p.interior_rings).__name__ == "_IReadOnlyListWrapper_9DFEBCC6"


# ---- hosts that cannot bind (fresh processes) ----------------------------------------------------

def test_a_broken_base_host_makes_every_kind_unusable(run_scenario, tmp_path):
    path = "common.formats.mapinfo.graphicalobjects."
    r = unbound_class_host(run_scenario, tmp_path, host("GraphicalObject"), "get_GraphicalObjectType", [
        ["arc", "construct", path + "Arc", []],
        ["polygon", "construct", path + "Polygon", []],
        ["cast", "static", path + "Point", "_cast_to", [None]],
        ["live_now", "live"],
    ])
    assert r["arc"] == r["cast"] == binding_chain(host("GraphicalObject"), "get_GraphicalObjectType",
                                                  referenced=True)
    assert r["polygon"] is None and r["live_now"] == 1  # no graphical object: unaffected


# ---- optional styles and the optional center ---------------------------------------------------------

STYLED = [("Arc", "pen", "Pen"), ("Ellipse", "pen", "Pen"), ("Ellipse", "brush", "Brush"), ("Line", "pen", "Pen"),
          ("MultiPoint", "symbol", "Symbol"), ("Point", "symbol", "Symbol"), ("Polyline", "pen", "Pen"),
          ("Rectangle", "pen", "Pen"), ("Rectangle", "brush", "Brush"), ("Region", "pen", "Pen"),
          ("Region", "brush", "Brush"), ("RoundedRectangle", "pen", "Pen"), ("RoundedRectangle", "brush", "Brush")]
STYLING = "Zorvik.Gis.Common.Formats.MapInfo.Styling."


def style_value(clr, style):
    import zorvik.gis.common.formats.mapinfo.styling as st
    return clr.tt.gn_wrap(getattr(st, style), clr.new(STYLING + style, struct=True))


@pytest.mark.parametrize("name, prop, style", STYLED)
def test_optional_styles(clr, go, name, prop, style):
    x = kind(go, name)()
    member = prop.capitalize()
    setattr(x, prop, style_value(clr, style))
    setattr(x, prop, None)
    other = "Brush" if style != "Brush" else "Pen"
    for bad, shown in ((5, "int"), (x, "%s.%s" % (MODULE, name)),
                       (style_value(clr, other), "zorvik.gis.common.formats.mapinfo.styling." + other)):
        with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (style, shown))):
            setattr(x, prop, bad)
    assert [c for c in calls(clr, name) if c.startswith("set_" + member)] == [
        "set_%s(%s%s, 1:%s%s)" % (member, NS, name, STYLING, style), "set_%s(%s%s, null)" % (member, NS, name)]
    h = host(name)
    clr.script(h, "get_" + member, None)
    assert getattr(x, prop) is None
    clr.script(h, "get_" + member, object_type=STYLING + style, struct=True)
    got = getattr(x, prop)
    assert type(got).__name__ == style
    del got
    live = clr.standin.live_handles()
    clr.script(h, "get_%s.flag" % member, 0)  # a handle beside "no value" is released
    assert getattr(x, prop) is None and clr.standin.live_handles() == live
    clr.standin.clear_script(h, "get_%s.flag" % member)
    clr.script(h, "get_" + member, object_type=STYLING + style, struct=True, throw_after=BOOM)
    with pytest.raises(RuntimeError, match=exact("Proxy error(%s): %s" % BOOM)):
        getattr(x, prop)
    assert clr.standin.live_handles() == live


def test_optional_center(clr, go):
    r = go.Region()
    r.center = None
    r.center = coordinate(clr)
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'int'")):
        r.center = 5
    assert [c for c in calls(clr, "Region") if c.startswith("set_Center")] == [
        "set_Center(%sRegion, null)" % NS, "set_Center(%sRegion, 1:%s)" % (NS, COORD)]
    clr.script(host("Region"), "get_Center", None)
    assert r.center is None
    clr.script(host("Region"), "get_Center", object_type=COORD, struct=True)
    assert type(r.center).__name__ == "Coordinate"


# ---- lists .NET keeps ------------------------------------------------------------------------------

@pytest.mark.parametrize("name, prop, make", [
    ("Polygon", "interior_rings", lambda c: [[c], []]),
    ("Polygon", "exterior_ring", lambda c: [c, c]),
    ("GraphicalCollection", "elements", lambda c: []),
    ("Polyline", "lines", lambda c: [[c]]),
])
def test_a_list_net_keeps_comes_back_as_the_same_object(clr, go, name, prop, make):
    x = kind(go, name)()
    value = make(coordinate(clr))
    base = sys.getrefcount(value)
    setattr(x, prop, value)
    got = getattr(x, prop)
    assert got is value
    del got
    assert sys.getrefcount(value) == base + 1  # .NET's own reference
    setattr(x, prop, None)
    assert getattr(x, prop) is None and sys.getrefcount(value) == base
    setattr(x, prop, value)
    del x
    gc.collect()
    assert sys.getrefcount(value) == base
