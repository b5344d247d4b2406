"""The modules zorvik.gis.projections and zorvik.gis.epsg against the scripted stand-in: their
attributes, registry names and marks; the projection method enumeration; projections with their
by-reference outputs, parameters with nullable properties, the exception wrapper that is never
raised; the EPSG records (value types with two constructors, classes with one, the static create,
read-only properties, the cast built-ins of each kind); the static EpsgDatabase; hosts that cannot
bind and failed init steps (fresh processes)."""

import enum
import gc
import pickle

import pytest

from support import (BOOM, BOOM_MESSAGE, NOT_FOUND, NO_CONSTRUCTOR, binding_chain, check_failed_step_then_retry, clear,
                     exact, printed, type_error)

NOT_WRITABLE = "attribute '%s' of '%s' objects is not writable"
NO_REMOVAL = "elements removing not supported"


def interop(namespace, name, hash_):
    return "WrpNs_Zorvik.WrpNs_Gis.WrpNs_%s.WrpCs_%s_%s" % (namespace, name[:8], hash_)


def net_name(python_name):
    return "".join(p.capitalize() for p in python_name.split("_"))


def full_name(t):
    return "%s.%s" % (t.__module__, t.__qualname__)


def host_calls(clr, host):
    """The delegates of `host` called since the log was cleared."""
    return [c[len(host) + 1:] for c in clr.standin.call_log() if c.startswith(host + ".")]


CASTS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]


def members(t):
    """The methods and properties of the type's own dict, in order (no slot wrappers or marks)."""
    return [k for k in vars(t) if not k.startswith("__") and not k.startswith("_zorvik_")]


# ==== zorvik.gis.projections =======================================================================

PNS = "Zorvik.Gis.Projections."
PMODULE = "zorvik.gis.projections"
ELLIPSOID = interop("Projections", "EllipsoidProperties", "67A79801")
PROJECTION = interop("Projections", "Projection", "0E07B4EC")
EXCEPTION = interop("Projections", "ProjectionException", "31857B3E")
PARAMETERS = interop("Projections", "ProjectionParameters", "8C460640")
METHOD_ID = interop("Projections", "ProjectionMethodIdentifier", "BA1572A3")

METHOD_IDS = [
    "INVALID", "CYLINDRICAL_EQUAL_AREA", "BONNE", "CASSINI_SOLDNER", "NEW_ZEALAND_MAP_GRID", "TRANSVERSE_MERCATOR",
    "TRANSVERSE_MERCATOR_SOUTH_ORIENTED", "MERCATOR_ONE_STANDARD_PARALLEL", "MERCATOR_TWO_STANDARD_PARALLELS",
    "OBLIQUE_STEREOGRAPHIC", "STEREOGRAPHIC", "POLAR_STEREOGRAPHIC", "EQUIRECTANGULAR", "GNOMONIC", "ORTHOGRAPHIC",
    "LAMBERT_AZIMUTHAL_EQUAL_AREA", "AZIMUTHAL_EQUIDISTANT", "AZIMUTHAL_EQUIDISTANT_GUAM", "POLYCONIC",
    "ALBERS_CONIC_EQUAL_AREA", "LAMBERT_CONFORMAL_CONIC_ONE_STANDARD_PARALLEL",
    "LAMBERT_CONFORMAL_CONIC_TWO_STANDARD_PARALLELS", "LAMBERT_CONFORMAL_CONIC_BELGIUM", "HOTINE_OBLIQUE_MERCATOR",
    "HOTINE_OBLIQUE_MERCATOR_AZIMUTH_CENTER", "KROVAK", "TUNISIA_MINING_GRID", "COLOMBIA_URBAN",
    "PSEUDO_PLATE_CARREE", "GOOGLE_MERCATOR", "LABORDE_OBLIQUE_MERCATOR", "SWISS_OBLIQUE_CYLINDRICAL",
]
ENUM_BUILTINS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_as_uni_enum", "_cast_as",
                 "_is_assignable", "get_type"]

ELLIPSOID_PROPERTIES = ["is_valid", "is_sphere", "semi_major_axis", "semi_minor_axis", "inverse_flattening",
                        "first_eccentricity", "first_eccentricity_squared"]
PLAIN_PARAMETERS = ["false_easting", "false_northing", "latitude_of_origin", "longitude_of_origin",
                    "height_of_origin"]
NULLABLE_PARAMETERS = ["scale_factor", "latitude_of_first_standard_parallel",
                       "latitude_of_second_standard_parallel", "latitude_of_pseudo_standard_parallel", "azimuth",
                       "rectified_grid_angle"]
PARAMETER_ORDER = ["ellipsoid_properties", "false_easting", "false_northing", "latitude_of_origin",
                   "longitude_of_origin", "scale_factor", "latitude_of_first_standard_parallel",
                   "latitude_of_second_standard_parallel", "latitude_of_pseudo_standard_parallel", "azimuth",
                   "rectified_grid_angle", "height_of_origin"]

# class: its methods and properties in order
PROJECTION_CLASSES = {
    "EllipsoidProperties": ["get_type"] + CASTS + ELLIPSOID_PROPERTIES,
    "Projection": ["create", "to_projected", "to_geographic", "get_type"] + CASTS,
    "ProjectionException": ["get_type"] + CASTS,
    "ProjectionParameters": ["get_type"] + CASTS + PARAMETER_ORDER,
}


@pytest.fixture
def pm(clr):
    import zorvik.gis.projections
    return zorvik.gis.projections


def projection(clr, pm):
    return clr.tt.gn_wrap(pm.Projection, clr.new(PNS + "Projection"))


# ---- the module -----------------------------------------------------------------------------------

def test_projections_module_attributes(clr, pm):
    own = [k for k in vars(pm) if not k.startswith("__")]
    assert own == ["ProjectionMethodIdentifier"] + list(PROJECTION_CLASSES)
    assert pm.__name__ == PMODULE and pm.__package__ == "zorvik.gis"
    assert not hasattr(pm, "__path__")
    assert clr.gis.projections is pm


@pytest.mark.parametrize("name", PROJECTION_CLASSES)
def test_projection_class_registration_and_table(clr, pm, name):
    t = getattr(pm, name)
    own = vars(t)
    assert full_name(t) == PMODULE + "." + name and t.__base__ is object
    assert clr.tt.find_registered(PNS + name) is t
    assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
    assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
    assert members(t) == PROJECTION_CLASSES[name]
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})


def test_projection_method_identifier_type(clr, pm):
    t = pm.ProjectionMethodIdentifier
    assert t.__bases__ == (enum.IntEnum,)
    assert (t.__name__, full_name(t)) == ("ProjectionMethodIdentifier", PMODULE + ".ProjectionMethodIdentifier")
    assert [(m.name, m.value) for m in t] == [(n, i) for i, n in enumerate(METHOD_IDS)]
    assert t.INVALID == 0 and t.SWISS_OBLIQUE_CYLINDRICAL == 31 and len(t) == 32
    own = vars(t)
    assert own["_zorvik_clr_castable_obj"] is Ellipsis and "_zorvik_clr_host" not in own
    assert [k for k in own if k in ENUM_BUILTINS] == ENUM_BUILTINS
    assert clr.tt.find_registered(PNS + "ProjectionMethodIdentifier") is None
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        assert pickle.loads(pickle.dumps(t.KROVAK, protocol)) is t.KROVAK


# ---- the method identifier as an argument, and its built-ins ---------------------------------------

@pytest.mark.parametrize("member", ["INVALID", "KROVAK", "SWISS_OBLIQUE_CYLINDRICAL"])
def test_method_identifier_goes_as_its_value(clr, pm, member):
    clear(clr)
    assert pm.Projection.create(getattr(pm.ProjectionMethodIdentifier, member), None) is None  # a null handle
    assert clr.args("call_000_Create") == ["%d, null" % METHOD_IDS.index(member)]


