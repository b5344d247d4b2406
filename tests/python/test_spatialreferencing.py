"""The module zorvik.gis.spatialreferencing against the scripted stand-in: its 29 types in the order
the init adds them, with their marks, tables and static members; the mixed method is_equivalent
through types, instances and foreign objects; the by-reference factories and validate; results
typed by declaration; the static fields; the six enumerations; datums, ellipsoids, axes, identifiers
and units; projection descriptors and reference-system records; the transformation types; hosts
that cannot bind and failed init steps (fresh processes)."""


import pytest

from support import (BOOM, BOOM_MESSAGE, CASTS, NOT_A_LIST, NOT_FOUND, NO_CONSTRUCTOR, binding_chain, blocks_left,
                     check_enumeration_type, check_failed_step_then_retry, clear, exact, host_prefix, type_error,
                     unbound_class_host)

MODULE = "zorvik.gis.spatialreferencing"
NS = "Zorvik.Gis.SpatialReferencing."
PREFIX = host_prefix("SpatialReferencing")

# interop hash of each class, in the order the init adds them (the ordinal order of the names)
INTEROP = {
    "Axis": "5AAC0041", "BursaWolfParameters": "FE55AB31", "CompoundSpatialReferenceSystem": "DCA22A62",
    "Ellipsoid": "84CAA2E3", "GeocentricSpatialReferenceSystem": "8C57ED13",
    "GeocentricSpatialReferenceSystemParameters": "2EA77D01", "GeographicDatum": "1BEA45D6",
    "GeographicSpatialReferenceSystem": "C60371CF", "GeographicSpatialReferenceSystemParameters": "F41A808B",
    "IdentifiableObject": "9A293719", "Identifier": "32EC6C09", "LocalDatum": "2DED716B",
    "LocalSpatialReferenceSystem": "C043D534", "PrimeMeridian": "A3E0ABAA",
    "ProjectedSpatialReferenceSystem": "B1854C60", "ProjectedSpatialReferenceSystemParameters": "4319A97E",
    "Projection": "AC85C2D4", "SpatialReferenceSystem": "DD21683A",
    "SpatialReferenceSystemTransformation": "7CD46497", "TransformationException": "3FE44DA7", "Unit": "E793FA14",
    "VerticalDatum": "2A923AA1", "VerticalSpatialReferenceSystem": "7F098C89",
}
ENUMS = {
    "AxisDirection": [("INVALID", 0), ("NORTH", 1), ("SOUTH", 2), ("EAST", 3), ("WEST", 4), ("UP", 5), ("DOWN", 6),
                      ("OTHER", 7)],
    "GeocentricAxisesOrder": [("INVALID", -1), ("XYZ", 0), ("XZY", 1), ("YXZ", 2), ("YZX", 3), ("ZXY", 4),
                              ("ZYX", 5)],
    "GeographicAxisesOrder": [("INVALID", -1), ("LONGITUDE_LATITUDE", 0), ("LATITUDE_LONGITUDE", 1)],
    "ParameterType": [("OTHER", 0), ("LINEAR", 1), ("ANGULAR", 2)],
    "ProjectedAxisesOrder": [("INVALID", -1), ("XY", 0), ("YX", 1)],
    "SpatialReferenceSystemType": [("UNKNOWN", 0), ("GEOGRAPHIC", 1), ("GEOCENTRIC", 2), ("PROJECTED", 3),
                                   ("VERTICAL", 4), ("LOCAL", 5)],
}

SRS = "SpatialReferenceSystem"
IDO = "IdentifiableObject"
GEOGRAPHIC, GEOCENTRIC, PROJECTED = ("GeographicSpatialReferenceSystem", "GeocentricSpatialReferenceSystem",
                                     "ProjectedSpatialReferenceSystem")
VERTICAL, LOCAL, COMPOUND = ("VerticalSpatialReferenceSystem", "LocalSpatialReferenceSystem",
                             "CompoundSpatialReferenceSystem")
KINDS = [GEOGRAPHIC, GEOCENTRIC, PROJECTED, VERTICAL, LOCAL, COMPOUND]
SRS_FIELDS = ["wgs84", "web_mercator", "wgs72", "nad83", "etrs89", "etrs_89_lambert_conformal_conic",
              "etrs_89_lambert_azimuthal_equal_area", "osgb36", "osgb_36_british_national_grid"]

# per class: Python base (None: object), its own methods (method table, before get_type and the
# casts), its own properties (getset table) and the entries of its static-member function
SRS_METHODS = ["try_create_from_wkt", "create_from_wkt", "create_from_epsg", "try_create_from_epsg",
               "create_geographic", "create_geocentric", "create_projected", "create_vertical", "create_compound",
               "create_local", "validate", "get_axis", "get_unit", "export_to_wkt", "try_create_transformation_to",
               "create_transformation_to"]
SRS_PROPERTIES = ["is_valid", "type", "is_compound", "is_single", "as_geographic", "as_projected", "as_geocentric",
                  "as_vertical", "as_local", "as_compound", "dimensions_count", "has_prime_meridian",
                  "prime_meridian", "has_geographic_datum", "geographic_datum"]
AXES_UNITS_VALIDATE = ["get_axis", "get_unit", "validate"]
CLASSES = {
    "Axis": (None, [], ["name", "direction", "is_east_west_axis", "is_north_south_axis", "is_up_down_axis",
                        "is_other_axis"], []),
    "BursaWolfParameters": (None, ["equals"], ["dx", "dy", "dz", "rx", "ry", "rz", "scale", "is_null"], ["null"]),
    COMPOUND: (SRS, AXES_UNITS_VALIDATE,
               ["type", "as_geographic", "as_projected", "is_compound", "as_compound", "head", "tail",
                "dimensions_count", "has_prime_meridian", "prime_meridian", "has_geographic_datum",
                "geographic_datum"], ["is_equivalent"]),
    "Ellipsoid": (IDO, [], ["is_valid", "is_sphere", "semi_major_axis", "inverse_flattening", "semi_minor_axis"],
                  ["wgs84", "wgs72", "grs80", "airy", "is_equivalent"]),
    GEOCENTRIC: (SRS, AXES_UNITS_VALIDATE,
                 ["linear_unit", "axises_order", "type", "as_geocentric", "dimensions_count", "has_geographic_datum",
                  "geographic_datum", "has_prime_meridian", "prime_meridian"], []),
    "GeocentricSpatialReferenceSystemParameters": (
        None, [], ["name", "datum", "prime_meridian", "linear_unit", "x_axis", "y_axis", "z_axis", "axises_order"],
        []),
    "GeographicDatum": (IDO, [], ["ellipsoid", "to_wgs_84_parameters"],
                        ["wgs84", "wgs72", "nad83", "etrs89", "osgb36", "is_equivalent"]),
    GEOGRAPHIC: (SRS, [], ["type", "as_geographic", "dimensions_count", "has_prime_meridian", "has_geographic_datum",
                           "angular_unit", "axises_order"], []),
    "GeographicSpatialReferenceSystemParameters": (
        None, [], ["name", "datum", "prime_meridian", "angular_unit", "longitude_axis", "latitude_axis",
                   "axises_order"], []),
    IDO: (None, [], ["name", "epsg_code", "identifier"], []),
    "Identifier": (None, ["epsg", "get_epsg_code", "equals"], ["authority_name", "authority_unique_identifier"], []),
    "LocalDatum": (IDO, [], ["datum_type"], []),
    LOCAL: (SRS, ["validate", "get_axis", "get_unit"],
            ["type", "as_local", "local_datum", "unit", "dimensions_count", "has_prime_meridian", "prime_meridian",
             "has_geographic_datum", "geographic_datum"], ["is_equivalent"]),
    "PrimeMeridian": (IDO, [], ["longitude"], ["greenwich"]),
    PROJECTED: (SRS, [], ["type", "as_projected", "dimensions_count", "has_prime_meridian", "has_geographic_datum",
                          "base", "projection", "linear_unit", "angular_unit", "axises_order"], []),
    "ProjectedSpatialReferenceSystemParameters": (
        None, ["add_projection_parameter", "get_projection_parameter"],
        ["name", "linear_unit", "base", "x_axis", "y_axis", "axises_order", "projection_method_name",
         "projection_method_identifier"], []),
    "Projection": (IDO, ["get_parameter_value", "try_get_parameter_value", "is_equivalent"],
                   ["linear_parameters_unit", "angular_parameters_unit", "parameters_names"], []),
    SRS: (IDO, SRS_METHODS, SRS_PROPERTIES, SRS_FIELDS + ["is_equivalent"]),
    "SpatialReferenceSystemTransformation": (None, ["transform"], ["source", "target"], []),
    "TransformationException": (None, [], [], []),
    "Unit": (IDO, ["apply", "deapply"], ["factor"], ["meter", "radian", "degree"]),
    "VerticalDatum": (IDO, [], ["datum_type"], []),
    VERTICAL: (SRS, AXES_UNITS_VALIDATE,
               ["vertical_unit", "vertical_datum", "type", "as_vertical", "dimensions_count", "has_geographic_datum",
                "geographic_datum", "has_prime_meridian", "prime_meridian"], ["is_equivalent"]),
}
STATIC_METHODS = {"try_create_from_wkt", "create_from_wkt", "create_from_epsg", "try_create_from_epsg",
                  "create_geographic", "create_geocentric", "create_projected", "create_vertical", "create_compound",
                  "create_local", "epsg"}
NOT_CONSTRUCTIBLE = [IDO, SRS, "Projection"] + KINDS


@pytest.fixture
def m(clr):
    import zorvik.gis.spatialreferencing
    return zorvik.gis.spatialreferencing


def host(name):
    return PREFIX + name[:8] + "_" + INTEROP[name]


def wrap(clr, type_name, run_time=None, **kw):
    """A wrapper of the module's type `type_name` around a new stand-in object of the .NET type
    NS + `run_time` (default the type's own)."""
    import zorvik.gis.spatialreferencing as m
    return clr.tt.gn_wrap(getattr(m, type_name), clr.new(NS + (run_time or type_name), **kw))


SHORT = {host(name): name for name in INTEROP}


def member_calls(clr):
    """The delegates of this module's class hosts called since the log was cleared, as "Type.member"."""
    out = []
    for entry in clr.standin.call_log():
        interop, _, member = entry.rpartition(".")
        if interop in SHORT:
            out.append(SHORT[interop] + "." + member)
    return out


def logged(clr, name, delegate):
    """The arguments the stand-in logged for `delegate` of the host of `name`."""
    mark = host(name) + "." + delegate + "("
    return [e[len(mark):-1] for e in clr.standin.arg_log() if e.startswith(mark)]


def run_time(clr, obj):
    return clr.standin.object_info(clr.tt.handle(obj))["type_name"]


# ---- the module ---------------------------------------------------------------------------------

