"""The format types beside the drivers and options against the scripted stand-in: the GeoPackage
dataset (its static group over its own row and Dataset's four static rows, called without an
instance; its groups, single methods, properties and context manager), the GeoJSON layer (its own
properties, iteration and the indexer it takes from VectorLayer), the generator's form of a static
group over an ancestor's rows, and the formats package with its vector leaves."""

import json
import os
import shutil
import subprocess
import sys
import types

import pytest

from support import OBJECT_HOST, ROOT, chain_of, exact, fresh, new_collection

NS = "WrpNs_Zorvik.WrpNs_Gis."
DATASET = NS + "WrpCs_Dataset_F12B7572"
LAYER = NS + "WrpCs_VectorLa_19CE0548"
GP = NS + "WrpNs_Formats.WrpNs_GeoPackage.WrpCs_GeoPacka_"
GP_DATASET = GP + "E180511F"
GEOJSON_LAYER = NS + "WrpNs_Formats.WrpNs_GeoJson.WrpCs_GeoJsonL_58021170"
GEOJSON_DRIVER = NS + "WrpNs_Formats.WrpNs_GeoJson.WrpCs_GeoJsonD_75329FB2"
GPD_NET = "Zorvik.Gis.Formats.GeoPackage.GeoPackageDataset"
SRS = "Zorvik.Gis.SpatialReferencing.SpatialReferenceSystem"


def wrapped(clr, t, net, **kw):
    return clr.tt.gn_wrap(t, clr.new(net, **kw))


def member_calls(clr):
    return [c for c in clr.standin.call_log() if ".call_" in c or ".ctor_" in c]


@pytest.fixture
def gp(clr):
    import zorvik.gis.formats.geopackage as m
    return m


TOKENS = {
    "s": (lambda clr, gp: "a.gpkg", '"a.gpkg"'),
    "n": (lambda clr, gp: None, "null"),
    "i": (lambda clr, gp: 3, "3"),
    "p": (lambda clr, gp: wrapped(clr, clr.gis.AbstractPath, "Zorvik.Gis.AbstractPath"), "Zorvik.Gis.AbstractPath"),
    "o": (lambda clr, gp: gp.GeoPackageOptions(), "Zorvik.Gis.Formats.GeoPackage.GeoPackageOptions"),
    "d": (lambda clr, gp: wrapped(clr, clr.gis.DriverOptions, "Zorvik.Gis.DriverOptions"), "Zorvik.Gis.DriverOptions"),
    "t": (lambda clr, gp: wrapped(clr, clr.gis.Feature, "Standin.Cast",
                                  assignable=["Zorvik.Gis.Formats.GeoPackage.GeoPackageOptions"]), "Standin.Cast"),
    "v": (lambda clr, gp: wrapped(clr, clr.gis.FileDriver, "Zorvik.Gis.FileDriver"), "Zorvik.Gis.FileDriver"),
    "r": (lambda clr, gp: wrapped(clr, clr.gis.spatialreferencing.SpatialReferenceSystem, SRS), SRS),
    "l": (lambda clr, gp: gp.GeoPackageTileOptions(), "Zorvik.Gis.Formats.GeoPackage.GeoPackageTileOptions"),
}


def call(clr, gp, target, method, tokens, host, delegate, lead, declared, run_time=None):
    """Calls target.method(tokens) and checks that `delegate` of `host` ran, and no other, with
    `lead` and the arguments in order, and that the result is of the declared type."""
    if run_time is not None:
        clr.script(host, delegate, object_type=run_time)
    args = [TOKENS[t][0](clr, gp) for t in tokens.split()]
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    result = getattr(target, method)(*args)
    assert member_calls(clr) == [host + "." + delegate]
    assert clr.args(delegate) == [", ".join(lead + [TOKENS[t][1] for t in tokens.split()])]
    if declared is None:
        assert result is None
    else:
        assert type(result) is declared
    return result


