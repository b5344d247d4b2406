"""The namespace module tree of the model: the loader's creation order and children, and the
validator's checks of the module files (hashes, gaps, packages, child orders)."""

import json
import os
import shutil
import subprocess
import sys

import pytest

from support import MODEL, ROOT, VALIDATE

sys.path.insert(0, os.path.join(ROOT, "tools"))
import model as model_mod  # noqa: E402


def run(*args):
    return subprocess.run([sys.executable] + list(args), capture_output=True, text=True)


@pytest.fixture
def model_copy(tmp_path):
    path = tmp_path / "model"
    shutil.copytree(MODEL, path)
    return path


@pytest.fixture(scope="module")
def model():
    return model_mod.Model(MODEL)


def test_tree_is_depth_first_from_the_root(model):
    tree = model.module_tree()
    assert len(tree) == len(model.namespaces)
    assert tree[0].name == "Zorvik.Gis" and model.parent(tree[0]) is None
    position = {ns.name: i for i, ns in enumerate(tree)}
    for i, ns in enumerate(tree):
        kids = model.children(ns)
        # Children directly follow their parent, each one's whole subtree before the next sibling.
        if kids:
            assert position[kids[0].name] == i + 1
        for kid in kids:
            assert model.parent(kid) is ns
            assert kid.module == ns.module + "." + kid.attribute
        assert model.is_package(ns) == bool(kids)


@pytest.mark.parametrize("first, second", [
    ("Zorvik.Gis.GeoTools", "Zorvik.Gis.Geometries"),  # 'T' < 'm': ordinal, not case-blind
    ("Zorvik.Gis.Formats.GDAL", "Zorvik.Gis.Formats.GeoJson"),
    ("Zorvik.Gis.Formats.InFile", "Zorvik.Gis.Formats.InMemory"),
    ("Zorvik.Gis.Formats.PngW", "Zorvik.Gis.Formats.PostGis"),
    ("Zorvik.Gis.Rendering.Sld", "Zorvik.Gis.Rendering.Symbolizers"),
    ("Zorvik.Gis.Common.Formats.Xml", "Zorvik.Gis.Common.IO"),  # a whole subtree before the next sibling
    ("Zorvik.Gis.Common.Formats.MapInfo.TabFormat.Map", "Zorvik.Gis.Common.Formats.Wkb"),
])
def test_tree_order_of_siblings(model, first, second):
    names = [ns.name for ns in model.module_tree()]
    assert names.index(first) < names.index(second)


def test_module_symbols(model):
    by_name = model.namespace_by_name
    root = by_name["Zorvik.Gis"]
    assert (root.module_init, root.module_definition) == ("wrpPy_mlit_45DC25F3_gis", "wrpPy_mlds_45DC25F3_gis")
    gdal = by_name["Zorvik.Gis.Formats.GDAL"]
    assert (gdal.module, gdal.attribute, gdal.module_init) == ("zorvik.gis.formats.gdal", "gdal",
                                                               "wrpPy_mlit_E33227F8_gdal")
    assert by_name["Zorvik.Gis.Common.IO"].attribute == "io"
    leaf = by_name["Zorvik.Gis.Topology.Graph"]
    assert model.children(leaf) == [] and not model.is_package(leaf)


def write_ns(path, key, namespace, module_hash):
    (path / (key + ".json")).write_text(json.dumps({"namespace": namespace, "module_hash": module_hash, "types": []}))


def set_hash(key, value):
    def change(path):
        f = path / (key + ".json")
        data = json.loads(f.read_text())
        data["module_hash"] = value
        f.write_text(json.dumps(data))
    return change


def rename(key, namespace):
    def change(path):
        f = path / (key + ".json")
        data = json.loads(f.read_text())
        data["namespace"] = namespace
        f.write_text(json.dumps(data))
    return change


def remove(*keys):
    def change(path):
        for key in keys:
            (path / (key + ".json")).unlink()
    return change


@pytest.mark.parametrize("change, expected", [
    (set_hash("formats.csv", "bbab6ebb"), ["formats.csv.json: module zorvik.gis.formats.csv: module hash 'bbab6ebb' "
                                           "is not 8 upper-case hex digits"]),
    (set_hash("formats.csv", 12345678), ["module hash 12345678 is not 8 upper-case hex digits"]),
    (set_hash("formats.csv", None), ["module hash None is not 8 upper-case hex digits"]),
    (set_hash("labeling.line", "35D79C53"), ["module zorvik.gis.labeling.line: module hash 35D79C53 also used by "
                                             "zorvik.gis.labeling"]),
    (set_hash("gis", "45DC25F4"), ["root module hash 45DC25F4, expected 45DC25F3"]),
    # A package without its file: its children have no parent and drop out of the tree.
    (remove("formats.database"), ["formats.database.dataediting.json: module zorvik.gis.formats.database.dataediting: "
                                  "parent namespace Zorvik.Gis.Formats.Database has no file",
                                  "namespace modules: 82, expected 83",
                                  "modules reached from the root: 80, expected 82",
                                  "formats_children: "]),
    (remove("formats.database.dataediting", "formats.database.fromdefinition"),
     ["package modules: ", "leaf modules: 66, expected 67"]),
    (remove("gis"), ["root namespace Zorvik.Gis has no file"]),
    (lambda p: write_ns(p, "formats.zzz", "Zorvik.Gis.Formats.Zzz", "0123ABCD"),
     ["namespace modules: 84, expected 83", "leaf modules: 68, expected 67", "formats_children: "]),
    # Ordinal order: 'f' sorts after 'M', so InMemory now comes before Infile.
    (rename("formats.infile", "Zorvik.Gis.Formats.Infile"),
     ["formats_children: ['bmpw', 'csv', 'database', 'esriascii', 'esrijson', 'filegdb', 'gdal', 'geojson', "
      "'geojsonseq', 'geopackage', 'geotiff', 'gml', 'gpx', 'inmemory', 'infile',"]),
    (lambda p: write_ns(p, "formats.3d", "Zorvik.Gis.Formats.3D", "0123ABCD"),
     ["attribute name '3d' is no identifier"]),
    (rename("formats.csv", "Zorvik.Gis.Formats.Gml"), ["namespace Zorvik.Gis.Formats.Gml is defined twice"]),
])
def test_validator_rejects_module_faults(model_copy, change, expected):
    change(model_copy)
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    for text in expected:
        assert text in r.stderr, r.stderr


@pytest.mark.parametrize("data, expected", [
    ({"namespace": "Zorvik.Gis.Formats.Csv", "types": []}, "formats.csv.json: missing 'module_hash'"),
    ({"namespace": ["Zorvik"], "module_hash": "BBAB6EBB", "types": []}, "formats.csv.json: namespace ['Zorvik'] is no"),
])
def test_loader_refuses_malformed_module_files(model_copy, data, expected):
    (model_copy / "formats.csv.json").write_text(json.dumps(data))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "model error: model: " + expected in r.stderr, r.stderr


def test_validator_reads_the_tree_figures_from_the_counts(model_copy):
    f = model_copy / "counts.json"
    counts = json.loads(f.read_text())
    counts["root_children"] = counts["root_children"][::-1]
    del counts["leaf_modules"]
    f.write_text(json.dumps(counts))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "counts.json: missing 'leaf_modules'" in r.stderr
    counts["leaf_modules"] = 67
    f.write_text(json.dumps(counts))
    r = run(VALIDATE, "--model", str(model_copy))
    assert r.returncode == 1
    assert "root_children: ['common', 'epsg'," in r.stderr and "expected ['topology', " in r.stderr
