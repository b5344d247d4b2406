"""Argument converters and casts of the generated root types of zorvik.gis: what each converter
takes without .NET, what it asks .NET about (btp_IsAssignable), what it refuses and with which
text, a .NET error inside btp_IsAssignable kept as the cause, Python classes that fake the
wrapper marks, and the cast members of the class types."""

import gc

import pytest

from support import BOOM, BOOM_MESSAGE, HOST, calls, clear, exact, logged, wrap


class FakeMark:
    """A Python class that carries the reference-wrapper mark."""
    _zorvik_clr_host = None


class FakeSlotted:
    """The mark on a class whose instances are as large as a wrapper, their first slot holding
    a pointer."""
    __slots__ = ("a",)
    _zorvik_clr_host = None

    def __init__(self):
        self.a = object()


def fake_interface_mark(clr):
    return type("FakeListing", (), {"_zorvik_clr_host": None,
                                    "_additional_interfaces": {clr.gis.geometries.IPoint}})()


def foreign(clr, assignable=(), **kw):
    """A NodeLink wrapper around a .NET object of a type .NET reports assignable to the types
    named in `assignable`."""
    return wrap(clr, "NodeLink", "Zorvik.Gis.Elsewhere", assignable=list(assignable), **kw)


def net_object(clr, assignable=()):
    """A .NET object that no wrapper type marks (a sendor Object); its handle stays the test's."""
    import zorvik.sendor
    h = clr.new("Zorvik.Gis.Loose", assignable=list(assignable))
    return zorvik.sendor.Object.from_handle(h), h


# ---- class converters ---------------------------------------------------------------------------

CLASS_PARAMETERS = {
    # type: (its method taking the type, the delegate it calls)
    "Feature": ("copy_values", "call_000_CopyValues"),
    "NodeLink": ("add_child", "call_000_AddChild"),
    "Extent": ("equals", "call_000_Equals"),
    "PrecisionModel": ("equals", "call_000_Equals"),
}
SUBTYPES = {"Feature": "DynamicFeature", "NodeLink": "JsonNodeLink"}


def other(clr, converter, assignable=()):
    """A wrapper of a type unrelated to `converter` around a .NET object of a type .NET reports
    assignable to `assignable`, and its Python type name."""
    name = "Extent" if converter == "NodeLink" else "NodeLink"
    return wrap(clr, name, "Zorvik.Gis.Elsewhere", assignable=list(assignable)), "zorvik.gis." + name


@pytest.mark.parametrize("converter, case", [
    (converter, case) for converter in sorted(CLASS_PARAMETERS) for case in ("none", "own", "subtype", "assignable")
    if case != "subtype" or converter in SUBTYPES])
def test_class_converter_accepts(clr, converter, case):
    method, delegate = CLASS_PARAMETERS[converter]
    obj = wrap(clr, converter)
    asked = []
    if case == "none":
        value, logged_as = None, "null"
    elif case == "own":
        value, logged_as = wrap(clr, converter), "Zorvik.Gis." + converter
    elif case == "subtype":
        value, logged_as = wrap(clr, SUBTYPES[converter]), "Zorvik.Gis." + SUBTYPES[converter]
    else:
        value, logged_as = other(clr, converter, ["Zorvik.Gis." + converter])[0], "Zorvik.Gis.Elsewhere"
        asked = [converter + ".btp_IsAssignable"]
    clear(clr)
    getattr(obj, method)(value)
    assert calls(clr) == asked + [converter + "." + delegate]
    assert logged(clr) == ["%s.%s(Zorvik.Gis.%s, %s)" % (converter, delegate, converter, logged_as)]


