"""Calls through the generated root types of zorvik.gis against the scripted stand-in: the
arguments .NET receives, every result category, methods without parameters, .NET exceptions and
the handles .NET hands back with them, overload groups (order, keywords, the list of messages,
shared overloads of a base), members inherited without being redeclared, constructors, static
methods and static classes, by-reference lists, context managers and the binding stop of a host
that cannot bind."""

import gc
import itertools

import pytest

from support import (BOOM, BOOM_MESSAGE, HOST, NOT_FOUND, NO_CONSTRUCTOR, binding_chain, blocks_left, calls, clear,
                     exact, gis_type, logged, printed, wrap)

GET_TYPE_NAME = "Zorvik.WrpGen.Interop.ExchangeHost.GetTypeName"
_serial = itertools.count()


def fresh_name():
    """A .NET type name no lookup of this process has seen (its type key is not cached)."""
    return "Zorvik.Gis.Unlisted%d" % next(_serial)


class W:
    """An argument made in the test: a wrapper of `type_name` around an object of `clr_name`."""

    def __init__(self, type_name, clr_name=None):
        self.type_name, self.clr_name = type_name, clr_name

    def __repr__(self):
        return "W(%s)" % (self.clr_name or self.type_name)


class E:
    """An argument made in the test: the enumeration member "Enum.MEMBER"."""

    def __init__(self, dotted):
        self.dotted = dotted

    def __repr__(self):
        return self.dotted


def resolve(clr, value):
    if isinstance(value, W):
        return wrap(clr, value.type_name, value.clr_name)
    if isinstance(value, E):
        enum, member = value.dotted.split(".")
        if enum == "FileAccess":
            import zorvik.ravlo
            return getattr(zorvik.ravlo.FileAccess, member)
        return getattr(getattr(clr.gis, enum), member)
    if isinstance(value, list):
        return [resolve(clr, v) for v in value]
    return value


def target(clr, name):
    """"Type" an instance of the type made by wrap; "@Type" the type itself."""
    return getattr(clr.gis, name[1:]) if name.startswith("@") else wrap(clr, name)


def invoke(clr, name, method, args=(), kwargs=None):
    obj = target(clr, name)
    args = [resolve(clr, a) for a in args]
    kwargs = {k: resolve(clr, v) for k, v in (kwargs or {}).items()}
    clear(clr)
    return getattr(obj, method)(*args, **kwargs)


# ---- arguments ----------------------------------------------------------------------------------

PARAMETERS = [
    ("Feature", "get_value", ["réseau"], {}, 'Feature.call_000_GetValue(Zorvik.Gis.Feature, "réseau")'),
    ("Feature", "get_value", [None], {}, "Feature.call_000_GetValue(Zorvik.Gis.Feature, null)"),
    ("Feature", "get_value", [], {"attribute_name": ""}, 'Feature.call_000_GetValue(Zorvik.Gis.Feature, "")'),
    ("Feature", "get_values_list", ["a", ",", -2 ** 31], {},
     'Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", -2147483648)'),
    ("Feature", "get_values_list", ["a"], {"count": 2 ** 31 - 1, "separator": None},
     'Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", null, 2147483647)'),
    ("Feature", "set_value", ["k", None], {}, 'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 0:null)'),
    ("Feature", "set_value", ["k", "v"], {}, 'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 3:"v")'),
    ("Feature", "set_value", ["k", -7], {}, 'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 6:-7)'),
    ("Feature", "set_value", ["k", 0.1], {}, 'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 7:0.1)'),
    ("Feature", "set_value", ["k", True], {}, 'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 5:True)'),
    ("Feature", "set_value", ["k", W("Extent")], {},
     'Feature.call_000_SetValue(Zorvik.Gis.Feature, "k", 1:Zorvik.Gis.Extent)'),
    ("Feature", "copy_values", [None], {}, "Feature.call_000_CopyValues(Zorvik.Gis.Feature, null)"),
    ("Feature", "copy_values", [W("DynamicFeature")], {},
     "Feature.call_000_CopyValues(Zorvik.Gis.Feature, Zorvik.Gis.DynamicFeature)"),
    ("Feature", "set_values", [[1, "a", None]], {}, "Feature.call_000_SetValues(Zorvik.Gis.Feature, 2:py)"),
    ("Feature", "set_values", [None], {}, "Feature.call_000_SetValues(Zorvik.Gis.Feature, 0:null)"),
    ("NodeLink", "add_child", [W("JsonNodeLink")], {},
     "NodeLink.call_000_AddChild(Zorvik.Gis.NodeLink, Zorvik.Gis.JsonNodeLink)"),
    ("NodeLink", "get_nodes_by_name", [("a", "b")], {},
     "NodeLink.call_000_GetNodesByName(Zorvik.Gis.NodeLink, 3:py)"),
    ("NodeLink", "get_nodes_by_name", [None], {}, "NodeLink.call_000_GetNodesByName(Zorvik.Gis.NodeLink, 0:null)"),
    ("Extent", "grow_x", [1], {}, "Extent.call_000_GrowX(Zorvik.Gis.Extent, 1)"),
    ("Extent", "grow_y", [], {"value": -1e300}, "Extent.call_000_GrowY(Zorvik.Gis.Extent, -1e+300)"),
    ("Extent", "contains", [1.5], {"y": float("inf")}, "Extent.call_000_Contains(Zorvik.Gis.Extent, 1.5, inf)"),
    ("AbstractPath", "open", [E("FileAccess.Write")], {}, "AbstractPath.call_000_Open(Zorvik.Gis.AbstractPath, 2)"),
    ("@GeoConvert", "as_point_text", [1, -2.5, E("PointFormats.UPS")], {},
     "GeoConvert.call_000_AsPointText(1, -2.5, 10)"),
    ("@PrecisionModel", "rounding", [-3], {}, "PrecisionModel.call_000_Rounding(-3)"),
    ("@NumericFormat", "flat", [], {"significant_digits": 0}, "NumericFormat.call_000_Flat(0)"),
    ("@NumericFormat", "general", [17], {}, "NumericFormat.call_000_General(17)"),
]


@pytest.mark.parametrize("name, method, args, kwargs, entry", PARAMETERS)
def test_arguments_reach_net_as_given(clr, name, method, args, kwargs, entry):
    invoke(clr, name, method, args, kwargs)
    assert logged(clr) == [entry]


# ---- results ------------------------------------------------------------------------------------

