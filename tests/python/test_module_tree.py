"""The namespace module tree of zorvik.gis: every module created in order below its parent,
package attributes, importable by dotted name, entered into sys.modules only after a successful
import, and held by nothing but the dicts that hold them."""

import pytest

from support import WRPGEN, check_tree, printed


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
