"""The XML vector format drivers (KML, GML, GPX, OSM XML) and their options: each call shape of
open_layer and create_layer reaches exactly one delegate, own overloads before FileDriver's shared
rows; the capability properties and the spatial-reference query; options constructors, their
properties and refusals; the module tree of the drivers."""

import sys

import pytest

from support import exact

FILE_DRIVER = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_FileDriv_5BD10E08"
DRIVERS = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Drivers_6EF51735"
NS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Formats."

# module, driver, Drivers field and its delegate, driver and options interop types, options type
DRIVER_TYPES = {
    "kml": ("KmlDriver", "kml", "Kml", NS + "WrpNs_Kml.WrpCs_KmlDrive_D5E046F4", "KmlOptions"),
    "gml": ("GmlDriver", "gml", "Gml", NS + "WrpNs_Gml.WrpCs_GmlDrive_45440B74", "GmlOptions"),
    "gpx": ("GpxDriver", "gpx", "Gpx", NS + "WrpNs_Gpx.WrpCs_GpxDrive_3582B3DB", "GpxOptions"),
    "osmxml": ("OsmXmlDriver", "osm_xml", "OsmXml", NS + "WrpNs_OsmXml.WrpCs_OsmXmlDr_D5B1CF9C", "OsmXmlOptions"),
}

# Arguments: s a str path, A an AbstractPath, o the driver's own options, n None, d other options
# (assignable to DriverOptions only), r a spatial reference system. Result: (own or FileDriver's
# host, delegate).
OPEN_ROWS = [
    ("s", ("file", "call_000_OpenLayer")),
    ("A", ("file", "call_001_OpenLayer")),
    ("so", ("own", "call_000_OpenLayer")),
    ("sn", ("own", "call_000_OpenLayer")),
    ("sd", ("file", "call_002_OpenLayer")),
    ("Ao", ("own", "call_001_OpenLayer")),  # the DriverOptions row comes first
    ("Ad", ("own", "call_001_OpenLayer")),
    ("An", ("own", "call_001_OpenLayer")),
]
SHARED_CREATE = [
    ("s", ("file", "call_000_CreateLayer")),
    ("A", ("file", "call_001_CreateLayer")),
    ("sd", ("file", "call_002_CreateLayer")),
    ("Ad", ("file", "call_003_CreateLayer")),
    ("sr", ("file", "call_004_CreateLayer")),
    ("Ar", ("file", "call_005_CreateLayer")),
    ("sdr", ("file", "call_006_CreateLayer")),
]
CREATE_ROWS = {
    # own: (s,o) (A,o) (A,DriverOptions,r) (A,o,r)
    "kml": [("so", ("own", "call_000_CreateLayer")), ("Ao", ("own", "call_001_CreateLayer")),
            ("Aor", ("own", "call_002_CreateLayer")), ("Adr", ("own", "call_002_CreateLayer")),
            ("snr", ("file", "call_006_CreateLayer")), ("sor", ("file", "call_006_CreateLayer"))],
    # own: (s,o) (A,o) (A,DriverOptions,r) (s,o,r) (A,o,r)
    "gml": [("so", ("own", "call_000_CreateLayer")), ("Ao", ("own", "call_001_CreateLayer")),
            ("Aor", ("own", "call_002_CreateLayer")), ("snr", ("own", "call_003_CreateLayer")),
            ("sor", ("own", "call_003_CreateLayer"))],
    "gpx": [("so", ("own", "call_000_CreateLayer")), ("Ao", ("own", "call_001_CreateLayer")),
            ("Aor", ("own", "call_002_CreateLayer")), ("sor", ("file", "call_006_CreateLayer"))],
    # own: (s,o) (A,DriverOptions,r) (s,o,r) (A,o,r): no own (A, options) row
    "osmxml": [("so", ("own", "call_000_CreateLayer")), ("Ao", ("file", "call_003_CreateLayer")),
               ("Aor", ("own", "call_001_CreateLayer")), ("snr", ("own", "call_002_CreateLayer"))],
}
GROUP_SIZES = {"kml": (6, 11), "gml": (6, 12), "gpx": (6, 11), "osmxml": (6, 11)}