class T:
    """An expected result: an instance of exactly this type (dotted below zorvik.gis), whose
    .NET object is of `run_time` (default: the scripted type)."""

    def __init__(self, dotted, run_time=None):
        self.dotted, self.run_time = dotted, run_time

    def __repr__(self):
        return "T(%s)" % self.dotted


RESULTS = [
    # name, method, args, delegate, answer (value tuple, or a dict of script keywords), expected
    ("Feature", "set_value", ["k", 1], "call_000_SetValue", (), None),
    ("Feature", "unset_value", ["k"], "call_000_UnsetValue", (), None),
    ("Feature", "is_value_null", ["k"], "call_000_IsValueNull", (True,), True),
    ("Feature", "is_value_set", ["k"], "call_000_IsValueSet", (False,), False),
    ("Feature", "set_values", [[]], "call_000_SetValues", (-7,), -7),
    ("NodeLink", "as_int", [], "call_000_AsInt", (2 ** 31 - 1,), 2 ** 31 - 1),
    ("NodeLink", "as_int", [], "call_000_AsInt", (-2 ** 31,), -2 ** 31),
    ("NodeLink", "as_double", [], "call_000_AsDouble", (-0.25,), -0.25),
    ("NodeLink", "as_double", [], "call_000_AsDouble", (1e308,), 1e308),
    ("NodeLink", "as_bool", [], "call_000_AsBool", (True,), True),
    ("NodeLink", "get_node_content", [], "call_000_GetNodeContent", ("texte é ∑",), "texte é ∑"),
    ("NodeLink", "get_node_content", [], "call_000_GetNodeContent", (None,), None),
    ("AbstractPath", "get_extension", [], "call_000_GetExtension", ("",), ""),
    ("Feature", "get_value", ["k"], "call_000_GetValue", (2.5,), 2.5),
    ("Feature", "get_value", ["k"], "call_000_GetValue", {"object_type": "Zorvik.Gis.Extent"}, T("Extent")),
    # class results: exactly the declared type, whatever the run-time type
    ("NodeLink", "get_node_by_name", ["n"], "call_000_GetNodeByName", {"object_type": "Zorvik.Gis.JsonNodeLink"},
     T("NodeLink")),
    ("NodeLink", "get_node_by_name", ["n"], "call_000_GetNodeByName", (None,), None),
    ("DynamicFeature", "get_as_node", [], "call_000_GetAsNode", {"object_type": "Zorvik.Gis.XmlNodeLink"},
     T("NodeLink")),
    ("DynamicFeature", "get_as_node", [], "call_000_GetAsNode", (None,), None),
    ("JsonNodeLink", "find_node_by_name", ["n"], "call_000_FindNodeByName",
     {"object_type": "Zorvik.Gis.JsonNodeLink"}, T("JsonNodeLink")),
    ("AbstractPath", "combine", ["x"], "call_000_Combine", {"object_type": "Zorvik.Gis.MultiStreamPath"},
     T("AbstractPath")),
    ("AbstractPath", "with_extension", [".b"], "call_000_WithExtension", (None,), None),
    ("Extent", "clone", [], "call_000_Clone", {"object_type": "Zorvik.Gis.Extent"}, T("Extent")),
    ("Extent", "get_transformed", [None], "call_000_GetTransformed", {"object_type": "Zorvik.Gis.ExtentOfSome"},
     T("Extent")),
    ("Extent", "to_polygon", [], "call_000_ToPolygon", {"object_type": "Zorvik.Gis.Geometries.MultiPolygon"},
     T("geometries.Polygon")),
    ("@PrecisionModel", "rounding", [3], "call_000_Rounding", {"object_type": "Zorvik.Gis.PrecisionModel"},
     T("PrecisionModel")),
    ("@NumericFormat", "general", [3], "call_000_General", {"object_type": "Zorvik.Gis.NumericFormat"},
     T("NumericFormat")),
    # arrays, collections, streams
    ("Feature", "get_values_list", ["a", ",", 2], "call_000_GetValuesList", {"object_type": "System.Object[]"},
     T("_wrpgen._generic._ArrayWrapper_F372CE9B")),
    ("Feature", "get_values_dump", [None], "call_000_GetValuesDump", {"object_type": "System.Object[]"},
     T("_wrpgen._generic._ArrayWrapper_F372CE9B")),
    ("NodeLink", "find_nodes_by_name", ["n"], "call_000_FindNodesByName",
     {"object_type": "Zorvik.Gis.JsonNodeLink[]"}, T("_wrpgen._generic._ArrayWrapper_C3CCC160")),
    ("XmlNodeLink", "find_nodes_by_name", ["n"], "call_000_FindNodesByName", (None,), None),
    ("AbstractPath", "list_directory", [], "call_000_ListDirectory", {"object_type": "Standin.Collection"},
     T("_wrpgen._generic._IterableWrapper_EED2800E")),
    ("AbstractPath", "list_directory", [], "call_000_ListDirectory", (None,), None),
    ("AbstractPath", "open", [1], "call_000_Open", {"object_type": "System.IO.MemoryStream"},
     T("_wrpgen._interop._StreamWrapper")),
]


@pytest.mark.parametrize("name, method, args, delegate, answer, expected", RESULTS)
def test_results_of_every_category(clr, name, method, args, delegate, answer, expected):
    host = name[1:] if name.startswith("@") else name
    if isinstance(answer, dict):
        clr.script(HOST[host], delegate, **answer)
    elif answer:
        clr.script(HOST[host], delegate, *answer)
    got = invoke(clr, name, method, args)
    assert calls(clr)[0] == host + "." + delegate
    if isinstance(expected, T):
        assert type(got) is gis_type(clr, expected.dotted)
        assert clr.standin.object_info(clr.tt.handle(got))["type_name"] == answer["object_type"]
    else:
        assert got == expected and type(got) is type(expected)


def test_results_are_new_objects_holding_their_own_handles(clr):
    n = wrap(clr, "NodeLink")
    clr.script(HOST["NodeLink"], "call_000_GetNodeByName", object_type="Zorvik.Gis.NodeLink", text="child")
    a, b = n.get_node_by_name("c"), n.get_node_by_name("c")
    assert a is not b and clr.tt.handle(a) != clr.tt.handle(b) and str(a) == "child"
    assert clr.standin.live_handles() == 3
    del a
    gc.collect()
    assert clr.standin.live_handles() == 2