def test_attributes_in_the_order_the_init_adds_them(clr, m):
    assert [k for k in vars(m) if not k.startswith("__")] == list(ENUMS) + list(INTEROP)
    assert m.__name__ == MODULE and m.__package__ == "zorvik.gis"
    assert not hasattr(m, "__path__") and clr.gis.spatialreferencing is m


@pytest.mark.parametrize("name", list(INTEROP))
def test_class_types(clr, m, name):
    t = getattr(m, name)
    base, methods, properties, static = CLASSES[name]
    own = vars(t)
    assert t.__module__ == MODULE and t.__name__ == name
    assert t.__base__ is (object if base is None else getattr(m, base))
    assert clr.tt.find_registered(NS + name) is t
    assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
    assert "_additional_interfaces" not in own and "_implicit_interfaces" not in own
    assert (t.__basicsize__, t.__itemsize__) == (24, 0)
    with pytest.raises(TypeError, match=r"is not an acceptable base type$"):
        type("Derived", (t,), {})
    kinds = {k: type(v).__name__ for k, v in own.items()}
    assert [k for k, v in kinds.items() if v in ("method_descriptor", "staticmethod")] == methods + CASTS
    assert [k for k, v in kinds.items() if v == "staticmethod"] == [k for k in methods if k in STATIC_METHODS] + [
        "_type_of", "_cast_to", "_reinterpret_obj", "_cast_as", "_is_assignable"]
    assert [k for k, v in kinds.items() if v == "getset_descriptor" and not k.startswith("__")] == properties
    # the static-member function ran after the marks: fields first, then the mixed method
    keys = list(own)
    made = [k for k, v in kinds.items() if v in ("_FieldDescrType", "_MixMethodDescrType")]
    assert made == static
    assert all(kinds[k] == ("_MixMethodDescrType" if k == "is_equivalent" else "_FieldDescrType") for k in made)
    assert all(keys.index(k) > keys.index("_zorvik_clr_castable_obj") for k in made)


def test_registry_holds_no_enumeration(clr):
    for name in ENUMS:
        assert clr.tt.find_registered(NS + name) is None


@pytest.mark.parametrize("name", NOT_CONSTRUCTIBLE)
def test_types_without_a_constructor(clr, m, name):
    clear(clr)
    for args, kwargs in (((), {}), ((None,), {}), ((), {"name": "x"})):
        with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
            getattr(m, name)(*args, **kwargs)
    assert member_calls(clr) == []


# ---- enumerations -------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ENUMS)
def test_enumeration_types(clr, m, name):
    t = getattr(m, name)
    check_enumeration_type(clr, t, name, MODULE, ENUMS[name], NS + name)
    for member in t:
        assert t(member.value) is member


def test_members_of_different_enumerations_equal_in_value_only(m):
    assert m.AxisDirection.NORTH + 1 == 2 and m.GeographicAxisesOrder.INVALID == m.ProjectedAxisesOrder.INVALID == -1
    assert type(m.GeographicAxisesOrder.INVALID) is not type(m.ProjectedAxisesOrder.INVALID)


@pytest.mark.parametrize("name", ENUMS)
def test_enumeration_built_ins_that_need_no_net(clr, m, name):
    t = getattr(m, name)
    first = list(t)[0]
    clear(clr)
    for arg in (1, None, "x", first):
        r = first._cast_from(arg)
        assert (r.status, r.value) == (0, None)
    assert t._is_assignable(1) is False
    r = t._cast_to(1)
    assert (r.status, r.value) == (0, None)
    with pytest.raises(TypeError, match=exact("_reinterpret_obj() expects a .Net Object argument, got a int object")):
        t._reinterpret_obj(1)
    assert clr.standin.call_log() == []


@pytest.mark.parametrize("name, value, member", [
    ("AxisDirection", 6, "DOWN"),
    ("GeocentricAxisesOrder", -1, "INVALID"),
    ("GeographicAxisesOrder", 1, "LATITUDE_LONGITUDE"),
    ("ParameterType", 2, "ANGULAR"),     # no result converter: the casts build the member themselves
    ("ProjectedAxisesOrder", 0, "XY"),
    ("SpatialReferenceSystemType", 4, "VERTICAL"),
])
def test_enumeration_casts_give_members(clr, m, name, value, member):
    # a boxed value of the enumeration, behind any wrapper of the module
    t = getattr(m, name)
    for cast in ("_cast_to", "_cast_as"):
        boxed = wrap(clr, "Axis", name, struct=True, value=value)
        r = getattr(t, cast)(boxed)
        assert r.status != 0 and r.value is getattr(t, member), cast
    import zorvik.sendor
    h = clr.new(NS + name, struct=True, value=value)
    assert t._reinterpret_obj(zorvik.sendor.Object.from_handle(h)) is getattr(t, member)   # the member itself
    clr.standin.release(h)


# Enumeration arguments take members of their own type only; results are members.
AXIS_DIRECTION = "can't build AxisDirection value from '%s'"
GEOCENTRIC_ORDER = "can't build GeocentricAxisesOrder value from '%s'"


@pytest.mark.parametrize("value, type_name", [
    (1, "int"), (None, "NoneType"), (True, "bool"), (("GeographicAxisesOrder", "LATITUDE_LONGITUDE"),
                                                     "GeographicAxisesOrder"),
], ids=["int", "None", "bool", "other-enum"])
def test_enumeration_arguments_refuse_other_values(clr, m, value, type_name):
    if isinstance(value, tuple):
        value = getattr(getattr(m, value[0]), value[1])
    clear(clr)
    with pytest.raises(TypeError, match=exact(AXIS_DIRECTION % type_name)):
        m.Axis("a", value)
    r = m.GeocentricSpatialReferenceSystemParameters()
    with pytest.raises(TypeError, match=exact(GEOCENTRIC_ORDER % type_name)):
        r.axises_order = value
    p = wrap(clr, "Projection")
    with pytest.raises(TypeError, match=exact("can't build ParameterType value from '%s'" % type_name)):
        p.get_parameter_value("a", value)
    assert member_calls(clr) == ["GeocentricSpatialReferenceSystemParameters.ctor_000_"
                                 "GeocentricSpatialReferenceSystemParameters"]


def test_enumeration_arguments_pass_their_values(clr, m):
    clear(clr)
    m.Axis(None, m.AxisDirection.WEST)
    m.Axis(name="n", direction=m.AxisDirection.INVALID)
    assert logged(clr, "Axis", "ctor_000_Axis") == ["null, 4", '"n", 0']
    r = m.GeocentricSpatialReferenceSystemParameters()
    r.axises_order = m.GeocentricAxisesOrder.INVALID
    assert r.axises_order is m.GeocentricAxisesOrder.INVALID
    p = wrap(clr, "Projection")
    p.try_get_parameter_value("k", m.ParameterType.ANGULAR)
    assert logged(clr, "Projection", "call_000_TryGetParameterValue") == ['Zorvik.Gis.SpatialReferencing.Projection, '
                                                                          '"k", 2']


@pytest.mark.parametrize("type_name, prop, delegate, value, expected", [
    ("Axis", "direction", "get_Direction", 3, ("AxisDirection", "EAST")),
    (SRS, "type", "get_Type", 5, ("SpatialReferenceSystemType", "LOCAL")),
    (VERTICAL, "type", "get_Type", 0, ("SpatialReferenceSystemType", "UNKNOWN")),
    (GEOGRAPHIC, "axises_order", "get_AxisesOrder", 1, ("GeographicAxisesOrder", "LATITUDE_LONGITUDE")),
    (GEOCENTRIC, "axises_order", "get_AxisesOrder", 5, ("GeocentricAxisesOrder", "ZYX")),
    (PROJECTED, "axises_order", "get_AxisesOrder", -1, ("ProjectedAxisesOrder", "INVALID")),
    ("GeographicSpatialReferenceSystemParameters", "axises_order", "get_AxisesOrder", 0,
     ("GeographicAxisesOrder", "LONGITUDE_LATITUDE")),
])
def test_enumeration_results_are_members(clr, m, type_name, prop, delegate, value, expected):
    clr.script(host(type_name), delegate, value)
    obj = wrap(clr, type_name)
    got = getattr(obj, prop)
    assert got is getattr(getattr(m, expected[0]), expected[1])


@pytest.mark.parametrize("type_name, prop, value, enum_name", [
    ("Axis", "direction", 8, "AxisDirection"),
    (SRS, "type", 6, "SpatialReferenceSystemType"),
    (GEOCENTRIC, "axises_order", -2, "GeocentricAxisesOrder"),
])
def test_an_enumeration_result_outside_the_table(clr, type_name, prop, value, enum_name):
    clr.script(host(type_name), "get_" + "".join(p.capitalize() for p in prop.split("_")), value)
    obj = wrap(clr, type_name)
    got = getattr(obj, prop)  # the plain int: the object stays readable
    assert type(got) is int and got == value


@pytest.mark.parametrize("type_name", [IDO, SRS, GEOGRAPHIC, COMPOUND, "Projection",
                                       "GeographicSpatialReferenceSystemParameters", "TransformationException"])
def test_casts_make_instances_of_the_type_itself(clr, m, type_name):
    # also the types without a result converter (IdentifiableObject, the records, the exception);
    # the object to cast sits behind an Axis wrapper
    t = getattr(m, type_name)
    for cast in ("_cast_to", "_cast_as"):
        r = getattr(t, cast)(wrap(clr, "Axis", type_name))
        assert r.status != 0 and type(r.value) is t and run_time(clr, r.value) == NS + type_name, cast
        r = getattr(t, cast)(wrap(clr, "Axis"))
        assert (r.status, r.value) == (0, None), cast
    assert t._is_assignable(wrap(clr, "Unit", type_name)) is True


@pytest.mark.parametrize("type_name, call", [
    (SRS, lambda o, m: o.is_equivalent(None)),
    (VERTICAL, lambda o, m: o.is_equivalent(None)),
    ("Ellipsoid", lambda o, m: o.is_equivalent(other=None)),
    (SRS, lambda o, m: o.validate([])),
    (LOCAL, lambda o, m: o.validate([])),
    (SRS, lambda o, m: o.try_create_transformation_to(None, [])),
    (PROJECTED, lambda o, m: o.base),
    ("Projection", lambda o, m: o.try_get_parameter_value("a", m.ParameterType.LINEAR)),
    ("GeocentricSpatialReferenceSystemParameters", lambda o, m: setattr(o, "name", "x")),
], ids=["srs-mixed", "vertical-mixed", "ellipsoid-mixed", "validate", "local-validate", "by-ref", "property",
        "nullable", "setter"])
def test_instances_made_without_a_constructor_refuse_instance_members(clr, m, type_name, call):
    t = getattr(m, type_name)
    obj = t.__new__(t)
    clear(clr)
    with pytest.raises(TypeError, match=exact("'%s.%s' object is not initialized" % (MODULE, type_name))):
        call(obj, m)
    assert member_calls(clr) == []