# tokens, host, row of the static group `open`: the own row first, then Dataset's four, each
# called without an instance (no handle leads the arguments)
OPEN_ROWS = [("p o", "own", 0), ("p n", "own", 0), ("n n", "own", 0), ("s v", "base", 0), ("p v", "base", 1),
             ("s v d", "base", 2), ("s v o", "base", 2), ("p v d", "base", 3), ("n v n", "base", 2), ("p v n", "base", 3)]


@pytest.mark.parametrize("tokens, owner, row", OPEN_ROWS)
@pytest.mark.parametrize("on", ["type", "instance"])
def test_open_takes_its_own_row_then_each_of_datasets_static_rows(clr, gp, tokens, owner, row, on):
    g = clr.gis
    target = gp.GeoPackageDataset if on == "type" else wrapped(clr, gp.GeoPackageDataset, GPD_NET)
    host, declared = (GP_DATASET, gp.GeoPackageDataset) if owner == "own" else (DATASET, g.Dataset)
    call(clr, gp, target, "open", tokens, host, "call_%03d_Open" % row, [], declared, run_time=GPD_NET)


def test_open_lists_five_messages_own_first_and_takes_keywords(clr, gp):
    g = clr.gis
    with pytest.raises(TypeError) as e:
        gp.GeoPackageDataset.open(42)
    messages = e.value.args[0]
    assert len(messages) == 5 and messages[0] == "can't build AbstractPath value from 'int'"
    with pytest.raises(TypeError) as base:
        g.Dataset.open(42)
    assert messages[1:] == base.value.args[0]
    path = wrapped(clr, g.AbstractPath, "Zorvik.Gis.AbstractPath")
    driver = wrapped(clr, g.FileDriver, "Zorvik.Gis.FileDriver")
    clr.standin.clear_log()
    gp.GeoPackageDataset.open(driver=driver, path="x")
    gp.GeoPackageDataset.open(options=None, path=path)
    assert member_calls(clr) == [DATASET + ".call_000_Open", GP_DATASET + ".call_000_Open"]
    assert vars(gp.GeoPackageDataset)["open"] is not vars(g.Dataset)["open"]


def test_open_checks_its_own_state_before_any_row():
    """In a process whose GeoPackageDataset host lacks a delegate, the static group raises the
    binding TypeError before trying a row, also one of Dataset's rows, which stay usable there."""
    member = "call_000_CreateTileLayer"
    out = fresh([(GP_DATASET, member)], """
import zorvik.gis.formats.geopackage as gp
d = tt.gn_wrap(g.FileDriver, S.new_object("Zorvik.Gis.FileDriver"))
S.clear_log()
out["open"] = chain(lambda: gp.GeoPackageDataset.open("x", d))
out["create"] = chain(lambda: gp.GeoPackageDataset.create_geo_package("x", None))
out["calls"] = [c for c in S.call_log() if ".call_" in c]
out["base"] = g.Dataset.open("x", d)
del d
""")
    want = chain_of(GP_DATASET, member)
    assert out == {"open": want, "create": want, "calls": [], "base": None}


DATASET_ROWS = [
    # method, tokens, own row (or Dataset's shared one), declared result
    ("open_layer_at", "i o", ("own", "OpenLayerAt", 0), "VectorLayer"),
    ("open_layer_at", "i n", ("own", "OpenLayerAt", 0), "VectorLayer"),
    ("open_layer_at", "i t", ("own", "OpenLayerAt", 1), "VectorLayer"),
    ("create_layer", "s o r", ("own", "CreateLayer", 0), "VectorLayer"),
    ("create_layer", "s n n", ("own", "CreateLayer", 0), "VectorLayer"),
    ("create_layer", "s t r", ("own", "CreateLayer", 1), "VectorLayer"),
    ("create_layer", "", ("base", "CreateLayer", 0), "VectorLayer"),
    ("create_layer", "r", ("base", "CreateLayer", 1), "VectorLayer"),
    ("create_layer", "d r", ("base", "CreateLayer", 2), "VectorLayer"),
    ("create_layer", "s r", ("base", "CreateLayer", 3), "VectorLayer"),
    ("edit_layer", "s d r", ("own", "EditLayer", 0), "VectorLayer"),
    ("edit_layer_at", "i o n", ("own", "EditLayerAt", 0), "VectorLayer"),
    ("open_layer", "s o", ("own", "OpenLayer", 0), "VectorLayer"),
    ("open_tile_layer", "s o", ("own", "OpenTileLayer", 0), "XyzTiles"),
    ("open_tile_layer_at", "i n", ("own", "OpenTileLayerAt", 0), "XyzTiles"),
    ("create_tile_layer", "s s l r", ("own", "CreateTileLayer", 0), None),
]