@pytest.mark.parametrize("run_time, expected", [
    ("Zorvik.Gis.Geometries.Point", "Point"),       # registered, lists IPoint
    ("Zorvik.Gis.Geometries.LineString", "IPoint"), # registered, lists other interfaces
    ("Zorvik.Gis.Extent", "IPoint"),                # registered, lists none
    ("Zorvik.Gis.FeatureStyle", "IPoint"),          # registered, lists another namespace's interface
    (None, "IPoint"),                               # not registered
])
def test_interface_result_is_the_interface_unless_the_run_time_type_lists_it(clr, run_time, expected):
    clr.script(HOST["GeoConvert"], "call_000_ParsePointText", object_type=run_time or fresh_name())
    got = clr.gis.GeoConvert.parse_point_text("p")
    assert type(got) is getattr(clr.gis.geometries, expected)


@pytest.mark.parametrize("run_time, expected", [
    ("Zorvik.Gis.FeatureStyle", "FeatureStyle"),  # lists IFeatureStyle in "_implicit_interfaces"
    ("Zorvik.Gis.Extent", "IFeatureStyle"),       # registered, lists nothing
    (None, "IFeatureStyle"),                      # not registered
])
def test_interface_result_of_a_registered_type_listing_it(clr, run_time, expected):
    clr.script(HOST["FeatureStyle"], "getsa_Null", object_type=run_time or fresh_name())
    assert type(clr.gis.FeatureStyle.null) is getattr(clr.gis, expected)


def test_interface_result_misses_are_cached(clr):
    name = fresh_name()
    clr.script(HOST["GeoConvert"], "call_000_ParsePointText", object_type=name)
    clr.standin.clear_log()
    first = clr.gis.GeoConvert.parse_point_text("p")
    assert clr.standin.call_log().count(GET_TYPE_NAME) == 1
    second = clr.gis.GeoConvert.parse_point_text("p")
    assert clr.standin.call_log().count(GET_TYPE_NAME) == 1  # not asked again
    assert type(first) is type(second) is clr.gis.geometries.IPoint


# ---- methods without parameters -----------------------------------------------------------------

@pytest.mark.parametrize("name, method, args, kwargs, message", [
    ("DynamicFeature", "get_as_node", [1], {}, "DynamicFeature.get_as_node() takes no arguments (1 given)"),
    ("AbstractPath", "is_file", [], {"x": 1}, "AbstractPath.is_file() takes no keyword arguments"),
    ("Extent", "normalize", [None, None], {}, "Extent.normalize() takes no arguments (2 given)"),
    ("Extent", "clone", [], {"deep": True}, "Extent.clone() takes no keyword arguments"),
    ("MultiStreamPath", "delete", [1], {}, "MultiStreamPath.delete() takes no arguments (1 given)"),
    ("FeatureAttribute", "lock", [1], {}, "FeatureAttribute.lock() takes no arguments (1 given)"),
    ("JsonNodeLink", "as_int", [0], {}, "JsonNodeLink.as_int() takes no arguments (1 given)"),
])
def test_methods_without_parameters_refuse_arguments_before_net(clr, name, method, args, kwargs, message):
    obj = wrap(clr, name)
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        getattr(obj, method)(*args, **kwargs)
    assert calls(clr) == []


# ---- .NET exceptions ----------------------------------------------------------------------------

@pytest.mark.parametrize("name, method, args, delegate", [
    ("Feature", "set_value", ["k", 1], "call_000_SetValue"),
    ("Feature", "is_value_null", ["k"], "call_000_IsValueNull"),
    ("Feature", "get_value", ["k"], "call_000_GetValue"),
    ("Feature", "get_values", [2, None], "call_000_GetValues"),
    ("NodeLink", "as_double", [], "call_000_AsDouble"),
    ("NodeLink", "get_node_by_name", ["n"], "call_000_GetNodeByName"),
    ("@GeoConvert", "parse_point_text", ["p"], "call_000_ParsePointText"),
    ("@AbstractPath", "from_local_path", ["p"], "call_000_FromLocalPath"),
])
def test_net_exception_is_a_runtime_error(clr, name, method, args, delegate):
    host = name.lstrip("@")
    clr.standin.set_throw(HOST[host], delegate, *BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE) as info:
        invoke(clr, name, method, args)
    assert type(info.value) is RuntimeError
    assert calls(clr) == [host + "." + delegate]


@pytest.mark.parametrize("name, method, args, delegate, answer", [
    ("NodeLink", "get_node_by_name", ["n"], "call_000_GetNodeByName", {"object_type": "Zorvik.Gis.NodeLink"}),
    ("Feature", "get_values_list", ["a", ",", 1], "call_000_GetValuesList", {"object_type": "System.Object[]"}),
    ("Feature", "get_value", ["k"], "call_000_GetValue", {"object_type": "Zorvik.Gis.Extent"}),
    ("Feature", "get_value", ["k"], "call_000_GetValue", {"value": "text"}),
    ("AbstractPath", "list_directory", [], "call_000_ListDirectory", {"object_type": "Standin.Collection"}),
    ("AbstractPath", "open", [1], "call_000_Open", {"object_type": "System.IO.MemoryStream"}),
    ("@GeoConvert", "parse_point_text", ["p"], "call_000_ParsePointText",
     {"object_type": "Zorvik.Gis.Geometries.Point"}),
    ("@PrecisionModel", "rounding", [1], "call_000_Rounding", {"object_type": "Zorvik.Gis.PrecisionModel"}),
])
def test_result_handed_back_with_an_exception_is_released(clr, name, method, args, delegate, answer):
    host = name.lstrip("@")
    clr.script(HOST[host], delegate, throw_after=BOOM, **answer)
    obj = target(clr, name)
    live = clr.standin.live_handles()
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(obj, method)(*args)
    gc.collect()
    assert clr.standin.live_handles() == live


# ---- overload groups ----------------------------------------------------------------------------

