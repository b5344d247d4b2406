"""Every call form against each kind of callable member, through every route that reaches it.

One table of cases (positional, keywords, their mix, too many, too few, a keyword that repeats a
positional argument, unknown keywords, keys that are not str, str subclasses as keyword names,
an empty `**{}`, None, wrong types, values on both sides of each int32, double and str
converter's boundaries, positionally and by keyword) for a single method, methods of two and
three overloads, a method without parameters, a static method, a static group, both halves of a
mixed method, and a single constructor and constructor groups. Each case gives what the call must do: the delegates
reached with their arguments and the result, or the exception's type and arguments byte for byte.
Each case runs through several routes, each entering the member through another C path (a call
with the arguments on the stack, through the type, `f(*args, **kwargs)`, functools.partial, a
bound method kept, getattr; for constructors the type call, `__new__` then `__init__`, a second
`__init__`, `type.__call__`, functools.partial): every route must do the same."""

import enum
import functools
import sys

import pytest

from support import clear, gis_type

NS = "WrpNs_Zorvik.WrpNs_Gis."
HOSTS = {
    NS + "WrpCs_Feature_77F1A941": "Feature",
    NS + "WrpCs_Extent_FD1D736E": "Extent",
    NS + "WrpCs_FeatureA_33BE87A2": "FeatureAttribute",
    NS + "WrpCs_MultiStr_5B067C50": "MultiStreamPath",
    NS + "WrpCs_GeoConve_B1525751": "GeoConvert",
    NS + "WrpCs_Precisio_5A0B5BA3": "PrecisionModel",
    NS + "WrpNs_SpatialReferencing.WrpCs_SpatialR_DD21683A": "SpatialReferenceSystem",
    NS + "WrpNs_Geometries.WrpCs_IGeometr_A2577A3F": "IGeometry",
    NS + "WrpNs_Geometries.WrpCs_IPoint_D47525FD": "IPoint",
}
HOST = {short: name for name, short in HOSTS.items()}
SRS = "spatialreferencing.SpatialReferenceSystem"
S = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"  # as the argument log names it


class W:
    """An argument made in the test: a wrapper of zorvik.gis.<dotted> around a new object of its
    .NET type."""

    def __init__(self, dotted):
        self.dotted = dotted

    def __repr__(self):
        return "W(%s)" % self.dotted


class E:
    """An argument made in the test: the enumeration member "Enum.MEMBER" of zorvik.gis."""

    def __init__(self, dotted):
        self.dotted = dotted

    def __repr__(self):
        return self.dotted


class Name(str):
    """A keyword name that is a str subclass (same hash and equality as the str)."""


class Fresh:
    """A keyword name made in the test: an exact str equal to `name` that is not interned."""

    def __init__(self, name):
        self.name = name

    def __repr__(self):
        return "Fresh(%s)" % self.name


EMPTY = "**{}"  # kwargs of a case that passes an empty `**{}`


def net_name(dotted):
    modules = {"spatialreferencing": "SpatialReferencing", "geometries": "Geometries"}
    return "Zorvik.Gis." + ".".join(modules.get(part, part) for part in dotted.split("."))


def make(clr, value):
    if isinstance(value, W):
        return clr.tt.gn_wrap(gis_type(clr, value.dotted), clr.new(net_name(value.dotted)))
    if isinstance(value, E):
        enum, member = value.dotted.split(".")
        return getattr(getattr(clr.gis, enum), member)
    if isinstance(value, list):
        return [make(clr, v) for v in value]
    return value


def reached(clr):
    """The member delegates called, with their arguments, as "Type.member(args)"."""
    out = []
    for entry in clr.standin.arg_log():
        host = entry.partition("(")[0].rpartition(".")[0]
        if host in HOSTS:
            out.append(HOSTS[host] + entry[len(host):])
    return out


class Reached:
    """The call reaches exactly `entries` (argument log) and returns `result`."""

    def __init__(self, entries, result=None):
        self.entries = [entries] if isinstance(entries, str) else entries
        self.result = result

    def __repr__(self):
        return "Reached(%r)" % (self.entries,)


class Raised:
    """The call raises exactly `error` (type) whose only argument is `message` (a group: the list
    of its overloads' messages), and reaches no delegate."""

    def __init__(self, error, message):
        self.error, self.messages, self.entries = error, [message], []

    def __repr__(self):
        return "Raised(%s, %r)" % (self.error.__name__, self.messages[0])


class KeysRefused(Raised):
    """A call with a keyword that is not a str: TypeError with `message` where the member gets
    the keywords as a dict, or with CPython's own message where CPython unpacks them before the
    call (the method descriptor's call through the type, today; any route of a vectorcall
    member)."""

    def __init__(self, message):
        super().__init__(TypeError, message)
        self.messages.append("keywords must be strings")


# ---- routes ------------------------------------------------------------------------------------

def source_call(callee, args, kwargs):
    """Source and names of a call of `callee` with `args` and `kwargs` written out: keywords
    that are interned identifiers in the call itself (the names travel with the arguments on the
    stack), others (str subclasses, fresh str, other keys) through `**`."""
    names = {}
    parts = []
    for i, a in enumerate(args):
        names["_a%d" % i] = a
        parts.append("_a%d" % i)
    rest = {}
    if kwargs is EMPTY:
        parts.append("**{}")
    else:
        for i, (k, v) in enumerate(kwargs.items()):
            if type(k) is str and k.isidentifier() and k is sys.intern(k):
                names["_k%d" % i] = v
                parts.append("%s=_k%d" % (k, i))
            else:
                rest[k] = v
        if rest:
            names["_kw"] = rest
            parts.append("**_kw")
    return "%s(%s)" % (callee, ", ".join(parts)), names


