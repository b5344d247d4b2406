"""The vector format drivers and their options against the scripted stand-in: every driver's own
rows before FileDriver's shared ones, each argument list reaching exactly its delegate with its
arguments in order and its result typed by declaration, the lists of messages when nothing parses,
the capability properties and the spatial-reference query on the right host, the options'
constructors and property kinds with their refusals, and the deviating constructors."""

import importlib

import pytest

from support import chain_of, exact, fresh

NS = "WrpNs_Zorvik.WrpNs_Gis."
FILE_DRIVER = NS + "WrpCs_FileDriv_5BD10E08"
DRIVERS = NS + "WrpCs_Drivers_6EF51735"
AP, DO, SRS = "Zorvik.Gis.AbstractPath", "Zorvik.Gis.DriverOptions", "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"
LAYER_RUN_TIME = "Zorvik.Gis.Formats.GeoJson.GeoJsonLayer"
DATASET_RUN_TIME = "Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset"


class Driver:
    def __init__(self, module, ns, name, interop, field, options=None, options_interop=None):
        self.module, self.ns, self.name, self.interop, self.field = module, ns, name, interop, field
        self.options, self.options_interop = options, options_interop

    @property
    def net(self):
        return "Zorvik.Gis.Formats.%s.%s" % (self.ns, self.name)

    @property
    def host(self):
        return NS + "WrpNs_Formats.WrpNs_%s.WrpCs_%s_%s" % (self.ns, self.name[:8], self.interop)

    @property
    def options_net(self):
        return "Zorvik.Gis.Formats.%s.%s" % (self.ns, self.options)

    @property
    def options_host(self):
        return NS + "WrpNs_Formats.WrpNs_%s.WrpCs_%s_%s" % (self.ns, self.options[:8], self.options_interop)

    def type(self, name=None):
        return getattr(importlib.import_module("zorvik.gis.formats." + self.module), name or self.name)

    def __repr__(self):
        return self.name


GEOJSON = Driver("geojson", "GeoJson", "GeoJsonDriver", "75329FB2", "geo_json", "GeoJsonOptions", "BB1D4D88")
GEOJSONSEQ = Driver("geojsonseq", "GeoJsonSeq", "GeoJsonSeqDriver", "05C24772", "geo_json_seq", "GeoJsonSeqOptions",
                    "CB8C5D1E")
SHAPEFILE = Driver("shapefile", "Shapefile", "ShapefileDriver", "45844230", "shapefile", "ShapefileOptions",
                   "8B74E83D")
CSV = Driver("csv", "Csv", "CsvDriver", "05B71FE7", "csv", "CsvOptions", "CB09B3DF")
TOPOJSON = Driver("topojson", "TopoJson", "TopoJsonDriver", "D5E4964E", "topo_json", "TopoJsonOptions", "5B87EEF9")
ESRIJSON = Driver("esrijson", "EsriJson", "EsriJsonDriver", "ED73F1B2", "esri_json", "EsriJsonOptions", "837BBA1C")
INMEMORY = Driver("inmemory", "InMemory", "InMemoryDriver", "A5502022", "in_memory")
INFILE = Driver("infile", "InFile", "InFileDriver", "0DFC1CC1", "in_file", "InFileOptions", "6370CF29")
TAB = Driver("mapinfotab", "MapInfoTab", "MapInfoTabDriver", "5D5FECD8", "map_info_tab", "MapInfoTabOptions",
             "F319C588")
MIF = Driver("mapinfointerchange", "MapInfoInterchange", "MapInfoInterchangeDriver", "D50970C4",
             "map_info_interchange", "MapInfoInterchangeOptions", "5BB4A015")
FILEGDB = Driver("filegdb", "FileGdb", "FileGdbDriver", "C580744F", "file_gdb", "FileGdbOptions", "0B05BED4")
GEOPACKAGE = Driver("geopackage", "GeoPackage", "GeoPackageDriver", "3D4DA578", "geo_package", "GeoPackageOptions",
                    "139CDFC6")
GDAL = Driver("gdal", "GDAL", "GdalDriver", "D55DDE8A", "gdal", "GdalOptions", "5B28E9B4")
ALL_DRIVERS = [GEOJSON, GEOJSONSEQ, SHAPEFILE, CSV, TOPOJSON, ESRIJSON, INMEMORY, INFILE, TAB, MIF, FILEGDB,
               GEOPACKAGE, GDAL]
TYPED = [GEOJSON, GEOJSONSEQ, SHAPEFILE, CSV, TOPOJSON, ESRIJSON, INFILE, TAB]


def wrapped(clr, t, net, **kw):
    return clr.tt.gn_wrap(t, clr.new(net, **kw))