@pytest.mark.parametrize("method, tokens, row, declared", DATASET_ROWS,
                         ids=["%s(%s)" % (m, t.replace(" ", ",")) for m, t, _, _ in DATASET_ROWS])
def test_dataset_rows(clr, gp, method, tokens, row, declared):
    import zorvik.gis.formats.xyztile as xyz
    owner, net, index = row
    host = GP_DATASET if owner == "own" else DATASET
    ds = wrapped(clr, gp.GeoPackageDataset, GPD_NET)
    t = {"VectorLayer": clr.gis.VectorLayer, "XyzTiles": xyz.XyzTiles, None: None}[declared]
    run_time = "Zorvik.Gis.Formats.GeoJson.GeoJsonLayer" if declared == "VectorLayer" else \
        "Zorvik.Gis.Formats.XyzTile.XyzTiles" if declared else None
    call(clr, gp, ds, method, tokens, host, "call_%03d_%s" % (index, net), [GPD_NET], t, run_time=run_time)


@pytest.mark.parametrize("method, args, size", [("open_layer_at", (3,), 2), ("create_layer", (42,), 6)])
def test_dataset_groups_list_every_message(clr, gp, method, args, size):
    ds = wrapped(clr, gp.GeoPackageDataset, GPD_NET)
    clr.standin.clear_log()
    with pytest.raises(TypeError) as e:
        getattr(ds, method)(*args)
    assert len(e.value.args[0]) == size and member_calls(clr) == []


def test_dataset_names_properties_and_base_members(clr, gp):
    g = clr.gis
    ds = wrapped(clr, gp.GeoPackageDataset, GPD_NET)
    clr.script(GP_DATASET, "call_000_GetLayerName", "roads")
    clr.script(GP_DATASET, "call_000_GetTileLayerName", "tiles")
    assert ds.get_layer_name(0) == "roads" and ds.get_tile_layer_name(index=1) == "tiles"
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        ds.get_layer_name(2 ** 31)
    clr.script(GP_DATASET, "get_Driver", object_type="Zorvik.Gis.Formats.GeoPackage.GeoPackageDriver")
    assert type(ds.driver) is g.Driver  # declared, not the driver type
    for name, net, value in (("layers_count", "LayersCount", 4), ("tile_layers_count", "TileLayersCount", -1),
                             ("can_create_layers", "CanCreateLayers", True),
                             ("can_remove_layers", "CanRemoveLayers", False)):
        clr.script(GP_DATASET, "get_" + net, value)
        clr.standin.clear_log()
        assert getattr(ds, name) is value or getattr(ds, name) == value
        assert [c for c in clr.standin.call_log() if ".get_" in c][-1] == GP_DATASET + ".get_" + net
    clr.standin.clear_log()
    ds.has_layer_with_name("roads")
    ds.remove_layer_at(0)
    assert member_calls(clr) == [DATASET + ".call_000_HasLayerWithName", DATASET + ".call_000_RemoveLayerAt"]
    assert ds.open_tile_layer("t", None) is None  # unscripted: a null handle
    del ds


