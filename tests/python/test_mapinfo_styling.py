"""The module zorvik.gis.common.formats.mapinfo.styling against the scripted stand-in: its four value
types with their marks and tables, the two-overload constructors and the messages of both, equals
and .NET equality, the read-only properties (bytes never negative, colours typed by declaration),
.NET failures that end a constructor."""

import gc

import pytest

from support import BOOM, CASTS, clear, exact, host_prefix

MODULE = "zorvik.gis.common.formats.mapinfo.styling"
NS = "Zorvik.Gis.Common.Formats.MapInfo.Styling."
PREFIX = host_prefix("Common", "Formats", "MapInfo", "Styling")
INTEROP = {"Brush": "Brush_A820A035", "Color": "Color_4B84F24F", "Pen": "Pen_D5CF7AD2", "Symbol": "Symbol_7022F5BD"}
COLOR = "1:" + NS + "Color"

# per type: its properties in table order with their getter delegates
PROPERTIES = {
    "Brush": [("pattern", "get_Pattern"), ("fore_color", "get_ForeColor"), ("back_color", "get_BackColor")],
    "Color": [("red", "get_Red"), ("green", "get_Green"), ("blue", "get_Blue")],
    "Pen": [("width", "get_Width"), ("pattern", "get_Pattern"), ("color", "get_Color")],
    "Symbol": [("shape", "get_Shape"), ("color", "get_Color"), ("size", "get_Size")],
}


@pytest.fixture
def m(clr):
    import zorvik.gis.common.formats.mapinfo.styling
    return zorvik.gis.common.formats.mapinfo.styling


def host(name):
    return PREFIX + INTEROP[name]


def host_calls(clr, name):
    mark = host(name) + "."
    return [c[len(mark):] for c in clr.standin.call_log() if c.startswith(mark)]


def explicit(m, name):
    """Arguments of overload 000 of each constructor and what the stand-in logs for them."""
    return {"Brush": ([-1, m.Color(), m.Color()], "-1, %s, %s" % (COLOR, COLOR)),
            "Color": ([255, 0, 128], "255, 0, 128"),
            "Pen": ([3, -2, m.Color(1, 2, 3)], "3, -2, " + COLOR),
            "Symbol": ([7, m.Color(1, 2, 3), 2 ** 31 - 1], "7, %s, 2147483647" % COLOR)}[name]


def test_module_holds_the_four_value_types(clr, m):
    assert [k for k in vars(m) if not k.startswith("__")] == ["Brush", "Color", "Pen", "Symbol"]
    assert m.__package__ == "zorvik.gis.common.formats.mapinfo" and not hasattr(m, "__path__")
    for name in INTEROP:
        t = getattr(m, name)
        own = vars(t)
        assert (t.__module__, t.__bases__) == (MODULE, (object,))
        assert own["_zorvik_clr_host"] is Ellipsis and own["_zorvik_clr_castable_obj"] is None
        assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
        assert clr.tt.find_registered(NS + name) is t
        with pytest.raises(TypeError):
            type("Sub", (t,), {})
    for name, props in PROPERTIES.items():
        own = list(vars(getattr(m, name)))
        assert [k for k in own if k == "equals" or k in CASTS] == ["equals"] + CASTS
        assert [k for k in own if k in dict(props)] == [p for p, _ in props]


@pytest.mark.parametrize("name", sorted(PROPERTIES))
def test_constructors_take_the_explicit_then_the_default_overload(clr, m, name):
    t = getattr(m, name)
    args, logged = explicit(m, name)
    keywords = {"Brush": ["pattern", "fore_color", "back_color"], "Color": ["r", "g", "b"],
                "Pen": ["width", "pattern", "color"], "Symbol": ["shape", "color", "size"]}[name]
    clear(clr)
    made = [t(*args), t(**dict(zip(keywords, args))), t()]
    for v in made:
        assert type(v) is t
        info = clr.standin.object_info(clr.tt.handle(v))
        assert info["type_name"] == NS + name and info["struct"]
    assert host_calls(clr, name) == ["ctor_000_" + name] * 2 + ["ctor_001_" + name]
    assert clr.args("ctor_000_" + name) == [logged, logged]


@pytest.mark.parametrize("name, args, first", [
    ("Brush", [1, "c", None], "can't build Color value from 'str'"),
    ("Brush", [1, None, None], "can't build Color value from 'NoneType'"),
    ("Brush", [1, (0, 0, 0), None], "can't build Color value from 'tuple'"),
    ("Brush", [1], "function missing required argument 'fore_color' (pos 2)"),
    ("Color", [256, 0, 0], "value '256' is out of the UINT8 range"),
    ("Color", [0, 0, 1.0], "integer argument expected, got 'float'"),
    ("Color", [0, 0], "function missing required argument 'b' (pos 3)"),
    ("Pen", [1, 2, None], "can't build Color value from 'NoneType'"),
    ("Pen", [2 ** 31, 2, "c"], "value '2147483648' is out of the INT32 range"),
    ("Symbol", [1, (1, 2, 3), 4], "can't build Color value from 'tuple'"),
    ("Symbol", [True, "c", 4], "integer argument expected, got 'bool'"),
])
def test_constructor_failing_both_overloads_lists_both_messages(clr, m, name, args, first):
    clear(clr)
    with pytest.raises(TypeError) as e:
        getattr(m, name)(*args)
    assert type(e.value) is TypeError
    assert e.value.args == ([first, "function takes at most 0 arguments (%d given)" % len(args)],)
    assert host_calls(clr, name) == []