class Drivers:
    def __init__(self, clr, name):
        import importlib
        self.clr = clr
        self.module = importlib.import_module("zorvik.gis.formats." + name)
        self.type_name, self.field, member, self.host, options = DRIVER_TYPES[name]
        clr.script(DRIVERS, "getsa_" + member, object_type="Zorvik.Gis.Formats.X." + self.type_name)
        self.driver = getattr(clr.gis.Drivers, self.field)
        self.options_type = getattr(self.module, options)

    def value(self, token):
        g, tt = self.clr.gis, self.clr.tt
        if token == "s":
            return "p.xml"
        if token == "A":
            return tt.gn_wrap(g.AbstractPath, self.clr.new("Zorvik.Gis.AbstractPath"))
        if token == "o":
            return self.options_type()
        if token == "n":
            return None
        if token == "d":
            other = "gml" if self.type_name != "GmlDriver" else "kml"
            return getattr(sys.modules["zorvik.gis.formats." + other], DRIVER_TYPES[other][4])()
        if token == "r":
            srs = g.spatialreferencing.SpatialReferenceSystem
            return tt.gn_wrap(srs, self.clr.new("Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"))
        raise AssertionError(token)

    def reached(self):
        """(host, delegate) of every member call logged since the last clear."""
        calls = []
        for e in self.clr.standin.arg_log():
            host, _, rest = e.partition("(")[0].rpartition(".")
            if rest.startswith("call_"):
                calls.append(("own" if host == self.host else "file" if host == FILE_DRIVER else host, rest))
        return calls


@pytest.fixture(params=sorted(DRIVER_TYPES))
def drivers(request, clr):
    import zorvik.gis.formats.gml, zorvik.gis.formats.kml  # noqa: F401 (the other options)
    return Drivers(clr, request.param)


def module_of(d):
    return d.module.__name__.rsplit(".", 1)[1]


def test_drivers_field_gives_a_new_driver_of_its_type(drivers, clr):
    d = drivers.driver
    assert type(d) is getattr(drivers.module, drivers.type_name)
    assert isinstance(d, clr.gis.FileDriver) and getattr(clr.gis.Drivers, drivers.field) is not d
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        type(d)()
    drivers.driver = d = None
    assert clr.standin.live_handles() == 0


@pytest.mark.parametrize("group", ["open_layer", "create_layer"])
def test_each_call_shape_reaches_its_delegate(drivers, clr, group):
    rows = OPEN_ROWS if group == "open_layer" else SHARED_CREATE + CREATE_ROWS[module_of(drivers)]
    for tokens, want in rows:
        args = [drivers.value(t) for t in tokens]
        clr.standin.clear_arg_log()
        assert getattr(drivers.driver, group)(*args) is None, tokens
        assert drivers.reached() == [want], tokens
        del args
    # keywords reach the same rows; the driver's own handle goes to FileDriver's delegates too
    clr.standin.clear_arg_log()
    getattr(drivers.driver, group)(options=drivers.options_type(), path="k")
    assert drivers.reached() == [("own", "call_000_" + ("OpenLayer" if group == "open_layer" else "CreateLayer"))]
    clr.standin.clear_arg_log()
    getattr(drivers.driver, group)(path="k")
    assert clr.standin.arg_log()[-1].endswith("(Zorvik.Gis.Formats.X.%s, \"k\")" % drivers.type_name)
    drivers.driver = None
    assert clr.standin.live_handles() == 0