def test_dataset_constructor_and_create_geo_package(clr, gp):
    g = clr.gis
    path = wrapped(clr, g.AbstractPath, "Zorvik.Gis.AbstractPath")
    clr.standin.clear_arg_log()
    made = [gp.GeoPackageDataset(path, None), gp.GeoPackageDataset(path=None, options=gp.GeoPackageOptions())]
    assert clr.args("ctor_000_GeoPackageDataset") == ["Zorvik.Gis.AbstractPath, null",
                                                      "null, Zorvik.Gis.Formats.GeoPackage.GeoPackageOptions"]
    assert all(type(m) is gp.GeoPackageDataset for m in made)
    with pytest.raises(TypeError, match=exact("can't build AbstractPath value from 'str'")):
        gp.GeoPackageDataset("a.gpkg", None)
    clr.script(GP_DATASET, "call_000_CreateGeoPackage", object_type=GPD_NET)
    clr.standin.clear_arg_log()
    created = gp.GeoPackageDataset.create_geo_package("a.gpkg", None)
    again = made[0].create_geo_package(path="b.gpkg", options=gp.GeoPackageOptions())
    assert clr.args("call_000_CreateGeoPackage") == ['"a.gpkg", null',
                                                     '"b.gpkg", Zorvik.Gis.Formats.GeoPackage.GeoPackageOptions']
    assert type(created) is gp.GeoPackageDataset and type(again) is gp.GeoPackageDataset
    # a context manager: disposed on leaving, also when the block raises, the exception kept
    with pytest.raises(LookupError, match="inside"):
        with created as same:
            assert same is created
            raise LookupError("inside")
    assert [c for c in clr.standin.call_log() if c.startswith(OBJECT_HOST)][-1] == OBJECT_HOST + ".Dispose"
    del made, created, again, same, path


def test_dataset_marks_and_chain_order(clr, gp):
    g = clr.gis
    t = gp.GeoPackageDataset
    own = vars(t)
    interop = g._wrpgen._interop
    assert own["_additional_interfaces"] == {interop._IDisposableWrapper} == own["_implicit_interfaces"]
    assert t.__bases__ == (g.Dataset,) and [k for k in own if k in ("__enter__", "__exit__")] == ["__enter__",
                                                                                                 "__exit__"]
    names = [k for k in own if not k.startswith("_") and callable(own[k])]
    assert names[:12] == ["open_layer_at", "open", "create_layer", "edit_layer", "edit_layer_at", "get_layer_name",
                          "get_tile_layer_name", "open_layer", "open_tile_layer", "open_tile_layer_at",
                          "create_geo_package", "create_tile_layer"]


# ---- the GeoJSON layer -----------------------------------------------------------------------