def own_options(clr, d):
    t = d.type(d.options)
    return t("tmp") if d is GDAL else t()


# Argument tokens: what the call gets (for driver `d`) and how the stand-in logs it.
TOKENS = {
    "s": (lambda clr, d: "a.x", lambda d: '"a.x"'),
    "n": (lambda clr, d: None, lambda d: "null"),
    "p": (lambda clr, d: wrapped(clr, clr.gis.AbstractPath, AP), lambda d: AP),
    "o": (own_options, lambda d: d.options_net),
    # the options of the root type, which no format's own converter takes
    "d": (lambda clr, d: wrapped(clr, clr.gis.DriverOptions, DO), lambda d: DO),
    # a wrapped object that .NET reports assignable to the format's options, not to DriverOptions:
    # the only argument that reaches a typed row behind a DriverOptions row of the same keywords
    "t": (lambda clr, d: wrapped(clr, clr.gis.Feature, "Standin.Cast", assignable=[d.options_net]),
          lambda d: "Standin.Cast"),
    "r": (lambda clr, d: wrapped(clr, clr.gis.spatialreferencing.SpatialReferenceSystem, SRS), lambda d: SRS),
    "f": (lambda clr, d: wrapped(clr, clr.gis.FeaturesSequence, "Zorvik.Gis.FeaturesSequence"),
          lambda d: "Zorvik.Gis.FeaturesSequence"),
}


def arguments(clr, d, tokens):
    """Positional tokens, then `key=token` keywords."""
    args, kwargs = [], {}
    for tok in tokens.split():
        if "=" in tok:
            key, t = tok.split("=")
            kwargs[key] = TOKENS[t][0](clr, d)
        else:
            args.append(TOKENS[tok][0](clr, d))
    return args, kwargs


def logged(d, tokens):
    return ", ".join([d.net] + [TOKENS[t.split("=")[-1]][1](d) for t in tokens.split()])


def member_calls(clr):
    return [c for c in clr.standin.call_log() if ".call_" in c or ".ctor_" in c]


# The rows of the typed overload set: tokens, then "own" or FileDriver's row. An argument list that
# a later row would also take goes to the earlier one.
TYPED_OPEN = [("s o", 0), ("s n", 0), ("n n", 0), ("p o", 1), ("p n", 1), ("p t", 2),
              ("s", "fd0"), ("path=p", "fd1"), ("s d", "fd2")]
TYPED_CREATE = [("s o", 0), ("s n", 0), ("p o", 1), ("p o r", 2), ("p o n", 2), ("p d r", 2), ("p t r", 3),
                ("s", "fd0"), ("p", "fd1"), ("s d", "fd2"), ("p d", "fd3"), ("s spatial_reference_system=r", "fd4"),
                ("s r", "fd4"), ("p r", "fd5"), ("s o r", "fd6"), ("s n r", "fd6")]
