"""Overload groups whose speculative overloads take a class: an argument such an overload refuses
(a wrapper .NET reports not assignable, or no wrapper at all) lets a later overload run with .NET
asked once, and when every overload fails the group's list holds each overload's own message;
a .NET error of the question; the references of refused objects. The interface converter follows
a type's "_additional_interfaces" set as it is now. Constructors of a group type whose host cannot
bind."""

import gc
import re
import sys

import pytest

from support import BOOM, binding_chain, clear, gis_type, unbound_class_host

# hash of an interop type name -> the short name the tests give it
HOSTS = {
    "FD1D736E": "Extent", "DD21683A": "SpatialReferenceSystem", "A2577A3F": "IGeometry",
    "8BD2869A": "Geometry", "43D8EB53": "FeaturesSequence", "EED2800E": "AbstractPath",
    "A5502022": "InMemoryDriver", "1DB1EEFC": "DriverOptions", "139CDFC6": "GeoPackageOptions",
    "E180511F": "GeoPackageDataset", "E99BB374": "Arc", "5BD10E08": "FileDriver", "77F1A941": "Feature",
}
EXTENT_HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Extent_FD1D736E"
FEATURES_HOST = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Features_43D8EB53"
INTEROP = re.compile(r"^\S*\.WrpCs_\w+?_([0-9A-F]{8})\.(.*)$")
GEOPACKAGE_OPTIONS = "Zorvik.Gis.Formats.GeoPackage.GeoPackageOptions"
IGEOMETRY = "Zorvik.Gis.Geometries.IGeometry"


def short(entry):
    m = INTEROP.match(entry)
    return "%s.%s" % (HOSTS.get(m.group(1), m.group(1)), m.group(2)) if m else entry


def calls(clr):
    return [short(e) for e in clr.standin.call_log()]


def logged(clr):
    return [short(e) for e in clr.standin.arg_log()]


def wrap(clr, dotted, clr_name, assignable=()):
    return clr.tt.gn_wrap(gis_type(clr, dotted), clr.new(clr_name, assignable=list(assignable)))


def extent(clr):
    return wrap(clr, "Extent", "Zorvik.Gis.Extent")


def point(clr):
    return wrap(clr, "geometries.Point", "Zorvik.Gis.Geometries.Point")


def srs(clr):
    return wrap(clr, "spatialreferencing.SpatialReferenceSystem",
                "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem")


def foreign(clr, assignable=()):
    """A NodeLink wrapper around a .NET object that .NET reports assignable to `assignable` only."""
    return wrap(clr, "NodeLink", "Zorvik.Gis.Elsewhere", assignable)


def dataset(clr):
    import zorvik.gis.formats.geopackage  # noqa: F401
    return wrap(clr, "formats.geopackage.GeoPackageDataset", "Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset")


def arc(clr):
    import zorvik.gis.common.formats.mapinfo.graphicalobjects  # noqa: F401
    return wrap(clr, "common.formats.mapinfo.graphicalobjects.Arc",
                "Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.Arc")


def in_memory(clr):
    import zorvik.gis.formats.inmemory  # noqa: F401
    return wrap(clr, "formats.inmemory.InMemoryDriver", "Zorvik.Gis.Formats.InMemory.InMemoryDriver")


class Plain:
    pass


# Python objects no class converter takes, each refused without .NET
NON_WRAPPERS = {
    "list": lambda: [1],
    "dict": lambda: {"a": 1},
    "object": object,
    "instance": Plain,
    "non_ascii_class": type("Gr\u00f6\u00dfe\u03a9", (), {}),
    "long_class_name": type("L" * 600, (), {}),  # longer than the message's own buffer
}


# ---- a later overload succeeds ------------------------------------------------------------------

# GeoPackageDataset.open_layer_at (int, DriverOptions) / (int, GeoPackageOptions) given a wrapper
# .NET reports a GeoPackageOptions only
OPENED_AT = (["DriverOptions.btp_IsAssignable", "GeoPackageOptions.btp_IsAssignable",
              "GeoPackageDataset.call_001_OpenLayerAt"],
             "GeoPackageDataset.call_001_OpenLayerAt(Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset, 1, "
             "Zorvik.Gis.Elsewhere)")

