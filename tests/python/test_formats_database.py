"""The database data-source builders, the editable and from-definition data sources and the
PostGIS and SQL Server drivers against the scripted stand-in: each builder call reaching exactly
its delegate with SQL text and identifiers arriving byte for byte, results declared (a new wrapper
each call) or typed as interfaces by the registry, the refusals before .NET, the static class, the
module tree; and the failing steps of the raster, database and tile module inits with a clean
retry (fresh processes)."""

import pytest

from support import check_failed_step_then_retry, exact, module_error, type_error

NS = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Formats."
DB = NS + "WrpNs_Database."
SOURCE = DB + "WrpCs_Database_C76D8177"
QUERY = DB + "WrpCs_Database_3D03A11A"
SRS = DB + "WrpCs_Database_704CA018"
EDITABLE = DB + "WrpNs_DataEditing.WrpCs_Database_0B774D5F"
FROM_DEF = DB + "WrpNs_FromDefinition.WrpCs_FromDefi_BCFE8935"
FROM_DEF_SOURCE = DB + "WrpNs_FromDefinition.WrpCs_IFromDef_D404E4BA"
POSTGIS = NS + "WrpNs_PostGis.WrpCs_PostGisD_1536CBD2"
DRIVERS = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Drivers_6EF51735"
N = "Zorvik.Gis.Formats.Database."
CLASS_DICT = ["get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable",
              "_zorvik_clr_host", "_zorvik_clr_castable_obj"]

# texts .NET must get exactly as given: quotes, comment and statement separators, format
# directives, wide and non-BMP characters, surrounding blanks, an empty text
SQL = ["SELECT * FROM t WHERE name = 'O''Brien'; DROP TABLE t; --", 'SELECT "a b" FROM "x"."y"',
       "SELECT %s, %d, {0}, $1, ?", "SELECT ST_AsText(geom) FROM straße WHERE π > 3 /* ☃ \U0001F5FA */",
       "  \tSELECT 1\n", ""]


@pytest.fixture
def db(clr):
    import zorvik.gis.formats.database
    import zorvik.gis.formats.database.dataediting  # noqa: F401
    import zorvik.gis.formats.database.fromdefinition  # noqa: F401
    return zorvik.gis.formats.database


def query_builder(clr, db):
    clr.script(SOURCE, "call_000_FromQuery", object_type=N + "DatabaseQueryDataSourceBuilder")
    return db.DatabaseDataSourceBuilder().from_query("q")


def builder_calls(clr):
    return [e.partition("(")[0].rsplit(".", 1)[1] for e in clr.standin.arg_log() if ".call_" in e or ".ctor_" in e]


@pytest.mark.parametrize("text", SQL)
def test_sql_and_identifiers_reach_dotnet_byte_for_byte(clr, db, text):
    q = query_builder(clr, db)
    clr.standin.clear_arg_log()
    db.DatabaseDataSourceBuilder().from_query(query=text)
    q.geometry_field(text)
    q.add_attribute(text, clr.gis.AttributeDataType.STRING)
    q.srid_field(name=text)
    q.as_trackable_for_changes(text, text, True, text)
    q.use_external_srs_from_query(srs_query=text)
    quoted = '"%s"' % text
    holder = N + "DatabaseQueryDataSourceBuilder"
    assert clr.args("call_000_FromQuery") == ["%sDatabaseDataSourceBuilder, %s" % (N, quoted)]
    assert clr.args("call_000_GeometryField") == ["%s, %s" % (holder, quoted)]
    assert clr.args("call_000_AddAttribute") == ["%s, %s, 8" % (holder, quoted)]
    assert clr.args("call_000_SridField") == ["%s, %s" % (holder, quoted)]
    assert clr.args("call_000_AsTrackableForChanges") == ["%s, %s, %s, 1, %s" % (holder, quoted, quoted, quoted)]
    assert clr.args("call_000_UseExternalSrsFromQuery") == ["%s, %s" % (holder, quoted)]
    clr.script(DRIVERS, "getsa_PostGis", object_type="Zorvik.Gis.Formats.PostGis.PostGisDriver")
    d = clr.gis.Drivers.post_gis
    d.from_query(text)
    d.from_definition(table_name=text)
    assert clr.args("call_000_FromDefinition") == ['Zorvik.Gis.Formats.PostGis.PostGisDriver, %s' % quoted]
    assert clr.args("call_000_FromQuery")[-1] == 'Zorvik.Gis.Formats.PostGis.PostGisDriver, %s' % quoted
    if text.strip():
        assert text not in repr(d) and text not in repr(q)