FILEGDB_THREE = [("s o", 0), ("s n", 0), ("p o", 1), ("p t", 2), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2")]

# driver -> method -> (rows, length of the message list when nothing parses)
GROUPS = {d: {"open_layer": (TYPED_OPEN, 6), "create_layer": (TYPED_CREATE, 11)} for d in TYPED}
GROUPS[GEOJSON]["open_as_geo_json_layer"] = ([("s o", 0), ("s n", 0), ("p o", 1)], 2)
GROUPS[INMEMORY] = {
    "create_layer": ([("p d r", 0), ("n n n", 0), ("f", 1), ("n", 1), ("r", 2), ("spatial_reference_system=n", 2),
                      ("", 3), ("s", "fd0"), ("path=s", "fd0"), ("p", "fd1"), ("s d", "fd2"), ("p d", "fd3"),
                      ("s r", "fd4"), ("p r", "fd5"), ("s d r", "fd6")], 11),
    "open_layer": ([("p d", 0), ("p n", 0), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2")], 4),
}
GROUPS[MIF] = {
    "open_layer": (TYPED_OPEN, 6),
    "create_layer": ([("s o", 0), ("p o r", 1), ("p t r", 2), ("s o r", 3), ("s n n", 3), ("s", "fd0"),
                      ("p", "fd1"), ("s d", "fd2"), ("p o", "fd3"), ("s spatial_reference_system=r", "fd4"),
                      ("p r", "fd5"), ("s d r", "fd6")], 11),
}
GROUPS[FILEGDB] = {
    "open_dataset": (FILEGDB_THREE, 6),
    "open_layer": (FILEGDB_THREE, 6),
    "edit_layer": ([("p d", 0), ("n n", 0), ("s n", "fd0")], 2),
    "create_layer": ([("s o", 0), ("s o r", 1), ("s n n", 1), ("p o r", 2), ("p t r", 3), ("s", "fd0"), ("p", "fd1"),
                      ("s d", "fd2"), ("p o", "fd3"), ("s spatial_reference_system=r", "fd4"), ("p r", "fd5"),
                      ("s d r", "fd6")], 11),
    "create_dataset": (FILEGDB_THREE, 6),
}
GROUPS[GEOPACKAGE] = {
    "create_layer": ([("p d r", 0), ("p o n", 0), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2"), ("p d", "fd3"),
                      ("s r", "fd4"), ("p r", "fd5"), ("s d r", "fd6")], 8),
    "open_layer": ([("p d", 0), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2")], 4),
    # the DriverOptions row comes first and takes the format's own options too (a Dataset result)
    "open_dataset": ([("p o", 0), ("p d", 0), ("p t", 1), ("s", "fd0"), ("p", "fd1"), ("s o", "fd2")], 5),
    "create_dataset": ([("p o", 0), ("p t", 1), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2")], 5),
}
GROUPS[GDAL] = {
    "open_layer": ([("s o", 0), ("s n", 0), ("p o", 1), ("s", "fd0"), ("p", "fd1"), ("s d", "fd2")], 5),
    "create_layer": ([("p o r", 0), ("p d n", 0), ("s", "fd0"), ("p", "fd1"), ("s o", "fd2"), ("p o", "fd3"),
                      ("s spatial_reference_system=r", "fd4"), ("p r", "fd5"), ("s o r", "fd6")], 8),
}

# the own rows whose declared result is no VectorLayer or Dataset: module and type
OWN_RESULTS = {(GEOJSON, "open_as_geo_json_layer", 0): ("geojson", "GeoJsonLayer"),
               (GEOJSON, "open_as_geo_json_layer", 1): ("geojson", "GeoJsonLayer"),
               (GEOPACKAGE, "open_dataset", 1): ("geopackage", "GeoPackageDataset"),
               (GEOPACKAGE, "create_dataset", 1): ("geopackage", "GeoPackageDataset")}

ROWS = [(d, method, tokens, row) for d, groups in GROUPS.items() for method, (rows, _) in groups.items()
        for tokens, row in rows]


def declared(clr, d, method, row):
    if (d, method, row) in OWN_RESULTS:
        module, name = OWN_RESULTS[(d, method, row)]
        return getattr(importlib.import_module("zorvik.gis.formats." + module), name)
    return clr.gis.Dataset if method.endswith("dataset") else clr.gis.VectorLayer


def net_name(method):
    return "".join(p.capitalize() for p in method.split("_"))


def driver_of(clr, d):
    """The driver from its Drivers field, as the declared driver type."""
    clr.script(DRIVERS, "getsa_" + ("GDAL" if d is GDAL else net_name(d.field)), object_type=d.net)
    obj = getattr(clr.gis.Drivers, d.field)
    assert type(obj) is d.type() and isinstance(obj, clr.gis.FileDriver)
    return obj


@pytest.mark.parametrize("d, method, tokens, row", ROWS,
                         ids=["%s.%s(%s)-%s" % (d, m, t.replace(" ", ","), r) for d, m, t, r in ROWS])
def test_each_argument_list_reaches_exactly_its_row(clr, d, method, tokens, row):
    driver = driver_of(clr, d)
    host, index = (FILE_DRIVER, int(row[2:])) if isinstance(row, str) else (d.host, row)
    delegate = "call_%03d_%s" % (index, net_name(method))
    want = declared(clr, d, method, row)
    run_time = DATASET_RUN_TIME if want is clr.gis.Dataset else LAYER_RUN_TIME
    clr.script(host, delegate, object_type=run_time)
    args, kwargs = arguments(clr, d, tokens)
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    result = getattr(driver, method)(*args, **kwargs)
    assert member_calls(clr) == [host + "." + delegate]
    assert clr.args(delegate) == [logged(d, tokens)]
    assert type(result) is want  # declared, whatever .NET returned


GROUP_SIZES = [(d, method, size) for d, groups in GROUPS.items() for method, (_, size) in groups.items()]


@pytest.mark.parametrize("d, method, size", GROUP_SIZES, ids=["%s.%s" % (d, m) for d, m, _ in GROUP_SIZES])
def test_nothing_parses_gives_every_rows_message_own_rows_first(clr, d, method, size):
    driver = driver_of(clr, d)
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        getattr(driver, method)(42)
    messages = e.value.args[0]
    assert type(messages) is list and len(messages) == size and all(type(m) is str for m in messages)
    own = len({row for _, row in GROUPS[d][method][0] if isinstance(row, int)})
    shared = {"open_layer": 3, "create_layer": 7, "open_dataset": 3, "create_dataset": 3, "edit_layer": 1}
    assert own + shared.get(method, 0) == size
    if method in shared:
        # FileDriver's shared rows close the list, in their order, with the messages they give there
        base = wrapped(clr, clr.gis.FileDriver, "Zorvik.Gis.FileDriver")
        with pytest.raises(TypeError) as e:
            getattr(base, method)(42)
        assert messages[own:] == e.value.args[0][:shared[method]]
    assert member_calls(clr) == []


@pytest.mark.parametrize("d", ALL_DRIVERS, ids=str)
def test_capabilities_and_the_reference_query_ask_the_driver_or_its_base(clr, d):
    driver = driver_of(clr, d)
    own = ["CanCreateLayers", "CanOpenLayers", "CanCreateDatasets"]
    if d in (FILEGDB, GEOPACKAGE):
        own.append("CanOpenDatasets")
    for name, python in (("CanCreateLayers", "can_create_layers"), ("CanOpenLayers", "can_open_layers"),
                         ("CanCreateDatasets", "can_create_datasets"), ("CanOpenDatasets", "can_open_datasets")):
        host = d.host if name in own else FILE_DRIVER
        for answer in (True, False):
            clr.script(host, "get_" + name, answer)
            clr.standin.clear_log()
            assert getattr(driver, python) is answer
            assert [c for c in clr.standin.call_log() if ".get_" in c] == [host + ".get_" + name]
    for answer in (True, False):
        clr.script(d.host, "call_000_SupportsSpatialReferenceSystem", answer)
        clr.standin.clear_arg_log()
        assert driver.supports_spatial_reference_system(None) is answer
        assert clr.args("call_000_SupportsSpatialReferenceSystem") == [d.net + ", null"]
    with pytest.raises(TypeError, match="can't build SpatialReferenceSystem value from 'str'"):
        driver.supports_spatial_reference_system("EPSG:4326")


@pytest.mark.parametrize("d", ALL_DRIVERS, ids=str)
def test_driver_types_their_module_and_construction(clr, d):
    t = d.type()
    g = clr.gis
    assert t.__module__ == "zorvik.gis.formats." + d.module and t.__bases__ == (g.FileDriver,)
    assert clr.tt.find_registered(d.net) is t
    assert vars(t)["_zorvik_clr_host"] is None and vars(t)["_zorvik_clr_castable_obj"] is None
    assert "_additional_interfaces" not in vars(t)
    # what the driver does not declare is FileDriver's, found through the base
    for name in ("edit_layer", "open_dataset", "create_dataset", "can_open_datasets"):
        declared_here = name in GROUPS[d] or (name == "can_open_datasets" and d in (FILEGDB, GEOPACKAGE))
        assert (name in vars(t)) is declared_here, name
    if d in (CSV, GEOPACKAGE):
        return  # the deviating constructors have their own test
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        t()


def test_registry_drivers_from_every_field_are_new_objects(clr):
    d = GEOJSON
    first, second = driver_of(clr, d), driver_of(clr, d)
    assert first is not second
    clr.script(DRIVERS, "getsa_GeoJson", None)  # a null handle
    assert clr.gis.Drivers.geo_json is None


# ---- options --------------------------------------------------------------------------------

BOOL, STR, INT, CHAR, AUTO = "bool", "str", "int32", "char", "auto_id"
N_INT, N_FLOAT, N_GEOMETRY = "nullable int32", "nullable double", "nullable GeometryType"
TRANSFORM, GRID = "TopoJsonTransform", "FileGdbCoordinatePrecisionGrid"
# options type -> properties in table order, with their kind
OPTIONS = {
    GEOJSON: [("attributes_skip", BOOL), ("geometry_as_collection", BOOL), ("nested_properties_separator", STR),
              ("write_bounding_boxes", BOOL), ("read_bounding_boxes", BOOL), ("auto_id", AUTO), ("name", STR),
              ("description", STR), ("array_as_string", BOOL), ("date_as_string", BOOL),
              ("write_unset_attribute", BOOL)],
    GEOJSONSEQ: [("attributes_skip", BOOL), ("geometry_as_collection", BOOL), ("nested_properties_separator", STR),
                 ("auto_id", AUTO), ("array_as_string", BOOL), ("date_as_string", BOOL),
                 ("write_unset_attribute", BOOL)],
    SHAPEFILE: [("is_ignore_wrong_data", BOOL)],
    CSV: [("delimiter", CHAR), ("double_quote_escape", CHAR), ("start_line_number", INT),
          ("has_attribute_names", BOOL), ("column_x", STR), ("column_y", STR), ("column_z", STR), ("column_m", STR),
          ("column_wkt", STR)],
    TOPOJSON: [("nested_properties_separator", STR), ("object_name_attribute", STR), ("default_object_name", STR),
               ("transform", TRANSFORM), ("quantization_number", N_INT)],
    ESRIJSON: [("nested_properties_separator", STR)],
    INFILE: [("count_of_feature_in_part", INT), ("attributes_skip", BOOL), ("geometry_as_collection", BOOL),
             ("nested_properties_separator", STR), ("auto_id", AUTO), ("array_as_string", BOOL),
             ("date_as_string", BOOL), ("write_unset_attribute", BOOL)],
    TAB: [("text_string_attribute", STR), ("block_size", INT), ("is_ignore_wrong_data", BOOL)],
    MIF: [("text_string_attribute", STR), ("delimiter", STR), ("charset", STR)],
    FILEGDB: [("object_id_field_name", STR), ("geometry_field_name", STR), ("expected_geometry_type", N_GEOMETRY),
              ("has_z", BOOL), ("has_m", BOOL), ("xy_tolerance", N_FLOAT), ("z_tolerance", N_FLOAT),
              ("m_tolerance", N_FLOAT), ("coordinate_precision_grid", GRID),
              ("ensure_valid_coordinates_range", BOOL)],
    GEOPACKAGE: [],
    GDAL: [("file_name", STR)],
}
OPTION_TYPES = list(OPTIONS)


def kind_values(clr, kind):
    """(accepted values and what reading gives back, refused values with error and message)."""
    g = clr.gis
    if kind == BOOL:
        return [(True, True), (False, False)], [(1, TypeError, "can't build bool from 'int'")]
    if kind == STR:
        return [("ä;x", "ä;x"), (None, None)], [(5, TypeError, "can't build String from 'int'")]
    if kind == INT:
        return [(-2 ** 31, -2 ** 31), (2 ** 31 - 1, 2 ** 31 - 1)], [
            (2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range"),
            (True, TypeError, "integer argument expected, got 'bool'"),
            ("1", TypeError, "integer argument expected, got 'str'")]
    if kind == CHAR:
        one = "string must contain one UTF-16 code unit"
        return [(";", ";"), ("\t", "\t"), ("\0", "\0"), ("é", "é")], [
            ("", TypeError, one), ("ab", TypeError, one), ("\U0001F600", TypeError, one),
            (5, TypeError, "can't build Char from 'int'"), (None, TypeError, "can't build Char from 'NoneType'")]
    if kind == AUTO:
        return [(g.AutoIds.GUID, g.AutoIds.GUID), (g.AutoIds.NONE, g.AutoIds.NONE)], [
            (1, TypeError, "can't build AutoIds value from 'int'")]
    if kind == N_INT:
        return [(7, 7), (None, None), (-1, -1)], [
            (True, TypeError, "integer argument expected, got 'bool'"),
            (2 ** 31, OverflowError, "value '2147483648' is out of the INT32 range")]
    if kind == N_FLOAT:
        return [(5, 5.0), (None, None), (2.5, 2.5)], [("5", TypeError, "numeric argument expected, got 'str'"),
                                                      (True, TypeError, "numeric argument expected, got 'bool'")]
    if kind == N_GEOMETRY:
        gt = g.geometries.GeometryType
        member = list(gt)[1]
        return [(member, member), (None, None)], [(1, TypeError, "can't build GeometryType value from 'int'")]
    raise AssertionError(kind)


@pytest.mark.parametrize("d", OPTION_TYPES, ids=lambda d: d.options)
def test_options_type_constructor_and_base(clr, d):
    t = d.type(d.options)
    g = clr.gis
    assert t.__bases__ == (g.DriverOptions,) and clr.tt.find_registered(d.options_net) is t
    clr.standin.clear_log()
    if d is GDAL:
        o = t("tmp")
    else:
        o = t()
        with pytest.raises(TypeError):
            t(1)
        with pytest.raises(TypeError):
            t(x=1)
    assert type(o) is t
    assert member_calls(clr) == [d.options_host + ".ctor_000_" + d.options]
    # DriverOptions' properties are reached through the base, on its own host
    o.close_linear_ring = True
    assert [c for c in clr.standin.call_log() if ".set_" in c] == [NS + "WrpCs_DriverOp_1DB1EEFC.set_CloseLinearRing"]
    del o


OPTION_PROPERTIES = [(d, name, kind) for d, props in OPTIONS.items() for name, kind in props
                     if kind not in (TRANSFORM, GRID)]


@pytest.mark.parametrize("d, name, kind", OPTION_PROPERTIES, ids=["%s.%s" % (d.options, n) for d, n, _ in
                                                                  OPTION_PROPERTIES])
def test_option_properties_convert_by_kind_and_refusals_leave_them(clr, d, name, kind):
    o = own_options(clr, d)
    accepted, refused = kind_values(clr, kind)
    net = "".join(p.capitalize() for p in name.split("_")).replace("Xy", "XY")
    for value, back in accepted:
        setattr(o, name, value)
        got = getattr(o, name)
        assert got == back and type(got) is type(back), (value, got)
    clr.standin.clear_log()
    for value, error, message in refused:
        with pytest.raises(error, match=exact(message)):
            setattr(o, name, value)
    assert [c for c in clr.standin.call_log() if ".set_" in c] == []
    assert getattr(o, name) == back  # the last accepted value stays
    assert [c for c in clr.standin.call_log() if ".get_" in c] == [d.options_host + ".get_" + net]
    with pytest.raises((TypeError, ValueError)):
        delattr(o, name)
    assert [c for c in clr.standin.call_log() if ".set_" in c] == []


def test_nullable_and_class_options_pass_their_flags(clr):
    import zorvik.gis.formats.topojson as tj
    import zorvik.gis.formats.filegdb as fg
    o = tj.TopoJsonOptions()
    clr.standin.clear_arg_log()
    o.quantization_number = None
    o.quantization_number = 7
    o.transform = None
    tr = tj.TopoJsonTransform(1, 2, 0.5, 0.5)
    o.transform = tr
    assert clr.args("set_QuantizationNumber") == ["Zorvik.Gis.Formats.TopoJson.TopoJsonOptions, null",
                                                  "Zorvik.Gis.Formats.TopoJson.TopoJsonOptions, 7"]
    assert clr.args("set_Transform")[0].endswith(", null")
    back = o.transform
    assert type(back) is tj.TopoJsonTransform and back is not tr and o.transform is not back
    with pytest.raises(TypeError, match=exact("can't build TopoJsonTransform value from 'int'")):
        o.transform = 1
    clr.script(TOPOJSON.options_host, "get_Transform", None)  # .NET holds none
    assert o.transform is None
    g = fg.FileGdbOptions()
    grid = fg.FileGdbCoordinatePrecisionGrid()
    g.coordinate_precision_grid = grid
    assert type(g.coordinate_precision_grid) is fg.FileGdbCoordinatePrecisionGrid
    with pytest.raises(TypeError, match=exact("can't build FileGdbCoordinatePrecisionGrid value from 'str'")):
        g.coordinate_precision_grid = "grid"
    clr.standin.clear_arg_log()
    g.expected_geometry_type = None
    g.expected_geometry_type = clr.gis.geometries.GeometryType(1)
    assert clr.args("set_ExpectedGeometryType") == ["Zorvik.Gis.Formats.FileGdb.FileGdbOptions, null",
                                                    "Zorvik.Gis.Formats.FileGdb.FileGdbOptions, 1"]
    del o, tr, back, g, grid


@pytest.mark.parametrize("d", [x for x in OPTION_TYPES if x is not GEOPACKAGE], ids=lambda d: d.options)
def test_options_converter_takes_its_type_none_and_assignable_objects(clr, d):
    """The driver's own row with a path string: its options converter decides (GeoPackage's own
    rows take no path string)."""
    driver = driver_of(clr, d)
    method = "open_dataset" if d is FILEGDB else "open_layer"
    assignable = wrapped(clr, clr.gis.Feature, "Standin.Other", assignable=[d.options_net])
    foreign = wrapped(clr, clr.gis.Feature, "Standin.Other")
    for value in (own_options(clr, d), None, assignable):
        clr.standin.clear_log()
        getattr(driver, method)("a.x", value)
        assert member_calls(clr) == [d.host + ".call_000_" + net_name(method)]
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:  # FileDriver's (str, DriverOptions) row refuses it too
        getattr(driver, method)("a.x", foreign)
    assert e.value.args[0][0] == "can't build %s value from 'zorvik.gis.Feature'" % d.options
    assert member_calls(clr) == []


# ---- the deviating constructors --------------------------------------------------------------

def test_csv_and_geopackage_drivers_construct(clr):
    for d in (CSV, GEOPACKAGE):
        t = d.type()
        clr.standin.clear_log()
        made = t()
        assert type(made) is t and member_calls(clr) == [d.host + ".ctor_000_" + d.name]
        clr.standin.clear_log()
        for args, kwargs in (((1,), {}), ((), {"x": 1})):
            with pytest.raises(TypeError):
                t(*args, **kwargs)
        assert member_calls(clr) == []
        # a constructed driver answers through its own handle as a registry driver does
        clr.standin.clear_arg_log()
        made.open_layer("a.x")
        assert clr.args("call_000_OpenLayer") == [d.net + ', "a.x"']
        del made


def test_gdal_options_take_one_string(clr):
    t = GDAL.type("GdalOptions")
    clr.standin.clear_arg_log()
    o, n = t("/tmp/x"), t(temp_directory=None)
    assert clr.args("ctor_000_GdalOptions") == ['"/tmp/x"', "null"]
    clr.standin.clear_log()
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        t(5)
    with pytest.raises(TypeError):
        t()
    assert member_calls(clr) == []
    clr.script(GDAL.options_host, "get_PathToTempFile", "/tmp/x/f")
    assert o.path_to_temp_file == "/tmp/x/f"
    with pytest.raises(AttributeError):
        o.path_to_temp_file = "y"
    del o, n


def test_geopackage_tile_types_construct_by_their_rows(clr):
    import zorvik.gis.formats.geopackage as gp
    g = clr.gis
    host_ms = GEOPACKAGE.host.replace("_3D4DA578", "_0EA4C337")
    host_to = GEOPACKAGE.host.replace("_3D4DA578", "_B715F39A")
    assert gp.GeoPackageTileMatrixSet.__bases__ == (g.Extent,) and gp.GeoPackageTileOptions.__bases__ == (object,)
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    ms = [gp.GeoPackageTileMatrixSet(), gp.GeoPackageTileMatrixSet(1, 2, 3.5, 4),
          gp.GeoPackageTileMatrixSet(x_min=0, y_min=0, x_max=1, y_max=1)]
    assert member_calls(clr) == [host_ms + ".ctor_000_GeoPackageTileMatrixSet"] + \
        [host_ms + ".ctor_001_GeoPackageTileMatrixSet"] * 2
    assert clr.args("ctor_001_GeoPackageTileMatrixSet") == ["1, 2, 3.5, 4", "0, 0, 1, 1"]
    with pytest.raises(TypeError) as e:
        gp.GeoPackageTileMatrixSet(1, 2, 3)
    assert len(e.value.args[0]) == 2
    with pytest.raises(TypeError) as e:
        gp.GeoPackageTileMatrixSet(1, 2, 3, True)
    assert e.value.args[0][1] == "numeric argument expected, got 'bool'"
    # an Extent wherever one is expected: its own handle
    assert ms[1].contains(ms[2]) is False and clr.args("call_001_Contains")[-1].startswith(
        "Zorvik.Gis.Formats.GeoPackage.GeoPackageTileMatrixSet, Zorvik.Gis.Formats.GeoPackage.GeoPackageTileMatrixSet")
    ms[0].srs_id = 4326
    assert ms[0].srs_id == 4326
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        ms[0].srs_id = 2 ** 31
    with pytest.raises(TypeError, match=exact("integer argument expected, got 'str'")):
        ms[0].srs_id = "4326"
    assert ms[0].srs_id == 4326
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    to = [gp.GeoPackageTileOptions(), gp.GeoPackageTileOptions(None), gp.GeoPackageTileOptions(ms[1])]
    assert member_calls(clr) == [host_to + ".ctor_000_GeoPackageTileOptions"] + \
        [host_to + ".ctor_001_GeoPackageTileOptions"] * 2
    assert clr.args("ctor_001_GeoPackageTileOptions") == ["null", "Zorvik.Gis.Formats.GeoPackage.GeoPackageTileMatrixSet"]
    extent = wrapped(clr, g.Extent, "Zorvik.Gis.Extent")
    with pytest.raises(TypeError) as e:
        gp.GeoPackageTileOptions(extent)
    assert e.value.args[0][1] == "can't build GeoPackageTileMatrixSet value from 'zorvik.gis.Extent'"
    fitting = wrapped(clr, g.Extent, "Zorvik.Gis.Extent", assignable=["Zorvik.Gis.Formats.GeoPackage.GeoPackageTileMatrixSet"])
    to.append(gp.GeoPackageTileOptions(fitting))
    clr.script(host_to, "get_TileMatrixSet", object_type="Zorvik.Gis.Formats.GeoPackage.GeoPackageTileMatrixSet")
    got = to[0].tile_matrix_set
    assert type(got) is gp.GeoPackageTileMatrixSet and got is not to[0].tile_matrix_set
    with pytest.raises(AttributeError):
        to[0].tile_matrix_set = ms[0]
    del ms, to, extent, fitting, got, e


def test_topojson_transform_and_filegdb_grid(clr):
    import zorvik.gis.formats.topojson as tj
    import zorvik.gis.formats.filegdb as fg
    clr.standin.clear_arg_log()
    tr = tj.TopoJsonTransform(1, 2, 0.5, 0.5)
    assert clr.args("ctor_000_TopoJsonTransform") == ["1, 2, 0.5, 0.5"]
    with pytest.raises(TypeError):
        tj.TopoJsonTransform(1.0, 2.0, 3.0)
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'bool'")):
        tj.TopoJsonTransform(1.0, 2.0, 3.0, False)
    tr.x_scale = 3
    assert tr.x_scale == 3.0 and type(tr.x_scale) is float
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'NoneType'")):
        tr.y_scale = None
    grid = fg.FileGdbCoordinatePrecisionGrid()
    with pytest.raises(TypeError):
        fg.FileGdbCoordinatePrecisionGrid(1)
    clr.standin.clear_arg_log()
    grid.x_origin = None
    grid.x_origin = 5
    assert clr.args("set_XOrigin") == ["Zorvik.Gis.Formats.FileGdb.FileGdbCoordinatePrecisionGrid, null",
                                       "Zorvik.Gis.Formats.FileGdb.FileGdbCoordinatePrecisionGrid, 5"]
    assert grid.x_origin == 5.0
    clr.script(FILEGDB.host.replace("FileGdbD_C580744F", "FileGdbC_2760C934"), "get_MScale", None)  # no value
    assert grid.m_scale is None
    # the static factory: on the class and on an instance, two interface records, no fallback
    host = FILEGDB.host.replace("FileGdbD_C580744F", "FileGdbC_2760C934")
    clr.script(host, "call_000_CreateFromRectangle", object_type="Zorvik.Gis.Formats.FileGdb.FileGdbCoordinatePrecisionGrid")
    point = wrapped(clr, clr.gis.geometries.Point, "Zorvik.Gis.Geometries.Point",
                    assignable=["Zorvik.Gis.Geometries.IPoint"])
    clr.standin.clear_arg_log()
    made = [fg.FileGdbCoordinatePrecisionGrid.create_from_rectangle(point, point),
            grid.create_from_rectangle(p1=None, p2=None)]
    assert all(type(m) is fg.FileGdbCoordinatePrecisionGrid for m in made)
    assert clr.args("call_000_CreateFromRectangle") == ["0:Zorvik.Gis.Geometries.Point, 0:Zorvik.Gis.Geometries.Point",
                                                        "0:null, 0:null"]
    with pytest.raises(TypeError):
        fg.FileGdbCoordinatePrecisionGrid.create_from_rectangle(point)
    del tr, grid, made, point


def test_driver_and_options_states_consult_their_base_after_their_own_host():
    """FileDriver and DriverOptions lacking a delegate: every driver and options type refuses with
    the chained TypeError (a registry driver's handle released), the transform and the tile
    options, whose states ask their own hosts alone, stay usable; a driver lacking its own
    delegate names it unchained."""
    file_driver, options = (FILE_DRIVER, "call_000_EditLayer"), (NS + "WrpCs_DriverOp_1DB1EEFC", "set_ZPrecisionModel")
    own = (TOPOJSON.host, "get_CanOpenLayers")
    out = fresh([file_driver, options, own], """
import zorvik.gis.formats.csv as csv, zorvik.gis.formats.topojson as tj, zorvik.gis.formats.geopackage as gp
S.script(%r, "getsa_GeoJson", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonDriver")
S.script(%r, "getsa_TopoJson", object_type="Zorvik.Gis.Formats.TopoJson.TopoJsonDriver")
out["registry"] = chain(lambda: g.Drivers.geo_json)
out["own"] = chain(lambda: g.Drivers.topo_json)
out["csv"] = chain(csv.CsvDriver)
out["options"] = chain(tj.TopoJsonOptions)
out["converter"] = chain(lambda: tj.TopoJsonOptions._cast_to(None))
out["usable"] = [type(tj.TopoJsonTransform(1, 2, 3, 4)).__name__, type(gp.GeoPackageTileOptions()).__name__]
""" % (DRIVERS, DRIVERS))
    assert out == {"registry": chain_of(*file_driver, referenced=True), "own": chain_of(*own),
                   "csv": chain_of(*file_driver, referenced=True), "options": chain_of(*options, referenced=True),
                   "converter": chain_of(*options, referenced=True),
                   "usable": ["TopoJsonTransform", "GeoPackageTileOptions"]}
