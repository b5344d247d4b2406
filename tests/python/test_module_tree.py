"""The namespace module tree of zorvik.gis: every module created in order below its parent,
package attributes, importable by dotted name, entered into sys.modules only after a successful
import, and held by nothing but the dicts that hold them."""

import glob
import json
import os

import pytest

from support import printed

MODEL_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "model")

ROOT_CHILDREN = ["common", "epsg", "formats", "geotools", "geometries", "imagemetadata", "indexing", "labeling",
                 "painting", "projections", "raster", "relationship", "rendering", "spatialreferencing", "topology"]
FORMATS_CHILDREN = ["bmpw", "csv", "database", "esriascii", "esrijson", "filegdb", "gdal", "geojson", "geojsonseq",
                    "geopackage", "geotiff", "gml", "gpx", "infile", "inmemory", "jpegw", "kml", "mapinfointerchange",
                    "mapinfotab", "osmxml", "pngw", "postgis", "shapefile", "sqlserver", "tiffw", "topojson",
                    "worldfile", "xyztile"]
PACKAGES = {"", "common", "common.formats", "common.formats.mapinfo", "common.formats.mapinfo.tabformat", "formats",
            "formats.database", "formats.kml", "geotools", "indexing", "labeling", "raster", "relationship",
            "rendering", "rendering.formats", "topology"}
SOME_CHILDREN = [
    ("common", ["formats", "io"]),
    ("common.formats", ["dbase", "gdbtable", "mapinfo", "wkb", "wkt", "xml"]),
    ("common.formats.mapinfo", ["graphicalobjects", "interchangeformat", "styling", "tabformat"]),
    ("rendering", ["colorizers", "formats", "labelings", "sld", "symbolizers"]),
    ("rendering.formats", ["bmp", "jpeg", "png", "svg"]),
    ("topology", ["algorithms", "buffer", "graph"]),
    ("labeling", ["line"]),
]


def full(short):
    return "zorvik.gis" + ("." + short if short else "")


def model_modules():
    """Module names of the namespaces the model lists."""
    names = set()
    for path in glob.glob(os.path.join(MODEL_DIR, "*.json")):
        with open(path, encoding="utf-8") as f:
            data = json.load(f)
        if "namespace" in data:
            names.add(data["namespace"].lower())
    return names


# The .NET internal modules below the root, beside the namespace tree.
WRPGEN = ["zorvik.gis._wrpgen", "zorvik.gis._wrpgen._interop", "zorvik.gis._wrpgen._generic"]


def check_tree(tree):
    by_name = {m["name"]: m for m in tree}
    namespace_modules = [m["name"] for m in tree if "._" not in m["name"]]
    assert len(namespace_modules) == 83
    assert set(namespace_modules) == model_modules()
    assert set(WRPGEN) <= set(by_name)
    for m in tree:
        assert m["in_sys"] and m["importlib"], m["name"]
    # depth first, children before the next sibling
    assert namespace_modules.index("zorvik.gis.common.io") < namespace_modules.index("zorvik.gis.epsg")
    assert [c for c in by_name["zorvik.gis"]["children"] if not c.startswith("_")] == ROOT_CHILDREN
    assert by_name["zorvik.gis.formats"]["children"] == FORMATS_CHILDREN
    for short, children in SOME_CHILDREN:
        assert by_name[full(short)]["children"] == children
    for name in namespace_modules:
        m = by_name[name]
        if name[len("zorvik.gis."):] in PACKAGES or name == "zorvik.gis":
            assert (m["package"], m["path"]) == (name, []), name
        else:
            assert (m["package"], m["path"]) == (name.rpartition(".")[0], None), name
            assert m["children"] == [], name


@pytest.mark.parametrize("first", ["zorvik.gis", "zorvik.gis.geometries", "zorvik.gis.common.formats.dbase",
                                   "zorvik.gis.common.formats.mapinfo.tabformat.map"])
def test_whole_tree_after_first_import(run_scenario, first):
    check_tree(printed(run_scenario("module_tree", first), "TREE"))


def test_dotted_imports_in_process(clr):
    import importlib
    import sys
    gis = clr.gis
    import zorvik.gis.geometries
    from zorvik.gis.common.formats import dbase
    from zorvik.gis.rendering.formats import svg
    assert zorvik.gis.geometries is gis.geometries is sys.modules["zorvik.gis.geometries"]
    assert dbase is gis.common.formats.dbase
    assert svg is gis.rendering.formats.svg and svg is not gis.formats
    assert importlib.import_module("zorvik.gis.labeling.line") is gis.labeling.line
    assert gis.painting.__package__ == "zorvik.gis" and not hasattr(gis.painting, "__path__")
    assert dbase.__spec__ is None and dbase.__loader__ is None and dbase.__doc__ is None
    with pytest.raises(ModuleNotFoundError):
        importlib.import_module("zorvik.gis.nosuchmodule")


SIBLING_FAILURE = {"ZORVIK_STANDIN_QUENBY_VERSION": "24.5.2.9"}


@pytest.mark.parametrize("env, missing", [
    (SIBLING_FAILURE, None),
    ({}, ["Zorvik.WrpGen.Interop.ExchangeHost", "InitServices"]),
], ids=["sibling", "clr_host"])
def test_failed_import_leaves_no_module_entries(run_scenario, env, missing):
    r = run_scenario("module_tree_after_failure", missing, env=env)
    assert printed(r, "LEFT") == []
    if missing:
        check_tree(printed(r, "TREE"))


def test_no_module_reference_leaked(run_scenario):
    # _testtypes (the testing build's own module) is also held by its functions
    refs = [r for r in printed(run_scenario("module_tree_references"), "REFS") if r[0] != "zorvik.gis._testtypes"]
    assert len(refs) == 82 + len(WRPGEN)
    assert [r for r in refs if r[1] != r[2]] == []