# ---- is_equivalent: one mixed descriptor, static through a type, instance through an instance ---

@pytest.mark.parametrize("type_name", [SRS] + KINDS)
def test_is_equivalent_through_a_type_is_the_static_test_of_the_base(clr, m, type_name):
    a, b = wrap(clr, VERTICAL), wrap(clr, SRS, PROJECTED)
    clr.script(host(SRS), "call_000_IsEquivalent", True)
    clear(clr)
    t = getattr(m, type_name)
    assert t.is_equivalent(a, b) is True
    assert t.is_equivalent(srs2=None, srs1=a) is True
    assert member_calls(clr) == [SRS + ".call_000_IsEquivalent"] * 2
    assert logged(clr, SRS, "call_000_IsEquivalent") == [NS + VERTICAL + ", " + NS + PROJECTED,
                                                         NS + VERTICAL + ", null"]


# the kind whose instance entry runs, and its delegate: the three kinds that redeclare the
# instance method have their own; the others find the base's through the Python base
INSTANCE_ENTRY = {SRS: (SRS, "call_001_IsEquivalent"), GEOGRAPHIC: (SRS, "call_001_IsEquivalent"),
                  GEOCENTRIC: (SRS, "call_001_IsEquivalent"), PROJECTED: (SRS, "call_001_IsEquivalent"),
                  VERTICAL: (VERTICAL, "call_000_IsEquivalent"), LOCAL: (LOCAL, "call_000_IsEquivalent"),
                  COMPOUND: (COMPOUND, "call_000_IsEquivalent")}


@pytest.mark.parametrize("type_name", list(INSTANCE_ENTRY))
def test_is_equivalent_through_an_instance_compares_with_it(clr, m, type_name):
    owner, delegate = INSTANCE_ENTRY[type_name]
    obj = wrap(clr, type_name)
    other = wrap(clr, GEOGRAPHIC)   # any reference system, not only the instance's own kind
    clr.script(host(owner), delegate, True)
    clear(clr)
    assert obj.is_equivalent(other) is True
    assert obj.is_equivalent(other=None) is True
    assert member_calls(clr) == [owner + "." + delegate] * 2
    assert logged(clr, owner, delegate) == [NS + type_name + ", " + NS + GEOGRAPHIC, NS + type_name + ", null"]


@pytest.mark.parametrize("type_name", [SRS, GEOGRAPHIC, VERTICAL, COMPOUND])
def test_is_equivalent_arguments(clr, m, type_name):
    t, obj, other = getattr(m, type_name), wrap(clr, type_name), wrap(clr, SRS)
    clear(clr)
    refused = [
        (lambda: obj.is_equivalent(other, other), "function takes at most 1 argument (2 given)"),
        (lambda: obj.is_equivalent(srs1=other), "function missing required argument 'other' (pos 1)"),
        (lambda: t.is_equivalent(other), "function missing required argument 'srs2' (pos 2)"),
        (lambda: t.is_equivalent(other=other), "function missing required argument 'srs1' (pos 1)"),
        (lambda: obj.is_equivalent(5), "can't build SpatialReferenceSystem value from 'int'"),
        (lambda: t.is_equivalent(other, "x"), "can't build SpatialReferenceSystem value from 'str'"),
    ]
    for call, message in refused:
        with pytest.raises(TypeError, match=exact(message)):
            call()
    assert member_calls(clr) == []


def test_is_equivalent_takes_foreign_wrappers_that_net_assigns(clr, m):
    # a wrapper of another module is a candidate; .NET decides through the base's btp_IsAssignable
    from zorvik.gis.geometries import Geometry
    yes = clr.tt.gn_wrap(Geometry, clr.new(NS + "Elsewhere", assignable=[NS + SRS]))
    no = clr.tt.gn_wrap(Geometry, clr.new("Zorvik.Gis.Geometries.Point"))
    v = wrap(clr, VERTICAL)
    clear(clr)
    assert v.is_equivalent(yes) is False
    with pytest.raises(TypeError, match=exact("can't build SpatialReferenceSystem value from "
                                              "'zorvik.gis.geometries.Geometry'")):
        m.VerticalSpatialReferenceSystem.is_equivalent(None, no)
    assert member_calls(clr) == [SRS + ".btp_IsAssignable", VERTICAL + ".call_000_IsEquivalent",
                                 SRS + ".btp_IsAssignable"]


NOT_APPLY = "descriptor 'is_equivalent' for '%s.%s' objects doesn't apply to a '%s.%s' object"


@pytest.mark.parametrize("owner, obj_type", [
    (SRS, "Ellipsoid"),          # unrelated
    (VERTICAL, GEOGRAPHIC),      # a sibling kind
    (VERTICAL, SRS),             # the base is no instance of the kind
    ("Ellipsoid", "GeographicDatum"),
])
def test_mixed_descriptor_refuses_an_unrelated_instance(clr, m, owner, obj_type):
    d = vars(getattr(m, owner))["is_equivalent"]
    obj = wrap(clr, obj_type)
    clear(clr)
    with pytest.raises(TypeError, match=exact(NOT_APPLY % (MODULE, owner, MODULE, obj_type))):
        d.__get__(obj, type(obj))
    assert member_calls(clr) == []


def test_mixed_descriptor_through_another_type_gives_the_static_entry(clr, m):
    # reached without an instance, the static entry does not look at the type it was read for
    d = vars(m.SpatialReferenceSystem)["is_equivalent"]
    static = d.__get__(None, m.Ellipsoid)
    assert static is m.SpatialReferenceSystem.is_equivalent
    clear(clr)
    assert static(None, None) is False
    assert member_calls(clr) == [SRS + ".call_000_IsEquivalent"]
    # the three kinds share the base's static entry, each with a descriptor of its own
    for kind in (VERTICAL, LOCAL, COMPOUND):
        own = vars(getattr(m, kind))["is_equivalent"]
        assert own is not d and "'%s.%s'" % (MODULE, kind) in repr(own)


@pytest.mark.parametrize("type_name, first, second", [
    ("Ellipsoid", "ellipsoid1", "ellipsoid2"),
    ("GeographicDatum", "datum1", "datum2"),
])
def test_is_equivalent_of_ellipsoids_and_datums(clr, m, type_name, first, second):
    t = getattr(m, type_name)
    a, b = wrap(clr, type_name), wrap(clr, type_name)
    clr.script(host(type_name), "call_000_IsEquivalent", True)
    clr.script(host(type_name), "call_001_IsEquivalent", True)
    clear(clr)
    assert t.is_equivalent(a, b) is True
    assert t.is_equivalent(**{second: None, first: a}) is True
    assert a.is_equivalent(b) is True and a.is_equivalent(other=None) is True
    assert member_calls(clr) == [type_name + ".call_000_IsEquivalent"] * 2 + [type_name + ".call_001_IsEquivalent"] * 2
    full = NS + type_name
    assert logged(clr, type_name, "call_000_IsEquivalent") == [full + ", " + full, full + ", null"]
    assert logged(clr, type_name, "call_001_IsEquivalent") == [full + ", " + full, full + ", null"]
    clear(clr)
    with pytest.raises(TypeError, match=exact("function missing required argument '%s' (pos 2)" % second)):
        t.is_equivalent(a)
    with pytest.raises(TypeError, match=exact("function takes at most 1 argument (2 given)")):
        a.is_equivalent(a, b)
    with pytest.raises(TypeError, match=exact("can't build %s value from 'int'" % type_name)):
        t.is_equivalent(a, 1)
    assert member_calls(clr) == []


def test_is_equivalent_of_a_projection_is_a_plain_method(clr, m):
    from zorvik.gis import projections
    assert type(vars(m.Projection)["is_equivalent"]).__name__ == "method_descriptor"
    p = wrap(clr, "Projection")
    foreign_yes = clr.tt.gn_wrap(projections.Projection, clr.new("Zorvik.Gis.Projections.Projection",
                                                                  assignable=[NS + "Projection"]))
    foreign_no = clr.tt.gn_wrap(projections.Projection, clr.new("Zorvik.Gis.Projections.Projection"))
    clr.script(host("Projection"), "call_000_IsEquivalent", True)
    clear(clr)
    assert p.is_equivalent(None) is True and p.is_equivalent(other=foreign_yes) is True
    with pytest.raises(TypeError, match=exact("can't build Projection value from 'zorvik.gis.projections.Projection'")):
        p.is_equivalent(foreign_no)
    assert logged(clr, "Projection", "call_000_IsEquivalent") == [NS + "Projection, null",
                                                                  NS + "Projection, Zorvik.Gis.Projections.Projection"]


# ---- by-reference factories ---------------------------------------------------------------------

TRANSFORMATION = "SpatialReferenceSystemTransformation"

# factory: its delegate, the arguments logged before the input, the out type and the run-time type
# of the object .NET hands out
FACTORIES = {
    "try_create_from_wkt": ("call_000_TryCreateFromWkt", '"GEOGCS[]", ', SRS, GEOGRAPHIC),
    "try_create_from_epsg": ("call_000_TryCreateFromEpsg", "4326, ", SRS, PROJECTED),
    "try_create_transformation_to": ("call_000_TryCreateTransformationTo", NS + GEOGRAPHIC + ", null, ",
                                     TRANSFORMATION, TRANSFORMATION),
}


class Factory:
    def __init__(self, clr, m, method):
        self.method = method
        self.delegate, self.lead, self.out, self.out_run_time = FACTORIES[method]
        if method == "try_create_transformation_to":
            srs = wrap(clr, SRS, GEOGRAPHIC)
            self.call = lambda holder: srs.try_create_transformation_to(None, holder)
        elif method == "try_create_from_wkt":
            self.call = lambda holder: m.SpatialReferenceSystem.try_create_from_wkt("GEOGCS[]", holder)
        else:
            self.call = lambda holder: m.SpatialReferenceSystem.try_create_from_epsg(4326, value=holder)


@pytest.fixture(params=list(FACTORIES))
def factory(clr, m, request):
    f = Factory(clr, m, request.param)
    yield f
    f.call = None  # drops the instance it calls before the clr fixture counts the handles


@pytest.mark.parametrize("answer", [True, False])
def test_by_reference_out_value_lands_in_the_list(clr, m, factory, answer):
    clr.script(host(SRS), factory.delegate, answer)
    clr.script(host(SRS), factory.delegate + ".out", object_type=NS + factory.out_run_time)
    empty, two = [], [None, 5]
    clear(clr)
    assert factory.call(empty) is answer
    assert factory.call(two) is answer
    for holder in (empty, two):
        # typed by declaration: a SpatialReferenceSystem even when .NET made a kind
        assert type(holder[0]) is getattr(m, factory.out)
        assert run_time(clr, holder[0]) == NS + factory.out_run_time
    assert len(empty) == 1 and two[1] == 5 and empty[0] is not two[0]
    assert logged(clr, SRS, factory.delegate) == [factory.lead + "null"] * 2
    assert member_calls(clr) == [SRS + "." + factory.delegate] * 2