GROUP_CALLS = [
    ("Feature", "get_values", [3, None], {}, 'Feature.call_000_GetValues(Zorvik.Gis.Feature, 3, 0:null)'),
    ("Feature", "get_values", [[1], "d"], {}, 'Feature.call_001_GetValues(Zorvik.Gis.Feature, 2:py, 3:"d")'),
    ("Feature", "get_values", [], {"default_value": 1, "values_count": 0},
     "Feature.call_000_GetValues(Zorvik.Gis.Feature, 0, 6:1)"),
    ("Feature", "get_values", [], {"values": None, "default_value": None},
     "Feature.call_001_GetValues(Zorvik.Gis.Feature, 0:null, 0:null)"),
    # own overload first, then Feature's shared one on Feature's host with the derived handle
    ("DynamicFeature", "get_values", [[1], None], {},
     "DynamicFeature.call_000_GetValues(Zorvik.Gis.DynamicFeature, 2:py, 0:null)"),
    ("DynamicFeature", "get_values", [None, None], {},
     "DynamicFeature.call_000_GetValues(Zorvik.Gis.DynamicFeature, 0:null, 0:null)"),
    ("DynamicFeature", "get_values", [3, None], {},
     "Feature.call_000_GetValues(Zorvik.Gis.DynamicFeature, 3, 0:null)"),
    ("DynamicFeature", "get_values", [], {"values_count": 3, "default_value": "d"},
     'Feature.call_000_GetValues(Zorvik.Gis.DynamicFeature, 3, 3:"d")'),
    ("Extent", "grow", [W("Extent")], {}, "Extent.call_000_Grow(Zorvik.Gis.Extent, Zorvik.Gis.Extent)"),
    ("Extent", "grow", [None], {}, "Extent.call_000_Grow(Zorvik.Gis.Extent, null)"),
    ("Extent", "grow", [1, 2], {}, "Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)"),
    ("Extent", "grow", [], {"y": 2, "x": 1}, "Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)"),
    ("Extent", "contains", [1, 2], {}, "Extent.call_000_Contains(Zorvik.Gis.Extent, 1, 2)"),
    ("Extent", "contains", [None], {}, "Extent.call_001_Contains(Zorvik.Gis.Extent, null)"),
    ("Extent", "contains", [W("Extent")], {}, "Extent.call_001_Contains(Zorvik.Gis.Extent, Zorvik.Gis.Extent)"),
    ("Extent", "contains", [], {"geometry": None}, "Extent.call_002_Contains(Zorvik.Gis.Extent, 0:null)"),
    ("Extent", "contains", [W("geometries.IGeometry", "Zorvik.Gis.Geometries.Point")], {},
     "Extent.call_002_Contains(Zorvik.Gis.Extent, 0:Zorvik.Gis.Geometries.Point)"),
    ("Extent", "intersects", [None], {}, "Extent.call_000_Intersects(Zorvik.Gis.Extent, null)"),
    ("Extent", "intersects", [], {"geometry": None}, "Extent.call_001_Intersects(Zorvik.Gis.Extent, 0:null)"),
    ("@GeoConvert", "as_point_text", [1.5, 2, E("PointFormats.MGRS")], {},
     "GeoConvert.call_000_AsPointText(1.5, 2, 4)"),
    ("@GeoConvert", "as_point_text", [None, E("PointFormats.UTM")], {}, "GeoConvert.call_001_AsPointText(0:null, 9)"),
    ("@GeoConvert", "as_point_text", [], {"format": E("PointFormats.GARS"), "point": None},
     "GeoConvert.call_001_AsPointText(0:null, 6)"),
]


@pytest.mark.parametrize("name, method, args, kwargs, entry", GROUP_CALLS)
def test_the_first_overload_that_parses_is_called(clr, name, method, args, kwargs, entry):
    invoke(clr, name, method, args, kwargs)
    assert logged(clr) == [entry]


OVERLOAD_MESSAGES = [
    ("Feature", "get_values", [], {}, ["function missing required argument 'values_count' (pos 1)",
                                       "function missing required argument 'values' (pos 1)"]),
    ("DynamicFeature", "get_values", [], {}, ["function missing required argument 'values' (pos 1)",
                                              "function missing required argument 'values_count' (pos 1)"]),
    ("Feature", "get_values", [2 ** 31, None], {}, ["value '2147483648' is out of the INT32 range",
                                                    "can't build Array value from 'int'"]),
    ("DynamicFeature", "get_values", [1, 2, 3], {}, ["function takes at most 2 arguments (3 given)"] * 2),
    ("Feature", "get_values", [], {"values_count": 1, "values": 2},
     ["function missing required argument 'default_value' (pos 2)", "can't build Array value from 'int'"]),
    ("Extent", "grow", [], {}, ["function missing required argument 'extent' (pos 1)",
                                "function missing required argument 'x' (pos 1)"]),
    ("Extent", "grow", [], {"extent": None, "x": 1}, ["function takes at most 1 keyword argument (2 given)",
                                                      "function missing required argument 'y' (pos 2)"]),
    ("Extent", "contains", ["s"], {}, ["numeric argument expected, got 'str'", "can't build Extent value from 'str'",
                                       "can't build IGeometry value from 'str'"]),
    ("Extent", "contains", [1, 2, 3], {}, ["function takes at most 2 arguments (3 given)",
                                           "function takes at most 1 argument (3 given)",
                                           "function takes at most 1 argument (3 given)"]),
    ("Extent", "intersects", [5], {}, ["can't build Extent value from 'int'",
                                       "can't build IGeometry value from 'int'"]),
    ("@GeoConvert", "as_point_text", [1.0, 2.0, 4], {}, ["can't build PointFormats value from 'int'",
                                                         "function takes at most 2 arguments (3 given)"]),
    ("@GeoConvert", "as_point_text", [], {}, ["function missing required argument 'latitude' (pos 1)",
                                              "function missing required argument 'point' (pos 1)"]),
]


@pytest.mark.parametrize("name, method, args, kwargs, messages", OVERLOAD_MESSAGES)
def test_no_overload_parses_gives_every_message_in_order(clr, name, method, args, kwargs, messages):
    with pytest.raises(TypeError) as info:
        invoke(clr, name, method, args, kwargs)
    assert type(info.value) is TypeError and info.value.args == (messages,)
    assert calls(clr) == []