def test_groups_give_the_declared_layer_and_list_every_message(drivers, clr):
    d = drivers.driver
    clr.script(FILE_DRIVER, "call_000_OpenLayer", object_type="Zorvik.Gis.Formats.Kml.KmlLayer")
    clr.script(drivers.host, "call_000_CreateLayer", object_type="Zorvik.Gis.Formats.Kml.KmlLayer")
    assert type(d.open_layer("p")) is clr.gis.VectorLayer
    assert type(d.create_layer("p", None)) is clr.gis.VectorLayer
    n_open, n_create = GROUP_SIZES[module_of(drivers)]
    with pytest.raises(TypeError) as e:
        d.open_layer(1)
    assert len(e.value.args[0]) == n_open and all(isinstance(m, str) for m in e.value.args[0])
    with pytest.raises(TypeError) as e:
        d.create_layer()
    assert len(e.value.args[0]) == n_create
    # a .NET error after a parse ends the group there
    clr.script(drivers.host, "call_000_OpenLayer", throw_after=("System.IO.IOException", "no file"))
    clr.standin.clear_arg_log()
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.IO.IOException): no file")):
        d.open_layer("p", None)
    assert drivers.reached() == [("own", "call_000_OpenLayer")]
    drivers.driver = d = e = None
    assert clr.standin.live_handles() == 0


def test_capabilities_and_spatial_reference_query(drivers, clr):
    d = drivers.driver
    for prop, member in (("can_create_layers", "get_CanCreateLayers"), ("can_open_layers", "get_CanOpenLayers"),
                         ("can_create_datasets", "get_CanCreateDatasets")):
        assert getattr(d, prop) is False
        clr.script(drivers.host, member, True)
        assert getattr(d, prop) is True
        with pytest.raises(AttributeError):
            setattr(d, prop, True)
    clr.script(drivers.host, "call_000_SupportsSpatialReferenceSystem", True)
    assert d.supports_spatial_reference_system(None) is True
    assert clr.args("call_000_SupportsSpatialReferenceSystem") == ["Zorvik.Gis.Formats.X.%s, null" % drivers.type_name]
    with pytest.raises(TypeError):
        d.supports_spatial_reference_system()
    with pytest.raises(TypeError, match="can't build SpatialReferenceSystem value from 'str'"):
        d.supports_spatial_reference_system("EPSG:4326")
    assert d.can_open_datasets is False  # FileDriver's own member, reached through the base
    drivers.driver = d = None
    assert clr.standin.live_handles() == 0


def test_open_as_kml_layer(clr):
    drivers = Drivers(clr, "kml")
    d = drivers.driver
    kml = drivers.module
    path = drivers.value("A")
    clr.script(drivers.host, "call_000_OpenAsKmlLayer", object_type="Zorvik.Gis.Formats.Kml.KmlLayer")
    layer = d.open_as_kml_layer(path, kml.KmlOptions())
    assert type(layer) is kml.KmlLayer
    with pytest.raises(TypeError, match=exact("can't build AbstractPath value from 'str'")):
        d.open_as_kml_layer("p.kml", None)
    drivers.driver = d = layer = path = None
    assert clr.standin.live_handles() == 0


# ---- options ----