# id: (call(clr) -> (callable, args, kwargs), the delegates called, the member's argument log)
SUCCEEDS = {
    "extent_contains_point": (
        lambda clr: (extent(clr).contains, [point(clr)], {}),
        ["Extent.btp_IsAssignable", "Extent.call_002_Contains"],
        "Extent.call_002_Contains(Zorvik.Gis.Extent, 0:Zorvik.Gis.Geometries.Point)"),
    "extent_intersects_point": (
        lambda clr: (extent(clr).intersects, [point(clr)], {}),
        ["Extent.btp_IsAssignable", "Extent.call_001_Intersects"],
        "Extent.call_001_Intersects(Zorvik.Gis.Extent, 0:Zorvik.Gis.Geometries.Point)"),
    "point_within_point": (
        lambda clr: (point(clr).within, [point(clr)], {}),
        ["Extent.btp_IsAssignable", "Geometry.call_001_Within"],
        "Geometry.call_001_Within(Zorvik.Gis.Geometries.Point, 0:Zorvik.Gis.Geometries.Point)"),
    # the interface overload between the two class ones asks .NET too, and refuses
    "where_intersects_extent": (
        lambda clr: (wrap(clr, "FeaturesSequence", "Zorvik.Gis.FeaturesSequence").where_intersects,
                     [extent(clr)], {}),
        ["FeaturesSequence.btp_IsAssignable", "IGeometry.btp_IsAssignable",
         "FeaturesSequence.call_002_WhereIntersects"],
        "FeaturesSequence.call_002_WhereIntersects(Zorvik.Gis.FeaturesSequence, Zorvik.Gis.Extent)"),
    "create_layer_srs": (
        lambda clr: (in_memory(clr).create_layer, [srs(clr)], {}),
        ["AbstractPath.btp_IsAssignable", "FeaturesSequence.btp_IsAssignable", "InMemoryDriver.call_002_CreateLayer"],
        "InMemoryDriver.call_002_CreateLayer(Zorvik.Gis.Formats.InMemory.InMemoryDriver, "
        "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem)"),
    # the refused argument is the second one, after an int the overload converted
    "open_layer_at_positional": (
        lambda clr: (dataset(clr).open_layer_at, [1, foreign(clr, [GEOPACKAGE_OPTIONS])], {}),
        *OPENED_AT),
    "open_layer_at_keywords": (
        lambda clr: (dataset(clr).open_layer_at, [], {"options": foreign(clr, [GEOPACKAGE_OPTIONS]), "index": 1}),
        *OPENED_AT),
    "open_layer_at_mixed": (
        lambda clr: (dataset(clr).open_layer_at, [1], {"options": foreign(clr, [GEOPACKAGE_OPTIONS])}),
        *OPENED_AT),
    "arc_equals_foreign": (
        lambda clr: (arc(clr).equals, [foreign(clr)], {}),
        ["Arc.btp_IsAssignable", "Arc.call_001_Equals"],
        "Arc.call_001_Equals(Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.Arc, 1:Zorvik.Gis.Elsewhere)"),
}
SUCCEEDS["arc_equals_list"] = (
    lambda clr: (arc(clr).equals, [[1]], {}),
    ["Arc.call_001_Equals"],
    "Arc.call_001_Equals(Zorvik.Gis.Common.Formats.MapInfo.GraphicalObjects.Arc, 15:py)")


@pytest.mark.parametrize("case", list(SUCCEEDS))
def test_a_later_overload_runs_after_a_refused_class_argument(clr, case):
    make, asked, entry = SUCCEEDS[case]
    fn, args, kwargs = make(clr)
    for _ in range(2):  # nothing of the first call stays for the second
        clear(clr)
        fn(*args, **kwargs)
        assert calls(clr) == asked
        assert logged(clr) == [entry]


def test_a_single_method_after_a_recorded_refusal_still_raises(clr):
    e, a = extent(clr), arc(clr)
    for value in ([1], foreign(clr)):
        a.equals(value)  # the group records the class overload's refusal
        with pytest.raises(TypeError) as info:
            e.equals(value)
        t = "list" if isinstance(value, list) else "zorvik.gis.NodeLink"
        assert info.value.args == (cant("Extent", t),)
        with pytest.raises(TypeError) as info:
            e.get_transformed(value)
        assert str(info.value).startswith("can't build SpatialReferenceSystem value from ")


# ---- every overload fails -----------------------------------------------------------------------

def numeric(t):
    return "numeric argument expected, got '%s'" % t


def cant(name, t):
    return "can't build %s value from '%s'" % (name, t)