@pytest.mark.parametrize("value, type_name", [
    (5, "int"), (0, "int"), (True, "bool"), (None, "NoneType"), (5.0, "float"), ("KROVAK", "str"),
    (("AutoIds", "GUID"), "AutoIds"),  # a member of another enumeration
])
def test_method_identifier_takes_members_only(clr, pm, value, type_name):
    if isinstance(value, tuple):
        value = getattr(getattr(clr.gis, value[0]), value[1])
    clear(clr)
    with pytest.raises(TypeError, match=exact("can't build ProjectionMethodIdentifier value from '%s'" % type_name)):
        pm.Projection.create(value, None)
    assert host_calls(clr, PROJECTION) == []


def boxed_method_id(clr, value):
    """A class wrapper around a boxed .NET value of the enumeration."""
    return clr.tt.gn_wrap(clr.gis.GisException, clr.new(PNS + "ProjectionMethodIdentifier", struct=True,
                                                          value=value))


def test_method_identifier_builtins_reach_its_host(clr, pm):
    import zorvik.sendor
    t = pm.ProjectionMethodIdentifier
    clear(clr)
    assert type(t._type_of()).__name__ == "Type"
    r = t._cast_to(boxed_method_id(clr, 25))
    assert (r.status, r.value) == (1, t.KROVAK)
    r = t._cast_as(boxed_method_id(clr, 31))
    assert (r.status, r.value) == (1, t.SWISS_OBLIQUE_CYLINDRICAL)
    assert t._is_assignable(boxed_method_id(clr, 0)) is True
    r = t.BONNE._as_uni_enum()
    info = clr.standin.object_info(r.handle)
    assert (info["type_name"], info["value"]) == (PNS + "ProjectionMethodIdentifier", 2)
    assert type(t.GNOMONIC.get_type()).__name__ == "Type"
    h = clr.new(PNS + "ProjectionMethodIdentifier", struct=True, value=13)
    try:
        assert t._reinterpret_obj(zorvik.sendor.Object.from_handle(h)) is t.GNOMONIC
    finally:
        clr.standin.release(h)
    r = t.BONNE._cast_from(boxed_method_id(clr, 2))
    assert (r.status, r.value) == (0, None)
    assert host_calls(clr, METHOD_ID) == ["btp_TypeOf", "btp_CastTo", "btp_CastAs", "btp_IsAssignable",
                                          "btp_AsUniEnum", "btp_GetType", "btp_ReInterpretObj"]


# ---- EllipsoidProperties ------------------------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs", [
    ((6378137.0, 298.257223563), {}),
    ((), {"inverse_flattening": 298.257223563, "semi_major_axis": 6378137}),
])
def test_ellipsoid_properties_constructor(clr, pm, args, kwargs):
    clear(clr)
    e = pm.EllipsoidProperties(*args, **kwargs)
    assert type(e) is pm.EllipsoidProperties
    assert clr.standin.object_info(clr.tt.handle(e))["type_name"] == PNS + "EllipsoidProperties"
    assert clr.args("ctor_000_EllipsoidProperties") == ["6378137, 298.257223563"]


@pytest.mark.parametrize("args, kwargs, message", [
    ((1.0,), {}, "function missing required argument 'inverse_flattening' (pos 2)"),
    ((), {}, "function missing required argument 'semi_major_axis' (pos 1)"),
    (("a", 1.0), {}, "numeric argument expected, got 'str'"),
    ((1.0, None), {}, "numeric argument expected, got 'NoneType'"),
    ((1.0, True), {}, "numeric argument expected, got 'bool'"),
    ((1.0, 2.0, 3.0), {}, "function takes at most 2 arguments (3 given)"),
])
def test_ellipsoid_properties_constructor_refuses(clr, pm, args, kwargs, message):
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        pm.EllipsoidProperties(*args, **kwargs)
    assert host_calls(clr, ELLIPSOID) == []


@pytest.mark.parametrize("prop, answer", [
    ("is_valid", True), ("is_sphere", False), ("semi_major_axis", 6378137.0), ("semi_minor_axis", 6356752.314245),
    ("inverse_flattening", 298.257223563), ("first_eccentricity", 0.0818191908426), ("first_eccentricity_squared", 0.0),
])
def test_ellipsoid_properties_read_only_properties(clr, pm, prop, answer):
    e = pm.EllipsoidProperties(1, 2)
    clr.script(ELLIPSOID, "get_" + net_name(prop), answer)
    clear(clr)
    got = getattr(e, prop)
    assert got == answer and type(got) is type(answer)
    assert clr.args("get_" + net_name(prop)) == [PNS + "EllipsoidProperties"]
    for change in (lambda: setattr(e, prop, answer), lambda: delattr(e, prop)):
        with pytest.raises(AttributeError, match=exact(NOT_WRITABLE % (prop, PMODULE + ".EllipsoidProperties"))):
            change()


# ---- Projection: create -----------------------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs", [((), {}), ((1,), {}), ((), {"parameters": None})])
def test_projection_has_no_constructor(clr, pm, args, kwargs):
    clear(clr)
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        pm.Projection(*args, **kwargs)
    assert host_calls(clr, PROJECTION) == []


def test_create_passes_the_parameters_and_wraps_a_projection(clr, pm):
    clr.script(PROJECTION, "call_000_Create", object_type=PNS + "Projection.Derived")
    parameters = pm.ProjectionParameters()
    foreign = clr.tt.gn_wrap(pm.EllipsoidProperties,
                             clr.new(PNS + "Elsewhere", assignable=[PNS + "ProjectionParameters"]))
    clear(clr)
    made = [
        pm.Projection.create(pm.ProjectionMethodIdentifier.TRANSVERSE_MERCATOR, parameters),
        pm.Projection.create(parameters=None, projection_method_id=pm.ProjectionMethodIdentifier.BONNE),
        projection(clr, pm).create(pm.ProjectionMethodIdentifier.KROVAK, foreign),  # through an instance
    ]
    for p in made:
        assert type(p) is pm.Projection  # the declared type, whatever the run-time type
        assert clr.standin.object_info(clr.tt.handle(p))["type_name"] == PNS + "Projection.Derived"
    assert clr.args("call_000_Create") == ["5, " + PNS + "ProjectionParameters", "2, null", "25, " + PNS + "Elsewhere"]
    assert host_calls(clr, PARAMETERS) == ["btp_IsAssignable"]  # asked for the foreign wrapper only


@pytest.mark.parametrize("value, message", [
    ("s", "can't build ProjectionParameters value from 'str'"),
    (0, "can't build ProjectionParameters value from 'int'"),
    ("ellipsoid", "can't build ProjectionParameters value from 'zorvik.gis.projections.EllipsoidProperties'"),
])
def test_create_refuses_other_parameters(clr, pm, value, message):
    if value == "ellipsoid":
        value = pm.EllipsoidProperties(1, 2)
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        pm.Projection.create(pm.ProjectionMethodIdentifier.KROVAK, value)
    assert host_calls(clr, PROJECTION) == []