@pytest.mark.parametrize("converter", sorted(CLASS_PARAMETERS))
@pytest.mark.parametrize("make, type_name", [
    (lambda clr: object(), "object"),
    (lambda clr: 5, "int"),
    (lambda clr: True, "bool"),
    (lambda clr: "Zorvik.Gis.Feature", "str"),
    (lambda clr: 2.5, "float"),
    (lambda clr: [None], "list"),
    (lambda clr: clr.gis.Feature, "type"),
    (lambda clr: FakeMark(), "FakeMark"),
    (lambda clr: FakeSlotted(), "FakeSlotted"),
    (None, None),
], ids=["object", "int", "bool", "str", "float", "list", "type", "fake_mark", "fake_slotted", "not_assignable"])
def test_class_converter_refuses(clr, converter, make, type_name):
    method, _ = CLASS_PARAMETERS[converter]
    obj = wrap(clr, converter)
    if make is None:
        value, type_name = other(clr, converter, ["Zorvik.Gis.Somewhere"])
    else:
        value = make(clr)
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build %s value from '%s'" % (converter, type_name))) as info:
        getattr(obj, method)(value)
    assert info.value.__cause__ is None
    assert calls(clr) == ([converter + ".btp_IsAssignable"] if make is None else [])


def test_class_converter_refuses_net_objects_no_wrapper_marks(clr):
    f = wrap(clr, "Feature")
    loose, h = net_object(clr, ["Zorvik.Gis.Feature"])
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build Feature value from 'zorvik.sendor.Object'")):
        f.copy_values(loose)
    assert calls(clr) == []
    del loose
    clr.standin.release(h)


@pytest.mark.parametrize("name, method, value_type", [
    ("Feature", "copy_values", "Feature"),
    ("Extent", "equals", "Extent"),
    ("Extent", "get_transformed", "SpatialReferenceSystem"),
])
def test_net_error_inside_is_assignable_is_the_cause(clr, name, method, value_type):
    obj = wrap(clr, name)
    value = foreign(clr, ["Zorvik.Gis." + value_type])
    interop = HOST.get(value_type, "WrpNs_Zorvik.WrpNs_Gis.WrpNs_SpatialReferencing.WrpCs_SpatialR_DD21683A")
    clr.standin.set_throw(interop, "btp_IsAssignable", *BOOM)
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build %s value from 'zorvik.gis.NodeLink'" % value_type)) as info:
        getattr(obj, method)(value)
    cause = info.value.__cause__
    assert type(cause) is RuntimeError and str(cause) == "Proxy error(%s): %s" % BOOM
    assert info.value.__context__ is cause
    assert not [c for c in clr.standin.call_log() if ".call_" in c]


def test_converters_in_a_group_ask_net_once_each(clr):
    e = wrap(clr, "Extent")
    value = foreign(clr)
    clear(clr)
    with pytest.raises(TypeError) as info:
        e.contains(value)
    assert info.value.args == (["numeric argument expected, got 'zorvik.gis.NodeLink'",
                                "can't build Extent value from 'zorvik.gis.NodeLink'",
                                "can't build IGeometry value from 'zorvik.gis.NodeLink'"],)
    assert calls(clr) == ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable"]
    # the same object, assignable to IGeometry only, reaches the third overload
    value = foreign(clr, ["Zorvik.Gis.Geometries.IGeometry"])
    clear(clr)
    e.contains(value)
    assert calls(clr) == ["Extent.btp_IsAssignable", "IGeometry.btp_IsAssignable", "Extent.call_002_Contains"]


# ---- interface converters -----------------------------------------------------------------------

def point_argument(clr, value):
    """GeoConvert.try_parse_point_text with `value` as the input item of its IPoint by-reference list."""
    return clr.gis.GeoConvert.try_parse_point_text("p", [value])


@pytest.mark.parametrize("make, logged_as, asked", [
    (lambda clr: None, "0:null", []),
    (lambda clr: clr.tt.gn_wrap(clr.gis.geometries.IPoint, clr.new("Zorvik.Gis.Geometries.Point")),
     "0:Zorvik.Gis.Geometries.Point", []),
    (lambda clr: foreign(clr, ["Zorvik.Gis.Geometries.IPoint"]), "0:Zorvik.Gis.Elsewhere",
     ["IPoint.btp_IsAssignable"]),
], ids=["none", "interface", "assignable"])
def test_interface_converter_accepts(clr, make, logged_as, asked):
    value = make(clr)
    clear(clr)
    point_argument(clr, value)
    assert calls(clr) == asked + ["GeoConvert.call_000_TryParsePointText"]
    assert logged(clr) == ['GeoConvert.call_000_TryParsePointText("p", %s)' % logged_as]