def test_open_as_geo_json_layer_and_the_layers_properties(clr):
    import zorvik.gis.formats.geojson as gj
    g = clr.gis
    driver = wrapped(clr, gj.GeoJsonDriver, "Zorvik.Gis.Formats.GeoJson.GeoJsonDriver")
    clr.script(GEOJSON_DRIVER, "call_000_OpenAsGeoJsonLayer", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonLayer")
    layer = driver.open_as_geo_json_layer("a.json", None)
    assert type(layer) is gj.GeoJsonLayer and isinstance(layer, g.VectorLayer)
    with pytest.raises(TypeError) as e:
        driver.open_as_geo_json_layer("a.json")  # no fallback to FileDriver
    assert len(e.value.args[0]) == 2
    clr.script(GEOJSON_LAYER, "get_Driver", object_type="Zorvik.Gis.Formats.GeoJson.GeoJsonDriver")
    clr.script(GEOJSON_LAYER, "get_GeometryType", 1)
    clr.script(GEOJSON_LAYER, "get_SpatialReferenceSystem", object_type=SRS)
    clr.script(GEOJSON_LAYER, "get_Root", object_type="Zorvik.Gis.JsonNodeLink")
    clr.standin.clear_log()
    got = [layer.driver, layer.geometry_type, layer.spatial_reference_system, layer.root]
    assert [type(x) for x in got] == [g.Driver, g.geometries.GeometryType, g.spatialreferencing.SpatialReferenceSystem,
                                      g.JsonNodeLink]
    cast = gj.GeoJsonDriver._cast_as(got[0])  # a cast member gives the driver type
    assert cast.status == 1 and type(cast.value) is gj.GeoJsonDriver
    # the layer's own getters shadow VectorLayer's
    assert [c for c in clr.standin.call_log() if ".get_" in c] == [
        GEOJSON_LAYER + "." + m for m in ("get_Driver", "get_GeometryType", "get_SpatialReferenceSystem", "get_Root")]
    clr.standin.clear_log()
    layer.count
    assert [c for c in clr.standin.call_log() if ".get_" in c] == [LAYER + ".get_Count"]
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        gj.GeoJsonLayer()
    interop = g._wrpgen._interop
    assert vars(gj.GeoJsonLayer)["_additional_interfaces"] == {interop._IterableWrapper, interop._IDisposableWrapper}
    del driver, layer, got, cast


def geojson_layer(clr):
    import zorvik.gis.formats.geojson as gj
    items = [clr.new("Zorvik.Gis.Feature", text="f0"),
             clr.new("Zorvik.Gis.DynamicFeature", text="d1", assignable=["Zorvik.Gis.Feature"]), None]
    return clr.tt.gn_wrap(gj.GeoJsonLayer, new_collection(clr, items, "Zorvik.Gis.Formats.GeoJson.GeoJsonLayer"))


def texts(gis, values):
    assert all(v is None or type(v) is gis.Feature for v in values)
    return [None if v is None else str(v) for v in values]


def test_geojson_layer_iterates_and_indexes_through_vector_layers_slots(clr):
    g = clr.gis
    layer = geojson_layer(clr)
    assert texts(g, list(layer)) == ["f0", "d1", None]
    clr.standin.clear_log()
    clr.standin.clear_arg_log()
    assert texts(g, [layer[1]]) == ["d1"]
    assert [c for c in clr.standin.call_log() if "btp_Sq" in c] == [LAYER + ".btp_SqGetItem"]
    assert texts(g, layer[0:2]) == ["f0", "d1"]
    with pytest.raises(IndexError, match=exact("list index out of range")):
        layer[-1]  # 2147483646, not the last feature
    assert clr.args("btp_SqGetItem")[-1] == "2147483646"
    with pytest.raises(TypeError):
        len(layer)
    with pytest.raises(TypeError):
        layer[0] = None
    with layer as same:
        assert same is layer
    assert clr.standin.call_log()[-1] == OBJECT_HOST + ".Dispose"
    del layer, same


# ---- the generator's static group over an ancestor's rows ------------------------------------

def run_tool(*args):
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True)


def test_static_group_rows_are_generated_and_validated(tmp_path):
    model = tmp_path / "model"
    shutil.copytree(os.path.join(ROOT, "model"), model)
    out = tmp_path / "out"
    r = run_tool(os.path.join(ROOT, "tools", "generate.py"), "--model", str(model), "--out", str(out))
    assert r.returncode == 0, r.stderr
    text = " ".join((out / "generated" / "formats" / "geopackage" / "GeoPackageDataset.cpp").read_text().split())
    # the own row, then Dataset's four exported static rows, behind the type's own host state
    assert ("wrpPy_mgfn_0114E04A_GeoPackageDataset_000_open = &fn_group< "
            "&wrpPy_uafn_0114E04A_GeoPackageDataset_get_aggregate_host_state, PyWrpCounts<2, 2, 2, 3, 3>, "
            "&ov_open_000::entry, &wrpPy_htgn_F1017E9E_Dataset_000_open_vc, &wrpPy_htgn_F1017E9E_Dataset_001_open_vc, "
            "&wrpPy_htgn_F1017E9E_Dataset_002_open_vc, &wrpPy_htgn_F1017E9E_Dataset_003_open_vc>;") in text
    assert ('"open", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>('
            'wrpPy_mgfn_0114E04A_GeoPackageDataset_000_open)), METH_FASTCALL | METH_KEYWORDS | METH_STATIC') in text
    # an instance row of an ancestor in a static group is refused, and so is a static row in an
    # instance group: the own rows of open made instance ones, those of create_layer static
    path = model / "formats.geopackage.json"
    data = json.loads(path.read_text())
    ds = data["types"][0]
    for m in ds["methods"]:
        for o in m["overloads"] if m["name"] in ("Open", "CreateLayer") else []:
            if m["name"] == "Open":
                o.pop("static")
            else:
                o["static"] = True
    path.write_text(json.dumps(data))
    r = run_tool(os.path.join(ROOT, "tools", "validate_model.py"), "--model", str(model))
    assert r.returncode == 1
    assert "method Open: inherited shared overload 000 of Zorvik.Gis.Dataset is static" in r.stderr
    assert ("method CreateLayer: inherited shared overload 000 of Zorvik.Gis.Dataset is an instance overload in a "
            "static group") in r.stderr