def test_create_failing_in_net_releases_the_projection(clr, pm):
    clr.script(PROJECTION, "call_000_Create", object_type=PNS + "Projection", throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        pm.Projection.create(pm.ProjectionMethodIdentifier.KROVAK, None)
    gc.collect()
    assert clr.standin.live_handles() == 0


# ---- Projection: by-reference outputs -------------------------------------------------------------

# method, keywords of the two plain values and of the two by-reference lists
CONVERSIONS = [
    ("to_projected", "call_000_ToProjected", ("longitude", "latitude"), ("easting", "northing")),
    ("to_geographic", "call_000_ToGeographic", ("easting", "northing"), ("longitude", "latitude")),
]
CONVERSION_IDS = [c[0] for c in CONVERSIONS]


def script_outputs(clr, delegate, result, first, second, **kw):
    clr.script(PROJECTION, delegate, result, **kw)
    clr.script(PROJECTION, delegate + ".out", first)
    clr.script(PROJECTION, delegate + ".out2", second)


# the two lists before the call, the inputs .NET gets, the two lists after
HOLDERS = [
    ([], [None], "0, 0", [1.25], [-7.5]),
    ([0.5, "keep"], [None, None], "0.5, 0", [1.25, "keep"], [-7.5, None]),
    ([2], [-3.5, 4], "2, -3.5", [1.25], [-7.5, 4]),
    ([None, "x"], [], "0, 0", [1.25, "x"], [-7.5]),
]
HOLDER_IDS = ["empty-none", "input-and-more", "int-input", "none-and-more"]


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
@pytest.mark.parametrize("result", [True, False])
@pytest.mark.parametrize("first, second, inputs, first_after, second_after", HOLDERS, ids=HOLDER_IDS)
def test_outputs_land_in_their_lists(clr, pm, method, delegate, plain, refs, result, first, second, inputs,
                                     first_after, second_after):
    p = projection(clr, pm)
    first, second = list(first), list(second)  # the table's lists stay as they are
    script_outputs(clr, delegate, result, 1.25, -7.5)
    clear(clr)
    got = getattr(p, method)(1.5, -2, first, second)
    assert got is result  # the outputs are written whatever the result says
    assert first == first_after and second == second_after
    assert type(first[0]) is float and type(second[0]) is float
    assert clr.args(delegate) == [PNS + "Projection, 1.5, -2, " + inputs]


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
def test_outputs_by_keyword(clr, pm, method, delegate, plain, refs):
    p = projection(clr, pm)
    script_outputs(clr, delegate, True, 10.0, 20.0)
    a, b = [1], [2]
    kwargs = {refs[1]: b, plain[1]: 4, refs[0]: a, plain[0]: 3}
    clear(clr)
    assert getattr(p, method)(**kwargs) is True
    assert (a, b) == ([10.0], [20.0])
    assert clr.args(delegate) == [PNS + "Projection, 3, 4, 1, 2"]


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
def test_one_list_for_both_outputs(clr, pm, method, delegate, plain, refs):
    p = projection(clr, pm)
    script_outputs(clr, delegate, True, 1.25, -7.5)
    both = [0.5, "keep"]
    clear(clr)
    assert getattr(p, method)(0, 0, both, both) is True
    assert both == [-7.5, "keep"]  # the first output, then replaced by the second
    assert clr.args(delegate) == [PNS + "Projection, 0, 0, 0.5, 0.5"]  # its item the input of both
    empty = []
    getattr(p, method)(0, 0, empty, empty)
    assert empty == [-7.5]  # the first output appended, then replaced by the second


class ListSubclass(list):
    pass


BY_REF_MESSAGE = "argument should be empty list or list contains default value, not '%s'"


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
@pytest.mark.parametrize("first, second, message", [
    ((), [], BY_REF_MESSAGE % "tuple"),
    ([], (None,), BY_REF_MESSAGE % "tuple"),
    (ListSubclass(), [], BY_REF_MESSAGE % "ListSubclass"),
    (None, [], BY_REF_MESSAGE % "NoneType"),
    ([], 1.5, BY_REF_MESSAGE % "float"),
    (["1.5"], [], "numeric argument expected, got 'str'"),
    ([], [True], "numeric argument expected, got 'bool'"),
])
def test_refused_lists_fail_before_net(clr, pm, method, delegate, plain, refs, first, second, message):
    p = projection(clr, pm)
    before = (list(first) if isinstance(first, list) else first, list(second) if isinstance(second, list) else second)
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        getattr(p, method)(1, 2, first, second)
    assert host_calls(clr, PROJECTION) == []
    assert (first, second) == before


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
@pytest.mark.parametrize("args, message", [
    ((1, 2, []), "function missing required argument '%(r1)s' (pos 4)"),
    (("a", 2, [], []), "numeric argument expected, got 'str'"),
    ((1, None, [], []), "numeric argument expected, got 'NoneType'"),
    ((1, 2, [], [], []), "function takes at most 4 arguments (5 given)"),
])
def test_plain_arguments_refused(clr, pm, method, delegate, plain, refs, args, message):
    p = projection(clr, pm)
    clear(clr)
    with pytest.raises(TypeError, match=exact(message % {"r1": refs[1]})):
        getattr(p, method)(*args)
    assert host_calls(clr, PROJECTION) == []


@pytest.mark.parametrize("method, delegate, plain, refs", CONVERSIONS, ids=CONVERSION_IDS)
def test_net_failure_leaves_the_lists(clr, pm, method, delegate, plain, refs):
    p = projection(clr, pm)
    script_outputs(clr, delegate, True, 1.25, -7.5, throw_after=BOOM)
    kept = object()
    for first, second in (([], []), ([0.5, kept], [None]), ([None], [3])):
        before = (list(first), list(second))
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            getattr(p, method)(1, 2, first, second)
        assert (first, second) == before and all(a is b for a, b in zip(first, before[0]))


# ---- ProjectionParameters ---------------------------------------------------------------------------

@pytest.mark.parametrize("prop", PLAIN_PARAMETERS)
def test_plain_parameter_set_and_read(clr, pm, prop):
    p = pm.ProjectionParameters()
    clear(clr)
    assert getattr(p, prop) == 0.0
    setattr(p, prop, 2)
    got = getattr(p, prop)
    assert got == 2.0 and type(got) is float
    setattr(p, prop, -0.125)
    assert getattr(p, prop) == -0.125
    this = PNS + "ProjectionParameters"
    assert clr.args("set_" + net_name(prop)) == [this + ", 2", this + ", -0.125"]
    for value, type_name in ((None, "NoneType"), ("1", "str"), (True, "bool")):
        with pytest.raises(TypeError, match=exact("numeric argument expected, got '%s'" % type_name)):
            setattr(p, prop, value)
    assert len(clr.calls("set_" + net_name(prop))) == 2
    assert getattr(p, prop) == -0.125


@pytest.mark.parametrize("prop", NULLABLE_PARAMETERS)
def test_nullable_parameter(clr, pm, prop):
    p = pm.ProjectionParameters()
    this = PNS + "ProjectionParameters"
    assert getattr(p, prop) is None  # not set in .NET
    setattr(p, prop, 2)
    got = getattr(p, prop)
    assert got == 2.0 and type(got) is float
    setattr(p, prop, None)  # clears it
    assert getattr(p, prop) is None
    setattr(p, prop, 0.0)  # a value of 0 is a value
    assert getattr(p, prop) == 0.0
    assert clr.args("set_" + net_name(prop)) == [this + ", 2", this + ", null", this + ", 0"]
    for value, type_name in (("1", "str"), (True, "bool"), ([], "list")):
        with pytest.raises(TypeError, match=exact("numeric argument expected, got '%s'" % type_name)):
            setattr(p, prop, value)
    assert len(clr.calls("set_" + net_name(prop))) == 3
    # what .NET answers: a value or none
    clr.script(PARAMETERS, "get_" + net_name(prop), 1e300)
    assert getattr(p, prop) == 1e300
    clr.script(PARAMETERS, "get_" + net_name(prop), None)
    assert getattr(p, prop) is None


def test_ellipsoid_properties_of_the_parameters(clr, pm):
    p = pm.ProjectionParameters()
    this = PNS + "ProjectionParameters"
    assert p.ellipsoid_properties is None
    e = pm.EllipsoidProperties(6378137, 298.257223563)
    p.ellipsoid_properties = e
    got = p.ellipsoid_properties
    assert type(got) is pm.EllipsoidProperties and got is not e
    assert clr.tt.handle(got) != clr.tt.handle(e)
    p.ellipsoid_properties = None
    assert p.ellipsoid_properties is None
    assert clr.args("set_EllipsoidProperties") == [this + ", " + PNS + "EllipsoidProperties", this + ", null"]
    for value, type_name in ((1, "int"), (p, "zorvik.gis.projections.ProjectionParameters")):
        with pytest.raises(TypeError, match=exact("can't build EllipsoidProperties value from '%s'" % type_name)):
            p.ellipsoid_properties = value
    assert len(clr.calls("set_EllipsoidProperties")) == 2


@pytest.mark.parametrize("prop", PARAMETER_ORDER)
def test_deleting_a_parameter_is_refused(clr, pm, prop):
    p = pm.ProjectionParameters()
    value = pm.EllipsoidProperties(1, 2) if prop == "ellipsoid_properties" else 1.5
    setattr(p, prop, value)
    clear(clr)
    with pytest.raises(ValueError, match=exact(NO_REMOVAL)):
        delattr(p, prop)
    assert host_calls(clr, PARAMETERS) == []
    kept = getattr(p, prop)
    assert (type(kept) is pm.EllipsoidProperties) if prop == "ellipsoid_properties" else (kept == 1.5)


# ---- ProjectionException --------------------------------------------------------------------------

@pytest.mark.parametrize("args, kwargs, entry", [
    ((), {}, "ctor_000_ProjectionException()"),
    (("failed",), {}, 'ctor_001_ProjectionException("failed")'),
    ((), {"message": None}, "ctor_001_ProjectionException(null)"),
])
def test_projection_exception_constructors(clr, pm, args, kwargs, entry):
    clear(clr)
    x = pm.ProjectionException(*args, **kwargs)
    assert type(x) is pm.ProjectionException
    assert [e[len(EXCEPTION) + 1:] for e in clr.standin.arg_log()] == [entry]


@pytest.mark.parametrize("args, kwargs, messages", [
    ((1,), {}, ["function takes at most 0 arguments (1 given)", "can't build String from 'int'"]),
    (("a", "b"), {}, ["function takes at most 0 arguments (2 given)", "function takes at most 1 argument (2 given)"]),
    ((), {"text": "a"}, ["function takes at most 0 keyword arguments (1 given)",
                         "function missing required argument 'message' (pos 1)"]),
])
def test_projection_exception_constructors_refuse(clr, pm, args, kwargs, messages):
    clear(clr)
    with pytest.raises(TypeError) as e:
        pm.ProjectionException(*args, **kwargs)
    assert e.value.args == (messages,)
    assert host_calls(clr, EXCEPTION) == []


def test_projection_exception_is_passed_never_raised(clr, pm):
    x = pm.ProjectionException("m")
    assert not issubclass(pm.ProjectionException, BaseException)
    with pytest.raises(TypeError, match="exceptions must derive from BaseException"):
        raise x
    # an ordinary .NET object wherever one is taken
    feature = clr.tt.gn_wrap(clr.gis.Feature, clr.new("Zorvik.Gis.Feature"))
    clear(clr)
    feature.set_value("k", x)
    assert clr.args("call_000_SetValue") == ['Zorvik.Gis.Feature, "k", 1:' + PNS + "ProjectionException"]
    # a .NET exception of that type arrives as every .NET exception does
    p = projection(clr, pm)
    clr.standin.set_throw(PROJECTION, "call_000_ToGeographic", PNS + "ProjectionException", "out of range")
    with pytest.raises(RuntimeError, match=exact("Proxy error(%sProjectionException): out of range" % PNS)) as e:
        p.to_geographic(1, 2, [], [])
    assert type(e.value) is RuntimeError


# ==== zorvik.gis.epsg =============================================================================

ENS = "Zorvik.Gis.Epsg."
EMODULE = "zorvik.gis.epsg"
DATABASE = interop("Epsg", "EpsgDatabase", "5878793B")

# record: kind, interop hash, the arguments of create (and of a value type's explicit constructor)
# as [keyword, value] with the log of those values, the properties in order
RECORDS = {
    "CompoundCrsEntry": ("class", "331F3ED8", [("name", "WGS 84 + EGM96"), ("horizontal_crs_code", 4326),
                                               ("vertical_crs_code", 5773)], '"WGS 84 + EGM96", 4326, 5773',
                         ["name", "horizontal_crs_code", "vertical_crs_code"]),
    "EllipsoidEntry": ("value", "F59E7D56", [("name", "GRS 1980"), ("semi_major_axis", 6378137),
                                             ("inverse_flattening", 298.257222101)],
                       '"GRS 1980", 6378137, 298.257222101', ["name", "semi_major_axis", "inverse_flattening"]),
    "GeocentricCrsEntry": ("class", "439A1D57", [("name", "ECEF"), ("unit_code", 9001), ("datum_code", 6326)],
                           '"ECEF", 9001, 6326', ["name", "unit_code", "datum_code"]),
    "GeographicCrsEntry": ("class", "B903ED86", [("name", "WGS 84"), ("to_wgs_84_entry_index", -1),
                                                 ("datum_code", 6326), ("unit_code", 9122),
                                                 ("three_dimensional", False), ("deprecated", True)],
                           '"WGS 84", -1, 6326, 9122, 0, 1',
                           ["name", "to_wgs_84_entry_index", "datum_code", "unit_code", "three_dimensional",
                            "deprecated"]),
    "GeographicDatumEntry": ("class", "12948097", [("name", "World Geodetic System 1984"), ("ellipsoid_code", 7030),
                                                   ("prime_meridian_code", 8901)],
                             '"World Geodetic System 1984", 7030, 8901',
                             ["name", "ellipsoid_code", "prime_meridian_code"]),
    "PrimeMeridianEntry": ("value", "6AD0443D", [("name", "Paris"), ("longitude_in_degrees", 2.33722917)],
                           '"Paris", 2.33722917', ["name", "longitude_in_degrees"]),
    "ProjectedCrsEntry": ("class", "6673C7CA", [("name", "RGF93 / Lambert-93"), ("geog_crs_code", 4171),
                                                ("unit_code", 9001), ("projection_method_code", 9802),
                                                ("projection_parameters_value_code", 18085),
                                                ("axises_orientation", "EN")],
                          '"RGF93 / Lambert-93", 4171, 9001, 9802, 18085, "EN"',
                          ["name", "geographic_crs_code", "unit_code", "projection_method_code",
                           "projection_parameters_value_code", "axises_orientation"]),
    "ProjectionMethodEntry": ("value", "3A14F5EF", [("name", "Krovak")], '"Krovak"', ["name"]),
    "ProjectionParameterValueEntry": ("value", "9FF40910", [("parameter_code", 8801), ("value", -0.5)],
                                      "8801, -0.5", ["parameter_code", "value"]),
    "ToWgs84Entry": ("class", "3428A2F9", [("dx", -168), ("dy", -60.0), ("dz", 320.0), ("rx", 0.0), ("ry", 0),
                                           ("rz", 0.0), ("scale", 0.5)], "-168, -60, 320, 0, 0, 0, 0.5",
                     ["dx", "dy", "dz", "rx", "ry", "rz", "scale"]),
    "UnitEntry": ("value", "769A328D", [("name", "metre"), ("factor", 1)], '"metre", 1', ["name", "factor"]),
    "VerticalCrsEntry": ("class", "4092EB10", [("name", "EGM96 height"), ("unit_code", 9001), ("datum_code", 5171),
                                               ("up", True)], '"EGM96 height", 9001, 5171, 1',
                         ["name", "unit_code", "datum_code", "up"]),
    "VerticalDatumEntry": ("value", "FBCE73B8", [("name", "EGM96 geoid")], '"EGM96 geoid"', ["name"]),
}
VALUE_RECORDS = [n for n, r in RECORDS.items() if r[0] == "value"]
CLASS_RECORDS = [n for n, r in RECORDS.items() if r[0] == "class"]
EPSG_TYPES = sorted(list(RECORDS) + ["EpsgDatabase"])


def record_host(name):
    return interop("Epsg", name, RECORDS[name][1])


def new_record(clr, name):
    """A wrapper of the record type around a new stand-in object of it."""
    t = getattr(clr.gis.epsg, name)
    return clr.tt.gn_wrap(t, clr.new(ENS + name, struct=RECORDS[name][0] == "value"))


@pytest.fixture
def em(clr):
    import zorvik.gis.epsg
    return zorvik.gis.epsg


# ---- the module -----------------------------------------------------------------------------------

def test_epsg_module_attributes(clr, em):
    own = [k for k in vars(em) if not k.startswith("__")]
    assert own == EPSG_TYPES and EPSG_TYPES[2] == "EpsgDatabase"
    assert em.__name__ == EMODULE and em.__package__ == "zorvik.gis"
    assert not hasattr(em, "__path__")
    assert clr.gis.epsg is em


@pytest.mark.parametrize("name", EPSG_TYPES)
def test_epsg_registration_and_table(clr, em, name):
    t = getattr(em, name)
    own = vars(t)
    assert full_name(t) == EMODULE + "." + name and t.__base__ is object
    assert clr.tt.find_registered(ENS + name) is t
    assert own["_zorvik_clr_host"] is (Ellipsis if name in VALUE_RECORDS else None)
    assert own["_zorvik_clr_castable_obj"] is None
    assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
    expected = ["get_type"] + CASTS if name == "EpsgDatabase" else ["create", "get_type"] + CASTS + RECORDS[name][4]
    assert members(t) == expected
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})