def test_the_query_builder_chain(clr, db):
    B = db.DatabaseDataSourceBuilder
    with pytest.raises(TypeError):
        B(1)
    with pytest.raises(TypeError):
        B(x=1)
    assert builder_calls(clr) == []
    q = query_builder(clr, db)
    assert type(q) is db.DatabaseQueryDataSourceBuilder
    for member in ("call_000_GeometryField", "call_000_AddAttribute", "call_000_SridField"):
        clr.script(QUERY, member, object_type=N + "DatabaseQueryDataSourceBuilder")
    clr.script(QUERY, "call_000_UseExternalSrsFromQuery", object_type=N + "DatabaseExternalSrsSettingsBuilder")
    clr.script(QUERY, "call_000_AsTrackableForChanges", object_type=N + "DataEditing.DatabaseEditableDataSourceBuilder")
    clr.script(SRS, "call_000_ExternalSrsFields", object_type=N + "DatabaseExternalSrsSettingsBuilder")
    clr.script(SRS, "call_000_EndExternalSrs", object_type=N + "DatabaseQueryDataSourceBuilder")
    g = q.geometry_field("geom")
    assert type(g) is db.DatabaseQueryDataSourceBuilder and g is not q
    a = g.add_attribute("n", clr.gis.AttributeDataType.DOUBLE).srid_field(None)
    assert type(a) is db.DatabaseQueryDataSourceBuilder
    assert clr.args("call_000_SridField")[-1].endswith(", null")
    back = q.use_external_srs_from_query("SELECT srtext").external_srs_fields("auth", "text").end_external_srs()
    assert type(back) is db.DatabaseQueryDataSourceBuilder
    assert clr.args("call_000_ExternalSrsFields")[-1] == N + 'DatabaseExternalSrsSettingsBuilder, "auth", "text"'
    e = q.as_trackable_for_changes(table_name="t", identity_attribute="id", overwrite_same_key=False, db_func="f")
    assert type(e) is db.dataediting.DatabaseEditableDataSourceBuilder
    # refusals before .NET, one message each (single methods, no list)
    clr.standin.clear_arg_log()
    refusals = [
        (lambda: q.add_attribute("n", 8), "can't build AttributeDataType value from 'int'"),
        (lambda: q.as_trackable_for_changes("t", "id", 1, "f"), "can't build bool from 'int'"),
        (lambda: q.geometry_field(b"geom"), "can't build String from 'bytes'"),
        (lambda: q.geometry_field(["geom"]), "can't build String from 'list'"),
        (lambda: db.DatabaseDataSourceBuilder().from_query(sql="x"), None),
        (lambda: q.build(1), None),
    ]
    for call, message in refusals:
        with pytest.raises(TypeError, match=exact(message) if message else None):
            call()
    assert builder_calls(clr) == ["ctor_000_DatabaseDataSourceBuilder"]
    del g, a, back, e


def test_built_sources_are_typed_by_the_registry(clr, db):
    q = query_builder(clr, db)
    de = db.dataediting
    for net, want in [(N + "DataEditing.IDatabaseEditableDataSource", de.IDatabaseEditableDataSource),
                      ("Standin.SomeSource", db.IDatabaseDataSource), (None, type(None))]:
        clr.script(QUERY, "call_000_Build", object_type=net)
        assert type(q.build()) is want, net
    assert de.IDatabaseEditableDataSource._additional_interfaces == {db.IDatabaseDataSource}
    assert de.IDatabaseEditableDataSource._implicit_interfaces == {db.IDatabaseDataSource}
    clr.script(QUERY, "call_000_AsTrackableForChanges", object_type=N + "DataEditing.DatabaseEditableDataSourceBuilder")
    e = q.as_trackable_for_changes("t", "id", True, "f")
    for net, want in [(N + "DataEditing.IDatabaseEditableDataSource", de.IDatabaseEditableDataSource),
                      (N + "DataEditing.Other", de.IDatabaseEditableDataSource), (None, type(None))]:
        clr.script(EDITABLE, "call_000_Build", object_type=net)
        assert type(e.build()) is want, net
    for t in (db.IDatabaseDataSource, de.IDatabaseEditableDataSource):
        with pytest.raises(TypeError, match=exact("cannot convert from  'int' to '%s.%s'" % (t.__module__, t.__name__))):
            t._reinterpret_obj(3)
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    del e


