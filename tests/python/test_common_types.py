"""The types of zorvik.gis.common, .formats and .formats.dbase against the scripted stand-in: each
type with its base, marks, registration and tables in order; the value types Coordinate, Size and
Rectangle (two or three constructors, equality and hashing by .NET, static fields); the mutable
bounding types and their overload groups; arcs, ellipses and Bezier curves (lists handed to .NET,
by-reference angles, keyword drift); the matrix transformation; the enumeration Quadrant."""

import pytest

from support import (CASTS, binding_chain, check_enumeration_type, exact, host_prefix, unbound_class_host,
                     wrap as wrap_in)

C = "Zorvik.Gis.Common."
PREFIX = host_prefix("Common")
INTEROP = {"BezierCurve": "EC25F3A9", "BoundingBox": "1F1DBD56", "BoundingRectangle": "3B036BA6",
           "CircularArc": "390BB588", "Coordinate": "62BB5C86", "Ellipse": "5AEBA728", "EllipticArc": "D24469DB",
           "MatrixTransformation": "424E992D", "Rectangle": "710AB7EA", "Size": "C5531421"}
PATH_METHODS = ["is_file", "delete", "open", "list_directory", "combine", "with_extension", "with_location"]
PATH = (PATH_METHODS, ["location", "separator"], [])
TO = ["to_boolean", "to_int16", "to_int32", "to_int64", "to_char", "to_double", "to_single", "to_u_int16",
      "to_u_int32", "to_u_int64"]
COMPARE = ["nearly_equal", "nearly_equal_or_less", "nearly_equal_or_more", "strictly_more", "strictly_less"]

# per module and type: (base, own methods, properties, static members made by the module init)
COMMON = {
    "AbstractPathInternal": (None,) + PATH,
    "AbstractPathInternalExtensions": (None, ["create_or_open"], [], []),
    "BezierCurve": (None, ["linearize", "coordinate_at"], ["c0", "c1", "c2", "c3"], []),
    "BinaryConverter": (None, ["get_bytes", "to_s_byte"] + TO, [], ["little_endian", "big_endian"]),
    "BoundingBox": (None, ["clone", "grow", "grow_x", "grow_y", "grow_z", "grow_m", "has_values", "clear"],
                    ["x_min", "x_max", "y_min", "y_max", "z_min", "z_max", "m_min", "m_max", "bounding_rectangle",
                     "x_center", "y_center", "z_center", "m_center", "xy_center", "has_z", "has_m", "x_length",
                     "y_length", "z_length", "m_length"], []),
    "BoundingRectangle": (None, ["contains", "grow", "distance", "squared_distance", "intersects", "contains_x",
                                 "contains_y", "intersection", "grow_x", "grow_y", "clone", "equals"],
                          ["has_values", "x_min", "y_min", "x_max", "y_max", "width", "height", "center", "area",
                           "min_coordinate", "max_coordinate"], []),
    "CharsetResolver": (None, ["get_encoding"], [], []),
    "CircularArc": (None, ["from_center", "linearize", "get_coordinate", "get_normalized_angles",
                           "grow_bounding_rectangle", "equal", "equals"],
                    ["start", "mid", "end", "is_circle", "is_line", "is_point", "radius", "circle_center", "length",
                     "is_clockwise", "is_minor"], []),
    "Coordinate": (None, ["equals", "compare_to", "distance_to", "nearly_equal"], ["x", "y"],
                   ["min_value", "max_value"]),
    "Ellipse": (None, ["get_angle", "get_coordinate", "get_arc", "linearize"],
                ["center", "x_radius", "y_radius", "rotation"], []),
    "EllipticArc": (None, ["linearize"], ["ellipse", "start_coordinate", "end_coordinate", "clockwise"], []),
    "Ensure": (None, ["in_range", "not_special_double", "multiples_to"], [], []),
    "GlobOptions": (None, [], ["wild_card", "single_char", "escape_char", "match_case"], []),
    "IdSequence": (None, ["get_next"], [], []),
    "LocalFilePath": ("AbstractPathInternal",) + PATH,
    "MatrixTransformation": (None, ["translate", "rotate", "transform", "scale", "clone", "lock_from_editing",
                                    "equals"],
                             ["is_editable", "m11", "m12", "m21", "m22", "dx", "dy", "rotation", "is_null"], []),
    "NumberOperations": (None, ["degrees_to_radians"] + COMPARE + ["clamp", "wrap_longitude", "radians_to_degrees"],
                         [], ["EPSILON"]),
    "Rectangle": (None, ["equals"], ["x", "y", "width", "height", "area", "size", "top_left", "bottom_left",
                                     "bottom_right", "top_right", "center"], []),
    "SingleStreamPath": ("AbstractPathInternal",) + PATH,
    "Size": (None, ["to_coordinate", "equals"], ["width", "height"], []),
    "StringOperations": (None, ["is_ascii", "matches"], [], []),
}
DBASE = {
    "DBase": (None, ["__enter__", "__exit__", "open", "create", "edit", "add_field", "read_raw", "read_character",
                     "read_integer", "read_integer64", "read_number", "read_date", "read_logical",
                     "read_binary_integer", "is_null", "write_character", "write_integer", "write_integer64",
                     "write_number", "write_date", "write_logical", "write_binary_integer", "write_binary_integer64",
                     "write_binary_float", "write_raw_bytes", "write_null", "add_record", "delete_record",
                     "is_record_deleted", "read_field_value"], ["fields", "encoding", "records_count"], []),
    "DBaseException": (None, [], [], []),
    "DBaseField": (None, [], ["name", "type", "length", "decimals", "offset"], []),
    "DBaseOptions": (None, [], ["write_code_page_file", "is_trim_long_data"], []),
}
VALUE_TYPES = {"CircularArc", "Coordinate", "EllipticArc", "Rectangle", "Size", "DBaseField"}
STATIC_CLASSES = {"AbstractPathInternalExtensions", "CharsetResolver", "Ensure", "NumberOperations",
                  "StringOperations"}