SLOT_TYPES = [("epsg", n) for n in RECORDS] + [("projections", n) for n in PROJECTION_CLASSES]


@pytest.mark.parametrize("module, name", SLOT_TYPES, ids=["%s.%s" % s for s in SLOT_TYPES])
def test_shared_slots_of_the_kind(clr, module, name):
    value = module == "epsg" and name in VALUE_RECORDS
    t = getattr(getattr(clr.gis, module), name)
    a = clr.tt.gn_wrap(t, clr.new("Zorvik.Gis.%s.%s" % (module.capitalize(), name), struct=value, text="a"))
    b = clr.tt.gn_wrap(t, clr.new("Zorvik.Gis.Other", struct=value))
    clr.standin.clear_log()
    assert repr(a) == "a"
    hash(a)
    assert a != b
    assert type(a.get_type()).__name__ == "Type"
    suffix = "Stc" if value else "Obj"
    host = [c.rpartition(".")[2] for c in clr.standin.call_log() if c.startswith("Zorvik.WrpGen.Interop.ObjectHost.")]
    assert host == ["ToStringOf" + suffix, "GetHashOf" + suffix, "IsEqualsOf" + suffix, "Get%sType" % suffix]


# ---- construction ---------------------------------------------------------------------------------

def explicit_arguments(name):
    _, _, params, logged, _ = RECORDS[name]
    return [v for _, v in params], {k: v for k, v in params}, logged


