"""Members of the root types of zorvik.gis against the scripted stand-in: properties of every value
category (what the setter sends, what the getter makes of the answer, what they refuse), static
fields, and the unbounded indexer of the attribute collections, which the derived collection
reuses from its base."""

import gc

import pytest

from support import LATE, LATE_MESSAGE, binding_chain, blocks_left, exact, new_collection, printed

NS = "WrpNs_Zorvik.WrpNs_Gis."


def interop(name, interop_hash):
    return NS + "WrpCs_" + name[:8] + "_" + interop_hash


FEATURE = interop("Feature", "77F1A941")
ATTRIBUTE = interop("FeatureAttribute", "33BE87A2")
PATH = interop("AbstractPath", "EED2800E")
EXTENT = interop("Extent", "FD1D736E")
NODE = interop("NodeLink", "C3CCC160")
JSON_NODE = interop("JsonNodeLink", "630A1869")
BASE_COLLECTION = interop("BaseFeatureAttributeCollection", "F8E1A2FE")
STYLE = interop("FeatureStyle", "009031DA")
PRECISION = interop("PrecisionModel", "5A0B5BA3")
NUMERIC = interop("NumericFormat", "03D66649")
SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"


@pytest.fixture
def gis(clr):
    return clr.gis


def wrapped(clr, t, clr_name, **kw):
    """A wrapper of type `t` around a new stand-in object of the .NET type `clr_name`."""
    return clr.tt.gn_wrap(t, clr.new(clr_name, **kw))


def root_wrapped(name, **kw):
    return lambda clr: wrapped(clr, getattr(clr.gis, name), "Zorvik.Gis." + name, **kw)


OWNERS = {
    "attribute": lambda clr: clr.gis.FeatureAttribute("a", clr.gis.AttributeDataType.STRING),
    "extent": lambda clr: clr.gis.Extent(),
    "feature": root_wrapped("Feature"),
    "path": root_wrapped("AbstractPath"),
    "node": root_wrapped("NodeLink"),
    "json": root_wrapped("JsonNodeLink"),
    "xml": root_wrapped("XmlNodeLink"),
    "base": root_wrapped("BaseFeatureAttributeCollection"),
    "collection": root_wrapped("FeatureAttributeCollection"),
    "precision": root_wrapped("PrecisionModel"),
}
OWNER_HOSTS = {"attribute": ATTRIBUTE, "extent": EXTENT, "feature": FEATURE, "path": PATH, "node": NODE,
               "base": BASE_COLLECTION, "precision": PRECISION}


def delegate_name(prop):
    return "".join(p.capitalize() for p in prop.split("_"))


# ---- properties --------------------------------------------------------------------------------

def srs(clr):
    return wrapped(clr, clr.gis.spatialreferencing.SpatialReferenceSystem, SRS)


def geometry(clr):
    return wrapped(clr, clr.gis.geometries.IGeometry, "Zorvik.Gis.Geometries.Polygon")


def polygon(clr):
    return wrapped(clr, clr.gis.geometries.Polygon, "Zorvik.Gis.Geometries.Polygon",
                   assignable=["Zorvik.Gis.Geometries.IGeometry"])