STATIC_METHODS = {"CircularArc": ["from_center"], "DBase": ["open", "create", "edit"]}
DATES = {"read_date", "write_date"}
NOT_CONSTRUCTIBLE = ["AbstractPathInternal", "BinaryConverter"] + sorted(STATIC_CLASSES)


@pytest.fixture
def m(clr):
    import zorvik.gis.common
    return zorvik.gis.common


def host(name):
    return PREFIX + name[:8] + "_" + INTEROP[name]


def wrap(clr, t, clr_name=None, **kw):
    return wrap_in(clr, t, clr_name, namespace=C, struct=t.__name__ in VALUE_TYPES, **kw)


def returns(clr, owner, delegate, name):
    """The delegate of the host of `owner` answers a new object of the common type `name`."""
    clr.script(host(owner), delegate, object_type=C + name, struct=name in VALUE_TYPES)


def coord(m, x=1.0, y=2.0):
    return m.Coordinate(x, y)


def one_message_per_overload(info, count):
    messages = info.value.args[0]
    assert isinstance(messages, list) and len(messages) == count and all(isinstance(x, str) for x in messages)
    return messages


# ---- the types ----------------------------------------------------------------------------------

def module_types():
    return [("zorvik.gis.common", C, n) for n in COMMON] + [
        ("zorvik.gis.common.formats.dbase", C + "Formats.DBase.", n) for n in DBASE]