@pytest.mark.parametrize("name", VALUE_RECORDS)
def test_value_record_constructors(clr, em, name):
    t = getattr(em, name)
    args, kwargs, logged = explicit_arguments(name)
    clear(clr)
    made = [t(*args), t(**kwargs), t()]
    for r in made:
        assert type(r) is t
        info = clr.standin.object_info(clr.tt.handle(r))
        assert info["type_name"] == ENS + name
    host = record_host(name)
    assert host_calls(clr, host) == ["ctor_000_" + name] * 2 + ["ctor_001_" + name]
    assert clr.args("ctor_000_" + name) == [logged, logged] and clr.args("ctor_001_" + name) == [""]


@pytest.mark.parametrize("name, args, kwargs, first", [
    ("UnitEntry", [1], {}, "can't build String from 'int'"),
    ("UnitEntry", ["metre"], {}, "function missing required argument 'factor' (pos 2)"),
    ("UnitEntry", [], {"name": "m", "factor": "1"}, "numeric argument expected, got 'str'"),
    ("UnitEntry", [], {"name": "m"}, "function missing required argument 'factor' (pos 2)"),
    ("EllipsoidEntry", [None, 1, None], {}, "numeric argument expected, got 'NoneType'"),
    ("PrimeMeridianEntry", ["p", 1, 2], {}, "function takes at most 2 arguments (3 given)"),
    ("ProjectionParameterValueEntry", [True, 1.0], {}, "integer argument expected, got 'bool'"),
    ("ProjectionParameterValueEntry", [2 ** 31, 1.0], {}, "value '2147483648' is out of the INT32 range"),
    ("ProjectionMethodEntry", [], {"title": "x"}, "function missing required argument 'name' (pos 1)"),
    ("VerticalDatumEntry", [b"x"], {}, "can't build String from 'bytes'"),
])
def test_value_record_constructor_lists_both_messages(clr, em, name, args, kwargs, first):
    n = len(args) + len(kwargs)
    second = ("function takes at most 0 keyword arguments (%d given)" % len(kwargs) if kwargs and not args else
              "function takes at most 0 arguments (%d given)" % n)
    clear(clr)
    with pytest.raises(TypeError) as e:
        getattr(em, name)(*args, **kwargs)
    assert type(e.value) is TypeError and e.value.args == ([first, second],)
    assert host_calls(clr, record_host(name)) == []


@pytest.mark.parametrize("name", CLASS_RECORDS)
def test_class_record_constructor(clr, em, name):
    t = getattr(em, name)
    clear(clr)
    r = t()
    assert type(r) is t and clr.standin.object_info(clr.tt.handle(r))["type_name"] == ENS + name
    assert clr.args("ctor_000_" + name) == [""]
    args, kwargs, _ = explicit_arguments(name)
    for a, k, message in ((args[:1], {}, "function takes at most 0 arguments (1 given)"),
                          ([], dict(list(kwargs.items())[:1]), "function takes at most 0 keyword arguments (1 given)")):
        with pytest.raises(TypeError, match=exact(message)):  # the parser's error, not a list
            t(*a, **k)
    assert host_calls(clr, record_host(name)) == ["ctor_000_" + name]


@pytest.mark.parametrize("name", ["UnitEntry", "VerticalCrsEntry"])
def test_constructor_failing_in_net_releases_the_handle(clr, em, name):
    args, _, _ = explicit_arguments(name)
    clr.script(record_host(name), "ctor_000_" + name, object_type=ENS + name, throw_after=BOOM)
    clear(clr)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(em, name)(*(args if name in VALUE_RECORDS else []))
    assert host_calls(clr, record_host(name)) == ["ctor_000_" + name]  # the default overload is not tried
    gc.collect()
    assert clr.standin.live_handles() == 0


# ---- create --------------------------------------------------------------------------------------

@pytest.mark.parametrize("name", RECORDS)
def test_create_returns_its_own_record(clr, em, name):
    t = getattr(em, name)
    host = record_host(name)
    args, kwargs, logged = explicit_arguments(name)
    other = new_record(clr, name)
    clr.script(host, "call_000_Create", object_type=ENS + name + "Of", struct=name in VALUE_RECORDS)
    clear(clr)
    made = [t.create(*args), t.create(**kwargs), other.create(*args)]  # also through an instance
    for r in made:
        assert type(r) is t
        assert clr.standin.object_info(clr.tt.handle(r))["type_name"] == ENS + name + "Of"
    assert len({clr.tt.handle(r) for r in made}) == 3
    assert host_calls(clr, host) == ["call_000_Create"] * 3
    assert clr.args("call_000_Create") == [logged] * 3
    clr.script(host, "call_000_Create", None)
    assert t.create(*args) is None


# every int32 parameter of create: record and position
CODES = [("CompoundCrsEntry", 1), ("CompoundCrsEntry", 2), ("GeocentricCrsEntry", 1), ("GeocentricCrsEntry", 2),
         ("GeographicCrsEntry", 1), ("GeographicCrsEntry", 2), ("GeographicCrsEntry", 3),
         ("GeographicDatumEntry", 1), ("GeographicDatumEntry", 2), ("ProjectedCrsEntry", 1), ("ProjectedCrsEntry", 2),
         ("ProjectedCrsEntry", 3), ("ProjectedCrsEntry", 4), ("ProjectionParameterValueEntry", 0),
         ("VerticalCrsEntry", 1), ("VerticalCrsEntry", 2)]