@pytest.mark.parametrize("name, method, args, delegate", [
    ("Extent", "contains", [None], "call_001_Contains"),       # call_002 would parse None too
    ("Extent", "intersects", [None], "call_000_Intersects"),   # so would call_001
    ("Extent", "grow", [None], "call_000_Grow"),
    ("DynamicFeature", "get_values", [None, None], "call_000_GetValues"),
    ("@GeoConvert", "as_point_text", [1.0, 2.0, E("PointFormats.MGRS")], "call_000_AsPointText"),
])
def test_an_overload_that_parses_but_fails_in_net_ends_the_group(clr, name, method, args, delegate):
    host = name.lstrip("@")
    clr.standin.set_throw(HOST[host], delegate, *BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        invoke(clr, name, method, args)
    assert calls(clr) == [host + "." + delegate]


def test_shared_overload_keeps_its_place_in_each_group(clr):
    f, d = wrap(clr, "Feature"), wrap(clr, "DynamicFeature")
    clr.script(HOST["Feature"], "call_000_GetValues", object_type="System.Object[]")
    clr.script(HOST["Feature"], "call_001_GetValues", 11)
    clr.script(HOST["DynamicFeature"], "call_000_GetValues", 22)
    clear(clr)
    assert type(f.get_values(1, None)) is clr.gis._wrpgen._generic._ArrayWrapper_F372CE9B
    assert f.get_values([], None) == 11
    assert d.get_values([], None) == 22
    assert type(d.get_values(1, None)) is clr.gis._wrpgen._generic._ArrayWrapper_F372CE9B
    assert calls(clr) == ["Feature.call_000_GetValues", "Feature.call_001_GetValues",
                          "DynamicFeature.call_000_GetValues", "Feature.call_000_GetValues"]


# ---- inherited members --------------------------------------------------------------------------

@pytest.mark.parametrize("name, method, args, entry", [
    # not redeclared: the base's member calls the base's delegate with the derived handle
    ("DynamicFeature", "set_value", ["k", 1], 'Feature.call_000_SetValue(Zorvik.Gis.DynamicFeature, "k", 6:1)'),
    ("DynamicFeature", "get_values_list", ["k", ";", 2],
     'Feature.call_000_GetValuesList(Zorvik.Gis.DynamicFeature, "k", ";", 2)'),
    ("MultiStreamPath", "combine", ["x"], 'AbstractPath.call_000_Combine(Zorvik.Gis.MultiStreamPath, "x")'),
    ("MultiStreamPath", "get_file_name", [], "AbstractPath.call_000_GetFileName(Zorvik.Gis.MultiStreamPath)"),
    ("JsonNodeLink", "as_int", [], "NodeLink.call_000_AsInt(Zorvik.Gis.JsonNodeLink)"),
    ("XmlNodeLink", "add_child", [None], "NodeLink.call_000_AddChild(Zorvik.Gis.XmlNodeLink, null)"),
    # redeclared: the type's own delegate
    ("DynamicFeature", "get_value", ["k"], 'DynamicFeature.call_000_GetValue(Zorvik.Gis.DynamicFeature, "k")'),
    ("MultiStreamPath", "is_file", [], "MultiStreamPath.call_000_IsFile(Zorvik.Gis.MultiStreamPath)"),
    ("JsonNodeLink", "find_nodes_by_name", ["n"],
     'JsonNodeLink.call_000_FindNodesByName(Zorvik.Gis.JsonNodeLink, "n")'),
    ("XmlNodeLink", "find_nodes_by_name", ["n"], 'XmlNodeLink.call_000_FindNodesByName(Zorvik.Gis.XmlNodeLink, "n")'),
])
def test_members_are_called_on_the_host_of_the_type_declaring_them(clr, name, method, args, entry):
    invoke(clr, name, method, args)
    assert logged(clr) == [entry]
    declaring = entry.split(".")[0]
    assert (method in vars(getattr(clr.gis, name))) is (declaring == name)


# ---- constructors -------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["Feature", "DynamicFeature", "AbstractPath", "NodeLink", "JsonNodeLink",
                                  "XmlNodeLink", "PrecisionModel", "NumericFormat", "GeoConvert", "IFeatureStyle",
                                  "FeatureStyle"])
@pytest.mark.parametrize("args, kwargs", [((), {}), ((1,), {}), ((), {"name": "n"})])
def test_types_without_constructor_refuse_construction(clr, name, args, kwargs):
    clear(clr)
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        getattr(clr.gis, name)(*args, **kwargs)
    assert calls(clr) == []


CONSTRUCTORS = [
    ("FeatureAttribute", [], {"name": "a", "data_type": E("AttributeDataType.STRING")},
     'FeatureAttribute.ctor_000_FeatureAttribute("a", 8)'),
    ("FeatureAttribute", ["a", E("AttributeDataType.LONG")], {},
     'FeatureAttribute.ctor_000_FeatureAttribute("a", 1)'),
    ("FeatureAttribute", [None, E("AttributeDataType.INTEGER"), True], {},
     "FeatureAttribute.ctor_001_FeatureAttribute(null, 0, 1)"),
    ("FeatureAttribute", ["b"], {"data_type": E("AttributeDataType.DATE"), "can_be_null": False},
     'FeatureAttribute.ctor_001_FeatureAttribute("b", 5, 0)'),
    ("Extent", [], {}, "Extent.ctor_000_Extent()"),
    ("Extent", [None], {}, "Extent.ctor_001_Extent(null)"),
    ("Extent", [], {"srs": None}, "Extent.ctor_001_Extent(null)"),
    ("Extent", [1, 2.5, -3, 1e100, None], {}, "Extent.ctor_002_Extent(1, 2.5, -3, 1e+100, null)"),
    ("Extent", [], {"y_max": 4, "x_max": 3, "y_min": 2, "x_min": 1, "srs": None},
     "Extent.ctor_002_Extent(1, 2, 3, 4, null)"),
    ("GisException", [], {}, "GisException.ctor_000_GisException()"),
    ("GisException", ["m"], {}, 'GisException.ctor_001_GisException("m")'),
    ("GisException", [], {"message": None}, "GisException.ctor_001_GisException(null)"),
    ("MultiStreamPath", ["e", ["f"], []], {}, 'MultiStreamPath.ctor_000_MultiStreamPath("e", 2:py, 2:py)'),
    ("MultiStreamPath", [], {"streams": None, "file_names": None, "entry_file_name": "e"},
     'MultiStreamPath.ctor_000_MultiStreamPath("e", 0:null, 0:null)'),
]


@pytest.mark.parametrize("name, args, kwargs, entry", CONSTRUCTORS)
def test_constructor_taken(clr, name, args, kwargs, entry):
    args = [resolve(clr, a) for a in args]
    kwargs = {k: resolve(clr, v) for k, v in kwargs.items()}
    clear(clr)
    obj = getattr(clr.gis, name)(*args, **kwargs)
    assert type(obj) is getattr(clr.gis, name)
    assert logged(clr) == [entry]
    assert clr.standin.object_info(clr.tt.handle(obj))["type_name"] == "Zorvik.Gis." + name