# id: (value(clr) -> (the argument, its type's name, whether it is a wrapper .NET is asked about))
VALUES = {name: (lambda clr, make=make: (make(), make.__name__ if isinstance(make, type) else type(make()).__name__,
                                         False))
          for name, make in NON_WRAPPERS.items()}
VALUES["point"] = lambda clr: (point(clr), "zorvik.gis.geometries.Point", True)
VALUES["foreign"] = lambda clr: (foreign(clr), "zorvik.gis.NodeLink", True)


@pytest.mark.parametrize("value", list(VALUES))
def test_every_overload_failing_gives_each_overloads_own_message(clr, value):
    v, t, wrapper = VALUES[value](clr)
    e = extent(clr)
    alone = {}
    for name, single in (("Extent", e.equals), ("SpatialReferenceSystem", e.get_transformed)):
        with pytest.raises(TypeError) as info:
            single(v)
        alone[name] = str(info.value)
        assert alone[name] == cant(name, t)
    groups = [
        # (call, messages, the assignability questions)
        (lambda: e.grow(v), [alone["Extent"], numeric(t)], ["Extent.btp_IsAssignable"]),
        (lambda: clr.gis.Extent(v), ["function takes at most 0 arguments (1 given)", alone["SpatialReferenceSystem"],
                                     numeric(t)], ["SpatialReferenceSystem.btp_IsAssignable"]),
    ]
    if value != "point":  # a point is an IGeometry
        groups += [
            (lambda: e.contains(v), [numeric(t), alone["Extent"], cant("IGeometry", t)],
             ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable"]),
            (lambda: e.intersects(v), [alone["Extent"], cant("IGeometry", t)],
             ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable"]),
        ]
    if value not in ("list", "point", "foreign"):  # the object overload takes lists and wrappers
        a = arc(clr)
        groups.append((lambda: a.equals(v), [cant("Arc", t), "unknown variant type"], []))
    for call, messages, asked in groups:
        for _ in range(2):
            clear(clr)
            with pytest.raises(TypeError) as info:
                call()
            assert type(info.value) is TypeError and info.value.args == (messages,)
            assert info.value.__cause__ is None
            assert calls(clr) == (asked if wrapper else [])


@pytest.mark.parametrize("form", ["positional", "keywords"])
def test_net_is_asked_once_per_candidate_that_takes_the_argument(clr, form):
    e = extent(clr)
    open_ = clr.gis.VectorLayer.open
    clear(clr)
    with pytest.raises(TypeError) as info:
        open_("p", e) if form == "positional" else open_(driver=e, path="p")
    assert info.value.args == ([cant("FileDriver", "zorvik.gis.Extent"), cant("AbstractPath", "str")] * 2,)
    # the first and third overloads take (str, FileDriver): each asks; the others refuse the str first
    assert calls(clr) == ["FileDriver.btp_IsAssignable"] * 2
    d = dataset(clr)
    value = foreign(clr)
    clear(clr)
    with pytest.raises(TypeError) as info:
        d.open_layer_at(1, value) if form == "positional" else d.open_layer_at(options=value, index=1)
    assert info.value.args == ([cant("DriverOptions", "zorvik.gis.NodeLink"),
                                cant("GeoPackageOptions", "zorvik.gis.NodeLink")],)
    assert calls(clr) == ["DriverOptions.btp_IsAssignable", "GeoPackageOptions.btp_IsAssignable"]


# ---- .NET raises while asked --------------------------------------------------------------------

def test_a_net_error_of_the_question_is_that_overloads_message(clr):
    e = extent(clr)
    clr.standin.set_throw(EXTENT_HOST, "btp_IsAssignable", *BOOM)
    # a later overload still runs
    value = foreign(clr, [IGEOMETRY])
    clear(clr)
    assert e.contains(value) is False
    assert calls(clr) == ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable", "Extent.call_002_Contains"]
    # every overload fails: the question's overload gives the chained error's message
    value = foreign(clr)
    for call, messages in (
            (lambda: e.contains(value), [numeric("zorvik.gis.NodeLink"), cant("Extent", "zorvik.gis.NodeLink"),
                                         cant("IGeometry", "zorvik.gis.NodeLink")]),
            (lambda: e.grow(value), [cant("Extent", "zorvik.gis.NodeLink"), numeric("zorvik.gis.NodeLink")])):
        clear(clr)
        with pytest.raises(TypeError) as info:
            call()
        assert info.value.args == (messages,)
        assert calls(clr)[0] == "Extent.btp_IsAssignable"
    # the same question outside a group: the chain itself
    with pytest.raises(TypeError) as info:
        e.equals(value)
    assert str(info.value) == cant("Extent", "zorvik.gis.NodeLink")
    assert type(info.value.__cause__) is RuntimeError and info.value.__context__ is info.value.__cause__
    clr.standin.clear_throw(EXTENT_HOST, "btp_IsAssignable")
    with pytest.raises(TypeError) as info:
        e.equals(value)
    assert info.value.__cause__ is None and info.value.__context__ is None


# ---- references ---------------------------------------------------------------------------------

@pytest.mark.parametrize("value", ["list", "dict", "instance", "foreign"])
def test_refused_objects_keep_their_references(clr, value):
    e, a = extent(clr), arc(clr)
    v = foreign(clr) if value == "foreign" else NON_WRAPPERS[value]()
    t = type(v)

    def rounds():
        for _ in range(200):
            for call in (e.contains, e.grow, clr.gis.Extent, e.equals):
                try:
                    call(v)
                except TypeError:
                    pass
                else:
                    raise AssertionError("%r took %r" % (call, v))
            if value in ("list", "foreign"):
                a.equals(v)
            else:
                try:
                    a.equals(v)
                except TypeError:
                    pass
    rounds()
    gc.collect()
    before = sys.getrefcount(v), sys.getrefcount(t)
    rounds()
    gc.collect()
    assert (sys.getrefcount(v), sys.getrefcount(t)) == before


# ---- the interface converter follows the type's set ---------------------------------------------

def test_the_interface_converter_follows_the_additional_interfaces_set(clr):
    geometries = clr.gis.geometries
    listed = vars(geometries.Point)["_additional_interfaces"]
    f = wrap(clr, "Feature", "Zorvik.Gis.Feature")
    e = extent(clr)
    p = point(clr)
    assignable = wrap(clr, "geometries.Point", "Zorvik.Gis.Geometries.Point", [IGEOMETRY])

    def listed_locally():
        clear(clr)
        f.geometry = p
        assert calls(clr) == ["Feature.set_Geometry"]
        clear(clr)
        assert e.contains(p) is False
        assert calls(clr) == ["Extent.btp_IsAssignable", "Extent.call_002_Contains"]

    listed_locally()
    assert geometries.IGeometry in listed
    listed.discard(geometries.IGeometry)
    try:
        clear(clr)
        with pytest.raises(TypeError) as info:
            f.geometry = p
        assert str(info.value) == cant("IGeometry", "zorvik.gis.geometries.Point")
        assert calls(clr) == ["IGeometry.btp_IsAssignable"]
        clear(clr)
        with pytest.raises(TypeError) as info:
            e.contains(p)
        t = "zorvik.gis.geometries.Point"
        assert info.value.args == ([numeric(t), cant("Extent", t), cant("IGeometry", t)],)
        assert calls(clr) == ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable"]
        clear(clr)
        f.geometry = assignable  # .NET says yes
        assert calls(clr) == ["IGeometry.btp_IsAssignable", "Feature.set_Geometry"]
        assert logged(clr) == ["Feature.set_Geometry(Zorvik.Gis.Feature, 0:Zorvik.Gis.Geometries.Point)"]
    finally:
        listed.add(geometries.IGeometry)
    listed_locally()


# ---- constructors of a group type whose host cannot bind (fresh process) ------------------------

def test_constructors_and_results_of_a_group_type_whose_host_cannot_bind(run_scenario, tmp_path):
    results = unbound_class_host(run_scenario, tmp_path, EXTENT_HOST, "get_IsValid", [
        ["none", "construct", "Extent", []],
        ["one", "construct", "Extent", [None]],
        ["five", "construct", "Extent", [1, 2, 3, 4, None]],
        ["refused", "construct", "Extent", ["s"]],
        ["ctors", "calls", "ctor_000_Extent"],
        ["fs", "wrap", "FeaturesSequence"],
        ["script", "script", FEATURES_HOST, "call_000_GetExtent", "Zorvik.Gis.Extent"],
        ["result", "call", "fs", "get_extent", []],
        ["live_now", "live"],
    ])
    own = binding_chain(EXTENT_HOST, "get_IsValid")
    assert results["none"] == results["one"] == results["five"] == results["refused"] == own
    assert results["ctors"] == []
    assert results["fs"] is None
    assert results["result"] == own
    assert results["live_now"] == 1  # the sequence's own handle: the extent .NET returned is released
