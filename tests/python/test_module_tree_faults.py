"""Failures while building the zorvik.gis module tree and entering it into sys.modules, injected by
the testing build (ZORVIK_TEST_INIT_FAULT): the error raised at the failing step and nothing else
wraps it but the import's own error, nothing of the tree is left behind, and the next import
builds the whole tree."""

import pytest

from support import check_failed_step_then_retry, module_error

CASES = [
    # creating a module: the root, a package, a leaf, a leaf deep in the tree
    ("-1003:zorvik.gis", module_error(-1003, "zorvik.gis")),
    ("-1003:zorvik.gis.common.formats", module_error(-1003, "zorvik.gis.common.formats")),
    ("-1003:zorvik.gis.painting", module_error(-1003, "zorvik.gis.painting")),
    ("-1003:zorvik.gis.common.formats.mapinfo.tabformat.map",
     module_error(-1003, "zorvik.gis.common.formats.mapinfo.tabformat.map")),
    # adding a child to its parent: a package to the root's first child, the root's last child, deep
    ("-1002:zorvik.gis.common.formats", module_error(-1002, "zorvik.gis.common", "zorvik.gis.common.formats")),
    ("-1002:zorvik.gis.topology", module_error(-1002, "zorvik.gis", "zorvik.gis.topology")),
    ("-1002:zorvik.gis.rendering.formats.svg",
     module_error(-1002, "zorvik.gis.rendering.formats", "zorvik.gis.rendering.formats.svg")),
    # __package__ / __path__: the root, a package, a leaf
    ("-1022:zorvik.gis", module_error(-1022, "zorvik.gis")),
    ("-1022:zorvik.gis.common.formats.mapinfo", module_error(-1022, "zorvik.gis.common.formats.mapinfo")),
    ("-1022:zorvik.gis.labeling.line", module_error(-1022, "zorvik.gis.labeling.line")),
    # entering the built tree into sys.modules: first, deep, the last entered
    ("-1002:zorvik.gis._testtypes:sys.modules", module_error(-1002, "zorvik.gis", "zorvik.gis._testtypes")),
    ("-1002:zorvik.gis.common.formats.mapinfo.tabformat.map:sys.modules",
     module_error(-1002, "zorvik.gis.common.formats.mapinfo.tabformat",
                  "zorvik.gis.common.formats.mapinfo.tabformat.map")),
    ("-1002:zorvik.gis.topology.graph:sys.modules",
     module_error(-1002, "zorvik.gis.topology", "zorvik.gis.topology.graph")),
    ("-1002:zorvik.gis._wrpgen._generic:sys.modules",
     module_error(-1002, "zorvik.gis._wrpgen", "zorvik.gis._wrpgen._generic")),
]


@pytest.mark.parametrize("fault, error", CASES, ids=[c[0] for c in CASES])
def test_failed_step_then_retry(run_scenario, fault, error):
    check_failed_step_then_retry(run_scenario, fault, error)