def test_by_reference_null_out_value_lands_as_none(clr, m, factory):
    clr.script(host(SRS), factory.delegate, True)
    empty, held = [], [wrap(clr, factory.out), "kept"]
    clear(clr)
    assert factory.call(empty) is True and empty == [None]
    assert factory.call(held) is True and held == [None, "kept"]
    # a first item goes to .NET as the input
    assert logged(clr, SRS, factory.delegate) == [factory.lead + "null", factory.lead + NS + factory.out]


@pytest.mark.parametrize("holder, message", [
    ((), NOT_A_LIST % "tuple"),
    ((None,), NOT_A_LIST % "tuple"),
    (type("Holder", (list,), {})(), NOT_A_LIST % "Holder"),
    (None, NOT_A_LIST % "NoneType"),
    ("x", NOT_A_LIST % "str"),
    ([5], "can't build %s value from 'int'"),
    (["x", None], "can't build %s value from 'str'"),
], ids=["tuple", "tuple-none", "list-subclass", "None", "str", "int-item", "str-item"])
def test_by_reference_refusals_before_net(clr, factory, holder, message):
    if "%s" in message:
        message %= factory.out
    before = list(holder) if isinstance(holder, list) else None
    clear(clr)
    with pytest.raises(TypeError, match=exact(message)):
        factory.call(holder)
    assert member_calls(clr) == []
    if before is not None:
        assert holder == before


def test_by_reference_holder_is_required(clr, m):
    S = m.SpatialReferenceSystem
    srs = wrap(clr, SRS)
    clear(clr)
    for call in (lambda: S.try_create_from_wkt("w"), lambda: S.try_create_from_epsg(epsg=1),
                 lambda: srs.try_create_transformation_to(None), lambda: srs.validate()):
        with pytest.raises(TypeError, match=r"^function missing required argument '(value|error_message)' "):
            call()
    assert member_calls(clr) == []


def test_by_reference_failure_leaves_the_list_and_releases_the_handle(clr, factory):
    clr.script(host(SRS), factory.delegate, True, throw_after=BOOM)
    clr.script(host(SRS), factory.delegate + ".out", object_type=NS + factory.out_run_time)
    item = wrap(clr, factory.out)
    live = clr.standin.live_handles()
    for holder in ([], [None], [item, 5]):
        before = list(holder)
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            factory.call(holder)
        assert len(holder) == len(before) and all(a is b for a, b in zip(holder, before))
        # the handle .NET wrote into the out and release slots is released (once: the fixture
        # checks the ledger)
        assert clr.standin.live_handles() == live
    assert member_calls(clr).count(SRS + "." + factory.delegate) == 3


# the host whose validate runs on an instance of each type
VALIDATE_HOST = {SRS: SRS, GEOGRAPHIC: SRS, PROJECTED: SRS, GEOCENTRIC: GEOCENTRIC, VERTICAL: VERTICAL,
                 LOCAL: LOCAL, COMPOUND: COMPOUND}


@pytest.mark.parametrize("type_name", list(VALIDATE_HOST))
def test_validate_writes_the_message_back(clr, type_name):
    owner = VALIDATE_HOST[type_name]
    obj = wrap(clr, type_name)
    clr.script(host(owner), "call_000_Validate", False)
    clr.script(host(owner), "call_000_Validate.out", "axis 2 has no unit")
    empty, held, none = [], ["incoming", 7], [None]
    clear(clr)
    assert obj.validate(empty) is False and empty == ["axis 2 has no unit"]
    assert obj.validate(error_message=held) is False and held == ["axis 2 has no unit", 7]
    clr.script(host(owner), "call_000_Validate", True)
    clr.script(host(owner), "call_000_Validate.out", None)
    assert obj.validate(none) is True and none == [None]
    assert logged(clr, owner, "call_000_Validate") == [NS + type_name + ", null", NS + type_name + ', "incoming"',
                                                      NS + type_name + ", null"]
    assert member_calls(clr) == [owner + ".call_000_Validate"] * 3


@pytest.mark.parametrize("type_name", [SRS, GEOCENTRIC])
def test_validate_refusals_and_failures_leave_the_list(clr, type_name):
    owner = VALIDATE_HOST[type_name]
    obj = wrap(clr, type_name)
    clear(clr)
    for holder, message in ((("x",), NOT_A_LIST % "tuple"), ([5, "x"], "can't build String from 'int'"),
                            ({}, NOT_A_LIST % "dict")):
        with pytest.raises(TypeError, match=exact(message)):
            obj.validate(holder)
    assert member_calls(clr) == []
    clr.script(host(owner), "call_000_Validate", True, throw_after=BOOM)
    clr.script(host(owner), "call_000_Validate.out", "written before the throw")
    for holder in ([], ["in"], [None, 1]):
        before = list(holder)
        with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
            obj.validate(holder)
        assert holder == before


# ---- the members of the kinds: their own where declared, the base's otherwise ------------------

PROBES = {
    # member: how it is reached, the delegate, the type that declares it on SpatialReferenceSystem's side
    "get_axis": (lambda o: o.get_axis(0), "call_000_GetAxis", SRS),
    "get_unit": (lambda o: o.get_unit(dimension=1), "call_000_GetUnit", SRS),
    "validate": (lambda o: o.validate([]), "call_000_Validate", SRS),
    "export_to_wkt": (lambda o: o.export_to_wkt(), "call_000_ExportToWkt", SRS),
    "create_transformation_to": (lambda o: o.create_transformation_to(None), "call_000_CreateTransformationTo", SRS),
    "name": (lambda o: o.name, "get_Name", IDO),
    "epsg_code": (lambda o: o.epsg_code, "get_EpsgCode", IDO),
    "identifier": (lambda o: o.identifier, "get_Identifier", IDO),
}
for _p in SRS_PROPERTIES:
    PROBES[_p] = ((lambda name: lambda o: getattr(o, name))(_p),
                  "get_" + "".join(w.capitalize() for w in _p.split("_")), SRS)


def declares(kind, member):
    _, methods, properties, _ = CLASSES[kind]
    return member in methods or member in properties


@pytest.mark.parametrize("kind", KINDS)
def test_kind_members_call_the_declaring_host(clr, kind):
    obj = wrap(clr, kind)
    for member, (reach, delegate, fallback) in PROBES.items():
        owner = kind if declares(kind, member) else fallback
        clear(clr)
        reach(obj)
        assert member_calls(clr) == [owner + "." + delegate], member
        assert clr.standin.arg_log()[-1].startswith(host(owner) + "." + delegate + "(" + NS + kind), member


# ---- results typed by declaration ---------------------------------------------------------------

# target ("@Type": the type itself, else a new instance), call, host type, delegate, run-time type
# of what .NET returns (below NS unless dotted), declared result type (below the module unless dotted)
RESULTS = [
    ("@" + SRS, lambda t: t.create_from_wkt('GEOGCS["WGS 84"]'), SRS, "call_000_CreateFromWkt", GEOGRAPHIC, SRS),
    ("@" + SRS, lambda t: t.create_from_epsg(3857), SRS, "call_000_CreateFromEpsg", PROJECTED, SRS),
    ("@" + SRS, lambda t: t.create_from_epsg(epsg=4326), SRS, "call_000_CreateFromEpsg", SRS, SRS),
    ("@" + GEOGRAPHIC, lambda t: t.create_from_epsg(4326), SRS, "call_000_CreateFromEpsg", GEOGRAPHIC, SRS),
    ("@" + SRS, lambda t: t.create_geographic(None, None), SRS, "call_000_CreateGeographic", SRS, GEOGRAPHIC),
    ("@" + SRS, lambda t: t.create_geocentric(None, identifier=None), SRS, "call_000_CreateGeocentric", SRS,
     GEOCENTRIC),
    ("@" + SRS, lambda t: t.create_projected(None, None), SRS, "call_000_CreateProjected", SRS, PROJECTED),
    ("@" + SRS, lambda t: t.create_vertical("v", None, None, None, None), SRS, "call_000_CreateVertical", SRS,
     VERTICAL),
    ("@" + SRS, lambda t: t.create_compound("c", None, None, None), SRS, "call_000_CreateCompound", SRS, COMPOUND),
    ("@" + SRS, lambda t: t.create_local("l", None, None, [], None), SRS, "call_000_CreateLocal", SRS, LOCAL),
    (SRS, lambda o: o.as_geographic, SRS, "get_AsGeographic", GEOGRAPHIC, GEOGRAPHIC),
    (SRS, lambda o: o.as_projected, SRS, "get_AsProjected", PROJECTED, PROJECTED),
    (SRS, lambda o: o.as_geocentric, SRS, "get_AsGeocentric", GEOCENTRIC, GEOCENTRIC),
    (SRS, lambda o: o.as_vertical, SRS, "get_AsVertical", VERTICAL, VERTICAL),
    (SRS, lambda o: o.as_local, SRS, "get_AsLocal", LOCAL, LOCAL),
    (SRS, lambda o: o.as_compound, SRS, "get_AsCompound", COMPOUND, COMPOUND),
    (SRS, lambda o: o.get_axis(0), SRS, "call_000_GetAxis", "Axis", "Axis"),
    (SRS, lambda o: o.get_unit(0), SRS, "call_000_GetUnit", "Unit", "Unit"),
    (SRS, lambda o: o.prime_meridian, SRS, "get_PrimeMeridian", "PrimeMeridian", "PrimeMeridian"),
    (SRS, lambda o: o.geographic_datum, SRS, "get_GeographicDatum", "GeographicDatum", "GeographicDatum"),
    (SRS, lambda o: o.identifier, IDO, "get_Identifier", "Identifier", "Identifier"),
    (SRS, lambda o: o.create_transformation_to(None), SRS, "call_000_CreateTransformationTo", TRANSFORMATION,
     TRANSFORMATION),
    (COMPOUND, lambda o: o.head, COMPOUND, "get_Head", PROJECTED, SRS),
    (COMPOUND, lambda o: o.tail, COMPOUND, "get_Tail", VERTICAL, SRS),
    (COMPOUND, lambda o: o.as_geographic, COMPOUND, "get_AsGeographic", GEOGRAPHIC, GEOGRAPHIC),
    (COMPOUND, lambda o: o.get_axis(1), COMPOUND, "call_000_GetAxis", "Axis", "Axis"),
    (PROJECTED, lambda o: o.base, PROJECTED, "get_Base", GEOGRAPHIC, GEOGRAPHIC),
    (PROJECTED, lambda o: o.projection, PROJECTED, "get_Projection", "Projection", "Projection"),
    (PROJECTED, lambda o: o.linear_unit, PROJECTED, "get_LinearUnit", "Unit", "Unit"),
    (VERTICAL, lambda o: o.vertical_datum, VERTICAL, "get_VerticalDatum", "VerticalDatum", "VerticalDatum"),
    (LOCAL, lambda o: o.local_datum, LOCAL, "get_LocalDatum", "LocalDatum", "LocalDatum"),
    (GEOGRAPHIC, lambda o: o.angular_unit, GEOGRAPHIC, "get_AngularUnit", "Unit", "Unit"),
    (TRANSFORMATION, lambda o: o.source, TRANSFORMATION, "get_Source", GEOGRAPHIC, SRS),
    (TRANSFORMATION, lambda o: o.target, TRANSFORMATION, "get_Target", PROJECTED, SRS),
    (TRANSFORMATION, lambda o: o.transform(None), TRANSFORMATION, "call_000_Transform",
     "Zorvik.Gis.Geometries.Point", "zorvik.gis.geometries.Geometry"),
    ("GeographicDatum", lambda o: o.ellipsoid, "GeographicDatum", "get_Ellipsoid", "Ellipsoid", "Ellipsoid"),
    ("GeographicDatum", lambda o: o.to_wgs_84_parameters, "GeographicDatum", "get_ToWgs84Parameters",
     "BursaWolfParameters", "BursaWolfParameters"),
    ("@Identifier", lambda t: t.epsg(4326), "Identifier", "call_000_Epsg", "Identifier", "Identifier"),
    ("Projection", lambda o: o.angular_parameters_unit, "Projection", "get_AngularParametersUnit", "Unit", "Unit"),
    ("ProjectedSpatialReferenceSystemParameters", lambda o: o.base, "ProjectedSpatialReferenceSystemParameters",
     "get_Base", GEOGRAPHIC, GEOGRAPHIC),
]