def run_source(callee, args, kwargs, namespace):
    text, names = source_call(callee, args, kwargs)
    names.update(namespace)
    return eval(compile(text, "<call>", "eval"), names)


def as_dict(kwargs):
    return {} if kwargs is EMPTY else kwargs


# ---- members and their cases -------------------------------------------------------------------

# Every parameter is required: the parser counts the arguments before it matches names, so a
# keyword that repeats a positional argument, or an unknown one beside all the others, gives
# "takes at most"; an overload group lists each overload's message in the order tried.
CASES = []  # (member id, case id, args, kwargs, outcome)


def cases(member, rows):
    CASES.extend((member,) + row for row in rows)


UTM, MGRS = E("PointFormats.UTM"), E("PointFormats.MGRS")
STRING, LONG = E("AttributeDataType.STRING"), E("AttributeDataType.LONG")

cases("get_value", [
    ("positional", ["v"], {}, Reached('Feature.call_000_GetValue(Zorvik.Gis.Feature, "v")', "value")),
    ("keyword", [], {"attribute_name": "v"}, Reached('Feature.call_000_GetValue(Zorvik.Gis.Feature, "v")', "value")),
    ("none", [None], {}, Reached("Feature.call_000_GetValue(Zorvik.Gis.Feature, null)", "value")),
    ("empty_star_star", ["v"], EMPTY, Reached('Feature.call_000_GetValue(Zorvik.Gis.Feature, "v")', "value")),
    ("str_subclass_name", [], {Name("attribute_name"): "v"},
     Reached('Feature.call_000_GetValue(Zorvik.Gis.Feature, "v")', "value")),
    ("fresh_name", [], {Fresh("attribute_name"): "v"},
     Reached('Feature.call_000_GetValue(Zorvik.Gis.Feature, "v")', "value")),
    ("too_many", ["v", "w"], {}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("too_few", [], {}, Raised(TypeError, "function missing required argument 'attribute_name' (pos 1)")),
    ("too_few_empty_star_star", [], EMPTY,
     Raised(TypeError, "function missing required argument 'attribute_name' (pos 1)")),
    ("duplicate", ["v"], {"attribute_name": "w"}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("duplicate_str_subclass", ["v"], {Name("attribute_name"): "w"},
     Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("unknown", [], {"name": "v"}, Raised(TypeError, "function missing required argument 'attribute_name' (pos 1)")),
    ("unknown_beside", ["v"], {"name": "w"}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("unknown_str_subclass", [], {Name("name"): "v"},
     Raised(TypeError, "function missing required argument 'attribute_name' (pos 1)")),
    ("key_not_str", [], {1: 2}, KeysRefused("function missing required argument 'attribute_name' (pos 1)")),
    ("key_not_str_beside", ["v"], {1: 2}, KeysRefused("function takes at most 1 argument (2 given)")),
    ("wrong_type", [5], {}, Raised(TypeError, "can't build String from 'int'")),
    ("wrong_type_keyword", [], {"attribute_name": b"v"}, Raised(TypeError, "can't build String from 'bytes'")),
])

cases("get_values_list", [
    ("positional", ["a", ",", 2], {}, Reached('Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", 2)')),
    ("keywords", [], {"count": 2, "separator": ",", "attribute_name": "a"},
     Reached('Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", 2)')),
    ("mixed", ["a"], {"count": 2, "separator": ","},
     Reached('Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", 2)')),
    ("mixed_two", ["a", ","], {"count": -2},
     Reached('Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", -2)')),
    ("none", [None, None, 0], {}, Reached("Feature.call_000_GetValuesList(Zorvik.Gis.Feature, null, null, 0)")),
    ("too_many", ["a", ",", 2, 3], {}, Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("too_few", ["a", ","], {}, Raised(TypeError, "function missing required argument 'count' (pos 3)")),
    ("too_few_keywords", [], {"attribute_name": "a", "count": 1},
     Raised(TypeError, "function missing required argument 'separator' (pos 2)")),
    ("duplicate", ["a", ","], {"separator": ";", "count": 1},
     Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("duplicate_first", ["a", ",", 1], {"attribute_name": "b"},
     Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("unknown", ["a", ","], {"count": 1, "limit": 2},
     Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("key_not_str", ["a", ",", 1], {1: 2}, KeysRefused("function takes at most 3 arguments (4 given)")),
    ("str_subclass_names", ["a"], {Name("separator"): ",", Name("count"): 3},
     Reached('Feature.call_000_GetValuesList(Zorvik.Gis.Feature, "a", ",", 3)')),
    ("wrong_type", ["a", ",", "2"], {}, Raised(TypeError, "integer argument expected, got 'str'")),
    ("out_of_range", ["a", ",", 2 ** 31], {}, Raised(OverflowError, "value '2147483648' is out of the INT32 range")),
    ("none_for_int", ["a", ",", None], {}, Raised(TypeError, "integer argument expected, got 'NoneType'")),
    ("bool_for_int", ["a", ",", True], {}, Raised(TypeError, "integer argument expected, got 'bool'")),
])

cases("grow", [
    ("first", [W("Extent")], {}, Reached("Extent.call_000_Grow(Zorvik.Gis.Extent, Zorvik.Gis.Extent)")),
    ("first_none", [None], {}, Reached("Extent.call_000_Grow(Zorvik.Gis.Extent, null)")),
    ("first_keyword", [], {"extent": None}, Reached("Extent.call_000_Grow(Zorvik.Gis.Extent, null)")),
    ("second", [1, 2.5], {}, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2.5)")),
    ("second_keywords", [], {"y": 2, "x": 1}, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)")),
    ("second_mixed", [1], {"y": 2}, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)")),
    ("empty_star_star", [1, 2], EMPTY, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)")),
    ("str_subclass_names", [], {Name("x"): 1, Name("y"): 2}, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, 2)")),
    ("fresh_names", [], {Fresh("y"): 1, Fresh("x"): 2}, Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 2, 1)")),
    ("too_many", [1, 2, 3], {},
     Raised(TypeError, [
        "function takes at most 1 argument (3 given)",
        "function takes at most 2 arguments (3 given)"])),
    ("too_few", [], {},
     Raised(TypeError, [
        "function missing required argument 'extent' (pos 1)",
        "function missing required argument 'x' (pos 1)"])),
    ("duplicate", [1], {"x": 2},
     Raised(TypeError, [
        "function takes at most 1 argument (2 given)",
        "function missing required argument 'y' (pos 2)"])),
    ("unknown", [], {"z": 1},
     Raised(TypeError, [
        "function missing required argument 'extent' (pos 1)",
        "function missing required argument 'x' (pos 1)"])),
    ("both_overloads_keywords", [], {"extent": None, "x": 1},
     Raised(TypeError, [
        "function takes at most 1 keyword argument (2 given)",
        "function missing required argument 'y' (pos 2)"])),
    ("key_not_str", [1, 2], {1: 2},
     KeysRefused([
        "function takes at most 1 argument (3 given)",
        "function takes at most 2 arguments (3 given)"])),
    ("wrong_type", ["s"], {},
     Raised(TypeError, ["can't build Extent value from 'str'", "numeric argument expected, got 'str'"])),
    ("wrong_types", ["s", None], {},
     Raised(TypeError, ["function takes at most 1 argument (2 given)", "numeric argument expected, got 'str'"])),
])

cases("contains", [
    ("first", [1, 2], {}, Reached("Extent.call_000_Contains(Zorvik.Gis.Extent, 1, 2)", True)),
    ("first_keywords", [], {"x": 1.5, "y": -2}, Reached("Extent.call_000_Contains(Zorvik.Gis.Extent, 1.5, -2)", True)),
    ("first_mixed", [1], {"y": 2}, Reached("Extent.call_000_Contains(Zorvik.Gis.Extent, 1, 2)", True)),
    ("second", [W("Extent")], {}, Reached("Extent.call_001_Contains(Zorvik.Gis.Extent, Zorvik.Gis.Extent)", True)),
    ("second_none", [None], {}, Reached("Extent.call_001_Contains(Zorvik.Gis.Extent, null)", True)),
    ("second_keyword", [], {"extent": None}, Reached("Extent.call_001_Contains(Zorvik.Gis.Extent, null)", True)),
    ("third", [W("geometries.Point")], {},
     Reached("Extent.call_002_Contains(Zorvik.Gis.Extent, 0:Zorvik.Gis.Geometries.Point)", True)),
    ("third_keyword", [], {"geometry": None}, Reached("Extent.call_002_Contains(Zorvik.Gis.Extent, 0:null)", True)),
    ("empty_star_star", [None], EMPTY, Reached("Extent.call_001_Contains(Zorvik.Gis.Extent, null)", True)),
    ("str_subclass_name", [], {Name("geometry"): None},
     Reached("Extent.call_002_Contains(Zorvik.Gis.Extent, 0:null)", True)),
    ("fresh_name", [], {Fresh("extent"): None}, Reached("Extent.call_001_Contains(Zorvik.Gis.Extent, null)", True)),
    ("too_many", [1, 2, 3], {},
     Raised(TypeError, [
        "function takes at most 2 arguments (3 given)",
        "function takes at most 1 argument (3 given)",
        "function takes at most 1 argument (3 given)"])),
    ("too_few", [], {},
     Raised(TypeError, [
        "function missing required argument 'x' (pos 1)",
        "function missing required argument 'extent' (pos 1)",
        "function missing required argument 'geometry' (pos 1)"])),
    ("duplicate", [1], {"x": 2},
     Raised(TypeError, [
        "function missing required argument 'y' (pos 2)",
        "function takes at most 1 argument (2 given)",
        "function takes at most 1 argument (2 given)"])),
    ("unknown", [], {"point": None},
     Raised(TypeError, [
        "function missing required argument 'x' (pos 1)",
        "function missing required argument 'extent' (pos 1)",
        "function missing required argument 'geometry' (pos 1)"])),
    ("key_not_str", [None], {1: 2},
     KeysRefused([
        "numeric argument expected, got 'NoneType'",
        "function takes at most 1 argument (2 given)",
        "function takes at most 1 argument (2 given)"])),
    ("wrong_type", ["s"], {},
     Raised(TypeError, [
        "numeric argument expected, got 'str'",
        "can't build Extent value from 'str'",
        "can't build IGeometry value from 'str'"])),
    ("wrong_types", [None, None], {},
     Raised(TypeError, [
        "numeric argument expected, got 'NoneType'",
        "function takes at most 1 argument (2 given)",
        "function takes at most 1 argument (2 given)"])),
])

cases("normalize", [
    ("no_arguments", [], {}, Reached("Extent.call_000_Normalize(Zorvik.Gis.Extent)")),
    ("empty_star_star", [], EMPTY, Reached("Extent.call_000_Normalize(Zorvik.Gis.Extent)")),
    ("positional", [1], {}, Raised(TypeError, "Extent.normalize() takes no arguments (1 given)")),
    ("none", [None], {}, Raised(TypeError, "Extent.normalize() takes no arguments (1 given)")),
    ("keyword", [], {"x": 1}, Raised(TypeError, "Extent.normalize() takes no keyword arguments")),
    ("key_not_str", [], {1: 2}, KeysRefused("keywords must be strings")),
])

cases("rounding", [
    ("positional", [3], {}, Reached("PrecisionModel.call_000_Rounding(3)")),
    ("keyword", [], {"significant_digits": -3}, Reached("PrecisionModel.call_000_Rounding(-3)")),
    ("empty_star_star", [3], EMPTY, Reached("PrecisionModel.call_000_Rounding(3)")),
    ("str_subclass_name", [], {Name("significant_digits"): 3}, Reached("PrecisionModel.call_000_Rounding(3)")),
    ("too_many", [1, 2], {}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("too_few", [], {}, Raised(TypeError, "function missing required argument 'significant_digits' (pos 1)")),
    ("duplicate", [1], {"significant_digits": 2}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("unknown", [], {"digits": 1},
     Raised(TypeError, "function missing required argument 'significant_digits' (pos 1)")),
    ("key_not_str", [1], {1: 2}, KeysRefused("function takes at most 1 argument (2 given)")),
    ("none", [None], {}, Raised(TypeError, "integer argument expected, got 'NoneType'")),
    ("wrong_type", [1.5], {}, Raised(TypeError, "integer argument expected, got 'float'")),
    ("out_of_range", [-2 ** 31 - 1], {}, Raised(OverflowError, "value '-2147483649' is out of the INT32 range")),
])

cases("as_point_text", [
    ("first", [1.5, 2, MGRS], {}, Reached("GeoConvert.call_000_AsPointText(1.5, 2, 4)", "lat-long")),
    ("first_keywords", [], {"format": UTM, "longitude": 2.0, "latitude": 1},
     Reached("GeoConvert.call_000_AsPointText(1, 2, 9)", "lat-long")),
    ("first_mixed", [1.5], {"longitude": 2, "format": UTM},
     Reached("GeoConvert.call_000_AsPointText(1.5, 2, 9)", "lat-long")),
    ("second", [None, UTM], {}, Reached("GeoConvert.call_001_AsPointText(0:null, 9)", "point")),
    ("second_keywords", [], {"format": UTM, "point": None},
     Reached("GeoConvert.call_001_AsPointText(0:null, 9)", "point")),
    ("second_point", [W("geometries.Point")], {"format": MGRS},
     Reached("GeoConvert.call_001_AsPointText(0:Zorvik.Gis.Geometries.Point, 4)", "point")),
    ("empty_star_star", [None, UTM], EMPTY, Reached("GeoConvert.call_001_AsPointText(0:null, 9)", "point")),
    ("str_subclass_names", [], {Name("point"): None, Name("format"): UTM},
     Reached("GeoConvert.call_001_AsPointText(0:null, 9)", "point")),
    ("too_many", [1.0, 2.0, UTM, 4], {},
     Raised(TypeError, [
        "function takes at most 3 arguments (4 given)",
        "function takes at most 2 arguments (4 given)"])),
    ("too_few", [], {},
     Raised(TypeError, [
        "function missing required argument 'latitude' (pos 1)",
        "function missing required argument 'point' (pos 1)"])),
    ("duplicate", [1.0, 2.0], {"latitude": 1.0, "format": UTM},
     Raised(TypeError, [
        "function takes at most 3 arguments (4 given)",
        "function takes at most 2 arguments (4 given)"])),
    ("unknown", [None], {"style": UTM},
     Raised(TypeError, [
        "numeric argument expected, got 'NoneType'",
        "function missing required argument 'format' (pos 2)"])),
    ("key_not_str", [None, UTM], {1: 2},
     KeysRefused([
        "numeric argument expected, got 'NoneType'",
        "function takes at most 2 arguments (3 given)"])),
    ("wrong_type", [1.0, 2.0, 4], {},
     Raised(TypeError, [
        "can't build PointFormats value from 'int'",
        "function takes at most 2 arguments (3 given)"])),
    ("none_for_double", [None, None, UTM], {},
     Raised(TypeError, [
        "numeric argument expected, got 'NoneType'",
        "function takes at most 2 arguments (3 given)"])),
])

# The mixed method read through the type: its static half.
cases("is_equivalent_static", [
    ("positional", [W(SRS), W(SRS)], {},
     Reached("SpatialReferenceSystem.call_000_IsEquivalent(%s, %s)" % (S, S), True)),
    ("keywords", [], {"srs2": None, "srs1": W(SRS)},
     Reached("SpatialReferenceSystem.call_000_IsEquivalent(%s, null)" % S, True)),
    ("mixed", [None], {"srs2": W(SRS)}, Reached("SpatialReferenceSystem.call_000_IsEquivalent(null, %s)" % S, True)),
    ("none", [None, None], {}, Reached("SpatialReferenceSystem.call_000_IsEquivalent(null, null)", True)),
    ("empty_star_star", [None, None], EMPTY, Reached("SpatialReferenceSystem.call_000_IsEquivalent(null, null)", True)),
    ("str_subclass_names", [], {Name("srs1"): None, Name("srs2"): None},
     Reached("SpatialReferenceSystem.call_000_IsEquivalent(null, null)", True)),
    ("too_many", [None, None, None], {}, Raised(TypeError, "function takes at most 2 arguments (3 given)")),
    ("too_few", [None], {}, Raised(TypeError, "function missing required argument 'srs2' (pos 2)")),
    ("duplicate", [None, None], {"srs1": None}, Raised(TypeError, "function takes at most 2 arguments (3 given)")),
    ("unknown", [None, None], {"other": None}, Raised(TypeError, "function takes at most 2 arguments (3 given)")),
    ("key_not_str", [None, None], {1: 2}, KeysRefused("function takes at most 2 arguments (3 given)")),
    ("wrong_type", [None, 5], {}, Raised(TypeError, "can't build SpatialReferenceSystem value from 'int'")),
])

# ... and read through an instance: its instance half.
cases("is_equivalent", [
    ("positional", [W(SRS)], {}, Reached("SpatialReferenceSystem.call_001_IsEquivalent(%s, %s)" % (S, S), True)),
    ("keyword", [], {"other": W(SRS)}, Reached("SpatialReferenceSystem.call_001_IsEquivalent(%s, %s)" % (S, S), True)),
    ("none", [None], {}, Reached("SpatialReferenceSystem.call_001_IsEquivalent(%s, null)" % S, True)),
    ("empty_star_star", [None], EMPTY, Reached("SpatialReferenceSystem.call_001_IsEquivalent(%s, null)" % S, True)),
    ("str_subclass_name", [], {Name("other"): None},
     Reached("SpatialReferenceSystem.call_001_IsEquivalent(%s, null)" % S, True)),
    ("too_many", [None, None], {}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("too_few", [], {}, Raised(TypeError, "function missing required argument 'other' (pos 1)")),
    ("duplicate", [None], {"other": None}, Raised(TypeError, "function takes at most 1 argument (2 given)")),
    ("unknown", [], {"srs1": None}, Raised(TypeError, "function missing required argument 'other' (pos 1)")),
    ("key_not_str", [None], {1: 2}, KeysRefused("function takes at most 1 argument (2 given)")),
    ("wrong_type", ["srs"], {}, Raised(TypeError, "can't build SpatialReferenceSystem value from 'str'")),
])

cases("Extent", [
    ("first", [], {}, Reached("Extent.ctor_000_Extent()")),
    ("first_empty_star_star", [], EMPTY, Reached("Extent.ctor_000_Extent()")),
    ("second", [W(SRS)], {}, Reached("Extent.ctor_001_Extent(%s)" % S)),
    ("second_keyword", [], {"srs": None}, Reached("Extent.ctor_001_Extent(null)")),
    ("third", [1, 2.5, -3, 1e100, None], {}, Reached("Extent.ctor_002_Extent(1, 2.5, -3, 1e+100, null)")),
    ("third_keywords", [], {"y_max": 4, "x_max": 3, "y_min": 2, "x_min": 1, "srs": None},
     Reached("Extent.ctor_002_Extent(1, 2, 3, 4, null)")),
    ("third_mixed", [1, 2], {"srs": None, "y_max": 4, "x_max": 3}, Reached("Extent.ctor_002_Extent(1, 2, 3, 4, null)")),
    ("str_subclass_name", [], {Name("srs"): None}, Reached("Extent.ctor_001_Extent(null)")),
    ("too_many", [1, 2, 3, 4, None, 6], {},
     Raised(TypeError, [
        "function takes at most 0 arguments (6 given)",
        "function takes at most 1 argument (6 given)",
        "function takes at most 5 arguments (6 given)"])),
    ("too_few", [1, 2, 3, 4], {},
     Raised(TypeError, [
        "function takes at most 0 arguments (4 given)",
        "function takes at most 1 argument (4 given)",
        "function missing required argument 'srs' (pos 5)"])),
    ("duplicate", [1], {"x_min": 1},
     Raised(TypeError, [
        "function takes at most 0 arguments (2 given)",
        "function takes at most 1 argument (2 given)",
        "function missing required argument 'y_min' (pos 2)"])),
    ("unknown", [], {"z": 1},
     Raised(TypeError, [
        "function takes at most 0 keyword arguments (1 given)",
        "function missing required argument 'srs' (pos 1)",
        "function missing required argument 'x_min' (pos 1)"])),
    ("key_not_str", [], {1: 2},
     KeysRefused([
        "function takes at most 0 keyword arguments (1 given)",
        "function missing required argument 'srs' (pos 1)",
        "function missing required argument 'x_min' (pos 1)"])),
    ("wrong_type", ["s"], {},
     Raised(TypeError, [
        "function takes at most 0 arguments (1 given)",
        "can't build SpatialReferenceSystem value from 'str'",
        "numeric argument expected, got 'str'"])),
])

cases("FeatureAttribute", [
    ("first", ["a", STRING], {}, Reached('FeatureAttribute.ctor_000_FeatureAttribute("a", 8)')),
    ("first_keywords", [], {"data_type": LONG, "name": "a"},
     Reached('FeatureAttribute.ctor_000_FeatureAttribute("a", 1)')),
    ("second", [None, LONG, True], {}, Reached("FeatureAttribute.ctor_001_FeatureAttribute(null, 1, 1)")),
    ("second_mixed", ["b"], {"can_be_null": False, "data_type": STRING},
     Reached('FeatureAttribute.ctor_001_FeatureAttribute("b", 8, 0)')),
    ("empty_star_star", ["a", STRING], EMPTY, Reached('FeatureAttribute.ctor_000_FeatureAttribute("a", 8)')),
    ("str_subclass_names", [], {Name("name"): "a", Name("data_type"): STRING},
     Reached('FeatureAttribute.ctor_000_FeatureAttribute("a", 8)')),
    ("fresh_names", ["a"], {Fresh("data_type"): STRING}, Reached('FeatureAttribute.ctor_000_FeatureAttribute("a", 8)')),
    ("too_many", ["a", STRING, True, 1], {},
     Raised(TypeError, [
        "function takes at most 2 arguments (4 given)",
        "function takes at most 3 arguments (4 given)"])),
    ("too_few", [], {},
     Raised(TypeError, [
        "function missing required argument 'name' (pos 1)",
        "function missing required argument 'name' (pos 1)"])),
    ("duplicate", ["a"], {"name": "b", "data_type": STRING},
     Raised(TypeError, [
        "function takes at most 2 arguments (3 given)",
        "function missing required argument 'can_be_null' (pos 3)"])),
    ("unknown", ["a", STRING], {"nullable": True},
     Raised(TypeError, [
        "function takes at most 2 arguments (3 given)",
        "function missing required argument 'can_be_null' (pos 3)"])),
    ("key_not_str", ["a", STRING], {1: 2},
     KeysRefused([
        "function takes at most 2 arguments (3 given)",
        "function missing required argument 'can_be_null' (pos 3)"])),
    ("wrong_type", ["a", 0], {},
     Raised(TypeError, [
        "can't build AttributeDataType value from 'int'",
        "can't build AttributeDataType value from 'int'"])),
    ("wrong_bool", ["a", STRING, 1], {},
     Raised(TypeError, ["function takes at most 2 arguments (3 given)", "can't build bool from 'int'"])),
])

cases("MultiStreamPath", [
    ("positional", ["e", ["f"], []], {}, Reached('MultiStreamPath.ctor_000_MultiStreamPath("e", 2:py, 2:py)')),
    ("keywords", [], {"streams": None, "file_names": None, "entry_file_name": "e"},
     Reached('MultiStreamPath.ctor_000_MultiStreamPath("e", 0:null, 0:null)')),
    ("mixed", ["e"], {"streams": [], "file_names": []},
     Reached('MultiStreamPath.ctor_000_MultiStreamPath("e", 2:py, 2:py)')),
    ("empty_star_star", ["e", None, None], EMPTY,
     Reached('MultiStreamPath.ctor_000_MultiStreamPath("e", 0:null, 0:null)')),
    ("str_subclass_names", ["e"], {Name("file_names"): None, Name("streams"): None},
     Reached('MultiStreamPath.ctor_000_MultiStreamPath("e", 0:null, 0:null)')),
    ("too_many", ["e", None, None, None], {}, Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("too_few", ["e"], {}, Raised(TypeError, "function missing required argument 'file_names' (pos 2)")),
    ("duplicate", ["e", None, None], {"entry_file_name": "f"},
     Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("unknown", ["e", None, None], {"mode": 1}, Raised(TypeError, "function takes at most 3 arguments (4 given)")),
    ("key_not_str", ["e", None, None], {1: 2}, KeysRefused("function takes at most 3 arguments (4 given)")),
    ("wrong_type", [1, None, None], {}, Raised(TypeError, "can't build String from 'int'")),
])


# ---- values on both sides of the converters' boundaries ----------------------------------------
# Each value once positionally and once by keyword: an int32, double or str parameter takes an exact
# int, float or str on a path of its own, every other value on the general one; both must agree.

class Small(enum.IntEnum):
    A = 7


class Bits(enum.IntFlag):
    X = 1
    Y = 2


class Int(int):
    """An int subclass that is no enumeration."""


class Float(float):
    pass


class Text(str):
    pass


TOO_LARGE = (OverflowError, "Python int too large to convert to C long")

# (id, value, what .NET is given as the argument log writes it, or (exception type, message))
INT32_VALUES = [
    ("max", 2 ** 31 - 1, "2147483647"),
    ("min", -2 ** 31, "-2147483648"),
    ("above_max", 2 ** 31, (OverflowError, "value '2147483648' is out of the INT32 range")),
    ("below_min", -2 ** 31 - 1, (OverflowError, "value '-2147483649' is out of the INT32 range")),
    ("int64_min", -2 ** 63, (OverflowError, "value '-9223372036854775808' is out of the INT32 range")),
    ("above_int64", 2 ** 63, TOO_LARGE),
    ("below_int64", -2 ** 63 - 1, TOO_LARGE),
    ("huge", 2 ** 100, TOO_LARGE),
    ("int_enum", Small.A, "7"),
    ("int_flag", Bits.X | Bits.Y, "3"),
    ("bool", True, (TypeError, "integer argument expected, got 'bool'")),
    ("int_subclass", Int(5), (TypeError, "integer argument expected, got 'Int'")),
    ("float", 1.0, (TypeError, "integer argument expected, got 'float'")),
]

DOUBLE_VALUES = [
    ("float", 2.5, "2.5"),
    ("negative_zero", -0.0, "-0"),
    ("float_subclass", Float(2.5), "2.5"),
    ("int", 1, "1"),
    ("int_enum", Small.A, "7"),
    ("int_above_int64", 2 ** 63, "9223372036854775808"),
    ("int_uint64_max", 2 ** 64 - 1, "18446744073709551616"),
    ("int_above_uint64", 2 ** 64, (OverflowError, "int too big to convert")),
    ("int_below_int64", -2 ** 63 - 1, (OverflowError, "can't convert negative int to unsigned")),
    ("int_subclass", Int(3), (TypeError, "numeric argument expected, got 'Int'")),
    ("bool", True, (TypeError, "numeric argument expected, got 'bool'")),
    ("none", None, (TypeError, "numeric argument expected, got 'NoneType'")),
    ("str", "2", (TypeError, "numeric argument expected, got 'str'")),
]

STRING_VALUES = [
    ("empty", "", '""'),
    ("latin1", "\xe9", '"\xe9"'),
    ("astral", "\U0001d11e", '"\U0001d11e"'),
    ("str_subclass", Text("sub"), '"sub"'),
    ("empty_subclass", Text(""), '""'),
    ("none", None, "null"),
    ("bytes", b"x", (TypeError, "can't build String from 'bytes'")),
    ("int", 5, (TypeError, "can't build String from 'int'")),
]


def value_cases(member, keyword, values, reached, refused=None):
    """Rows "value_<id>_positional" and "value_<id>_keyword" for each of `values`: the value as the
    `keyword` argument; reached(logged) is the argument log of a call that reaches .NET, and
    refused(form, error, message) the outcome of a refusal (default: that error itself)."""
    rows = []
    for name, value, outcome in values:
        for form, args, kwargs in (("positional", [value], {}), ("keyword", [], {keyword: value})):
            if isinstance(outcome, str):
                expected = Reached(reached(outcome), "value" if member == "get_value" else None)
            elif refused is None:
                expected = Raised(*outcome)
            else:
                expected = refused(form, *outcome)
            rows.append(("value_%s_%s" % (name, form), args, kwargs, expected))
    cases(member, rows)


value_cases("rounding", "significant_digits", INT32_VALUES, "PrecisionModel.call_000_Rounding(%s)".__mod__)
value_cases("grow_x", "value", DOUBLE_VALUES, "Extent.call_000_GrowX(Zorvik.Gis.Extent, %s)".__mod__)
value_cases("get_value", "attribute_name", STRING_VALUES, "Feature.call_000_GetValue(Zorvik.Gis.Feature, %s)".__mod__)


def grow_refused(form, error, message):
    """Extent.grow (extent) / (x, y) given x=1 and a refused y: the first overload takes one
    argument at most, the second gives the converter's message."""
    first = "function takes at most 1 %s (2 given)" % ("argument" if form == "positional" else "keyword argument")
    return Raised(TypeError, [first, message])


def grow_cases():
    rows = []
    for name, value, outcome in DOUBLE_VALUES:
        for form, args, kwargs in (("positional", [1, value], {}), ("keyword", [], {"x": 1, "y": value})):
            if isinstance(outcome, str):
                expected = Reached("Extent.call_001_Grow(Zorvik.Gis.Extent, 1, %s)" % outcome)
            else:
                expected = grow_refused(form, *outcome)
            rows.append(("value_%s_%s" % (name, form), args, kwargs, expected))
    cases("grow", rows)


grow_cases()


# ---- members -----------------------------------------------------------------------------------


class Method:
    """A method under test: `name` of zorvik.gis.<owner>, read from an instance made by the test
    or, `static`, from the type (and once from an instance made without a constructor); `answers`
    {delegate: value} are what its host's delegates return."""

    def __init__(self, owner, name, static=False, answers=None, mixed=False):
        self.owner, self.name, self.static, self.answers = owner, name, static, answers or {}
        self.routes = list(METHOD_ROUTES)
        if not mixed:  # a mixed method gives its other half through the type or an instance
            self.routes += ["instance"] if static else ["type", "type_star"]

    def run(self, clr, route, args, kwargs):
        owner = gis_type(clr, self.owner)
        obj = owner if self.static else make(clr, W(self.owner))
        clear(clr)
        if route == "instance":
            return run_source("_o." + self.name, args, kwargs, {"_o": owner.__new__(owner)})
        if route == "type":
            return run_source("_t." + self.name, [obj] + list(args), kwargs, {"_t": owner})
        if route == "type_star":
            return getattr(owner, self.name)(obj, *args, **as_dict(kwargs))
        return METHOD_ROUTES[route](obj, self.name, args, kwargs)


# route(obj, name, args, kwargs): the member `name` read from `obj` and called.
METHOD_ROUTES = {
    "call": lambda obj, name, args, kwargs: run_source("_o." + name, args, kwargs, {"_o": obj}),
    "star": lambda obj, name, args, kwargs: getattr(obj, name)(*args, **as_dict(kwargs)),
    "partial": lambda obj, name, args, kwargs: functools.partial(getattr(obj, name), *args[:1])(
        *args[1:], **as_dict(kwargs)),
    "partial_keywords": lambda obj, name, args, kwargs: functools.partial(getattr(obj, name), **as_dict(kwargs))(
        *args),
    "bound": lambda obj, name, args, kwargs: run_source("_m", args, kwargs, {"_m": getattr(obj, name)}),
    "getattr": lambda obj, name, args, kwargs: run_source("getattr(_o, %r)" % name, args, kwargs, {"_o": obj}),
}


class Constructor:
    """The constructors of zorvik.gis.<owner>; `first` are arguments a constructor takes, for
    the route that calls __init__ a second time."""

    routes = ["call", "star", "type_call", "partial", "new_init", "type_init", "again"]

    def __init__(self, owner, first=()):
        self.owner, self.first, self.answers = owner, list(first), {}

    def run(self, clr, route, args, kwargs):
        t = gis_type(clr, self.owner)
        if route == "again":
            obj = t(*make(clr, self.first))
        clear(clr)
        if route == "call":
            return run_source("_t", args, kwargs, {"_t": t})
        if route == "star":
            return t(*args, **as_dict(kwargs))
        if route == "type_call":
            return run_source("type.__call__", [t] + list(args), kwargs, {})
        if route == "partial":
            return functools.partial(t, *args[:1])(*args[1:], **as_dict(kwargs))
        if route != "again":
            obj = t.__new__(t)
        held = clr.tt.handle(obj)
        try:
            if route == "type_init":
                assert t.__init__(obj, *args, **as_dict(kwargs)) is None
            else:
                assert run_source("_o.__init__", args, kwargs, {"_o": obj}) is None
        except Exception:
            assert clr.tt.handle(obj) == held  # a failed __init__ keeps what the object held
            raise
        return obj


MEMBERS = {
    "get_value": Method("Feature", "get_value", answers={"call_000_GetValue": "value"}),
    "get_values_list": Method("Feature", "get_values_list"),
    "grow": Method("Extent", "grow"),
    "contains": Method("Extent", "contains", answers={"call_%03d_Contains" % i: True for i in range(3)}),
    "normalize": Method("Extent", "normalize"),
    "grow_x": Method("Extent", "grow_x"),
    "rounding": Method("PrecisionModel", "rounding", static=True),
    "as_point_text": Method("GeoConvert", "as_point_text", static=True,
                            answers={"call_000_AsPointText": "lat-long", "call_001_AsPointText": "point"}),
    "is_equivalent_static": Method(SRS, "is_equivalent", static=True, mixed=True,
                                   answers={"call_000_IsEquivalent": True}),
    # read through an instance, the instance half; through the type, the static half (above)
    "is_equivalent": Method(SRS, "is_equivalent", mixed=True,
                            answers={"call_001_IsEquivalent": True}),
    "Extent": Constructor("Extent"),
    "FeatureAttribute": Constructor("FeatureAttribute", ["a", STRING]),
    "MultiStreamPath": Constructor("MultiStreamPath", ["e", None, None]),
}


def perform(clr, member, route, args, kwargs):
    """("returned", result, reached) or ("raised", exception, reached) of one call."""
    m = MEMBERS[member]
    host = HOST[m.owner.split(".")[-1]]
    for delegate, value in m.answers.items():
        clr.script(host, delegate, value)
    args = make(clr, args)
    if kwargs is not EMPTY:
        kwargs = {"".join(k.name) if isinstance(k, Fresh) else k: make(clr, v) for k, v in kwargs.items()}
    try:
        result = m.run(clr, route, args, kwargs)
    except Exception as e:
        e.__traceback__ = None
        return "raised", e, reached(clr)
    return "returned", result, reached(clr)


FORMS = [(member, case, route, args, kwargs, outcome)
         for member, case, args, kwargs, outcome in CASES for route in MEMBERS[member].routes]


@pytest.mark.parametrize("member, case, route, args, kwargs, outcome", FORMS,
                         ids=["%s-%s-%s" % f[:3] for f in FORMS])
def test_call_form(clr, member, case, route, args, kwargs, outcome):
    m = MEMBERS[member]
    kind, value, entries = perform(clr, member, route, args, kwargs)
    if isinstance(outcome, Raised):
        assert kind == "raised", value
        assert type(value) is outcome.error and len(value.args) == 1 and value.args[0] in outcome.messages
        assert entries == outcome.entries
        return
    assert kind == "returned", value
    assert entries == outcome.entries
    if isinstance(m, Constructor):
        t = gis_type(clr, m.owner)
        assert type(value) is t
        assert clr.standin.object_info(clr.tt.handle(value))["type_name"] == net_name(m.owner)
    else:
        assert value == outcome.result and type(value) is type(outcome.result)