CODE_IDS = ["%s-%d" % c for c in CODES]


def with_value(name, position, value):
    """The create arguments of the record's table with the one at `position` replaced."""
    args, _, _ = explicit_arguments(name)
    args[position] = value
    return args


@pytest.mark.parametrize("name, position", CODES, ids=CODE_IDS)
def test_codes_are_int32(clr, em, name, position):
    create = getattr(em, name).create
    clear(clr)
    for value, error, message in ((2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
                                  (True, TypeError, "integer argument expected, got 'bool'")):
        with pytest.raises(error, match=exact(message)):
            create(*with_value(name, position, value))
    assert host_calls(clr, record_host(name)) == []
    for code in (-2 ** 31, 2 ** 31 - 1):
        create(*with_value(name, position, code))
    logged = [entry.split(", ") for entry in clr.args("call_000_Create")]
    assert [entry[position] for entry in logged] == [str(-2 ** 31), str(2 ** 31 - 1)]


@pytest.mark.parametrize("value, error, message", [
    (-2 ** 31 - 1, OverflowError, "value '-2147483649' is out of the INT32 range"),
    (2 ** 64, OverflowError, None),
    (False, TypeError, "integer argument expected, got 'bool'"),
    (None, TypeError, "integer argument expected, got 'NoneType'"),
    (4326.0, TypeError, "integer argument expected, got 'float'"),
    ("4326", TypeError, "integer argument expected, got 'str'"),
], ids=["below", "64 bits", "False", "None", "float", "str"])
def test_a_code_refused(clr, em, value, error, message):
    clear(clr)
    with pytest.raises(error, match=None if message is None else exact(message)):
        em.GeographicCrsEntry.create(*with_value("GeographicCrsEntry", 1, value))
    assert host_calls(clr, record_host("GeographicCrsEntry")) == []


@pytest.mark.parametrize("name, args, kwargs, error, message", [
    ("ProjectedCrsEntry", [], {"name": "n", "geographic_crs_code": 4171, "unit_code": 1, "projection_method_code": 1,
                               "projection_parameters_value_code": 1, "axises_orientation": "EN"},
     TypeError, "function missing required argument 'geog_crs_code' (pos 2)"),
    ("GeographicCrsEntry", with_value("GeographicCrsEntry", 4, 1), {}, TypeError, "can't build bool from 'int'"),
    ("GeographicCrsEntry", with_value("GeographicCrsEntry", 5, 0), {}, TypeError, "can't build bool from 'int'"),
    ("VerticalCrsEntry", with_value("VerticalCrsEntry", 3, None), {}, TypeError, "can't build bool from 'NoneType'"),
    ("EllipsoidEntry", with_value("EllipsoidEntry", 1, None), {}, TypeError,
     "numeric argument expected, got 'NoneType'"),
    ("EllipsoidEntry", with_value("EllipsoidEntry", 2, True), {}, TypeError, "numeric argument expected, got 'bool'"),
    ("ToWgs84Entry", with_value("ToWgs84Entry", 6, "1"), {}, TypeError, "numeric argument expected, got 'str'"),
    ("ToWgs84Entry", with_value("ToWgs84Entry", 0, None), {}, TypeError,
     "numeric argument expected, got 'NoneType'"),
    ("UnitEntry", with_value("UnitEntry", 0, 5), {}, TypeError, "can't build String from 'int'"),
    ("ProjectedCrsEntry", with_value("ProjectedCrsEntry", 5, 1), {}, TypeError, "can't build String from 'int'"),
    ("VerticalDatumEntry", [], {}, TypeError, "function missing required argument 'name' (pos 1)"),
    ("ProjectionMethodEntry", ["a", "b"], {}, TypeError, "function takes at most 1 argument (2 given)"),
])
def test_create_refuses_other_arguments_before_net(clr, em, name, args, kwargs, error, message):
    clear(clr)
    with pytest.raises(error, match=exact(message)):
        getattr(em, name).create(*args, **kwargs)
    assert host_calls(clr, record_host(name)) == []


@pytest.mark.parametrize("name, position", [
    ("CompoundCrsEntry", 0), ("EllipsoidEntry", 0), ("ProjectedCrsEntry", 0), ("ProjectedCrsEntry", 5),
    ("VerticalDatumEntry", 0),
])
def test_none_is_the_null_string(clr, em, name, position):
    clear(clr)
    getattr(em, name).create(*with_value(name, position, None))
    assert clr.args("call_000_Create")[0].split(", ")[position] == "null"


def test_float32_arguments_are_narrowed(clr, em):
    clr.script(record_host("ToWgs84Entry"), "call_000_Create", object_type=ENS + "ToWgs84Entry")
    clear(clr)
    em.ToWgs84Entry.create(0.1, 1, -2, 1e-7, 16777217, 0.5, 3.4e38)
    assert clr.args("call_000_Create") == ["0.10000000149011612, 1, -2, 1.0000000116860974e-07, 16777216, 0.5, "
                                           "3.3999999521443642e+38"]


def test_create_failing_in_net_releases_the_record(clr, em):
    args, _, _ = explicit_arguments("UnitEntry")
    clr.script(record_host("UnitEntry"), "call_000_Create", object_type=ENS + "UnitEntry", struct=True,
               throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        em.UnitEntry.create(*args)
    gc.collect()
    assert clr.standin.live_handles() == 0


# ---- properties -----------------------------------------------------------------------------------

GETTERS = [
    ("CompoundCrsEntry", "name", "Système + EGM", "Système + EGM"),
    ("CompoundCrsEntry", "name", None, None),
    ("CompoundCrsEntry", "horizontal_crs_code", 2 ** 31 - 1, 2 ** 31 - 1),
    ("CompoundCrsEntry", "vertical_crs_code", -2 ** 31, -2 ** 31),
    ("EllipsoidEntry", "name", "", ""),
    ("EllipsoidEntry", "semi_major_axis", 6378137.0, 6378137.0),
    ("EllipsoidEntry", "inverse_flattening", 298.257223563, 298.257223563),
    ("GeocentricCrsEntry", "unit_code", 9001, 9001),
    ("GeocentricCrsEntry", "datum_code", 6326, 6326),
    ("GeographicCrsEntry", "to_wgs_84_entry_index", -1, -1),
    ("GeographicCrsEntry", "three_dimensional", True, True),
    ("GeographicCrsEntry", "deprecated", False, False),
    ("GeographicDatumEntry", "ellipsoid_code", 7030, 7030),
    ("GeographicDatumEntry", "prime_meridian_code", 8901, 8901),
    ("PrimeMeridianEntry", "longitude_in_degrees", -0.25, -0.25),
    ("ProjectedCrsEntry", "geographic_crs_code", 4171, 4171),
    ("ProjectedCrsEntry", "projection_method_code", 9802, 9802),
    ("ProjectedCrsEntry", "projection_parameters_value_code", 18085, 18085),
    ("ProjectedCrsEntry", "axises_orientation", "NE", "NE"),
    ("ProjectedCrsEntry", "axises_orientation", None, None),
    ("ProjectionMethodEntry", "name", "Krovak", "Krovak"),
    ("ProjectionParameterValueEntry", "parameter_code", 8801, 8801),
    ("ProjectionParameterValueEntry", "value", 1e-300, 1e-300),
    ("ToWgs84Entry", "dx", 0.10000000149011612, 0.10000000149011612),
    ("ToWgs84Entry", "scale", -4.5, -4.5),
    # a single-precision property crosses as a single: .NET's 0.1f widens to 0.10000000149011612
    ("ToWgs84Entry", "rx", 0.1, 0.10000000149011612),
    ("UnitEntry", "factor", 0.0174532925199433, 0.0174532925199433),
    ("VerticalCrsEntry", "up", True, True),
    ("VerticalCrsEntry", "datum_code", 5171, 5171),
    ("VerticalDatumEntry", "name", "EGM96 geoid", "EGM96 geoid"),
]


@pytest.mark.parametrize("name, prop, answer, expected", GETTERS)
def test_getter_converts_the_answer(clr, em, name, prop, answer, expected):
    r = new_record(clr, name)
    clr.script(record_host(name), "get_" + net_name(prop), answer)
    clear(clr)
    got = getattr(r, prop)
    assert got == expected and type(got) is type(expected)
    assert clr.args("get_" + net_name(prop)) == [ENS + name]
    assert getattr(r, prop) == expected  # each read asks .NET again
    assert len(clr.calls("get_" + net_name(prop))) == 2


@pytest.mark.parametrize("name", RECORDS)
def test_properties_are_read_only(clr, em, name):
    r = new_record(clr, name)
    clear(clr)
    for prop in RECORDS[name][4]:
        for change in (lambda: setattr(r, prop, None), lambda: setattr(r, prop, 1), lambda: delattr(r, prop)):
            with pytest.raises(AttributeError, match=exact(NOT_WRITABLE % (prop, EMODULE + "." + name))):
                change()
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("name, prop, answer", [
    ("UnitEntry", "name", "metre"), ("CompoundCrsEntry", "horizontal_crs_code", 1), ("VerticalCrsEntry", "up", True),
    ("ToWgs84Entry", "dx", 1.0),
])
def test_getter_failing_in_net(clr, em, name, prop, answer):
    r = new_record(clr, name)
    clr.script(record_host(name), "get_" + net_name(prop), answer, throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        getattr(r, prop)


# ---- casts ----------------------------------------------------------------------------------------

def other_wrappers(clr, target):
    """A class wrapper and a value-type wrapper, each around an object .NET reports assignable to
    `target` (a record's .NET full name)."""
    by_reference = clr.tt.gn_wrap(clr.gis.GisException, clr.new("Zorvik.Gis.Boxed", assignable=[target]))
    by_value = clr.tt.gn_wrap(clr.gis.epsg.UnitEntry, clr.new("Zorvik.Gis.Struct", assignable=[target], struct=True))
    return by_reference, by_value


@pytest.mark.parametrize("name", ["EllipsoidEntry", "UnitEntry", "VerticalDatumEntry"])
def test_value_record_casts_take_any_wrapper(clr, em, name):
    t = getattr(em, name)
    host = record_host(name)
    by_reference, by_value = other_wrappers(clr, ENS + name)
    unrelated = clr.tt.gn_wrap(clr.gis.GisException, clr.new("Zorvik.Gis.Unrelated"))
    clear(clr)
    for source in (by_reference, by_value):
        assert t._is_assignable(source) is True
        for cast in (t._cast_as, t._cast_to):
            r = cast(source)
            assert r.status == 1 and type(r.value) is t
    assert t._is_assignable(unrelated) is False
    assert (t._cast_as(unrelated).status, t._cast_as(unrelated).value) == (0, None)
    assert host_calls(clr, host) == ["btp_IsAssignable", "btp_CastAs", "btp_CastTo"] * 2 + \
        ["btp_IsAssignable", "btp_CastAs", "btp_CastAs"]


@pytest.mark.parametrize("name", ["CompoundCrsEntry", "ToWgs84Entry", "VerticalCrsEntry"])
def test_class_record_casts_take_reference_wrappers_only(clr, em, name):
    t = getattr(em, name)
    host = record_host(name)
    by_reference, by_value = other_wrappers(clr, ENS + name)
    clear(clr)
    assert t._is_assignable(by_reference) is True
    r = t._cast_as(by_reference)
    assert r.status == 1 and type(r.value) is t
    assert host_calls(clr, host) == ["btp_IsAssignable", "btp_CastAs"]
    clear(clr)
    assert t._is_assignable(by_value) is False  # a value-type wrapper: no .NET call
    r = t._cast_as(by_value)
    assert (r.status, r.value) == (0, None)
    assert host_calls(clr, host) == []
    r = t._cast_to(by_value)  # _cast_to takes any wrapper
    assert r.status == 1 and type(r.value) is t
    assert host_calls(clr, host) == ["btp_CastTo"]


@pytest.mark.parametrize("name", RECORDS)
def test_casts_of_what_is_no_wrapper(clr, em, name):
    t = getattr(em, name)
    r = new_record(clr, name)
    clear(clr)
    for value in (None, 5, "x", t):
        assert t._is_assignable(value) is False
        for cast in (t._cast_as, r._cast_from):
            c = cast(value)
            assert (c.status, c.value) == (0, None)
    c = t._cast_to(5)
    assert (c.status, c.value) == (0, None)
    c = r._cast_from(r)  # answers nothing, whatever the argument
    assert (c.status, c.value) == (0, None)
    assert host_calls(clr, record_host(name)) == []
    with pytest.raises(TypeError, match=exact("_reinterpret_obj() expects a .Net Object argument, got a int object")):
        t._reinterpret_obj(5)


def test_record_reinterpret_obj_and_type_of(clr, em):
    import zorvik.sendor
    h = clr.new(ENS + "UnitEntry", struct=True)
    clear(clr)
    try:
        got = em.UnitEntry._reinterpret_obj(zorvik.sendor.Object.from_handle(h))
    finally:
        clr.standin.release(h)
    assert type(got) is em.UnitEntry and clr.tt.handle(got) != h
    assert type(em.GeographicCrsEntry._type_of()).__name__ == "Type"
    assert host_calls(clr, record_host("UnitEntry")) == ["btp_ReInterpretObj"]
    assert host_calls(clr, record_host("GeographicCrsEntry")) == ["btp_TypeOf"]


# ---- EpsgDatabase -----------------------------------------------------------------------------------

def test_epsg_database(clr, em):
    D = em.EpsgDatabase
    record = new_record(clr, "UnitEntry")
    clear(clr)
    for args, kwargs in (((), {}), ((1,), {}), ((), {"code": 4326})):
        with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
            D(*args, **kwargs)
    obj = D.__new__(D)
    assert type(obj) is D and clr.tt.handle(obj) is None
    for value in (None, 5, record, D):
        for cast in (D._cast_to, D._cast_as, obj._cast_from):
            r = cast(value)
            assert (r.status, r.value) == (0, None)
        assert D._is_assignable(value) is False
    for value, type_name in ((5, "int"), (record, "zorvik.gis.epsg.UnitEntry"), (None, "NoneType")):
        with pytest.raises(TypeError, match=exact("cannot convert from  '%s' to 'zorvik.gis.epsg.EpsgDatabase'"
                                                  % type_name)):
            D._reinterpret_obj(value)
    assert [c for c in clr.standin.call_log() if not c.endswith(".FreeInstance")] == []  # nothing asks .NET
    assert type(D._type_of()).__name__ == "Type"
    assert host_calls(clr, DATABASE) == ["btp_TypeOf"]


# ==== hosts that cannot bind (fresh processes: a host binds once per process) =======================

def unbound_steps(run_scenario, missing, steps):
    """[exception chain or None, call log, value] of each expression of `steps` (g: zorvik.gis) in
    a process whose stand-in lacks the delegates `missing` ("Interop:member;..."); it must end
    with no live handles and no faults."""
    r = run_scenario("root_unbound", steps, env={"ZORVIK_STANDIN_MISSING": missing})
    assert printed(r, "LEDGER") == [0, []]
    return dict(zip(steps, printed(r, "RESULTS")))


def test_epsg_database_that_cannot_bind(run_scenario):
    D = "g.epsg.EpsgDatabase"
    steps = [D + "()", D + "(1, code=2)", D + ".__new__(%s)" % D, D + "._type_of()", D + "._cast_to(None)",
             D + "._cast_as(5)", D + "._is_assignable(None)", D + "._reinterpret_obj(5)",
             "g.epsg.UnitEntry._type_of() is not None"]
    r = unbound_steps(run_scenario, DATABASE + ":btp_TypeOf", steps)
    own = binding_chain(DATABASE, "btp_TypeOf")
    for step in steps[:4]:  # tp_new runs first: its message, not the constructor's
        assert r[step][0] == own, step
    assert r[D + "._cast_to(None)"][::2] == [None, "<zorvik.mossik.CastResult status=0 value=None>"]
    assert r[D + "._cast_as(5)"][::2] == [None, "<zorvik.mossik.CastResult status=0 value=None>"]
    assert r[D + "._is_assignable(None)"][::2] == [None, False]
    assert r[D + "._reinterpret_obj(5)"][0] == [
        ["TypeError", "cannot convert from  'int' to 'zorvik.gis.epsg.EpsgDatabase'", False]]
    assert r[steps[-1]][::2] == [None, True]  # other types of the module are not affected
    for step in steps:
        assert not any(c.startswith(DATABASE) for c in r[step][1]), step


def test_record_that_cannot_bind(run_scenario):
    unit = record_host("UnitEntry")
    U = "g.epsg.UnitEntry"
    steps = [U + "()", U + "('m', 1)", U + ".create('m', 1)", U + ".create(1, 1)", U + "._type_of()",
             U + "._cast_to(None)", U + "._reinterpret_obj(5)", U + "._cast_as(5)", U + "._is_assignable(5)",
             "g.epsg.CompoundCrsEntry.create(None, 1, 2)"]
    r = unbound_steps(run_scenario, unit + ":get_Factor", steps)
    own = binding_chain(unit, "get_Factor")
    for step in steps[:-1]:
        assert r[step][0] == own, step
        assert not any(c.startswith(unit) for c in r[step][1]), step
    assert r[steps[-1]][0] is None


def test_projection_types_that_cannot_bind(run_scenario):
    P = "g.projections."
    krovak = P + "ProjectionMethodIdentifier.KROVAK"
    steps = [
        P + "ProjectionParameters()",
        P + "Projection.create(%s, None)" % krovak,  # None asks no host
        P + "Projection.create(%s, %sEllipsoidProperties(1, 2))" % (krovak, P),
        P + "ProjectionMethodIdentifier._type_of()",
        krovak + ".get_type()",
        P + "ProjectionMethodIdentifier._cast_to(None)",
        krovak + "._cast_from(None)",
    ]
    r = unbound_steps(run_scenario, "%s:set_Azimuth;%s:btp_AsUniEnum" % (PARAMETERS, METHOD_ID), steps)
    parameters, method_id = binding_chain(PARAMETERS, "set_Azimuth"), binding_chain(METHOD_ID, "btp_AsUniEnum")
    assert r[steps[0]][0] == parameters
    # the enumeration's converter asks no host either
    assert r[steps[1]][0] is None and r[steps[1]][1] == [PROJECTION + ".call_000_Create"]
    assert r[steps[2]][0] == parameters and PROJECTION + ".call_000_Create" not in r[steps[2]][1]
    for step in steps[3:6]:
        assert r[step][0] == method_id, step
    assert r[steps[6]][::2] == [None, "<zorvik.mossik.CastResult status=0 value=None>"]


BINDING_ORDERS = {
    record_host("UnitEntry"): ["ctor_000_UnitEntry", "ctor_001_UnitEntry", "call_000_Create", "get_Name",
                               "get_Factor"],
    record_host("GeographicCrsEntry"): ["ctor_000_GeographicCrsEntry", "call_000_Create", "get_Name",
                                        "get_ToWgs84EntryIndex", "get_DatumCode", "get_UnitCode",
                                        "get_ThreeDimensional", "get_Deprecated"],
    ELLIPSOID: ["ctor_000_EllipsoidProperties"] + ["get_" + net_name(p) for p in ELLIPSOID_PROPERTIES],
    PROJECTION: ["call_000_Create", "call_000_ToProjected", "call_000_ToGeographic"],
    EXCEPTION: ["ctor_000_ProjectionException", "ctor_001_ProjectionException"],
    PARAMETERS: ["ctor_000_ProjectionParameters"] + [a + net_name(p) for p in PARAMETER_ORDER
                                                     for a in ("get_", "set_")],
}
CASTS_BOUND = ["btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs", "btp_IsAssignable"]


def test_hosts_bind_in_order(run_scenario, tmp_path):
    # the last delegate of each host missing: the wrapper library's log holds the whole order
    log = tmp_path / "wrapper.log"
    steps = [[host, "binds", host] for host in BINDING_ORDERS]
    uses = [["u", "construct", "epsg.UnitEntry", []], ["g", "construct", "epsg.GeographicCrsEntry", []],
            ["e", "construct", "projections.EllipsoidProperties", [1, 2]],
            ["p", "static", "projections.Projection", "_type_of", []],
            ["x", "construct", "projections.ProjectionException", []],
            ["pp", "construct", "projections.ProjectionParameters", []],
            ["db", "static", "epsg.EpsgDatabase", "_type_of", []]]
    missing = ";".join(host + ":btp_IsAssignable" for host in BINDING_ORDERS)
    r = printed(run_scenario("class_unbound_host", uses + steps + [[DATABASE, "binds", DATABASE]],
                             env={"ZORVIK_STANDIN_MISSING": missing, "ZORVIK_STANDIN_LOG": str(log)}), "RESULTS")
    assert r.pop("faults") == [] and r.pop("live") == 0
    for (key, *_), host in zip(uses, BINDING_ORDERS):
        assert r[key] == binding_chain(host, "btp_IsAssignable"), key
    for host, members in BINDING_ORDERS.items():
        assert r[host] == [[m, 0] for m in members + CASTS_BOUND[:-1]] + [["btp_IsAssignable", NOT_FOUND]], host
    assert r[DATABASE] == [["btp_TypeOf", 0]] and r["db"][0] == "Type"


# ==== failed init steps of the two modules (fresh processes) ======================================

FAULTS = [
    ("-1015:zorvik.gis.epsg.GeographicCrsEntry", type_error(-1015, "zorvik.gis.epsg.GeographicCrsEntry")),
    ("-1016:zorvik.gis.epsg.EllipsoidEntry", type_error(-1016, "zorvik.gis.epsg.EllipsoidEntry")),
    ("-1021:zorvik.gis.epsg.EpsgDatabase", type_error(-1021, "zorvik.gis.epsg.EpsgDatabase")),
    ("-1014:zorvik.gis.epsg.VerticalDatumEntry", type_error(-1014, EMODULE, "zorvik.gis.epsg.VerticalDatumEntry")),
    ("-1022:zorvik.gis.epsg", ["ImportError", "Module initialization internal error (-1022) <zorvik.gis.epsg>", True]),
    ("-1003:zorvik.gis.projections",
     ["ImportError", "Module initialization internal error (-1003) <zorvik.gis.projections>", True]),
    ("-1015:zorvik.gis.projections.ProjectionParameters",
     type_error(-1015, "zorvik.gis.projections.ProjectionParameters")),
    ("-1013:zorvik.gis.projections.ProjectionMethodIdentifier",
     type_error(-1013, "zorvik.gis.projections.ProjectionMethodIdentifier")),
    ("-1014:zorvik.gis.projections.ProjectionMethodIdentifier",
     type_error(-1014, PMODULE, "zorvik.gis.projections.ProjectionMethodIdentifier")),
    ("-1016:zorvik.gis.projections.Projection", type_error(-1016, "zorvik.gis.projections.Projection")),
]


@pytest.mark.parametrize("fault, error", FAULTS, ids=[f for f, _ in FAULTS])
def test_failed_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