def gis_type(dotted):
    import importlib
    module, _, name = dotted.rpartition(".")
    return getattr(importlib.import_module(module or MODULE), name)


def full(name):
    return name if "." in name else NS + name


@pytest.mark.parametrize("row", range(len(RESULTS)), ids=["%d-%s" % (i, r[3]) for i, r in enumerate(RESULTS)])
def test_results_are_typed_by_declaration(clr, m, row):
    target, call, owner, delegate, run, declared = RESULTS[row]
    obj = getattr(m, target[1:]) if target.startswith("@") else wrap(clr, target)
    clr.script(host(owner), delegate, object_type=full(run), text="r%d" % row)
    clear(clr)
    got = call(obj)
    assert member_calls(clr) == [owner + "." + delegate]
    assert type(got) is gis_type(declared if "." in declared else MODULE + "." + declared)
    assert run_time(clr, got) == full(run) and str(got) == "r%d" % row
    clr.script(host(owner), delegate, None)
    assert call(obj) is None   # a null handle


def test_results_are_new_objects_each_read(clr, m):
    c = wrap(clr, COMPOUND)
    clr.script(host(COMPOUND), "get_Head", object_type=NS + PROJECTED, text="head")
    a, b = c.head, c.head
    assert a is not b and clr.tt.handle(a) != clr.tt.handle(b)
    assert a == b   # .NET Equals: the same type, text and value
    assert clr.standin.live_handles() == 3


# ---- static fields ------------------------------------------------------------------------------

def net_name(python_name):
    return "".join(w.capitalize() for w in python_name.split("_"))


STATIC_FIELDS = [
    (SRS, "wgs84", GEOGRAPHIC), (SRS, "web_mercator", PROJECTED), (SRS, "wgs72", GEOGRAPHIC),
    (SRS, "nad83", GEOGRAPHIC), (SRS, "etrs89", GEOGRAPHIC),
    (SRS, "etrs_89_lambert_conformal_conic", PROJECTED), (SRS, "etrs_89_lambert_azimuthal_equal_area", PROJECTED),
    (SRS, "osgb36", GEOGRAPHIC), (SRS, "osgb_36_british_national_grid", PROJECTED),
    ("Ellipsoid", "wgs84", "Ellipsoid"), ("Ellipsoid", "wgs72", "Ellipsoid"), ("Ellipsoid", "grs80", "Ellipsoid"),
    ("Ellipsoid", "airy", "Ellipsoid"),
    ("GeographicDatum", "wgs84", "GeographicDatum"), ("GeographicDatum", "wgs72", "GeographicDatum"),
    ("GeographicDatum", "nad83", "GeographicDatum"), ("GeographicDatum", "etrs89", "GeographicDatum"),
    ("GeographicDatum", "osgb36", "GeographicDatum"),
    ("PrimeMeridian", "greenwich", "PrimeMeridian"), ("BursaWolfParameters", "null", "BursaWolfParameters"),
    ("Unit", "meter", "Unit"), ("Unit", "radian", "Unit"), ("Unit", "degree", "Unit"),
]
# the delegates' .NET names where the snake case does not give them back
FIELD_DELEGATES = {"etrs_89_lambert_conformal_conic": "Etrs89LambertConformalConic",
                   "etrs_89_lambert_azimuthal_equal_area": "Etrs89LambertAzimuthalEqualArea",
                   "osgb_36_british_national_grid": "Osgb36BritishNationalGrid"}


@pytest.mark.parametrize("type_name, field, declared", STATIC_FIELDS,
                         ids=["%s.%s" % (t, f) for t, f, _ in STATIC_FIELDS])
def test_static_fields_read_a_new_object_of_the_declared_kind(clr, m, type_name, field, declared):
    t = getattr(m, type_name)
    delegate = "getsa_" + FIELD_DELEGATES.get(field, net_name(field))
    # .NET's run-time type is the base's: the wrapper is still the declared kind
    clr.script(host(type_name), delegate, object_type=NS + (SRS if type_name == SRS else type_name), text=field)
    clear(clr)
    a, b = getattr(t, field), getattr(t, field)
    assert type(a) is type(b) is getattr(m, declared)
    assert a is not b and clr.tt.handle(a) != clr.tt.handle(b) and a == b and str(a) == field
    assert member_calls(clr) == [type_name + "." + delegate] * 2
    assert clr.standin.arg_log()[-1] == host(type_name) + "." + delegate + "()"
    clr.script(host(type_name), delegate, None)
    assert getattr(t, field) is None


def test_static_fields_through_instances_and_kinds_and_read_only(clr, m):
    S = m.SpatialReferenceSystem
    clr.script(host(SRS), "getsa_Wgs84", object_type=NS + GEOGRAPHIC)
    v = wrap(clr, VERTICAL)
    clear(clr)
    assert type(v.wgs84) is type(m.VerticalSpatialReferenceSystem.wgs84) is m.GeographicSpatialReferenceSystem
    assert member_calls(clr) == [SRS + ".getsa_Wgs84"] * 2
    with pytest.raises(TypeError, match="immutable type"):
        S.wgs84 = None
    with pytest.raises(AttributeError, match="is read-only$"):
        v.wgs84 = None
    with pytest.raises(TypeError, match="immutable type"):
        del m.Unit.meter
    assert type(vars(S)["wgs84"]).__name__ == "_FieldDescrType" and member_calls(clr) == [SRS + ".getsa_Wgs84"] * 2


# ---- 32-bit integers and collections of axes ----------------------------------------------------

INT32_OUT = "value '%d' is out of the INT32 range"


@pytest.mark.parametrize("value, error, message", [
    (2 ** 31, OverflowError, INT32_OUT % 2 ** 31),
    (-2 ** 31 - 1, OverflowError, INT32_OUT % (-2 ** 31 - 1)),
    (True, TypeError, "integer argument expected, got 'bool'"),
    (4326.0, TypeError, "integer argument expected, got 'float'"),
    ("4326", TypeError, "integer argument expected, got 'str'"),
    (None, TypeError, "integer argument expected, got 'NoneType'"),
], ids=["above", "below", "bool", "float", "str", "None"])
def test_int32_arguments_refused_without_net(clr, m, value, error, message):
    srs = wrap(clr, SRS)
    clear(clr)
    for call in (lambda: m.SpatialReferenceSystem.create_from_epsg(value),
                 lambda: m.SpatialReferenceSystem.try_create_from_epsg(value, []),
                 lambda: srs.get_axis(value), lambda: wrap(clr, LOCAL).get_unit(dimension=value),
                 lambda: m.Identifier.epsg(value), lambda: m.VerticalDatum("v", value, None)):
        with pytest.raises(error, match=exact(message)):
            call()
    assert member_calls(clr) == []


def test_int32_limits_reach_net(clr, m):
    clear(clr)
    m.SpatialReferenceSystem.create_from_epsg(2 ** 31 - 1)
    m.SpatialReferenceSystem.create_from_epsg(-2 ** 31)
    m.LocalDatum("l", -2 ** 31, None)
    assert logged(clr, SRS, "call_000_CreateFromEpsg") == ["2147483647", "-2147483648"]
    assert logged(clr, "LocalDatum", "ctor_000_LocalDatum") == ['"l", -2147483648, null']


class Sized:
    def __init__(self, items):
        self.items = items

    def __len__(self):
        return len(self.items)

    def __iter__(self):
        return iter(self.items)


@pytest.mark.parametrize("axises, record", [
    ([], "2:py"), (type("Axes", (list,), {})(), "2:py"), (Sized([]), "4:py"), ((), "4:py"), (None, "0:null"),
], ids=["list", "list-subclass", "sized-iterable", "tuple", "None"])
def test_create_local_passes_the_axes_as_given(clr, m, axises, record):
    # a Python list or sized iterable is handed over itself, for .NET to read through the callbacks
    clear(clr)
    m.SpatialReferenceSystem.create_local("local", None, None, axises, None)
    assert logged(clr, SRS, "call_000_CreateLocal") == ['"local", null, null, %s, null' % record]


def test_create_local_with_a_list_of_axes(clr, m):
    axes = [m.Axis("x", m.AxisDirection.EAST), m.Axis("y", m.AxisDirection.NORTH)]
    datum, unit = m.LocalDatum("d", 0, None), wrap(clr, "Unit")
    clr.script(host(SRS), "call_000_CreateLocal", object_type=NS + LOCAL)
    clear(clr)
    r = m.SpatialReferenceSystem.create_local(name="l", datum=datum, unit=unit, axises=axes, identifier=None)
    assert type(r) is m.LocalSpatialReferenceSystem
    assert logged(clr, SRS, "call_000_CreateLocal") == ['"l", %sLocalDatum, %sUnit, 2:py, null' % (NS, NS)]
    assert len(axes) == 2
    for bad, type_name in ((5, "int"), (wrap(clr, "Axis"), "zorvik.gis.spatialreferencing.Axis")):
        with pytest.raises(TypeError, match=exact("can't build ICollection value from '%s'" % type_name)):
            m.SpatialReferenceSystem.create_local("l", None, None, bad, None)


# ---- constructors of datums, ellipsoids, axes, identifiers and units ---------------------------