@pytest.mark.parametrize("make, type_name, asks", [
    (lambda clr: 5, "int", False),
    (lambda clr: "POINT (1 2)", "str", False),
    (lambda clr: (1.0, 2.0), "tuple", False),
    (lambda clr: object(), "object", False),
    (lambda clr: FakeMark(), "FakeMark", False),
    (fake_interface_mark, "FakeListing", False),
    (lambda clr: foreign(clr, ["Zorvik.Gis.Geometries.IGeometry"]), "zorvik.gis.NodeLink", True),
    (lambda clr: wrap(clr, "Extent"), "zorvik.gis.Extent", True),
], ids=["int", "str", "tuple", "object", "fake_mark", "fake_listing", "not_assignable", "other_wrapper"])
def test_interface_converter_refuses(clr, make, type_name, asks):
    value = make(clr)
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build IPoint value from '%s'" % type_name)) as info:
        point_argument(clr, value)
    assert info.value.__cause__ is None
    assert calls(clr) == (["IPoint.btp_IsAssignable"] if asks else [])


def test_interface_converter_keeps_a_net_error_as_the_cause(clr):
    value = foreign(clr, ["Zorvik.Gis.Geometries.IPoint"])
    clr.standin.set_throw(HOST["IPoint"], "btp_IsAssignable", *BOOM)
    holder = [value]
    with pytest.raises(TypeError, match=exact("can't build IPoint value from 'zorvik.gis.NodeLink'")) as info:
        clr.gis.GeoConvert.try_parse_point_text("p", holder)
    assert type(info.value.__cause__) is RuntimeError and info.value.__context__ is info.value.__cause__
    assert holder == [value] and "GeoConvert.call_000_TryParsePointText" not in calls(clr)


# ---- enumeration and scalar converters: None is no value --------------------------------------

@pytest.mark.parametrize("call, messages", [
    (lambda g: g.FeatureAttribute("a", None), ["can't build AttributeDataType value from 'NoneType'"] * 2),
    (lambda g: g.FeatureAttribute("a", 8), ["can't build AttributeDataType value from 'int'"] * 2),
    (lambda g: g.FeatureAttribute("a", g.AutoIds.GUID),
     ["can't build AttributeDataType value from 'AutoIds'"] * 2),
    (lambda g: g.FeatureAttribute("a", g.AttributeDataType.STRING, None),
     ["function takes at most 2 arguments (3 given)", "can't build bool from 'NoneType'"]),
    (lambda g: g.GeoConvert.as_point_text(1.0, 2.0, None),
     ["can't build PointFormats value from 'NoneType'", "function takes at most 2 arguments (3 given)"]),
    (lambda g: g.GeoConvert.as_point_text(None, g.AttributeDataType.STRING),
     ["numeric argument expected, got 'NoneType'", "can't build PointFormats value from 'AttributeDataType'"]),
    (lambda g: g.Extent(None, 0.0, 1.0, 1.0, None),
     ["function takes at most 0 arguments (5 given)", "function takes at most 1 argument (5 given)",
      "numeric argument expected, got 'NoneType'"]),
])
def test_none_and_foreign_members_are_no_value_of_an_enumeration_or_number(clr, call, messages):
    clear(clr)
    with pytest.raises(TypeError) as info:
        call(clr.gis)
    assert info.value.args == (messages,)
    assert calls(clr) == []


def test_single_method_converter_errors_stand(clr):
    n = wrap(clr, "NodeLink")
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        n.get_node_by_name(1)
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        clr.gis.PrecisionModel.rounding(2 ** 31)
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'bool'")):
        clr.gis.PrecisionModel.rounding(True)
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'bool'")):
        wrap(clr, "Extent").grow_x(False)
    with pytest.raises(TypeError, match=exact("can't build Array value from 'int'")):
        n.get_nodes_by_name(3)