@pytest.mark.parametrize("name, args, kwargs, messages", [
    ("FeatureAttribute", ["a", 0], {}, ["can't build AttributeDataType value from 'int'"] * 2),
    ("FeatureAttribute", ["a", E("AttributeDataType.STRING"), 1], {},
     ["function takes at most 2 arguments (3 given)", "can't build bool from 'int'"]),
    ("FeatureAttribute", [], {}, ["function missing required argument 'name' (pos 1)"] * 2),
    ("Extent", [1, 2, 3, 4], {}, ["function takes at most 0 arguments (4 given)",
                                  "function takes at most 1 argument (4 given)",
                                  "function missing required argument 'srs' (pos 5)"]),
    ("Extent", ["s"], {}, ["function takes at most 0 arguments (1 given)",
                           "can't build SpatialReferenceSystem value from 'str'",
                           "numeric argument expected, got 'str'"]),
    ("GisException", [1], {}, ["function takes at most 0 arguments (1 given)", "can't build String from 'int'"]),
    ("GisException", ["m", "n"], {}, ["function takes at most 0 arguments (2 given)",
                                      "function takes at most 1 argument (2 given)"]),
])
def test_no_constructor_parses_gives_every_message_in_order(clr, name, args, kwargs, messages):
    args = [resolve(clr, a) for a in args]
    clear(clr)
    with pytest.raises(TypeError) as info:
        getattr(clr.gis, name)(*args, **kwargs)
    assert info.value.args == (messages,)
    assert calls(clr) == []


@pytest.mark.parametrize("args, message", [
    ([1, [], []], "can't build String from 'int'"),
    (["e"], "function missing required argument 'file_names' (pos 2)"),
    (["e", [], 5], "can't build Array value from 'int'"),
    (["e", [], [], None], "function takes at most 3 arguments (4 given)"),
])
def test_a_single_constructor_raises_its_parse_error_as_is(clr, args, message):
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        clr.gis.MultiStreamPath(*args)
    assert calls(clr) == []