def test_a_foreign_wrapper_as_colour_asks_net(clr, m):
    pen = m.Pen()
    clear(clr)
    with pytest.raises(TypeError) as e:
        m.Pen(1, 2, pen)
    assert e.value.args[0][0] == "can't build Color value from '%s.Pen'" % MODULE
    assert host_calls(clr, "Color") == ["btp_IsAssignable"]


def test_constructor_failing_in_net_tries_no_further_overload(clr, m):
    clr.script(host("Color"), "ctor_000_Color", object_type=NS + "Color", struct=True, throw_after=BOOM)
    clear(clr)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): boom")):
        m.Color(1, 2, 3)
    assert host_calls(clr, "Color") == ["ctor_000_Color"]
    gc.collect()
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("name", sorted(PROPERTIES))
def test_equals_takes_only_its_own_type(clr, m, name):
    t = getattr(m, name)
    a, b = t(), t()
    clr.script(host(name), "call_000_Equals", True)
    clear(clr)
    assert a.equals(b) is True and a.equals(other=b) is True
    assert clr.args("call_000_Equals") == ["%s%s, 1:%s%s" % (NS, name, NS, name)] * 2
    other = m.Color() if name != "Color" else m.Pen()
    for bad, type_name in ((None, "NoneType"), (other, MODULE + "." + type(other).__name__), (1, "int")):
        with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (name, type_name))):
            a.equals(bad)
    assert len(clr.calls("call_000_Equals")) == 2


def test_comparison_goes_to_net_equality_and_orders_nothing(clr, m):
    a, b = m.Color(1, 2, 3), m.Color(1, 2, 3)
    clear(clr)
    assert a == a and not (a != a)
    assert clr.standin.call_log() == []  # the same object, no call
    a == b, a != None  # noqa: B015
    assert [c.rpartition(".")[2] for c in clr.standin.call_log()] == ["IsEqualsOfStc", "IsEqualsOfStc"]
    hash(a)
    with pytest.raises(TypeError):
        a < b  # noqa: B015
    assert (a == 1) is False


@pytest.mark.parametrize("name, prop, delegate, answer, expected", [
    ("Color", "red", "get_Red", 255, 255),
    ("Color", "blue", "get_Blue", 128, 128),
    ("Color", "green", "get_Green", 0, 0),
    ("Pen", "width", "get_Width", -2 ** 31, -2 ** 31),
    ("Pen", "pattern", "get_Pattern", 2 ** 31 - 1, 2 ** 31 - 1),
    ("Symbol", "shape", "get_Shape", -1, -1),
    ("Symbol", "size", "get_Size", 12, 12),
])
def test_scalar_properties(clr, m, name, prop, delegate, answer, expected):
    v = getattr(m, name)()
    clr.script(host(name), delegate, answer)
    got = getattr(v, prop)
    assert type(got) is int and got == expected
    with pytest.raises(AttributeError):
        setattr(v, prop, answer)


@pytest.mark.parametrize("name", ["Pen", "Symbol"])
def test_colour_properties_are_typed_by_declaration(clr, m, name):
    v = getattr(m, name)()
    clr.script(host(name), "get_Color", object_type=NS + "Color.Derived", struct=True)
    first, second = v.color, v.color
    assert type(first) is m.Color and first is not second
    assert clr.standin.object_info(clr.tt.handle(first))["type_name"] == NS + "Color.Derived"
    clr.script(host(name), "get_Color", None)
    assert v.color is None
    clr.script(host(name), "get_Color", object_type=NS + "Color", struct=True, throw_after=BOOM)
    with pytest.raises(RuntimeError, match="boom"):
        v.color
    del first, second
    gc.collect()


def test_brush_background_colour_is_optional(clr, m):
    black = m.Color(0, 0, 0)
    clear(clr)
    m.Brush(2, black, None)
    m.Brush(pattern=2, back_color=black, fore_color=black)
    assert clr.args("ctor_000_Brush") == ["2, %s, null" % COLOR, "2, %s, %s" % (COLOR, COLOR)]
    with pytest.raises(TypeError) as e:
        m.Brush(2, black, 5)
    assert e.value.args[0][0] == "can't build Color value from 'int'"
    with pytest.raises(TypeError) as e:
        m.Brush(2, black)
    assert e.value.args == (["function missing required argument 'back_color' (pos 3)",
                             "function takes at most 0 arguments (2 given)"],)
    assert len(clr.calls("ctor_000_Brush")) == 2


def test_brush_background_colour_reads_as_colour_or_none(clr, m):
    b = m.Brush()
    clr.script(host("Brush"), "get_BackColor", None)
    assert b.back_color is None
    clr.script(host("Brush"), "get_BackColor", object_type=NS + "Color.Derived", struct=True)
    first, second = b.back_color, b.back_color
    assert type(first) is m.Color and first is not second
    assert clr.standin.object_info(clr.tt.handle(first))["type_name"] == NS + "Color.Derived"
    del first, second
    # a value .NET hands back beside "no value", or with an error, is released, not wrapped
    clr.script(host("Brush"), "get_BackColor.flag", 0)
    assert b.back_color is None
    gc.collect()
    assert clr.standin.live_handles() == 1  # the brush alone
    clr.standin.clear_script(host("Brush"), "get_BackColor.flag")
    clr.script(host("Brush"), "get_BackColor", object_type=NS + "Color", struct=True, throw_after=BOOM)
    with pytest.raises(RuntimeError, match="boom"):
        b.back_color
    gc.collect()
    assert clr.standin.live_handles() == 1  # the brush alone
    with pytest.raises(AttributeError):
        b.back_color = None