OPTIONS = [
    # module, type, property, value stored and read back, how .NET received it, refused value, error
    ("kml", "KmlOptions", "symbol_to_replace_invalid_chars", "_", "95", "ab",
     (TypeError, exact("string must contain one UTF-16 code unit"))),
    ("kml", "KmlOptions", "symbol_to_replace_invalid_chars", "é", "233", "\U0001F600",
     (TypeError, exact("string must contain one UTF-16 code unit"))),
    ("kml", "KmlOptions", "document_id", "doc", '"doc"', 5, (TypeError, "can't build String from 'int'")),
    ("kml", "KmlOptions", "document_id", None, "null", b"x", (TypeError, "can't build String from 'bytes'")),
    ("kml", "KmlOptions", "auto_id", "AutoIds.GUID", "2", 2, (TypeError, exact("can't build AutoIds value from 'int'"))),
    ("kml", "KmlOptions", "altitude_mode", "AltitudeModes.ABSOLUTE", "3", 2,
     (TypeError, exact("can't build AltitudeModes value from 'int'"))),
    ("kml", "KmlOptions", "validate_geometries_on_write", True, "1", 1, (TypeError, "can't build bool from 'int'")),
    ("gml", "GmlOptions", "load_schemas_from_internet", True, "1", 1, (TypeError, "can't build bool from 'int'")),
    ("gml", "GmlOptions", "restore_schema", False, "0", None, (TypeError, "can't build bool from 'NoneType'")),
    ("gml", "GmlOptions", "nested_properties_separator", ".", '"."', 1.5, (TypeError, "can't build String")),
    ("gml", "GmlOptions", "schema_location", None, "null", 0, (TypeError, "can't build String")),
    ("gml", "GmlOptions", "application_namespace", "urn:x", '"urn:x"', 0, (TypeError, "can't build String")),
    ("gpx", "GpxOptions", "z_attribute", "ele", '"ele"', 0, (TypeError, "can't build String")),
    ("gpx", "GpxOptions", "m_attribute", None, "null", 0, (TypeError, "can't build String")),
    ("gpx", "GpxOptions", "read_nested_attributes", True, "1", 0, (TypeError, "can't build bool from 'int'")),
    ("osmxml", "OsmXmlOptions", "report_all_nodes", True, "1", 1, (TypeError, "can't build bool from 'int'")),
    ("osmxml", "OsmXmlOptions", "report_all_ways", False, "0", 1, (TypeError, "can't build bool")),
    ("osmxml", "OsmXmlOptions", "report_common_attributes", True, "1", "x", (TypeError, "can't build bool")),
    ("osmxml", "OsmXmlOptions", "write_common_attributes", True, "1", 1, (TypeError, "can't build bool")),
]


@pytest.mark.parametrize("module,type_name,prop,value,logged,refused,error", OPTIONS,
                         ids=["%s.%s" % (o[1], o[2]) for o in OPTIONS])
def test_options_properties(clr, module, type_name, prop, value, logged, refused, error):
    import importlib
    m = importlib.import_module("zorvik.gis.formats." + module)
    if isinstance(value, str) and "." in value and value.split(".")[0] in ("AutoIds", "AltitudeModes"):
        enum_name, member = value.split(".")
        value = getattr(clr.gis.AutoIds if enum_name == "AutoIds" else m.AltitudeModes, member)
    o = getattr(m, type_name)()
    setattr(o, prop, value)
    got = getattr(o, prop)
    assert got == value and type(got) is type(value)
    setter = "set_" + "".join(p.capitalize() for p in prop.split("_"))
    assert clr.args(setter)[-1].endswith(", " + logged)
    clr.standin.clear_arg_log()
    with pytest.raises(error[0], match=error[1]):
        setattr(o, prop, refused)
    assert clr.args(setter) == [] and getattr(o, prop) == value
    del o, got
    assert clr.standin.live_handles() == 0


def test_options_constructors(clr):
    import zorvik.gis.formats.gml as gml, zorvik.gis.formats.gpx as gpx, zorvik.gis.formats.kml as kml
    import zorvik.gis.formats.osmxml as osm
    for t in (kml.KmlOptions, gml.GmlOptions, gpx.GpxOptions, osm.OsmXmlOptions):
        o = t()
        assert type(o) is t and isinstance(o, clr.gis.DriverOptions)
        for args, kwargs in (((1,), {}), ((), {"x": 1}), ((None,), {})):
            with pytest.raises(TypeError):
                t(*args, **kwargs)
        del o
    # without a result converter of their own, the casts still give the options type
    plain = clr.tt.gn_wrap(clr.gis.DriverOptions, clr.new("Zorvik.Gis.Formats.Kml.KmlOptions"))
    r = kml.KmlOptions._cast_to(plain)
    assert r.status != 0 and type(r.value) is kml.KmlOptions
    r = gml.GmlOptions._cast_to(plain)
    assert (r.status, r.value) == (0, None)
    del plain, r
    assert clr.standin.live_handles() == 0