@pytest.mark.parametrize("module, namespace, name", module_types(), ids=[n for _, _, n in module_types()])
def test_types(clr, module, namespace, name):
    import importlib
    mod = importlib.import_module(module)
    t = getattr(mod, name)
    base, methods, properties, static = (COMMON if namespace == C else DBASE)[name]
    if not hasattr(importlib.import_module("zorvik.gis.common.formats.dbase").DBase, "read_date"):
        # the date members join with their delegate form
        methods = [x for x in methods if x not in DATES]
    own = vars(t)
    assert (t.__module__, t.__name__) == (module, name)
    assert t.__base__ is (object if base is None else getattr(mod, base))
    assert clr.tt.find_registered(namespace + name) is t
    assert own["_zorvik_clr_host"] is (Ellipsis if name in VALUE_TYPES else None)
    assert own["_zorvik_clr_castable_obj"] is None
    if name == "DBase":
        from zorvik.gis._wrpgen._interop import _IDisposableWrapper
        assert own["_additional_interfaces"] == own["_implicit_interfaces"] == {_IDisposableWrapper}
    else:
        assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})
    kinds = {k: type(v).__name__ for k, v in own.items()}
    assert [k for k, v in kinds.items() if v in ("method_descriptor", "staticmethod")] == methods + CASTS
    statics = methods if name in STATIC_CLASSES else STATIC_METHODS.get(name, [])
    assert [k for k in methods if kinds[k] == "staticmethod"] == statics
    assert [k for k, v in kinds.items() if v == "getset_descriptor" and not k.startswith("__")] == properties
    assert [k for k, v in kinds.items() if v == "_FieldDescrType"] == static


def test_the_enumeration(clr, m):
    check_enumeration_type(clr, m.Quadrant, "Quadrant", "zorvik.gis.common",
                           [("NORTH_EAST", 0), ("NORTH_WEST", 1), ("SOUTH_WEST", 2), ("SOUTH_EAST", 3)],
                           C + "Quadrant")


@pytest.mark.parametrize("name", NOT_CONSTRUCTIBLE)
def test_types_without_a_constructor(clr, m, name):
    for args in ((), (1,)):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            getattr(m, name)(*args)


@pytest.mark.parametrize("name", sorted(STATIC_CLASSES))
def test_static_classes_answer_casts_without_net(clr, m, name):
    t = getattr(m, name)
    clr.standin.clear_log()
    other = m.GlobOptions()
    for cast in ("_cast_to", "_cast_as"):
        r = getattr(t, cast)(other)
        assert (r.status, r.value) == (0, None)
    assert t._is_assignable(other) is False
    with pytest.raises(TypeError, match=exact("cannot convert from  'zorvik.gis.common.GlobOptions' to 'zorvik.gis.common.%s'" % name)):
        t._reinterpret_obj(other)
    assert [c for c in clr.standin.call_log() if "GlobOpti" not in c] == []
    assert t._type_of() is not None


# ---- Coordinate and Size --------------------------------------------------------------------------

def test_coordinate_constructors(clr, m):
    clr.standin.clear_arg_log()
    m.Coordinate(1.5, 2.5)
    m.Coordinate(x=1, y=2)
    m.Coordinate()
    assert clr.args("ctor_000_Coordinate") == ["1.5, 2.5", "1, 2"] and clr.args("ctor_001_Coordinate") == [""]
    with pytest.raises(TypeError) as info:
        m.Coordinate(1.5)
    one_message_per_overload(info, 2)
    m.Size(width=3.0, height=4.0)
    assert clr.args("ctor_000_Size") == ["3, 4"]


@pytest.mark.parametrize("value, type_name", [(None, "NoneType"), ((1, 2), "tuple"), (1.0, "float")])
def test_coordinate_arguments_refuse_other_values(clr, m, value, type_name):
    c = coord(m)
    clr.standin.clear_log()
    for call in (c.equals, c.distance_to, lambda v: m.Rectangle(v, m.Size())):
        with pytest.raises(TypeError, match="can't build Coordinate value from '%s'" % type_name):
            call(value)
    assert clr.calls("call_000_Equals") == [] and clr.calls("call_000_DistanceTo") == []


def test_a_foreign_value_is_asked_of_net(clr, m):
    c, s = coord(m), m.Size(1, 2)
    clr.standin.clear_log()
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'zorvik.gis.common.Size'")):
        c.equals(s)
    assert clr.calls("btp_IsAssignable") == [host("Coordinate") + ".btp_IsAssignable"]
    # a Size object that .NET reports assignable passes as a value-type record
    other = wrap(clr, m.Size, assignable=[C + "Coordinate"])
    clr.script(host("Coordinate"), "call_000_CompareTo", -1)
    assert c.compare_to(other) == -1
    assert clr.args("call_000_CompareTo") == [C + "Coordinate, 1:" + C + "Size"]