# owner, property, value (or a maker of it, given the clr fixture), what the setter logs after the
# object, what the getter gives back (a value compared with its type, or a check of it)
SETTERS = [
    ("attribute", "name", "réseau", '"réseau"', "réseau"),
    ("attribute", "name", None, "null", None),
    ("attribute", "can_be_unset", False, "0", False),
    ("attribute", "data_type", lambda clr: clr.gis.AttributeDataType.DATE_TIME, "7",
     lambda g, v: v is g.AttributeDataType.DATE_TIME),
    ("attribute", "width", 5, "5", 5),          # has-value 1, then the value
    ("attribute", "width", None, "null", None),  # has-value 0
    ("attribute", "precision", 0, "0", 0),
    ("attribute", "precision", -2 ** 31, "-2147483648", -2 ** 31),
    ("attribute", "default_value", 2.5, "7:2.5", 2.5),
    ("attribute", "default_value", lambda clr: clr.gis.Extent(), "1:Zorvik.Gis.Extent",
     lambda g, v: type(v) is g.Extent),
    ("extent", "x_min", 1, "1", 1.0),            # an int goes as a double
    ("extent", "y_max", -0.5, "-0.5", -0.5),
    ("extent", "x_max", 1e300, "1e+300", 1e300),
    ("extent", "spatial_reference_system", None, "null", None),
    ("extent", "spatial_reference_system", srs, SRS,
     lambda g, v: type(v) is g.spatialreferencing.SpatialReferenceSystem),
    ("feature", "geometry", None, "0:null", None),
    # read back as the registered Polygon, whose interfaces list IGeometry
    ("feature", "geometry", geometry, "0:Zorvik.Gis.Geometries.Polygon",
     lambda g, v: type(v) is g.geometries.Polygon),
    ("feature", "geometry", polygon, "0:Zorvik.Gis.Geometries.Polygon",
     lambda g, v: type(v) is g.geometries.Polygon),
    ("node", "node_name", "n", '"n"', "n"),
]


@pytest.mark.parametrize("owner, prop, value, logged, back", SETTERS,
                         ids=["%s.%s=%s" % (o, p, "obj" if callable(v) else v) for o, p, v, _, _ in SETTERS])
def test_setter_sends_and_getter_gives_back(clr, owner, prop, value, logged, back):
    obj = OWNERS[owner](clr)
    setattr(obj, prop, value(clr) if callable(value) else value)
    assert clr.args("set_" + delegate_name(prop)) == [type_name_of(clr, obj) + ", " + logged]
    got = getattr(obj, prop)
    if callable(back):
        assert back(clr.gis, got)
    else:
        assert got == back and type(got) is type(back)


def type_name_of(clr, obj):
    return clr.standin.object_info(clr.tt.handle(obj))["type_name"]