# ---- the formats package ---------------------------------------------------------------------

LEAVES = {
    "csv": ["CsvDriver", "CsvOptions"],
    "esrijson": ["EsriJsonDriver", "EsriJsonOptions"],
    "filegdb": ["FileGdbCoordinatePrecisionGrid", "FileGdbDriver", "FileGdbOptions"],
    "gdal": ["GdalDriver", "GdalOptions"],
    "geojson": ["GeoJsonDriver", "GeoJsonLayer", "GeoJsonOptions"],
    "geojsonseq": ["GeoJsonSeqDriver", "GeoJsonSeqOptions"],
    "geopackage": ["GeoPackageDataset", "GeoPackageDriver", "GeoPackageOptions", "GeoPackageTileMatrixSet",
                   "GeoPackageTileOptions"],
    "infile": ["InFileDriver", "InFileOptions"],
    "inmemory": ["InMemoryDriver"],
    "mapinfointerchange": ["MapInfoInterchangeDriver", "MapInfoInterchangeOptions"],
    "mapinfotab": ["MapInfoTabDriver", "MapInfoTabOptions"],
    "shapefile": ["ShapefileDriver", "ShapefileOptions"],
    "topojson": ["TopoJsonDriver", "TopoJsonOptions", "TopoJsonTransform"],
}
NAMESPACES = {"csv": "Csv", "esrijson": "EsriJson", "filegdb": "FileGdb", "gdal": "GDAL", "geojson": "GeoJson",
              "geojsonseq": "GeoJsonSeq", "geopackage": "GeoPackage", "infile": "InFile", "inmemory": "InMemory",
              "mapinfointerchange": "MapInfoInterchange", "mapinfotab": "MapInfoTab", "shapefile": "Shapefile",
              "topojson": "TopoJson"}
CHILDREN = ["bmpw", "csv", "database", "esriascii", "esrijson", "filegdb", "gdal", "geojson", "geojsonseq",
            "geopackage", "geotiff", "gml", "gpx", "infile", "inmemory", "jpegw", "kml", "mapinfointerchange",
            "mapinfotab", "osmxml", "pngw", "postgis", "shapefile", "sqlserver", "tiffw", "topojson", "worldfile",
            "xyztile"]


def test_formats_package_and_its_vector_leaves(clr):
    f = clr.gis.formats
    assert f.__package__ == "zorvik.gis.formats" and f.__path__ == []
    children = [k for k, v in vars(f).items() if isinstance(v, types.ModuleType)]
    assert children == CHILDREN
    for name in ("kml", "database"):
        m = getattr(f, name)
        assert m.__package__ == m.__name__ == "zorvik.gis.formats." + name and hasattr(m, "__path__")
    for leaf, names in LEAVES.items():
        m = getattr(f, leaf)
        assert m.__name__ == "zorvik.gis.formats." + leaf and m.__package__ == "zorvik.gis.formats"
        assert not hasattr(m, "__path__") and sys.modules[m.__name__] is m
        own = [k for k, v in vars(m).items() if isinstance(v, type)]
        assert own == names, leaf
        for name in names:
            t = getattr(m, name)
            assert t.__module__ == m.__name__ and t.__qualname__ == name
            assert clr.tt.find_registered("Zorvik.Gis.Formats.%s.%s" % (NAMESPACES[leaf], name)) is t
            assert vars(t)["_zorvik_clr_host"] is None and vars(t)["_zorvik_clr_castable_obj"] is None
            with pytest.raises(TypeError):
                type("Sub", (t,), {})
    assert "XyzTiles" in vars(f.xyztile) and clr.gis.raster.web.WebTiles in f.xyztile.XyzTiles.__bases__