def test_value_equality_and_hashing_are_net_s(clr, m):
    a = wrap(clr, m.Coordinate, text="(1, 2)", value=7, hash=12345)
    b = wrap(clr, m.Coordinate, text="(1, 2)", value=7, hash=12345)
    c = wrap(clr, m.Coordinate, text="(1, 3)", value=7, hash=-1)
    assert a == b and not a != b and a is not b and hash(a) == hash(b) == 12345
    assert a != c and hash(c) == -2   # .NET's -1 cannot be a Python hash
    assert a != None and (a == 1) is False  # noqa: E711
    assert str(a) == repr(a) == "(1, 2)"
    with pytest.raises(TypeError):
        a < b  # noqa: B015
    clr.script(host("Coordinate"), "call_000_CompareTo", 1)
    assert a.compare_to(c) == 1


def test_static_fields_are_read_anew(clr, m):
    returns(clr, "Coordinate", "getsa_MinValue", "Coordinate")
    returns(clr, "Coordinate", "getsa_MaxValue", "Coordinate")
    clr.standin.clear_log()
    first, second = m.Coordinate.min_value, m.Coordinate.min_value
    assert type(first) is m.Coordinate and first is not second and first == second
    assert type(m.Coordinate.max_value) is m.Coordinate
    assert clr.calls("getsa_MinValue") == [host("Coordinate") + ".getsa_MinValue"] * 2
    with pytest.raises(AttributeError):
        first.x = 1.0


def test_size_to_coordinate(clr, m):
    returns(clr, "Size", "call_000_ToCoordinate", "Coordinate")
    assert type(m.Size(3.0, 4.0).to_coordinate()) is m.Coordinate
    clr.script(host("Size"), "call_000_ToCoordinate", None)
    assert m.Size().to_coordinate() is None


# ---- rectangles and bounding types --------------------------------------------------------------

def test_rectangle_constructors(clr, m):
    clr.standin.clear_arg_log()
    m.Rectangle(1, 2, 3, 4)
    m.Rectangle(coord(m), m.Size(3, 4))
    m.Rectangle()
    assert (clr.args("ctor_000_Rectangle"), clr.args("ctor_002_Rectangle")) == (["1, 2, 3, 4"], [""])
    assert clr.args("ctor_001_Rectangle") == ["1:" + C + "Coordinate, 1:" + C + "Size"]
    with pytest.raises(TypeError) as info:
        m.Rectangle(None, None)
    assert one_message_per_overload(info, 3)[1] == "can't build Coordinate value from 'NoneType'"
    r = m.Rectangle()
    returns(clr, "Rectangle", "get_Size", "Size")
    returns(clr, "Rectangle", "get_TopLeft", "Coordinate")
    returns(clr, "Rectangle", "get_Center", "Coordinate")
    assert type(r.size) is m.Size and type(r.top_left) is m.Coordinate and r.center is not r.center


def test_bounding_rectangle_constructors(clr, m):
    clr.standin.clear_arg_log()
    m.BoundingRectangle()
    m.BoundingRectangle(0, 0, 10, 5)
    m.BoundingRectangle(x_min=0, y_min=1, x_max=2, y_max=3)
    assert clr.args("ctor_000_BoundingRectangle") == [""]
    assert clr.args("ctor_001_BoundingRectangle") == ["0, 0, 10, 5", "0, 1, 2, 3"]
    with pytest.raises(TypeError) as info:
        m.BoundingRectangle(0, 0, 10)
    one_message_per_overload(info, 2)
    with pytest.raises(TypeError, match=exact("function takes at most 0 arguments (1 given)")):
        m.BoundingBox(1)