REFUSED = [
    ("attribute", "can_be_null", 1, TypeError, "can't build bool from 'int'"),
    ("attribute", "can_be_null", None, TypeError, "can't build bool from 'NoneType'"),
    ("attribute", "width", True, TypeError, "integer argument expected, got 'bool'"),
    ("attribute", "width", 5.0, TypeError, "integer argument expected, got 'float'"),
    ("attribute", "width", 2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
    ("attribute", "precision", -2 ** 31 - 1, OverflowError, "value '-2147483649' is out of the INT32 range"),
    ("attribute", "name", 5, TypeError, "can't build String from 'int'"),
    ("attribute", "type_name", b"x", TypeError, "can't build String from 'bytes'"),
    ("attribute", "data_type", 3, TypeError, "can't build AttributeDataType value from 'int'"),
    ("extent", "x_min", True, TypeError, "numeric argument expected, got 'bool'"),
    ("extent", "y_min", "1", TypeError, "numeric argument expected, got 'str'"),
    ("extent", "y_max", None, TypeError, "numeric argument expected, got 'NoneType'"),
    ("extent", "spatial_reference_system", lambda clr: clr.gis.Extent(), TypeError,
     "can't build SpatialReferenceSystem value from 'zorvik.gis.Extent'"),
    ("feature", "geometry", 5, TypeError, "can't build IGeometry value from 'int'"),
    ("feature", "geometry", lambda clr: clr.gis.Extent(), TypeError,
     "can't build IGeometry value from 'zorvik.gis.Extent'"),
    ("node", "node_value", 1.5, TypeError, "can't build String from 'float'"),
]


@pytest.mark.parametrize("owner, prop, value, error, message", REFUSED,
                         ids=["%s.%s=%s" % (o, p, "obj" if callable(v) else v) for o, p, v, _, _ in REFUSED])
def test_setter_refuses(clr, owner, prop, value, error, message):
    obj = OWNERS[owner](clr)
    with pytest.raises(error, match=exact(message)):
        setattr(obj, prop, value(clr) if callable(value) else value)
    assert clr.calls("set_" + delegate_name(prop)) == []


@pytest.mark.parametrize("owner, prop", [
    ("attribute", "name"), ("attribute", "data_type"), ("attribute", "can_be_null"), ("attribute", "width"),
    ("attribute", "default_value"), ("extent", "x_min"), ("extent", "spatial_reference_system"),
    ("feature", "geometry"), ("node", "node_name"), ("json", "node_value"),
])
def test_deleting_a_property_is_refused(clr, owner, prop):
    obj = OWNERS[owner](clr)
    clr.standin.clear_log()
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        delattr(obj, prop)
    assert [c for c in clr.standin.call_log() if ".set_" in c] == []


@pytest.mark.parametrize("owner, prop, declaring", [
    ("attribute", "has_custom_default_value", "FeatureAttribute"), ("attribute", "is_locked", "FeatureAttribute"),
    ("extent", "center", "Extent"), ("extent", "width", "Extent"), ("extent", "is_valid", "Extent"),
    ("path", "location", "AbstractPath"), ("path", "separator", "AbstractPath"), ("node", "children", "NodeLink"),
    ("xml", "prefix", "XmlNodeLink"), ("base", "count", "BaseFeatureAttributeCollection"),
    ("collection", "is_locked", "BaseFeatureAttributeCollection"),
    ("precision", "significant_digits", "PrecisionModel"),
])
def test_read_only_properties(clr, owner, prop, declaring):
    obj = OWNERS[owner](clr)
    message = exact("attribute '%s' of 'zorvik.gis.%s' objects is not writable" % (prop, declaring))
    for change in (lambda: setattr(obj, prop, 1), lambda: delattr(obj, prop)):
        with pytest.raises(AttributeError, match=message):
            change()
    assert [c for c in clr.standin.call_log() if ".set_" in c] == []


# owner, property, scripted answer (args, kwargs), what the getter gives (value, or check)
GETTERS = [
    ("path", "separator", ((ord("/"),), {}), "/"),
    ("path", "separator", ((0xE9,), {}), "é"),
    ("path", "separator", ((0xFFFF,), {}), "\uffff"),
    ("path", "separator", ((0,), {}), "\x00"),
    ("path", "location", (("C:/data",), {}), "C:/data"),
    ("path", "location", ((None,), {}), None),
    ("attribute", "can_be_null", ((True,), {}), True),
    ("attribute", "width", ((None,), {}), None),
    ("attribute", "width", ((0,), {}), 0),
    ("attribute", "precision", ((-3,), {}), -3),
    ("base", "count", ((7,), {}), 7),
    ("precision", "significant_digits", ((2 ** 31 - 1,), {}), 2 ** 31 - 1),
    ("precision", "is_exact", ((True,), {}), True),
    ("extent", "height", ((1e100,), {}), 1e100),
    ("extent", "is_valid", ((False,), {}), False),
    ("extent", "spatial_reference_system", ((None,), {}), None),
    # a class result is its declared type whatever the run-time type
    ("extent", "spatial_reference_system", ((), {"object_type": SRS + "Special"}),
     lambda g, v: type(v) is g.spatialreferencing.SpatialReferenceSystem),
    # interface results through the registry: the registered type when it lists the interface
    ("extent", "center", ((), {"object_type": "Zorvik.Gis.Geometries.Point", "text": "p"}),
     lambda g, v: type(v) is g.geometries.Point and str(v) == "p"),
    ("extent", "center", ((), {"object_type": "Zorvik.Gis.Geometries.Polygon"}),
     lambda g, v: type(v) is g.geometries.IPoint),
    ("feature", "geometry", ((), {"object_type": "Zorvik.Gis.Geometries.Polygon"}),
     lambda g, v: type(v) is g.geometries.Polygon),
    ("feature", "geometry", ((), {"object_type": "Zorvik.Gis.Geometries.Elsewhere"}),
     lambda g, v: type(v) is g.geometries.IGeometry),
    ("feature", "geometry", ((None,), {}), None),
    ("attribute", "default_value", ((), {"object_type": "Zorvik.Gis.NodeLink"}), lambda g, v: type(v) is g.NodeLink),
    ("node", "children", ((None,), {}), None),
]


@pytest.mark.parametrize("owner, prop, answer, expected", GETTERS,
                         ids=["%s.%s-%d" % (g[0], g[1], i) for i, g in enumerate(GETTERS)])
def test_getter_converts_the_answer(clr, owner, prop, answer, expected):
    obj = OWNERS[owner](clr)
    args, kwargs = answer
    clr.script(OWNER_HOSTS[owner], "get_" + delegate_name(prop), *args, **kwargs)
    got = getattr(obj, prop)
    if callable(expected):
        assert expected(clr.gis, got)
    else:
        assert got == expected and type(got) is type(expected)
    assert clr.args("get_" + delegate_name(prop)) == [type_name_of(clr, obj)]


def test_array_property(clr, gis):
    node = OWNERS["node"](clr)
    items = [clr.new("Zorvik.Gis.JsonNodeLink", text="j"), None, clr.new("Zorvik.Gis.NodeLink", text="n")]
    clr.script(NODE, "get_Children", object_type="Zorvik.Gis.NodeLink[]", items=items)
    for h in items:
        if h is not None:
            clr.standin.release(h)
    children = node.children
    assert type(children) is gis._wrpgen._generic._ArrayWrapper_C3CCC160
    assert [type(c) for c in children] == [gis.NodeLink, type(None), gis.NodeLink]
    assert [str(c) for c in children if c is not None] == ["j", "n"]
    assert node.children is not children


# owner, property, delegate host, scripted answer kwargs: each answer is given with an exception
HANDLES_WITH_ERRORS = [
    ("extent", "spatial_reference_system", EXTENT, {"object_type": SRS}),
    ("extent", "center", EXTENT, {"object_type": "Zorvik.Gis.Geometries.Point"}),
    ("feature", "geometry", FEATURE, {"object_type": "Zorvik.Gis.Geometries.Polygon"}),
    ("node", "children", NODE, {"object_type": "Zorvik.Gis.NodeLink[]"}),
    ("attribute", "default_value", ATTRIBUTE, {"object_type": "Zorvik.Gis.Extent"}),
]


@pytest.mark.parametrize("owner, prop, host, answer", HANDLES_WITH_ERRORS,
                         ids=["%s.%s" % (o, p) for o, p, _, _ in HANDLES_WITH_ERRORS])
def test_getter_releases_what_comes_with_an_error(clr, owner, prop, host, answer):
    obj = OWNERS[owner](clr)
    clr.script(host, "get_" + delegate_name(prop), throw_after=LATE, **answer)
    for _ in range(3):
        with pytest.raises(RuntimeError, match=LATE_MESSAGE):
            getattr(obj, prop)
    assert len(clr.calls("get_" + delegate_name(prop))) == 3
    assert clr.standin.live_handles() == 1  # the owner only


def test_string_getter_with_an_error_keeps_nothing(clr):
    obj = OWNERS["attribute"](clr)
    clr.script(ATTRIBUTE, "get_Name", "x" * 200, throw_after=LATE)
    assert blocks_left([lambda o: o.name], obj, RuntimeError, LATE_MESSAGE) < 20  # one str a read would be 50


# derived owner, property, the host whose delegate answers (the derived type's own where it
# redeclares the property)
INHERITED = [
    ("collection", "count", BASE_COLLECTION),
    ("collection", "is_locked", BASE_COLLECTION),
    ("json", "node_name", NODE),
    ("json", "node_value", JSON_NODE),  # redeclared: its own host
    ("xml", "node_value", NODE),
]


@pytest.mark.parametrize("owner, prop, host", INHERITED, ids=["%s.%s" % (o, p) for o, p, _ in INHERITED])
def test_base_property_on_a_derived_instance(clr, owner, prop, host):
    obj = OWNERS[owner](clr)
    assert (prop in vars(type(obj))) is (host == JSON_NODE)
    clr.standin.clear_log()
    getattr(obj, prop)
    member = "get_" + delegate_name(prop)
    assert [c for c in clr.standin.call_log() if c.endswith("." + member)] == [host + "." + member]
    assert clr.args(member) == [type_name_of(clr, obj)]  # with the derived object's handle


# ---- static fields ------------------------------------------------------------------------------

# type, field, host, delegate, declared result type, a run-time type .NET may answer
STATIC_FIELDS = [
    ("FeatureStyle", "null", STYLE, "getsa_Null", "FeatureStyle", "Zorvik.Gis.FeatureStyle"),
    ("PrecisionModel", "exact", PRECISION, "getsa_Exact", "PrecisionModel", "Zorvik.Gis.PrecisionModelExact"),
    ("NumericFormat", "round_trip", NUMERIC, "getsa_RoundTrip", "NumericFormat", "Zorvik.Gis.NumericFormat"),
]
STATIC_IDS = [s[0] + "." + s[1] for s in STATIC_FIELDS]


@pytest.mark.parametrize("type_name, field, host, delegate, declared, run_time", STATIC_FIELDS, ids=STATIC_IDS)
def test_static_field_reads_net_each_time(clr, gis, type_name, field, host, delegate, declared, run_time):
    t = getattr(gis, type_name)
    assert type(vars(t)[field]) is gis._FieldDescrType
    clr.script(host, delegate, object_type=run_time, text="v")
    clr.standin.clear_log()
    first, second = getattr(t, field), getattr(t, field)
    assert type(first) is type(second) is getattr(gis, declared)
    assert first is not second and str(first) == str(second) == "v"
    assert clr.calls(delegate) == [host + "." + delegate] * 2
    assert clr.standin.live_handles() == 2
    clr.script(host, delegate, None)
    assert getattr(t, field) is None


@pytest.mark.parametrize("type_name, field, host, delegate, declared, run_time", STATIC_FIELDS, ids=STATIC_IDS)
def test_static_field_assignment_refused(clr, gis, type_name, field, host, delegate, declared, run_time):
    t = getattr(gis, type_name)
    message = exact("cannot set '%s' attribute of immutable type 'zorvik.gis.%s'" % (field, type_name))
    for change in (lambda: setattr(t, field, None), lambda: delattr(t, field)):
        with pytest.raises(TypeError, match=message):
            change()
    assert field in vars(t)
    clr.script(host, delegate, throw_after=LATE, object_type=run_time)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        getattr(t, field)
    assert clr.standin.live_handles() == 0


def test_static_fields_of_a_broken_host(run_scenario):
    # each type lacks a delegate bound after its static field: the host is unusable all the same
    missing = ";".join([STYLE + ":btp_IsAssignable", PRECISION + ":getsa_Exact", NUMERIC + ":call_000_General"])
    steps = ["g.FeatureStyle.null", "g.FeatureStyle.null", "g.PrecisionModel.exact", "g.NumericFormat.round_trip",
             "'null' in vars(g.FeatureStyle)"]
    r = run_scenario("root_unbound", steps, env={"ZORVIK_STANDIN_MISSING": missing})
    results = printed(r, "RESULTS")
    expected = [binding_chain(STYLE, "btp_IsAssignable")] * 2 + [binding_chain(PRECISION, "getsa_Exact"),
                                                                 binding_chain(NUMERIC, "call_000_General")]
    assert [chain for chain, _, _ in results[:4]] == expected
    assert [c for _, calls, _ in results for c in calls if "getsa_" in c] == []
    assert results[4] == [None, [], True]
    assert printed(r, "LEDGER") == [0, []]


# ---- the attribute collections' unbounded indexer ---------------------------------------------

KINDS = ["BaseFeatureAttributeCollection", "FeatureAttributeCollection"]


@pytest.fixture(params=KINDS)
def kind(request):
    return request.param


def collection(clr, kind):
    """A collection of type `kind` of the attributes a, b, c (as their ToString)."""
    items = [clr.new("Zorvik.Gis.FeatureAttribute", text=t) for t in "abc"]
    c = clr.tt.gn_wrap(getattr(clr.gis, kind), new_collection(clr, items, "Zorvik.Gis." + kind))
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    return c


def texts(values):
    return [None if v is None else str(v) for v in values]


def indexer_calls(clr):
    """The indexer delegates called, all of the base's host."""
    calls = [c for c in clr.standin.call_log() if ".btp_Sq" in c or ".btp_Mp" in c]
    assert all(c.startswith(BASE_COLLECTION + ".") for c in calls), calls
    return [c[len(BASE_COLLECTION) + 1:] for c in calls]


def attribute(clr, text):
    return wrapped(clr, clr.gis.FeatureAttribute, "Zorvik.Gis.FeatureAttribute", text=text)


@pytest.mark.parametrize("key, sent, outcome", [
    (0, [0], "a"),
    (2, [2], "c"),
    (True, [1], "b"),
    (-2147483647, [0], "a"),
    (-2147483645, [2], "c"),
    (3, [3], (IndexError, "list index out of range")),
    (-1, [2147483646], (IndexError, "list index out of range")),  # not the last element
    (2 ** 31, [], (OverflowError, "the index (2147483648) is out of the INT32 range")),
    (-2 ** 32, [], (OverflowError, "the index (-2147483649) is out of the INT32 range")),
    ("a", [], (TypeError, "list indices must be integers or slices, not str")),
])
def test_item(clr, gis, kind, key, sent, outcome):
    attrs = collection(clr, kind)
    if isinstance(outcome, tuple):
        with pytest.raises(outcome[0], match=exact(outcome[1])):
            attrs[key]
    else:
        got = attrs[key]
        assert type(got) is gis.FeatureAttribute and str(got) == outcome
    assert clr.args("btp_SqGetItem") == [str(i) for i in sent]
    assert indexer_calls(clr) == ["btp_SqGetItem"] * len(sent)


@pytest.mark.parametrize("key, expected, checked, unchecked", [
    (slice(0, None), ["a", "b", "c"], [0, 1, 2, 3], []),  # open: reads until .NET reports the end
    (slice(1, None), ["b", "c"], [1, 2, 3], []),
    (slice(None, None, 2), ["a", "c"], [0, 2, 4], []),
    (slice(5, None), [], [5], []),
    (slice(-1, None), [], [2147483646], []),
    (slice(0, 2), ["a", "b"], [], [0, 1]),
    (slice(2, 0, -1), ["c", "b"], [], [2, 1]),
    (slice(2, 0), [], [], []),
])
def test_slice(clr, kind, key, expected, checked, unchecked):
    attrs = collection(clr, kind)
    got = attrs[key]
    assert type(got) is list and texts(got) == expected
    assert clr.args("btp_SqGetItem") == [str(i) for i in checked]
    assert clr.args("btp_SqGetItemNoCheck") == [str(i) for i in unchecked]


def test_closed_slice_past_the_end_fails(clr, kind):
    attrs = collection(clr, kind)
    with pytest.raises(RuntimeError, match=r"^Proxy error\(System\.ArgumentOutOfRangeException\)"):
        attrs[1:5]
    assert clr.args("btp_SqGetItemNoCheck") == ["1", "2", "3"]
    assert clr.standin.live_handles() == 4  # the collection and its three


def test_item_assignment(clr, gis, kind):
    attrs = collection(clr, kind)
    x = attribute(clr, "x")
    attrs[1] = x
    attrs[2] = None
    assert texts(attrs[0:]) == ["a", "x", None]
    with pytest.raises(IndexError, match=exact("list index out of range")):
        attrs[3] = x
    with pytest.raises(IndexError, match=exact("list index out of range")):
        attrs[-1] = x
    with pytest.raises(OverflowError, match=exact("the index (2147483648) is out of the INT32 range")):
        attrs[2 ** 31] = x
    assert clr.args("btp_SqSetItem") == ["1, handle", "2, null", "3, handle", "2147483646, handle"]
    with pytest.raises(TypeError, match=exact("can't build FeatureAttribute value from 'str'")):
        attrs[0] = "x"
    with pytest.raises(TypeError, match=exact("can't build FeatureAttribute value from 'zorvik.gis.Extent'")):
        attrs[0] = gis.Extent()
    assert len(clr.calls("btp_SqSetItem")) == 4


@pytest.mark.parametrize("key, source, expected, sent", [
    (slice(0, 2), ["x", "y"], ["x", "y", "c"], ["0, handle", "1, handle"]),
    (slice(0, 3, 2), ("x", None), ["x", "b", None], ["0, handle", "2, null"]),
    (slice(2, 0, -1), ["x", "y"], ["a", "y", "x"], ["2, handle", "1, handle"]),
    (slice(1, 1), [], ["a", "b", "c"], []),
])
def test_slice_assignment(clr, kind, key, source, expected, sent):
    attrs = collection(clr, kind)
    attrs[key] = type(source)(None if t is None else attribute(clr, t) for t in source)
    assert clr.args("btp_SqSetItemNoChek") == sent
    assert texts(attrs[0:]) == expected


@pytest.mark.parametrize("accepted", [True, False])
def test_slice_assignment_from_a_wrapped_source(clr, gis, kind, accepted):
    attrs = collection(clr, kind)
    items = [clr.new("Zorvik.Gis.FeatureAttribute", text=t) for t in "pq"]
    source = clr.tt.gn_wrap(gis._wrpgen._generic._ArrayWrapper_F372CE9B,
                            new_collection(clr, items, "System.Object[]"))
    clr.standin.set_bulk(BASE_COLLECTION, "MpSetItems", accepted)
    attrs[0:2] = source
    # offered whole to the base's host first; declined, written item by item
    assert clr.args("btp_MpSetItemsInfinite") == ["kind=0, 0, 2, 1"]
    assert clr.args("btp_SqSetItemNoChek") == ([] if accepted else ["0, handle", "1, handle"])
    assert texts(attrs[0:]) == ["p", "q", "c"]


@pytest.mark.parametrize("key, size, length", [
    (slice(0, 2), 1, 2), (slice(0, 2), 3, 2), (slice(1, None), 2, 2147483646), (slice(None, None, 2), 2, 1073741824),
])
def test_slice_assignment_of_another_length(clr, kind, key, size, length):
    attrs = collection(clr, kind)
    items = [attribute(clr, "x%d" % i) for i in range(size)]
    with pytest.raises(ValueError, match=exact(
            "attempt to assign sequence of size %d to extended slice of size %d" % (size, length))):
        attrs[key] = items
    assert indexer_calls(clr) == []


def test_slice_assignment_converts_everything_first(clr, gis, kind):
    attrs = collection(clr, kind)
    for bad, name in (("no", "str"), (gis.Extent(), "zorvik.gis.Extent")):
        with pytest.raises(TypeError, match=exact("can't build FeatureAttribute value from '%s'" % name)):
            attrs[0:3] = [attribute(clr, "x"), bad, attribute(clr, "y")]
    assert indexer_calls(clr) == []
    assert texts(attrs[0:]) == ["a", "b", "c"]


@pytest.mark.parametrize("key", [0, -1, 2 ** 40, slice(0, 2), slice(None)])
def test_deletion_refused(clr, kind, key):
    attrs = collection(clr, kind)
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        del attrs[key]
    assert indexer_calls(clr) == []


def test_no_length_but_iteration(clr, gis, kind):
    attrs = collection(clr, kind)
    with pytest.raises(TypeError, match=exact("object of type 'zorvik.gis.%s' has no len()" % type(attrs).__name__)):
        len(attrs)
    got = list(attrs)
    assert [type(x) for x in got] == [gis.FeatureAttribute] * 3 and texts(got) == ["a", "b", "c"]
    assert indexer_calls(clr) == []
    assert "Zorvik.WrpGen.Generic.SiApiEnumerable_33BE87A2.GetEnumerator" in clr.standin.call_log()
    del got
    gc.collect()
    assert clr.standin.live_handles() == 4