@pytest.mark.parametrize("name, args, delegate", [
    ("Extent", [], "ctor_000_Extent"),
    ("Extent", [None], "ctor_001_Extent"),
    ("MultiStreamPath", ["e", [], []], "ctor_000_MultiStreamPath"),
    ("GisException", ["m"], "ctor_001_GisException"),
])
def test_constructor_failing_in_net_releases_what_it_returned(clr, name, args, delegate):
    clr.script(HOST[name], delegate, object_type="Zorvik.Gis." + name, throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(clr.gis, name)(*args)
    gc.collect()
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("name, first, again, delegate", [
    ("Extent", [], [None], "ctor_001_Extent"),
    ("FeatureAttribute", ["a", E("AttributeDataType.STRING")], ["b", E("AttributeDataType.LONG"), True],
     "ctor_001_FeatureAttribute"),
    ("MultiStreamPath", ["e", [], []], ["f", None, None], "ctor_000_MultiStreamPath"),
    ("GisException", [], ["m"], "ctor_001_GisException"),
])
def test_a_second_init_releases_the_handle_held_before(clr, name, first, again, delegate):
    obj = getattr(clr.gis, name)(*resolve(clr, first))
    old = clr.tt.handle(obj)
    obj.__init__(*resolve(clr, again))
    new = clr.tt.handle(obj)
    assert new != old and not clr.standin.is_live(old) and clr.standin.live_handles() == 1
    # a second __init__ that fails keeps the handle it has
    with pytest.raises(TypeError):
        obj.__init__(1, 2, 3, 4, 5, 6)
    clr.standin.set_throw(HOST[name], delegate, *BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        obj.__init__(*resolve(clr, again))
    assert clr.tt.handle(obj) == new and clr.standin.live_handles() == 1


def test_a_second_init_whose_release_fails_raises_that_error(clr):
    obj = clr.gis.Extent()
    old = clr.tt.handle(obj)
    clr.standin.set_throw("Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance", *BOOM)
    try:
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            obj.__init__(None)
    finally:
        clr.standin.clear_throw("Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance")
    # the new object is stored; the old one stays live, as the failed release left it
    new = clr.tt.handle(obj)
    assert new != old and clr.standin.is_live(old) and clr.standin.is_live(new)
    clr.standin.release(old)


# ---- static methods and static classes ----------------------------------------------------------

@pytest.mark.parametrize("owner", ["@AbstractPath", "@MultiStreamPath", "AbstractPath", "MultiStreamPath"])
def test_static_method_reached_through_the_type_its_subtype_and_instances(clr, owner):
    clr.script(HOST["AbstractPath"], "call_000_FromLocalPath", object_type="Zorvik.Gis.MultiStreamPath")
    got = invoke(clr, owner, "from_local_path", ["/tmp/x"])
    assert type(got) is clr.gis.AbstractPath
    assert logged(clr) == ['AbstractPath.call_000_FromLocalPath("/tmp/x")']


@pytest.mark.parametrize("args, kwargs, message", [
    ([], {}, "function missing required argument 'path' (pos 1)"),
    ([5], {}, "can't build String from 'int'"),
    (["a", "b"], {}, "function takes at most 1 argument (2 given)"),
    ([], {"path": 5}, "can't build String from 'int'"),
])
def test_static_method_parse_errors_stand(clr, args, kwargs, message):
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        clr.gis.AbstractPath.from_local_path(*args, **kwargs)
    assert calls(clr) == []


def test_static_class_cast_set_and_construction(clr):
    G = clr.gis.GeoConvert
    n = wrap(clr, "NodeLink")
    clear(clr)
    for value in (None, 5, n, G):
        for cast in (G._cast_to, G._cast_as):
            r = cast(value)
            assert (r.status, r.value) == (0, None)
        assert G._is_assignable(value) is False
        r = G.__new__(G)._cast_from(value)
        assert (r.status, r.value) == (0, None)
    for value, type_name in ((5, "int"), (n, "zorvik.gis.NodeLink"), (None, "NoneType")):
        with pytest.raises(TypeError, match=exact("cannot convert from  '%s' to 'zorvik.gis.GeoConvert'" % type_name)):
            G._reinterpret_obj(value)
    assert clr.standin.call_log() == []  # none of these asks .NET
    obj = G.__new__(G)
    assert type(obj) is G and clr.tt.handle(obj) is None
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        G()
    assert type(G._type_of()).__name__ == "Type"
    assert calls(clr) == ["GeoConvert.btp_TypeOf"]


def by_ref_point(clr):
    return clr.tt.gn_wrap(clr.gis.geometries.IPoint, clr.new("Zorvik.Gis.Geometries.Point"))


def test_by_reference_list_receives_the_out_value(clr):
    G = clr.gis.GeoConvert
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", True)
    empty = []
    assert G.try_parse_point_text("a", empty) is True and empty == [None]  # appended
    held = [None]
    assert G.try_parse_point_text("b", point=held) is True and held == [None]
    p = by_ref_point(clr)
    two = [p, 5]
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", False)
    assert G.try_parse_point_text("c", two) is False
    assert two == [None, 5]  # item 0 replaced, even on False; the rest kept
    assert logged(clr)[-3:] == ['GeoConvert.call_000_TryParsePointText("a", 0:null)',
                                'GeoConvert.call_000_TryParsePointText("b", 0:null)',
                                'GeoConvert.call_000_TryParsePointText("c", 0:Zorvik.Gis.Geometries.Point)']


def test_by_reference_out_value_is_typed_and_replaces_the_input(clr):
    G = clr.gis.GeoConvert
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", True)
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText.out", object_type="Zorvik.Gis.Geometries.Point",
               assignable=["Zorvik.Gis.Geometries.IPoint"])
    empty, two = [], [by_ref_point(clr), 5]
    assert G.try_parse_point_text("a", empty) is True
    assert G.try_parse_point_text("b", two) is True
    for holder in (empty, two):
        # the interface result: the registered Point, whose interfaces list IPoint
        assert type(holder[0]) is clr.gis.geometries.Point
        assert clr.standin.object_info(clr.tt.handle(holder[0]))["type_name"] == "Zorvik.Gis.Geometries.Point"
    assert len(empty) == 1 and two[1] == 5
    # the out record and the release slot hold one handle: released once, with its wrapper
    del empty, two, holder
    gc.collect()


def test_by_reference_failure_releases_the_out_handle(clr):
    G = clr.gis.GeoConvert
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", True, throw_after=BOOM)
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText.out", object_type="Zorvik.Gis.Geometries.Point")
    for holder in ([], [None], [by_ref_point(clr)]):
        before = list(holder)
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            G.try_parse_point_text("a", holder)
        assert len(holder) == len(before) and all(a is b for a, b in zip(holder, before))
    # the clr fixture checks that the handle .NET wrote before failing was released exactly once


class ListSubclass(list):
    pass


@pytest.mark.parametrize("holder, type_name", [
    ((), "tuple"), ((None,), "tuple"), (ListSubclass(), "ListSubclass"), (None, "NoneType"), ("x", "str"),
    ({}, "dict"),
])
def test_by_reference_holder_must_be_a_list(clr, holder, type_name):
    clear(clr)
    with pytest.raises(TypeError, match=exact("argument should be empty list or list contains default value, "
                                              "not '%s'" % type_name)):
        clr.gis.GeoConvert.try_parse_point_text("a", holder)
    assert calls(clr) == []


def test_by_reference_input_refused_by_its_converter(clr):
    holder = [wrap(clr, "NodeLink"), 1]
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build IPoint value from 'zorvik.gis.NodeLink'")):
        clr.gis.GeoConvert.try_parse_point_text("a", holder)
    assert calls(clr) == ["IPoint.btp_IsAssignable"] and type(holder[0]) is clr.gis.NodeLink


def test_by_reference_list_untouched_when_net_fails(clr):
    p = by_ref_point(clr)
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", True, throw_after=BOOM)
    for holder in ([], [p, 5], [None]):
        before = list(holder)
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            clr.gis.GeoConvert.try_parse_point_text("a", holder)
        assert len(holder) == len(before) and all(a is b for a, b in zip(holder, before))


def test_failing_calls_keep_no_memory(clr):
    e = wrap(clr, "Extent")
    other = wrap(clr, "NodeLink", "Zorvik.Gis.Elsewhere", assignable=["Zorvik.Gis.Geometries.IPoint"])
    refused = [
        lambda e: e.contains("s"),                                      # every overload's message
        lambda e: clr.gis.Extent(1, 2, 3, 4),                           # every constructor's message
        lambda e: clr.gis.GeoConvert.try_parse_point_text("a", ()),     # a holder that is no list
        lambda e: clr.gis.GeoConvert.try_parse_point_text("a", [e]),    # .NET refuses the input item
        lambda e: e.grow(),
    ]
    assert blocks_left(refused, e, TypeError, "") < 25  # one block a round would leave 50
    clr.script(HOST["NodeLink"], "call_000_GetNodeByName", object_type="Zorvik.Gis.NodeLink", throw_after=BOOM)
    clr.script(HOST["GeoConvert"], "call_000_TryParsePointText", True, throw_after=BOOM)
    clr.script(HOST["Extent"], "ctor_001_Extent", object_type="Zorvik.Gis.Extent", throw_after=BOOM)
    node = wrap(clr, "NodeLink")
    failing = [
        lambda n: n.get_node_by_name("n"),                                 # a handle given with the error
        lambda n: clr.gis.GeoConvert.try_parse_point_text("a", [other]),  # a by-reference call
        lambda n: clr.gis.Extent(None),
    ]
    assert blocks_left(failing, node, RuntimeError, BOOM_MESSAGE) < 25


# ---- context managers ---------------------------------------------------------------------------

def test_with_returns_the_object_and_disposes_it(clr):
    m = clr.gis.MultiStreamPath("e", [], [])
    h = clr.tt.handle(m)
    clear(clr)
    with m as p:
        assert p is m and not clr.standin.is_disposed(h)
    assert clr.standin.is_disposed(h)
    assert clr.standin.call_log() == ["Zorvik.WrpGen.Interop.ObjectHost.Dispose"]
    assert list(vars(clr.gis.MultiStreamPath)).index("__enter__") + 1 == \
        list(vars(clr.gis.MultiStreamPath)).index("__exit__")
    assert "__enter__" not in vars(clr.gis.AbstractPath)


def test_with_lets_exceptions_through_and_a_failing_dispose_raises(clr):
    m = clr.gis.MultiStreamPath("e", [], [])
    h = clr.tt.handle(m)
    with pytest.raises(KeyError):
        with m:
            raise KeyError("inside")
    assert clr.standin.is_disposed(h)
    clr.standin.set_throw("Zorvik.WrpGen.Interop.ObjectHost", "Dispose", "System.IO.IOException", "locked")
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): locked")):
        with m:
            pass
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): locked")) as info:
        with m:
            raise KeyError("inside")
    assert type(info.value.__context__) is KeyError


# ---- the binding stop (fresh processes: a host binds once per process) ---------------------------

def unbound(run_scenario, tmp_path, missing, steps):
    """What scenarios.class_unbound_host found for `steps` with the delegate `missing`
    ("Type:member") unknown to the stand-in; it must end with no live handles and no faults."""
    log = tmp_path / "wrapper.log"
    interop_name, member = missing.split(":")
    r = run_scenario("class_unbound_host", steps,
                     env={"ZORVIK_STANDIN_MISSING": "%s:%s" % (HOST[interop_name], member),
                          "ZORVIK_STANDIN_LOG": str(log)})
    results = printed(r, "RESULTS")
    assert results.pop("faults") == [] and results.pop("live") == 0
    return results