@pytest.mark.parametrize("method, args, kwargs, delegate, logged", [
    ("contains", (None,), {}, "call_000_Contains", "null"),
    ("contains", ("c",), {}, "call_002_Contains", "1:" + C + "Coordinate"),
    ("contains", (1, 2), {}, "call_001_Contains", "1, 2"),
    ("grow", (), {"c": "c"}, "call_002_Grow", "1:" + C + "Coordinate"),
    ("grow", ("r",), {}, "call_000_Grow", C + "BoundingRectangle"),
    ("distance", (), {"coordinate": "c"}, "call_002_Distance", "1:" + C + "Coordinate"),
    ("squared_distance", (), {"c": "c"}, "call_002_SquaredDistance", "1:" + C + "Coordinate"),
    ("squared_distance", (), {"x": 1, "y": 2.5}, "call_001_SquaredDistance", "1, 2.5"),
])
def test_bounding_rectangle_groups(clr, m, method, args, kwargs, delegate, logged):
    r = m.BoundingRectangle()
    made = {"c": coord(m), "r": m.BoundingRectangle()}
    args = [made.get(a, a) if isinstance(a, str) else a for a in args]
    kwargs = {k: made.get(v, v) if isinstance(v, str) else v for k, v in kwargs.items()}
    clr.standin.clear_arg_log()
    getattr(r, method)(*args, **kwargs)
    assert clr.args(delegate) == [C + "BoundingRectangle, " + logged]


def test_bounding_rectangle_keywords_select(clr, m):
    r = m.BoundingRectangle()
    with pytest.raises(TypeError) as info:
        r.distance(c=coord(m))
    one_message_per_overload(info, 3)
    clr.script(host("BoundingRectangle"), "call_000_Intersection", None)
    assert r.intersection(None) is None
    returns(clr, "BoundingRectangle", "call_000_Clone", "BoundingRectangle")
    assert type(r.clone()) is m.BoundingRectangle and r.has_values is False


def test_bounding_values_are_read_from_net_each_time(clr, m):
    r = m.BoundingRectangle()
    r.x_min = 3
    assert r.x_min == 3.0 and type(r.x_min) is float
    clr.script(host("BoundingRectangle"), "get_XMin", -1.5)
    assert r.x_min == -1.5
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        r.y_max = "1"
    clr.standin.clear_log()
    with pytest.raises((TypeError, ValueError)):
        del r.y_max
    assert clr.calls("set_YMax") == []
    b = m.BoundingBox()
    returns(clr, "BoundingBox", "get_BoundingRectangle", "BoundingRectangle")
    assert b.has_values() is False and type(b.bounding_rectangle) is m.BoundingRectangle
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        b.grow(None, 1, False)
    b.grow(b, has_z=True, has_m=False)
    assert clr.args("call_000_Grow") == [C + "BoundingBox, " + C + "BoundingBox, 1, 0"]
    with pytest.raises(TypeError, match=exact("can't build BoundingBox value from "
                                              "'zorvik.gis.common.BoundingRectangle'")):
        b.grow(r, True, True)


# ---- arcs, ellipses, Bezier curves --------------------------------------------------------------

def test_circular_arc_constructors(clr, m):
    clr.standin.clear_arg_log()
    c = coord(m)
    m.CircularArc(c, c, c)
    m.CircularArc(start=c, mid=c, end=c)
    m.CircularArc(0, 1, 2, 3, 4, 5)
    m.CircularArc()
    assert len(clr.args("ctor_000_CircularArc")) == 2 and clr.args("ctor_001_CircularArc") == ["0, 1, 2, 3, 4, 5"]
    for args, kwargs in (((c, c), {}), ((), {"start": c, "x0": 1})):
        with pytest.raises(TypeError) as info:
            m.CircularArc(*args, **kwargs)
        one_message_per_overload(info, 3)


def test_circular_arc_from_center(clr, m):
    c = coord(m)
    returns(clr, "CircularArc", "call_000_FromCenter", "CircularArc")
    returns(clr, "CircularArc", "call_001_FromCenter", "CircularArc")
    clr.standin.clear_arg_log()
    arc = m.CircularArc.from_center(c, 1, 0.5, 1.5, True)
    assert type(arc) is m.CircularArc
    assert clr.args("call_001_FromCenter") == ["1:%sCoordinate, 1, 0.5, 1.5, 1" % C]
    assert type(arc.from_center(c, c, c, False)) is m.CircularArc and len(clr.args("call_000_FromCenter")) == 1
    with pytest.raises(TypeError) as info:
        m.CircularArc.from_center(c, 1, 0.5, 1.5, 1)
    one_message_per_overload(info, 2)