IDENT = NS + "Identifier"
CONSTRUCTED = [
    # type, args, kwargs, what the constructor delegate gets
    ("Ellipsoid", ("e", 6378137, 298.257223563, None), {}, '"e", 6378137, 298.257223563, null'),
    ("Ellipsoid", (), {"identifier": "@Identifier", "inverse_flattening": 0, "semi_major_axis": -1.5, "name": None},
     "null, -1.5, 0, " + IDENT),
    ("GeographicDatum", ("d", None, None, None), {}, '"d", null, null, null'),
    ("GeographicDatum", ("d", "@Ellipsoid", "@BursaWolfParameters", "@Identifier"), {},
     '"d", %sEllipsoid, %sBursaWolfParameters, %s' % (NS, NS, IDENT)),
    ("LocalDatum", ("l", 2 ** 31 - 1, None), {}, '"l", 2147483647, null'),
    ("VerticalDatum", (), {"name": "v", "datum_type": -2 ** 31, "identifier": None}, '"v", -2147483648, null'),
    ("PrimeMeridian", ("Paris", 2.33722917, "@Identifier"), {}, '"Paris", 2.33722917, ' + IDENT),
    ("Unit", ("foot", 1, None), {}, '"foot", 1, null'),
    ("Identifier", ("EPSG", "4326"), {}, '"EPSG", "4326"'),
    ("Identifier", (None, None), {}, "null, null"),
]


def argument(clr, m, value):
    return wrap(clr, value[1:]) if isinstance(value, str) and value.startswith("@") else value


@pytest.mark.parametrize("type_name, args, kwargs, entry", CONSTRUCTED,
                         ids=["%s-%d" % (c[0], i) for i, c in enumerate(CONSTRUCTED)])
def test_constructors_pass_their_arguments(clr, m, type_name, args, kwargs, entry):
    args = [argument(clr, m, a) for a in args]
    kwargs = {k: argument(clr, m, v) for k, v in kwargs.items()}
    clear(clr)
    obj = getattr(m, type_name)(*args, **kwargs)
    delegate = "ctor_000_" + type_name
    assert member_calls(clr) == [type_name + "." + delegate]
    assert logged(clr, type_name, delegate) == [entry]
    assert run_time(clr, obj) == NS + type_name


REFUSED = [
    ("LocalDatum", ("l", True, None), {}, TypeError, "integer argument expected, got 'bool'"),
    ("VerticalDatum", ("v", 2 ** 31, None), {}, OverflowError, INT32_OUT % 2 ** 31),
    ("PrimeMeridian", ("p", "2.3", None), {}, TypeError, "numeric argument expected, got 'str'"),
    ("PrimeMeridian", ("p", False, None), {}, TypeError, "numeric argument expected, got 'bool'"),
    ("Unit", ("u", "1", None), {}, TypeError, "numeric argument expected, got 'str'"),
    ("Unit", ("u", 1, "@Unit"), {}, TypeError, "can't build Identifier value from '%s.Unit'" % MODULE),
    ("Ellipsoid", ("e", 1, 1, None, None), {}, TypeError, "function takes at most 4 arguments (5 given)"),
    ("Ellipsoid", ("e",), {"semiMajorAxis": 1, "inverse_flattening": 1, "identifier": None}, TypeError,
     "function missing required argument 'semi_major_axis' (pos 2)"),
    ("GeographicDatum", ("d", "@GeographicDatum", None, None), {}, TypeError,
     "can't build Ellipsoid value from 'zorvik.gis.spatialreferencing.GeographicDatum'"),
    ("Identifier", (1, "x"), {}, TypeError, "can't build String from 'int'"),
    ("Axis", ("a",), {}, TypeError, "function missing required argument 'direction' (pos 2)"),
]


@pytest.mark.parametrize("type_name, args, kwargs, error, message", REFUSED,
                         ids=["%s-%d" % (c[0], i) for i, c in enumerate(REFUSED)])
def test_constructor_refusals(clr, m, type_name, args, kwargs, error, message):
    args = [argument(clr, m, a) for a in args]
    clear(clr)
    with pytest.raises(error, match=exact(message)):
        getattr(m, type_name)(*args, **kwargs)
    # only .NET's answer to whether a foreign wrapper is assignable may have been asked
    assert [c for c in member_calls(clr) if not c.endswith(".btp_IsAssignable")] == []


@pytest.mark.parametrize("args, kwargs, delegate, entry", [
    ((1, 2, 3), {}, "ctor_000_BursaWolfParameters", "1, 2, 3"),
    ((), {"dz": 0.5, "dy": -1, "dx": 1e-9}, "ctor_000_BursaWolfParameters", "1e-09, -1, 0.5"),
    ((1, 2, 3, 4, 5, 6, 7), {}, "ctor_001_BursaWolfParameters", "1, 2, 3, 4, 5, 6, 7"),
    ((1, 2, 3), {"rx": 4, "ry": 5, "rz": 6, "scale": 1.000002}, "ctor_001_BursaWolfParameters",
     "1, 2, 3, 4, 5, 6, 1.000002"),
])
def test_bursa_wolf_overloads(clr, m, args, kwargs, delegate, entry):
    clear(clr)
    m.BursaWolfParameters(*args, **kwargs)
    assert member_calls(clr) == ["BursaWolfParameters." + delegate]
    assert logged(clr, "BursaWolfParameters", delegate) == [entry]


@pytest.mark.parametrize("args, kwargs, messages", [
    ((1, 2, 3, 4), {}, ["function takes at most 3 arguments (4 given)",
                        "function missing required argument 'ry' (pos 5)"]),
    ((), {"dx": 1, "dy": 2, "dz": 3, "scale": 1}, ["function takes at most 3 keyword arguments (4 given)",
                                                   "function missing required argument 'rx' (pos 4)"]),
    ((1, 2, True, 4, 5, 6, 7), {}, ["function takes at most 3 arguments (7 given)",
                                    "numeric argument expected, got 'bool'"]),
    ((), {}, ["function missing required argument 'dx' (pos 1)", "function missing required argument 'dx' (pos 1)"]),
], ids=["four", "scale-keyword", "bool", "none"])
def test_bursa_wolf_refusal_lists_both_overloads(clr, m, args, kwargs, messages):
    clear(clr)
    with pytest.raises(TypeError) as e:
        m.BursaWolfParameters(*args, **kwargs)
    assert e.value.args == (messages,)
    assert member_calls(clr) == []


def test_methods_of_the_small_types(clr, m):
    b, i, u = wrap(clr, "BursaWolfParameters"), wrap(clr, "Identifier"), wrap(clr, "Unit")
    clr.script(host("BursaWolfParameters"), "call_000_Equals", True)
    clr.script(host("Identifier"), "call_000_GetEpsgCode", -7)
    clr.script(host("Unit"), "call_000_Apply", 0.3048)
    clear(clr)
    assert b.equals(None) is True and i.equals(other=None) is False
    assert i.get_epsg_code() == -7 and u.apply(1) == 0.3048 and u.deapply(value=2.5) == 0.0
    assert logged(clr, "BursaWolfParameters", "call_000_Equals") == [NS + "BursaWolfParameters, null"]
    assert logged(clr, "Identifier", "call_000_Equals") == [IDENT + ", null"]
    assert logged(clr, "Unit", "call_000_Apply") == [NS + "Unit, 1"]
    assert logged(clr, "Unit", "call_000_Deapply") == [NS + "Unit, 2.5"]
    with pytest.raises(TypeError, match=exact("can't build Identifier value from '%s.Unit'" % MODULE)):
        i.equals(u)
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'bool'")):
        u.apply(True)
    with pytest.raises(TypeError, match=r"takes no arguments \(1 given\)$"):
        i.get_epsg_code(1)


# ---- projection descriptors ---------------------------------------------------------------------

PROJ = "Projection"


@pytest.mark.parametrize("answer, expected", [(None, None), (0.0, 0.0), (-1.5, -1.5), (7, 7.0)],
                         ids=["no-value", "zero", "negative", "int"])
def test_try_get_parameter_value_is_none_without_a_value(clr, m, answer, expected):
    p = wrap(clr, PROJ)
    clr.script(host(PROJ), "call_000_TryGetParameterValue", answer)
    clear(clr)
    got = p.try_get_parameter_value("false_easting", type=m.ParameterType.LINEAR)
    assert got == expected and type(got) is type(expected)
    assert logged(clr, PROJ, "call_000_TryGetParameterValue") == [NS + PROJ + ', "false_easting", 1']