def binds(results, key):
    return [m for m, _ in results[key]]


def test_binding_stops_at_the_missing_delegate_and_is_not_retried(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "Feature:call_000_GetValue", [
        ["first", "wrap", "Feature"],
        ["binds_first", "binds", HOST["Feature"]],
        ["second", "wrap", "Feature"],
        ["type_of", "static", "Feature", "_type_of", []],
        ["cast", "static", "Feature", "_cast_to", [None]],
        ["binds_second", "binds", HOST["Feature"]],
        ["dynamic", "wrap", "DynamicFeature"],
        ["dynamic_again", "wrap", "DynamicFeature"],
        ["dynamic_binds", "binds", HOST["DynamicFeature"]],
        ["net", "calls", "btp_CastTo"],
    ])
    own = binding_chain(HOST["Feature"], "call_000_GetValue")
    assert r["first"] == r["second"] == r["type_of"] == r["cast"] == own
    assert r["binds_first"] == r["binds_second"] == [
        ["call_000_GetValues", 0], ["call_001_GetValues", 0], ["call_000_GetValue", NOT_FOUND]]
    # a derived type: "one or more refereced type is not initialized", the base's text as cause and context
    assert r["dynamic"] == r["dynamic_again"] == binding_chain(HOST["Feature"], "call_000_GetValue", referenced=True)
    assert len(r["dynamic_binds"]) == 18 and all(code == 0 for _, code in r["dynamic_binds"])
    assert r["net"] == []


def test_static_members_check_the_declaring_type_first(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "AbstractPath:get_Separator", [
        ["own", "static", "AbstractPath", "from_local_path", ["x"]],
        ["derived", "static", "MultiStreamPath", "from_local_path", ["x"]],
        ["bad_args", "static", "AbstractPath", "from_local_path", [1, 2, 3]],
        ["net", "calls", "call_000_FromLocalPath"],
        ["construct", "construct", "MultiStreamPath", ["e", [], []]],
        ["ctor", "calls", "ctor_000_MultiStreamPath"],
        ["binds", "binds", HOST["AbstractPath"]],
    ])
    own = binding_chain(HOST["AbstractPath"], "get_Separator")
    assert r["own"] == r["derived"] == r["bad_args"] == own
    assert r["net"] == [] and r["ctor"] == []
    assert r["construct"] == binding_chain(HOST["AbstractPath"], "get_Separator", referenced=True)
    assert binds(r, "binds")[-1] == "get_Separator" and len(r["binds"]) == 13


def test_a_static_class_that_cannot_bind(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "GeoConvert:btp_TypeOf", [
        ["parse", "static", "GeoConvert", "parse_point_text", ["x"]],
        ["group", "static", "GeoConvert", "as_point_text", []],
        ["by_ref", "static", "GeoConvert", "try_parse_point_text", ["x", None]],
        ["type_of", "static", "GeoConvert", "_type_of", []],
        ["instance", "create", "GeoConvert"],
        ["cast_to", "static", "GeoConvert", "_cast_to", [None]],
        ["assignable", "static", "GeoConvert", "_is_assignable", [None]],
        ["reinterpret", "static", "GeoConvert", "_reinterpret_obj", [5]],
        ["net", "calls", "call_000_ParsePointText"],
    ])
    own = binding_chain(HOST["GeoConvert"], "btp_TypeOf")
    assert r["parse"] == r["group"] == r["by_ref"] == r["type_of"] == r["instance"] == own
    assert r["cast_to"] == ["CastResult", 0, None] and r["assignable"] == ["bool", False, None]
    assert r["reinterpret"] == [["TypeError", "cannot convert from  'int' to 'zorvik.gis.GeoConvert'", False]]


def test_a_result_that_cannot_be_wrapped_is_released(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "NodeLink:get_Children", [
        ["d", "wrap", "DynamicFeature"],
        ["script", "script", HOST["DynamicFeature"], "call_000_GetAsNode", "Zorvik.Gis.NodeLink"],
        ["node", "call", "d", "get_as_node", []],
        ["live_now", "live"],
        ["json", "wrap", "JsonNodeLink"],
    ])
    assert r["d"] is None
    assert r["node"] == binding_chain(HOST["NodeLink"], "get_Children")
    assert r["live_now"] == 1  # only the DynamicFeature's own handle
    assert r["json"] == binding_chain(HOST["NodeLink"], "get_Children", referenced=True)


def test_an_interface_that_cannot_bind(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "IPoint:btp_CastAs", [
        ["script", "script", HOST["GeoConvert"], "call_000_ParsePointText", "Zorvik.Gis.Geometries.NotRegistered"],
        ["result", "static", "GeoConvert", "parse_point_text", ["p"]],
        ["live_now", "live"],
        ["other", "wrap", "NodeLink", "Zorvik.Gis.Elsewhere", ["Zorvik.Gis.Geometries.IPoint"]],
        ["argument", "static", "GeoConvert", "try_parse_point_text", ["p", [{"made": "other"}]]],
        ["asked", "calls", "btp_IsAssignable"],
        ["none", "static", "GeoConvert", "try_parse_point_text", ["p", [None]]],
    ])
    own = binding_chain(HOST["IPoint"], "btp_CastAs")
    assert r["result"] == own and r["live_now"] == 0  # the point .NET returned is released
    assert r["argument"] == own and r["asked"] == []
    assert r["none"] == ["bool", False, None]


def test_a_derived_type_whose_base_cannot_bind(run_scenario, tmp_path):
    r = unbound(run_scenario, tmp_path, "Feature:btp_IsAssignable", [
        ["wrapped", "wrap", "DynamicFeature"],
        ["type_of", "static", "DynamicFeature", "_type_of", []],
        ["cast", "static", "DynamicFeature", "_cast_to", [None]],
        ["created", "create", "DynamicFeature"],
        ["net", "calls", "btp_CastTo"],
        ["node", "wrap", "NodeLink"],
        ["node_cast", "static", "NodeLink", "_cast_to", [None]],
    ])
    chained = binding_chain(HOST["Feature"], "btp_IsAssignable", referenced=True)
    assert r["wrapped"] == r["type_of"] == r["cast"] == r["created"] == chained
    assert r["net"] == []
    assert r["node"] is None and r["node_cast"][:2] == ["CastResult", 1]