def test_linearize_hands_the_list_itself_and_writes_the_index_back(clr, m):
    arc = m.CircularArc()
    points, index, keep = [], [None], [5, "later"]
    clr.standin.clear_arg_log()
    assert arc.linearize(points, 0.1, True) is None
    assert clr.args("call_000_Linearize") == [C + "CircularArc, 2:py, 0.1, 1"]
    clr.script(host("CircularArc"), "call_001_Linearize.out", 7)
    arc.linearize(points, 0.1, False, index)
    arc.linearize(points, 0.1, False, keep)
    assert index == [7] and keep == [7, "later"]
    assert clr.args("call_001_Linearize") == [C + "CircularArc, 2:py, 0.1, 0, 0", C + "CircularArc, 2:py, 0.1, 0, 5"]
    with pytest.raises(TypeError) as info:
        arc.linearize(points, 0.1, False, (1,))
    assert one_message_per_overload(info, 2)[1] == (
        "argument should be empty list or list contains default value, not 'tuple'")


def test_normalized_angles(clr, m):
    arc = m.CircularArc()
    a, b, c = [], [None], [0.5]
    clr.script(host("CircularArc"), "call_000_GetNormalizedAngles.out", 1.25)
    clr.standin.clear_arg_log()
    arc.get_normalized_angles(a, b, c)
    assert clr.args("call_000_GetNormalizedAngles") == [C + "CircularArc, 0, 0, 0.5"]
    assert a == [1.25] and b[0] == 1.25 and len(b) == 1 and len(c) == 1
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        arc.get_normalized_angles(a, b, ["x"])
    assert a == [1.25]


def test_circular_arc_members(clr, m):
    arc = m.CircularArc()
    clr.standin.clear_arg_log()
    arc.grow_bounding_rectangle(None)
    assert clr.args("call_000_GrowBoundingRectangle") == [C + "CircularArc, null"]
    with pytest.raises(TypeError, match=exact("can't build CircularArc value from 'NoneType'")):
        arc.equal(None)
    returns(clr, "CircularArc", "get_CircleCenter", "Coordinate")
    assert arc.equals(arc) is False and type(arc.circle_center) is m.Coordinate


def test_linearize_keywords_differ_between_the_types(clr, m):
    e = m.Ellipse(coord(m), 1, 2, 3)
    arc = wrap(clr, m.EllipticArc)
    bezier = m.BezierCurve(coord(m), coord(m), coord(m), coord(m))
    e.linearize([], step_size_in_degrees=1.0)
    arc.linearize([], step_size_in_degree=1.0)
    bezier.linearize(coordinates=[], step_size_in_degree=1.0)
    for obj, wrong in ((e, "step_size_in_degree"), (arc, "step_size_in_degrees"), (bezier, "step_size_in_degrees")):
        with pytest.raises(TypeError):
            obj.linearize([], **{wrong: 1.0})
    with pytest.raises(TypeError, match=r"missing required argument 'c3'"):
        m.BezierCurve(coord(m), coord(m), coord(m))
    with pytest.raises(TypeError):
        m.EllipticArc(1)


def test_ellipse_results(clr, m):
    e = m.Ellipse(coord(m), 1, 2, 3)
    returns(clr, "Ellipse", "call_000_GetArc", "EllipticArc")
    returns(clr, "EllipticArc", "get_Ellipse", "Ellipse")
    assert type(e.get_arc(coord(m), coord(m), True)) is m.EllipticArc
    arc = wrap(clr, m.EllipticArc)
    first, second = arc.ellipse, arc.ellipse
    assert type(first) is m.Ellipse and first is not second


def test_value_type_and_class_cast_forms(clr, m):
    e = m.Ellipse(coord(m), 1, 2, 3)
    clr.standin.clear_log()
    r = m.CircularArc._cast_as(e)
    assert (r.status, r.value) == (0, None) and clr.calls("btp_CastAs") == [host("CircularArc") + ".btp_CastAs"]
    clr.standin.clear_log()
    r = m.Ellipse._cast_as(m.CircularArc())
    assert (r.status, r.value) == (0, None) and clr.calls("btp_CastAs") == []
    assert m.Ellipse._is_assignable(m.CircularArc()) is False