def test_parameter_values_and_failures(clr, m):
    p = wrap(clr, PROJ)
    clr.script(host(PROJ), "call_000_GetParameterValue", 500000.0)
    clear(clr)
    assert p.get_parameter_value(None, m.ParameterType.OTHER) == 500000.0
    assert logged(clr, PROJ, "call_000_GetParameterValue") == [NS + PROJ + ", null, 0"]
    for method in ("call_000_GetParameterValue", "call_000_TryGetParameterValue"):
        clr.script(host(PROJ), method, 1.0, throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        p.get_parameter_value("a", m.ParameterType.ANGULAR)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        p.try_get_parameter_value("a", m.ParameterType.ANGULAR)


def test_parameters_names_is_a_list_of_strings(clr, m):
    g = clr.gis._wrpgen._generic
    p = wrap(clr, PROJ)
    handles = [clr.new("System.String", text=s) for s in ("latitude_of_origin", "central_meridian", "")]
    clr.script(host(PROJ), "get_ParametersNames", object_type="Standin.Collection", items=handles + [None])
    for h in handles:
        clr.standin.release(h)
    names = p.parameters_names
    assert type(names) is g._IListWrapper_CBE911FC
    assert len(names) == 4 and names[1] == "central_meridian" and names[-1] is None
    assert list(names) == ["latitude_of_origin", "central_meridian", "", None]
    assert all(type(n) is str for n in names[:3])
    assert p.parameters_names is not names   # each read a new wrapper
    del names
    clr.script(host(PROJ), "get_ParametersNames", None)
    assert p.parameters_names is None


def test_projection_properties_are_read_only(clr, m):
    p = wrap(clr, PROJ)
    clear(clr)
    for prop in CLASSES[PROJ][2]:
        with pytest.raises(AttributeError, match="is not writable$"):
            setattr(p, prop, None)
        with pytest.raises(AttributeError, match="is not writable$"):
            delattr(p, prop)
    assert member_calls(clr) == []


# ---- reference-system records -------------------------------------------------------------------

GEO_PARAMS, GEOC_PARAMS, PROJ_PARAMS = ("GeographicSpatialReferenceSystemParameters",
                                        "GeocentricSpatialReferenceSystemParameters",
                                        "ProjectedSpatialReferenceSystemParameters")
# property: the class its value converter takes (None: str; an enumeration name: its members)
RECORD_KINDS = {"name": None, "projection_method_name": None, "datum": "GeographicDatum",
                "prime_meridian": "PrimeMeridian", "angular_unit": "Unit", "linear_unit": "Unit",
                "longitude_axis": "Axis", "latitude_axis": "Axis", "x_axis": "Axis", "y_axis": "Axis",
                "z_axis": "Axis", "base": GEOGRAPHIC, "projection_method_identifier": "Identifier"}
AXES_ORDER = {GEO_PARAMS: "GeographicAxisesOrder", GEOC_PARAMS: "GeocentricAxisesOrder",
              PROJ_PARAMS: "ProjectedAxisesOrder"}
RECORD_PROPS = [(r, p) for r in (GEO_PARAMS, GEOC_PARAMS, PROJ_PARAMS) for p in CLASSES[r][2]]


@pytest.mark.parametrize("record, prop", RECORD_PROPS, ids=["%s.%s" % rp for rp in RECORD_PROPS])
def test_record_properties_set_read_and_refuse(clr, m, record, prop):
    r = getattr(m, record)()
    setter = "set_" + net_name(prop)
    if prop == "axises_order":
        order = getattr(m, AXES_ORDER[record])
        good, none_entry = list(order)[-1], None
        refused = [(None, "NoneType"), (0, "int"), (m.AxisDirection.NORTH, "AxisDirection")]
        message = "can't build %s value from '%%s'" % AXES_ORDER[record]
        logged_good = str(good.value)
    elif RECORD_KINDS[prop] is None:
        good, none_entry, logged_good = "Lambert", "null", '"Lambert"'
        refused, message = [(5, "int"), (b"x", "bytes")], "can't build String from '%s'"
    else:
        cls = RECORD_KINDS[prop]
        good, none_entry, logged_good = wrap(clr, cls), "null", NS + cls
        refused = [(5, "int"), (wrap(clr, "Ellipsoid" if cls != "Ellipsoid" else "Unit"), None)]
        message = "can't build %s value from '%%s'" % cls
    clear(clr)
    setattr(r, prop, good)
    entries = [NS + record + ", " + logged_good]
    if none_entry is not None:
        setattr(r, prop, None)            # str and class properties: a .NET null
        entries.append(NS + record + ", " + none_entry)
        assert getattr(r, prop) is None
        setattr(r, prop, good)
        entries.append(entries[0])
    assert logged(clr, record, setter) == entries
    first = getattr(r, prop)               # the stand-in's getter answers what the setter stored
    clear(clr)
    for value, type_name in refused:
        type_name = type_name or "%s.%s" % (type(value).__module__, type(value).__name__)
        with pytest.raises(TypeError, match=exact(message % type_name)):
            setattr(r, prop, value)
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        delattr(r, prop)
    assert [c for c in member_calls(clr) if not c.endswith("btp_IsAssignable")] == []
    again = getattr(r, prop)
    assert again == first and type(again) is type(first)
    if prop == "axises_order":
        assert again is good
    elif RECORD_KINDS[prop] is not None:
        assert type(again) is getattr(m, RECORD_KINDS[prop])


def test_projected_record_base_takes_geographic_systems_only(clr, m):
    r = m.ProjectedSpatialReferenceSystemParameters()
    clear(clr)
    # a SpatialReferenceSystem wrapper is a candidate: .NET says whether it is geographic
    r.base = wrap(clr, SRS, GEOGRAPHIC, assignable=[NS + GEOGRAPHIC])
    with pytest.raises(TypeError, match=exact("can't build GeographicSpatialReferenceSystem value from "
                                              "'zorvik.gis.spatialreferencing.SpatialReferenceSystem'")):
        r.base = wrap(clr, SRS, PROJECTED)
    with pytest.raises(TypeError, match=exact("can't build GeographicSpatialReferenceSystem value from "
                                              "'zorvik.gis.spatialreferencing.ProjectedSpatialReferenceSystem'")):
        r.base = wrap(clr, PROJECTED)
    r.base = wrap(clr, GEOGRAPHIC)   # its own type: no question to .NET
    assert member_calls(clr) == [GEOGRAPHIC + ".btp_IsAssignable", PROJ_PARAMS + ".set_Base",
                                 GEOGRAPHIC + ".btp_IsAssignable", GEOGRAPHIC + ".btp_IsAssignable",
                                 PROJ_PARAMS + ".set_Base"]


def test_records_take_no_constructor_arguments(clr, m):
    for record in (GEO_PARAMS, GEOC_PARAMS, PROJ_PARAMS):
        t = getattr(m, record)
        clear(clr)
        for args, kwargs in (((1,), {}), ((), {"name": "x"}), ((None,), {})):
            with pytest.raises(TypeError, match=r"^function takes at most 0 (keyword )?arguments \(1 given\)$"):
                t(*args, **kwargs)
        assert member_calls(clr) == []
        assert type(t()) is t and member_calls(clr) == [record + ".ctor_000_" + record]


def test_projected_record_methods(clr, m):
    r = m.ProjectedSpatialReferenceSystemParameters()
    clr.script(host(PROJ_PARAMS), "call_000_GetProjectionParameter", 0.9996)
    clear(clr)
    assert r.add_projection_parameter("scale_factor", 1) is None
    assert r.add_projection_parameter(parameter_name=None, value=-0.5) is None
    assert r.get_projection_parameter("scale_factor") == 0.9996
    assert logged(clr, PROJ_PARAMS, "call_000_AddProjectionParameter") == [
        NS + PROJ_PARAMS + ', "scale_factor", 1', NS + PROJ_PARAMS + ", null, -0.5"]
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'bool'")):
        r.add_projection_parameter("k", True)
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        r.get_projection_parameter(1)


def test_factories_take_records_of_their_own_kind(clr, m):
    S = m.SpatialReferenceSystem
    geo, geoc = m.GeographicSpatialReferenceSystemParameters(), m.GeocentricSpatialReferenceSystemParameters()
    ident = m.Identifier("EPSG", "4326")
    clear(clr)
    S.create_geographic(geo, ident)
    S.create_geocentric(parameters=geoc, identifier=None)
    assert logged(clr, SRS, "call_000_CreateGeographic") == [NS + GEO_PARAMS + ", " + IDENT]
    assert logged(clr, SRS, "call_000_CreateGeocentric") == [NS + GEOC_PARAMS + ", null"]
    with pytest.raises(TypeError, match=exact("can't build %s value from 'zorvik.gis.spatialreferencing.%s'"
                                              % (PROJ_PARAMS, GEO_PARAMS))):
        S.create_projected(geo, None)
    with pytest.raises(TypeError, match=exact("can't build %s value from 'dict'" % GEO_PARAMS)):
        S.create_geographic({}, None)


# ---- transformations ----------------------------------------------------------------------------

def test_transformation_from_kinds_and_its_members(clr, m):
    from zorvik.gis import geometries
    src, dst = wrap(clr, GEOGRAPHIC), wrap(clr, PROJECTED)
    clear(clr)
    t = m.SpatialReferenceSystemTransformation(src, target_srs=dst)
    m.SpatialReferenceSystemTransformation(None, None)
    assert logged(clr, TRANSFORMATION, "ctor_000_" + TRANSFORMATION) == [NS + GEOGRAPHIC + ", " + NS + PROJECTED,
                                                                         "null, null"]
    point = clr.tt.gn_wrap(geometries.Point, clr.new("Zorvik.Gis.Geometries.Point"))
    clear(clr)
    t.transform(point)
    t.transform(geometry=None)
    assert logged(clr, TRANSFORMATION, "call_000_Transform") == [
        NS + TRANSFORMATION + ", 0:Zorvik.Gis.Geometries.Point", NS + TRANSFORMATION + ", 0:null"]
    for bad, type_name in (("POINT (1 2)", "str"), (1, "int")):
        with pytest.raises(TypeError, match=exact("can't build IGeometry value from '%s'" % type_name)):
            t.transform(bad)
    with pytest.raises(TypeError, match=exact("can't build SpatialReferenceSystem value from 'int'")):
        m.SpatialReferenceSystemTransformation(src, 1)
    clr.script(host(TRANSFORMATION), "call_000_Transform", object_type="Zorvik.Gis.Geometries.Point",
               throw_after=("Zorvik.Gis.SpatialReferencing.TransformationException", "outside the area"))
    live = clr.standin.live_handles()
    with pytest.raises(RuntimeError, match=exact("Proxy error(Zorvik.Gis.SpatialReferencing.TransformationException):"
                                                 " outside the area")):
        t.transform(None)
    assert clr.standin.live_handles() == live   # the geometry handed over with the error is released


def test_create_transformation_to_passes_both_systems(clr, m):
    s, target = wrap(clr, SRS, GEOGRAPHIC), wrap(clr, VERTICAL)
    clr.script(host(SRS), "call_000_CreateTransformationTo", object_type=NS + TRANSFORMATION, throw_after=BOOM)
    clear(clr)
    live = clr.standin.live_handles()
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        s.create_transformation_to(target_srs=target)
    assert clr.standin.live_handles() == live
    assert logged(clr, SRS, "call_000_CreateTransformationTo") == [NS + GEOGRAPHIC + ", " + NS + VERTICAL]


def test_transformation_exception_is_an_ordinary_wrapper(clr, m):
    TE = m.TransformationException
    clear(clr)
    for args, kwargs in (((), {}), (("bad datum",), {}), ((), {"message": None}), ((None,), {})):
        assert type(TE(*args, **kwargs)) is TE
    assert member_calls(clr) == ["TransformationException.ctor_000_TransformationException"] + [
        "TransformationException.ctor_001_TransformationException"] * 3
    assert logged(clr, "TransformationException", "ctor_001_TransformationException") == ['"bad datum"', "null",
                                                                                        "null"]
    clear(clr)
    with pytest.raises(TypeError) as e:
        TE(1)
    assert e.value.args == (["function takes at most 0 arguments (1 given)", "can't build String from 'int'"],)
    assert member_calls(clr) == []
    assert not issubclass(TE, BaseException) and TE.__bases__ == (object,)
    with pytest.raises(TypeError, match=exact("exceptions must derive from BaseException")):
        raise TE()
    # no result converter: the casts make their instance directly
    r = TE._cast_as(wrap(clr, "Axis", "TransformationException"))
    assert r.status != 0 and type(r.value) is TE


def test_failing_calls_keep_no_memory(clr, m):
    S = m.SpatialReferenceSystem
    srs = wrap(clr, GEOCENTRIC)
    refused = [
        lambda o: S.try_create_from_epsg(1, ()),
        lambda o: S.try_create_from_wkt("w", [5]),
        lambda o: o.validate([1]),
        lambda o: o.is_equivalent(o, o),
        lambda o: S.is_equivalent(o, 1),
        lambda o: m.BursaWolfParameters(1, 2),
        lambda o: m.TransformationException(1),
    ]
    assert blocks_left(refused, srs, TypeError, "") < 25   # one block a round would leave 50
    for delegate in ("call_000_TryCreateFromEpsg", "call_000_TryCreateTransformationTo"):
        clr.script(host(SRS), delegate, True, throw_after=BOOM)
        clr.script(host(SRS), delegate + ".out", object_type=NS + GEOGRAPHIC)
    clr.script(host(GEOCENTRIC), "call_000_Validate", True, throw_after=BOOM)
    clr.script(host(GEOCENTRIC), "call_000_Validate.out", "a message built before the failure")
    failing = [
        lambda o: S.try_create_from_epsg(1, []),
        lambda o: o.try_create_transformation_to(None, [None]),
        lambda o: o.validate(["in"]),
    ]
    assert blocks_left(failing, srs, RuntimeError, BOOM_MESSAGE) < 25


# ---- hosts that cannot bind (fresh processes: a host binds once per process) --------------------

SRS_BINDS = [
    "call_000_IsEquivalent", "call_001_IsEquivalent", "call_000_TryCreateFromWkt", "call_000_CreateFromWkt",
    "call_000_CreateFromEpsg", "call_000_TryCreateFromEpsg", "call_000_CreateGeographic", "call_000_CreateGeocentric",
    "call_000_CreateProjected", "call_000_CreateVertical", "call_000_CreateCompound", "call_000_CreateLocal",
    "call_000_Validate", "call_000_GetAxis", "call_000_GetUnit", "call_000_ExportToWkt",
    "call_000_TryCreateTransformationTo", "call_000_CreateTransformationTo", "get_IsValid", "get_Type",
    "get_IsCompound", "get_IsSingle", "get_AsGeographic", "get_AsProjected", "get_AsGeocentric", "get_AsVertical",
    "get_AsLocal", "get_AsCompound", "get_DimensionsCount", "get_HasPrimeMeridian", "get_PrimeMeridian",
    "get_HasGeographicDatum", "get_GeographicDatum", "getsa_Wgs84", "getsa_WebMercator", "getsa_Wgs72",
    "getsa_Nad83", "getsa_Etrs89", "getsa_Etrs89LambertConformalConic", "getsa_Etrs89LambertAzimuthalEqualArea",
    "getsa_Osgb36", "getsa_Osgb36BritishNationalGrid", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj",
    "btp_CastAs", "btp_IsAssignable"]


def sr(name):
    return "spatialreferencing." + name


def test_a_kind_that_cannot_bind_keeps_the_static_test_of_the_base(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host(VERTICAL), "get_PrimeMeridian", [
        ["static", "static", sr(VERTICAL), "is_equivalent", [None, None]],
        ["wrap", "wrap", sr(VERTICAL), NS + VERTICAL],
        ["cast", "static", sr(VERTICAL), "_cast_to", [None]],
        ["script", "script", host(SRS), "call_000_CreateVertical", NS + VERTICAL],
        ["made", "static", sr(SRS), "create_vertical", ["v", None, None, None, None]],
        ["live_now", "live"],
        ["geographic", "wrap", sr(GEOGRAPHIC), NS + GEOGRAPHIC],
        ["binds", "binds", host(VERTICAL)],
    ])
    own = binding_chain(host(VERTICAL), "get_PrimeMeridian")
    assert r["static"] == ["bool", False, None]
    assert r["wrap"] == r["cast"] == r["made"] == own
    assert r["live_now"] == 0   # the system .NET made is released with the error
    assert r["geographic"] is None
    assert r["binds"][-1] == ["get_PrimeMeridian", NOT_FOUND] and len(r["binds"]) == 13


def test_results_of_a_kind_that_cannot_bind_are_released(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host(GEOGRAPHIC), "get_AxisesOrder", [
        ["script", "script", host(SRS), "getsa_Wgs84", NS + GEOGRAPHIC],
        ["field", "static", sr(SRS), "wgs84", []],
        ["field_live", "live"],
        ["script", "script", host(SRS), "call_000_CreateGeographic", NS + GEOGRAPHIC],
        ["made", "static", sr(SRS), "create_geographic", [None, None]],
        ["made_live", "live"],
        # typed by declaration: a geographic system from .NET needs no geographic wrapper
        ["script", "script", host(SRS), "call_000_CreateFromEpsg", NS + GEOGRAPHIC],
        ["epsg", "static", sr(SRS), "create_from_epsg", [4326]],
        ["script", "script", host(SRS), "call_000_TryCreateFromEpsg.out", NS + GEOGRAPHIC],
        ["try_epsg", "static", sr(SRS), "try_create_from_epsg", [4326, []]],
        ["static", "static", sr(GEOGRAPHIC), "is_equivalent", [None, None]],
    ])
    own = binding_chain(host(GEOGRAPHIC), "get_AxisesOrder")
    assert r["field"] == r["made"] == own
    assert r["field_live"] == r["made_live"] == 0
    assert r["epsg"] == ["SpatialReferenceSystem", None, None]
    assert r["try_epsg"] == r["static"] == ["bool", False, None]


def test_by_reference_out_value_that_cannot_be_wrapped(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host(TRANSFORMATION), "get_Target", [
        ["srs", "wrap", sr(SRS), NS + SRS],
        ["script", "script", host(SRS), "call_000_TryCreateTransformationTo.out", NS + TRANSFORMATION],
        ["try", "call", "srs", "try_create_transformation_to", [None, []]],
        ["try_live", "live"],
        ["none", "call", "srs", "try_create_transformation_to", [None, [None, 1]]],
        ["script", "script", host(SRS), "call_000_CreateTransformationTo", NS + TRANSFORMATION],
        ["create", "call", "srs", "create_transformation_to", [None]],
        ["create_live", "live"],
        ["construct", "construct", sr(TRANSFORMATION), [None, None]],
        ["net", "calls", "ctor_000_" + TRANSFORMATION],
    ])
    own = binding_chain(host(TRANSFORMATION), "get_Target")
    # the out handle is released once (the scenario checks the ledger), the list is not written
    assert r["try"] == r["create"] == r["construct"] == own
    assert r["try_live"] == r["create_live"] == 1   # the system the test holds
    assert r["none"] == own and r["net"] == []


def test_a_base_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host(SRS), "btp_IsAssignable", [
        ["static", "static", sr(VERTICAL), "is_equivalent", [None, None]],
        ["epsg", "static", sr(SRS), "create_from_epsg", [4326]],
        ["field", "static", sr(SRS), "wgs84", []],
        ["kind_field", "static", sr(COMPOUND), "web_mercator", []],
        ["wrap", "wrap", sr(VERTICAL), NS + VERTICAL],
        ["kind_cast", "static", sr(LOCAL), "_type_of", []],
        ["net", "calls", "call_000_IsEquivalent"],
        ["identifier", "wrap", sr("Identifier"), NS + "Identifier"],
        ["binds", "binds", host(SRS)],
    ])
    own = binding_chain(host(SRS), "btp_IsAssignable")
    referenced = binding_chain(host(SRS), "btp_IsAssignable", referenced=True)
    assert r["static"] == r["epsg"] == r["field"] == r["kind_field"] == own
    assert r["wrap"] == r["kind_cast"] == referenced
    assert r["net"] == [] and r["identifier"] is None
    assert [name for name, _ in r["binds"]] == SRS_BINDS
    assert [code for _, code in r["binds"]] == [0] * 46 + [NOT_FOUND]