def test_gpx_separator_is_read_only(clr):
    import zorvik.gis.formats.gpx as gpx
    o = gpx.GpxOptions()
    clr.script(NS + "WrpNs_Gpx.WrpCs_GpxOptio_FBE588D4", "get_NestedAttributeSeparator", "/")
    assert o.nested_attribute_separator == "/"
    with pytest.raises(AttributeError):
        o.nested_attribute_separator = "."
    del o
    assert clr.standin.live_handles() == 0


def test_altitude_modes(clr):
    import zorvik.gis.formats.kml as kml
    from support import check_enumeration_type
    check_enumeration_type(clr, kml.AltitudeModes, "AltitudeModes", "zorvik.gis.formats.kml",
                           [("NONE", 0), ("RELATIVE_TO_GROUND", 1), ("CLAMP_TO_GROUND", 2), ("ABSOLUTE", 3)],
                           "Zorvik.Gis.Formats.Kml.AltitudeModes")
    assert kml.AltitudeModes(1) is kml.AltitudeModes.RELATIVE_TO_GROUND and kml.AltitudeModes.ABSOLUTE == 3


# ---- the module tree ----

def test_module_tree(clr):
    import zorvik.gis.formats as formats
    kml = formats.kml
    assert (kml.__package__, kml.__path__) == ("zorvik.gis.formats.kml", [])
    for leaf, parent in ((kml.styles, "zorvik.gis.formats.kml"), (kml.specificfields, "zorvik.gis.formats.kml"),
                         (formats.gml, "zorvik.gis.formats"), (formats.gpx, "zorvik.gis.formats"),
                         (formats.osmxml, "zorvik.gis.formats")):
        assert leaf.__package__ == parent and not hasattr(leaf, "__path__")
        assert sys.modules[leaf.__name__] is leaf
    registered = {
        kml: ["KmlDriver", "KmlLayer", "KmlOptions"],
        kml.specificfields: ["IconInfo", "KmlGroundOverlayInfo", "KmlLatLonAltBox", "KmlLatLonBox",
                             "KmlLodSettings", "KmlNetworkLinkInfo", "KmlRegionInfo", "LinkInfo"],
        kml.styles: ["KmlAbstractColorStyle", "KmlBalloonStyle", "KmlCoordinate", "KmlFeatureStyle",
                     "KmlIconResource", "KmlIconStyle", "KmlItemIcon", "KmlLabelStyle", "KmlLineStyle",
                     "KmlListStyle", "KmlPolygonStyle"],
        formats.gml: ["GmlDriver", "GmlOptions"], formats.gpx: ["GpxDriver", "GpxOptions"],
        formats.osmxml: ["OsmXmlDriver", "OsmXmlOptions"],
    }
    prefix = {formats.osmxml: "Zorvik.Gis.Formats.OsmXml.", kml.styles: "Zorvik.Gis.Formats.Kml.Styles.",
              kml.specificfields: "Zorvik.Gis.Formats.Kml.SpecificFields.", kml: "Zorvik.Gis.Formats.Kml.",
              formats.gml: "Zorvik.Gis.Formats.Gml.", formats.gpx: "Zorvik.Gis.Formats.Gpx."}
    for module, names in registered.items():
        for name in names:
            t = getattr(module, name)
            assert clr.tt.find_registered(prefix[module] + name) is t
            own = vars(t)
            assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
    interop = clr.gis._wrpgen._interop
    marks = {interop._IterableWrapper, interop._IDisposableWrapper}
    assert kml.KmlLayer._additional_interfaces == marks == kml.KmlLayer._implicit_interfaces
    assert kml.styles.KmlFeatureStyle._additional_interfaces == {clr.gis.IFeatureStyle}
    assert kml.styles.KmlFeatureStyle._implicit_interfaces == {clr.gis.IFeatureStyle}
    for t in (kml.KmlDriver, kml.KmlOptions, formats.gml.GmlDriver, kml.styles.KmlListStyle, kml.specificfields.LinkInfo):
        assert "_additional_interfaces" not in vars(t) and "_implicit_interfaces" not in vars(t)