# ---- the matrix transformation ------------------------------------------------------------------

@pytest.mark.parametrize("method, args, kwargs, delegate", [
    ("rotate", (30,), {}, "call_000_Rotate"),
    ("rotate", (0.5, 0.5), {}, "call_001_Rotate"),
    ("rotate", (), {"cos": 1, "sin": 0}, "call_001_Rotate"),
    ("translate", ("c",), {}, "call_000_Translate"),
    ("translate", (1, 2), {}, "call_001_Translate"),
    ("transform", (), {"coordinate": "c"}, "call_000_Transform"),
    ("transform", (), {"x": 1, "y": 2}, "call_001_Transform"),
])
def test_matrix_groups(clr, m, method, args, kwargs, delegate):
    t = m.MatrixTransformation()
    c = coord(m)
    returns(clr, "MatrixTransformation", delegate, "Coordinate")
    clr.standin.clear_log()
    r = getattr(t, method)(*[c if a == "c" else a for a in args], **{k: c if v == "c" else v
                                                                       for k, v in kwargs.items()})
    assert clr.calls(delegate) == [host("MatrixTransformation") + "." + delegate]
    assert type(r) is (m.Coordinate if method == "transform" else type(None))


def test_matrix_refusals_and_setters(clr, m):
    t = m.MatrixTransformation()
    for call in (t.rotate, lambda: t.translate(1), lambda: t.transform(1.0)):
        with pytest.raises(TypeError) as info:
            call()
        one_message_per_overload(info, 2)
    with pytest.raises(TypeError):
        m.MatrixTransformation(1)
    t.m11 = 2
    assert t.m11 == 2.0 and type(t.m11) is float
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
        t.m11 = "2"
    assert t.m11 == 2.0
    with pytest.raises(AttributeError):
        t.rotation = 1.0
    with pytest.raises(TypeError, match=exact("can't build MatrixTransformation value from "
                                              "'zorvik.gis.common.Coordinate'")):
        t.equals(coord(m))
    clr.standin.clear_arg_log()
    t.equals(None)
    assert clr.args("call_000_Equals") == [C + "MatrixTransformation, null"]
    returns(clr, "MatrixTransformation", "call_000_Clone", "MatrixTransformation")
    first, second = t.clone(), t.clone()
    assert type(first) is m.MatrixTransformation and first is not second


# ---- hosts that cannot bind (fresh processes) -------------------------------------------------

def test_a_value_type_whose_static_field_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host("Coordinate"), "getsa_MinValue", [
        ["construct", "construct", "common.Coordinate", [1.0, 2.0]],
        ["wrap", "wrap", "common.Coordinate", C + "Coordinate"],
        ["cast", "static", "common.Coordinate", "_cast_to", [None]],
        ["size", "construct", "common.Size", []],
        ["to_coordinate", "call", "size", "equals", [{"made": "size"}]],
    ])
    own = binding_chain(host("Coordinate"), "getsa_MinValue")
    assert r["construct"] == r["wrap"] == r["cast"] == own
    assert r["size"] is None and r["to_coordinate"] == ["bool", False, None]


def test_a_class_whose_setter_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host("BoundingRectangle"), "set_YMax", [
        ["construct", "construct", "common.BoundingRectangle", []],
        ["arc", "construct", "common.CircularArc", []],
        ["options", "construct", "common.GlobOptions", []],
        ["foreign", "call", "arc", "grow_bounding_rectangle", [{"made": "options"}]],
        ["none", "call", "arc", "grow_bounding_rectangle", [None]],
        ["box", "construct", "common.BoundingBox", []],
    ])
    own = binding_chain(host("BoundingRectangle"), "set_YMax")
    assert r["construct"] == r["foreign"] == own
    assert r["none"] == ["NoneType", None, None] and r["box"] is None