def test_from_definition_builder_and_source(clr, db):
    fd = db.fromdefinition
    clr.script(DRIVERS, "getsa_PostGis", object_type="Zorvik.Gis.Formats.PostGis.PostGisDriver")
    clr.script(POSTGIS, "call_000_FromDefinition", object_type=N + "FromDefinition.FromDefinitionDataSourceBuilder")
    b = clr.gis.Drivers.post_gis.from_definition("roads")
    assert type(b) is fd.FromDefinitionDataSourceBuilder
    for member in ("call_000_AddAttribute", "call_000_GeometryField", "call_000_IdentityAttribute"):
        clr.script(FROM_DEF, member, object_type=N + "FromDefinition.FromDefinitionDataSourceBuilder")
    assert type(b.add_attribute("n", clr.gis.AttributeDataType.DOUBLE)) is fd.FromDefinitionDataSourceBuilder
    b.geometry_field(None)
    b.identity_attribute("id", True)
    b.identity_attribute(name="id", overwrite_same_key=False)
    holder = N + "FromDefinition.FromDefinitionDataSourceBuilder"
    assert clr.args("call_000_AddAttribute") == [holder + ', "n", 4']
    assert clr.args("call_000_GeometryField") == [holder + ", null"]
    assert clr.args("call_000_IdentityAttribute") == [holder + ', "id", 1', holder + ', "id", 0']
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        b.identity_attribute("id", 1)
    with pytest.raises(TypeError, match=exact("can't build AttributeDataType value from 'int'")):
        b.add_attribute("n", 4)
    clr.script(FROM_DEF, "call_000_Build", object_type="Standin.Source")
    source = b.build()
    assert type(source) is fd.IFromDefinitionDataSource
    clr.script(FROM_DEF_SOURCE, "call_000_GetEmptyLayer", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonLayer")
    first, second = source.get_empty_layer(), source.get_empty_layer()
    assert type(first) is clr.gis.VectorLayer and first is not second
    clr.script(FROM_DEF_SOURCE, "call_000_GetEmptyLayer", object_type=None)
    assert source.get_empty_layer() is None
    del first, second


def test_the_static_extension_class(clr, db):
    Q = db.fromdefinition.QueryableLayerExtension
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        Q()
    for arg in (3, None, "x", Q):
        assert Q._is_assignable(arg) is False
        r = Q._cast_to(arg)
        assert (r.status, r.value) == (0, None)
    with pytest.raises(TypeError, match=exact(
            "cannot convert from  'int' to 'zorvik.gis.formats.database.fromdefinition.QueryableLayerExtension'")):
        Q._reinterpret_obj(3)
    assert [k for k in vars(Q) if not k.startswith("__")] == CLASS_DICT


def test_database_drivers_and_options(clr, db):
    import zorvik.gis.formats.postgis as pg
    import zorvik.gis.formats.sqlserver as ss
    clr.script(DRIVERS, "getsa_PostGis", object_type="Zorvik.Gis.Formats.PostGis.PostGisDriver")
    clr.script(DRIVERS, "getsa_SqlServer", object_type="Zorvik.Gis.Formats.SqlServer.SqlServerDriver")
    d, s = clr.gis.Drivers.post_gis, clr.gis.Drivers.sql_server
    assert type(d) is pg.PostGisDriver and type(s) is ss.SqlServerDriver
    assert isinstance(d, clr.gis.DatabaseDriver) and clr.gis.Drivers.post_gis is not d
    for t in (pg.PostGisDriver, ss.SqlServerDriver):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    clr.script(POSTGIS, "call_000_FromQuery", object_type=N + "DatabaseQueryDataSourceBuilder")
    a, b = d.from_query(None), d.from_query(query="q")
    assert type(a) is db.DatabaseQueryDataSourceBuilder and a is not b
    assert clr.args("call_000_FromQuery")[0] == "Zorvik.Gis.Formats.PostGis.PostGisDriver, null"
    clr.script(POSTGIS, "call_000_FromQuery", object_type=None)
    assert d.from_query("q") is None
    with pytest.raises(TypeError, match=exact("can't build String from 'int'")):
        d.from_query(1)
    with pytest.raises(TypeError):
        d.from_definition(name="t")
    assert [k for k in vars(ss.SqlServerDriver) if not k.startswith("__")] == CLASS_DICT
    assert sorted(set(dir(ss.SqlServerDriver)) - set(dir(object))) == sorted(CLASS_DICT)
    for t in (pg.PostGisOptions, ss.SqlServerOptions):
        o = t()
        assert isinstance(o, clr.gis.DatabaseDriverOptions)
        o.spatial_reference_system_mode = clr.gis.SpatialReferenceSystemMode.SETUP_TO_ZERO
        o.delete_near_points_distance = 0.5
        saving = clr.gis.SavingOptions()
        saving.driver_options = o
        with pytest.raises(TypeError):
            t(1)
    assert [e.rsplit(", ", 1)[1].rstrip(")") for e in clr.standin.arg_log() if ".set_SpatialReferenceSystemMode(" in e] == ["2", "2"]
    assert clr.args("set_DriverOptions") == ["Zorvik.Gis.SavingOptions, Zorvik.Gis.Formats.PostGis.PostGisOptions",
                                             "Zorvik.Gis.SavingOptions, Zorvik.Gis.Formats.SqlServer.SqlServerOptions"]
    del d, s, a, b, o, saving


def test_database_module_tree(clr, db):
    names = [k for k in vars(db) if not (k.startswith("__") and k.endswith("__"))]
    assert names == ["dataediting", "fromdefinition", "DatabaseDataSourceBuilder", "DatabaseExternalSrsSettingsBuilder",
                     "DatabaseQueryDataSourceBuilder", "IDatabaseDataSource"]
    assert db.__path__ == [] and db.__package__ == "zorvik.gis.formats.database"
    for child, types in [(db.dataediting, ["DatabaseEditableDataSourceBuilder", "IDatabaseEditableDataSource"]),
                         (db.fromdefinition, ["FromDefinitionDataSourceBuilder", "IFromDefinitionDataSource",
                                              "QueryableLayerExtension"])]:
        assert [k for k in vars(child) if not k.startswith("__")] == types
        assert child.__package__ == "zorvik.gis.formats.database" and not hasattr(child, "__path__")
        for t in types:
            assert clr.tt.find_registered(child.__name__.replace("zorvik.gis.formats.database", N[:-1])
                                          .replace("dataediting", "DataEditing")
                                          .replace("fromdefinition", "FromDefinition") + "." + t) is getattr(child, t)


BUILDER_CONSTRUCTORS = [
    ("database", SOURCE, "ctor_000_DatabaseDataSourceBuilder", "DatabaseDataSourceBuilder"),
    ("postgis", NS + "WrpNs_PostGis.WrpCs_PostGisO_1B9FF97A", "ctor_000_PostGisOptions", "PostGisOptions"),
    ("sqlserver", NS + "WrpNs_SqlServer.WrpCs_SqlServe_ABE7F9A9", "ctor_000_SqlServerOptions", "SqlServerOptions"),
]


@pytest.mark.parametrize("module,host,member,name", BUILDER_CONSTRUCTORS, ids=[c[3] for c in BUILDER_CONSTRUCTORS])
def test_a_failed_constructor_releases_the_handle_it_was_given(clr, db, module, host, member, name):
    import importlib
    m = importlib.import_module("zorvik.gis.formats." + module)
    clr.script(host, member, object_type="Zorvik.Gis.X." + name, throw_after=("System.Data.DataException", "down"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.Data.DataException): down")):
        getattr(m, name)()
    assert clr.standin.live_handles() == 0


F = "zorvik.gis.formats."
INIT_FAULTS = [
    # the editable module readies its parent's interface before its own types
    ("-1015:" + F + "database.IDatabaseDataSource", type_error(-1015, F + "database.IDatabaseDataSource")),
    ("-1015:" + F + "database.dataediting.DatabaseEditableDataSourceBuilder",
     type_error(-1015, F + "database.dataediting.DatabaseEditableDataSourceBuilder")),
    ("-1017:" + F + "database.dataediting.IDatabaseEditableDataSource",
     type_error(-1017, F + "database.dataediting.IDatabaseEditableDataSource")),
    ("-1003:" + F + "database.fromdefinition", module_error(-1003, F + "database.fromdefinition")),
    ("-1002:" + F + "database.fromdefinition", module_error(-1002, F + "database", F + "database.fromdefinition")),
    ("-1022:" + F + "database", module_error(-1022, F + "database")),
    # the raster package: its child first, then its types, its enumeration, its marks
    ("-1003:zorvik.gis.raster.web", module_error(-1003, "zorvik.gis.raster.web")),
    ("-1015:zorvik.gis.raster.RasterLayer", type_error(-1015, "zorvik.gis.raster.RasterLayer")),
    ("-1013:zorvik.gis.raster.BandTypes", type_error(-1013, "zorvik.gis.raster.BandTypes")),
    ("-1018:zorvik.gis.raster.RasterCellSize", type_error(-1018, "zorvik.gis.raster.RasterCellSize")),
    ("-1016:zorvik.gis.raster.RasterExpressionContext", type_error(-1016, "zorvik.gis.raster.RasterExpressionContext")),
    ("-1022:zorvik.gis.raster", module_error(-1022, "zorvik.gis.raster")),
    ("-1017:zorvik.gis.raster.web.WebTiles", type_error(-1017, "zorvik.gis.raster.web.WebTiles")),
    ("-1016:" + F + "xyztile.XyzTiles", type_error(-1016, F + "xyztile.XyzTiles")),
    ("-1015:" + F + "worldfile.WorldRasterDriver", type_error(-1015, F + "worldfile.WorldRasterDriver")),
    ("-1021:" + F + "tiffw.TiffWDriver", type_error(-1021, F + "tiffw.TiffWDriver")),
    ("-1014:" + F + "geotiff.GeoTiffOptions", type_error(-1014, F + "geotiff", F + "geotiff.GeoTiffOptions")),
]


@pytest.mark.parametrize("fault, error", INIT_FAULTS, ids=[c[0] for c in INIT_FAULTS])
def test_failed_init_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