# ---- casts of class types -----------------------------------------------------------------------

CAST_TYPES = ["Feature", "Extent", "NodeLink", "AbstractPath", "PrecisionModel", "GisException"]


def status(r):
    return r.status, (None if r.value is None else type(r.value).__name__)


@pytest.mark.parametrize("name", CAST_TYPES)
def test_casts_without_net(clr, name):
    T = getattr(clr.gis, name)
    own = wrap(clr, name)
    clear(clr)
    for value in (5, "x", 2.5, object(), FakeMark(), [own]):
        assert status(T._cast_to(value)) == (0, None)
        assert status(T._cast_as(value)) == (0, None)
        assert T._is_assignable(value) is False
    assert status(T._cast_as(None)) == (0, None)
    assert T._is_assignable(None) is False
    assert status(own._cast_from(own)) == (0, None)
    for value, type_name in ((5, "int"), (own, "zorvik.gis." + name), (None, "NoneType")):
        with pytest.raises(TypeError, match=exact("_reinterpret_obj() expects a .Net Object argument, "
                                                  "got a %s object" % type_name)):
            T._reinterpret_obj(value)
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("name", CAST_TYPES)
def test_casts_through_net_wrap_as_the_type(clr, name):
    T = getattr(clr.gis, name)
    value = foreign(clr, ["Zorvik.Gis." + name])
    clear(clr)
    assert T._cast_to(None).value is None  # None is a null value for .NET to cast
    assert status(T._cast_to(value)) == (1, name)
    r = T._cast_as(value)
    assert status(r) == (1, name) and str(r.value) == "Zorvik.Gis.Elsewhere"
    assert T._is_assignable(value) is True
    assert T._is_assignable(foreign(clr)) is False
    assert status(T._cast_as(foreign(clr))) == (0, None)
    assert calls(clr) == [name + "." + m for m in ("btp_CastTo", "btp_CastTo", "btp_CastAs", "btp_IsAssignable",
                                                   "btp_IsAssignable", "btp_CastAs")]
    loose, h = net_object(clr)
    r = T._reinterpret_obj(loose)
    assert type(r) is T and str(r) == "Zorvik.Gis.Loose"
    del loose, r
    clr.standin.release(h)


def test_cast_results_are_exactly_the_declared_type(clr):
    d = wrap(clr, "DynamicFeature", assignable=["Zorvik.Gis.Feature"])
    for cast in (clr.gis.Feature._cast_to, clr.gis.Feature._cast_as):
        r = cast(d)
        assert type(r.value) is clr.gis.Feature and clr.tt.handle(r.value) != clr.tt.handle(d)
    assert status(clr.gis.JsonNodeLink._cast_to(foreign(clr, ["Zorvik.Gis.JsonNodeLink"]))) == (1, "JsonNodeLink")


@pytest.mark.parametrize("member", ["_cast_to", "_cast_as"])
def test_cast_status_is_passed_on_and_minus_one_without_an_error_is_a_system_error(clr, member):
    T = clr.gis.Extent
    cast = getattr(T, member)
    assert status(cast(foreign(clr, ["Zorvik.Gis.Extent"], hash=7))) == (7, "Extent")
    live = clr.standin.live_handles()
    with pytest.raises(SystemError, match=exact("cast delegate reported failure without an error")):
        cast(foreign(clr, ["Zorvik.Gis.Extent"], hash=-1))
    gc.collect()
    assert clr.standin.live_handles() == live  # the value .NET gave is released


@pytest.mark.parametrize("member, delegate", [
    ("_cast_to", "btp_CastTo"), ("_cast_as", "btp_CastAs"), ("_is_assignable", "btp_IsAssignable"),
    ("_type_of", "btp_TypeOf"),
])
def test_cast_members_raise_net_errors(clr, member, delegate):
    clr.standin.set_throw(HOST["Feature"], delegate, *BOOM)
    args = () if member == "_type_of" else (foreign(clr, ["Zorvik.Gis.Feature"]),)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(clr.gis.Feature, member)(*args)