def test_identifiable_object_that_cannot_bind(run_scenario, tmp_path):
    r = unbound_class_host(run_scenario, tmp_path, host(IDO), "get_Identifier", [
        ["unit", "construct", sr("Unit"), ["m", 1, None]],
        ["ellipsoid", "construct", sr("Ellipsoid"), ["e", 6378137, 298.257, None]],
        ["meter", "static", sr("Unit"), "meter", []],
        ["epsg", "static", sr(SRS), "create_from_epsg", [4326]],
        ["projection", "static", sr("Projection"), "_cast_to", [None]],
        ["net", "calls", "ctor_000_Unit"],
        ["identifier", "construct", sr("Identifier"), ["EPSG", "4326"]],
        ["bursa_wolf", "construct", sr("BursaWolfParameters"), [1, 2, 3]],
    ])
    referenced = binding_chain(host(IDO), "get_Identifier", referenced=True)
    assert r["unit"] == r["ellipsoid"] == r["meter"] == r["epsg"] == r["projection"] == referenced
    assert r["net"] == []
    assert r["identifier"] is None and r["bursa_wolf"] is None


def test_an_enumeration_host_that_cannot_bind(run_scenario, tmp_path):
    axis_direction = PREFIX + "AxisDire_1F91A695"
    r = unbound_class_host(run_scenario, tmp_path, axis_direction, "btp_GetType", [
        ["type_of", "static", sr("AxisDirection"), "_type_of", []],
        ["get_type", "static", sr("AxisDirection.EAST"), "get_type", []],
        ["add", "static", sr("AxisDirection.NORTH"), "__add__", [1]],
        ["cast_from", "static", sr("AxisDirection.NORTH"), "_cast_from", [5]],
        ["other", "static", sr("GeographicAxisesOrder"), "_is_assignable", [None]],
    ])
    own = binding_chain(axis_direction, "btp_GetType")
    assert r["type_of"] == r["get_type"] == own
    assert r["add"] == ["int", 2, None]
    assert r["cast_from"] == ["CastResult", 0, None]
    assert r["other"] == ["bool", False, None]


# ---- failures of this module's own init steps (fresh processes) ---------------------------------

FAULTS = [
    ("-1015:%s.%s" % (MODULE, COMPOUND), type_error(-1015, "%s.%s" % (MODULE, COMPOUND))),
    ("-1013:%s.AxisDirection" % MODULE, type_error(-1013, MODULE + ".AxisDirection")),
    ("-1014:%s.SpatialReferenceSystemType" % MODULE, type_error(-1014, MODULE, MODULE + ".SpatialReferenceSystemType")),
    ("-1014:%s.Unit" % MODULE, type_error(-1014, MODULE, MODULE + ".Unit")),
    ("-1016:%s.Axis" % MODULE, type_error(-1016, MODULE + ".Axis")),
    ("-1021:%s.VerticalSpatialReferenceSystem" % MODULE, type_error(-1021, MODULE + "." + VERTICAL)),
    # the static-member functions: their own error, nothing stacked on it
    ("-1020:%s.SpatialReferenceSystem.wgs84" % MODULE, type_error(-1020, MODULE + "." + SRS, "wgs84")),
    ("-1020:%s.SpatialReferenceSystem.is_equivalent" % MODULE, type_error(-1020, MODULE + "." + SRS,
                                                                          "is_equivalent")),
    ("-1020:%s.LocalSpatialReferenceSystem.is_equivalent" % MODULE, type_error(-1020, MODULE + "." + LOCAL,
                                                                               "is_equivalent")),
    ("-1020:%s.Unit.degree" % MODULE, type_error(-1020, MODULE + ".Unit", "degree")),
    ("-1022:" + MODULE, ["ImportError", "Module initialization internal error (-1022) <%s>" % MODULE, True]),
]


@pytest.mark.parametrize("fault, error", FAULTS, ids=[f for f, _ in FAULTS])
def test_failed_init_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
