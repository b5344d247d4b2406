"""Spatial indexes and joins against the stand-in: the open groups of the R-tree and QIX tree
chosen by their arguments, their results typed by the registry and the declaration, the
context-manager pair, the option classes, the join options with the list .NET keeps, the
joins of VectorLayer typed by their options, and the deletion error each namespace states."""

import pytest

from support import exact

I = "Zorvik.Gis.Indexing."
J = "Zorvik.Gis.Relationship.Joins."
RTREE = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Indexing.WrpNs_RTree.WrpCs_RTree_C591B95E"
QIX = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Indexing.WrpNs_QixTree.WrpCs_QixTree_25A027E3"


@pytest.fixture
def ix(clr):
    clr.standin.clear_arg_log()
    return clr.gis.indexing


def path(clr):
    return clr.tt.gn_wrap(clr.gis.common.AbstractPathInternal, clr.new("Zorvik.Gis.Common.LocalFilePath"))


def test_index_modules(clr, ix):
    assert ix.__path__ == [] and ix.__package__ == "zorvik.gis.indexing"
    for child in ("bplustree", "qixtree", "rtree"):
        assert getattr(ix, child).__package__ == "zorvik.gis.indexing"
    assert [(m.name, int(m)) for m in ix.ValuesFilterType][-2:] == [("EQUAL", 4), ("NOT_EQUAL", 5)]
    for t in (ix.rtree.RTree, ix.qixtree.QixTree):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    e = ix.IndexingException("m")
    assert not isinstance(e, BaseException) and type(ix.IndexingException(None)) is ix.IndexingException


def test_rtree_open_overloads_by_arguments(clr, ix):
    rt = ix.rtree
    clr.script(RTREE, "call_000_Open", object_type=I + "RTree.RTree")
    clr.script(RTREE, "call_001_Open", object_type=I + "RTree.RTree")
    clr.script(RTREE, "call_002_Open", None)
    p, options = path(clr), rt.RTreeOptions()
    clr.standin.clear_arg_log()
    assert type(rt.RTree.open(p, 8)) is rt.RTree
    assert type(rt.RTree.open("f.idx", options)) is rt.RTree
    assert rt.RTree.open(p, options) is None and rt.RTree.open(path=None, options=None) is None
    assert clr.args("call_000_Open") == ["Zorvik.Gis.Common.LocalFilePath, 8"]
    assert clr.args("call_001_Open") == ['"f.idx", ' + I + "RTree.RTreeOptions"]
    assert clr.args("call_002_Open") == ["Zorvik.Gis.Common.LocalFilePath, " + I + "RTree.RTreeOptions", "null, null"]
    with pytest.raises(TypeError) as e:
        rt.RTree.open("f.idx", 8)
    assert len(e.value.args[0]) == 3
    with pytest.raises(TypeError) as e:
        rt.RTree.open(ix.qixtree.QixTreeOptions(), 8)
    assert "can't build AbstractPathInternal value from 'zorvik.gis.indexing.qixtree.QixTreeOptions'" in e.value.args[0][0]


@pytest.mark.parametrize("tree, host, member, args", [
    ("rtree", RTREE, "WhereIntersects", "where_intersects"),
    ("qixtree", QIX, "WhereIntersectsCandidates", "where_intersects_candidates"),
])
def test_index_queries_give_lists_of_ids_and_dispose(clr, ix, tree, host, member, args):
    t = getattr(ix, tree)
    cls = t.RTree if tree == "rtree" else t.QixTree
    index = clr.tt.gn_wrap(cls, clr.new(I + ("RTree.RTree" if tree == "rtree" else "QixTree.QixTree")))
    clr.script(host, "call_000_" + member, object_type="System.Collections.Generic.List`1[System.Int32]")
    with index as same:
        assert same is index
        ids = getattr(index, args)(None)
        assert type(ids).__name__ == "_ListWrapper_A4A29720"
        with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
            index.nearest_candidate_to(None)
    assert len([c for c in clr.standin.call_log() if c.endswith(".Dispose")]) == 1
    clr.script(host, "call_000_" + member, None)
    assert getattr(index, args)(None) is None


def test_option_classes_read_and_write_net(clr, ix):
    for options, names in ((ix.rtree.RTreeOptions(), ("max_values_per_node", "cache_size", "dirty_nodes_capacity")),
                           (ix.bplustree.BPlusTreeOptions(), ("max_values_per_node", "cache_size")),
                           (ix.qixtree.QixTreeOptions(), ("cache_size",))):
        for i, name in enumerate(names):
            setattr(options, name, 10 + i)
            assert getattr(options, name) == 10 + i
            with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
                setattr(options, name, 2 ** 31)
            with pytest.raises(TypeError, match=exact("elements removing not supported")):
                delattr(options, name)
    with pytest.raises(TypeError):
        ix.rtree.RTreeOptions(1)


# ---- joins -------------------------------------------------------------------------------------------

def test_join_options_keep_the_python_list(clr):
    joins = clr.gis.relationship.joins
    o = joins.JoinOptions()
    names = ["a", "b"]
    o.join_attribute_names = names
    assert o.join_attribute_names is names
    o.join_attribute_names = ("c",)
    assert o.join_attribute_names == ("c",)
    with pytest.raises(TypeError, match=exact("can't build List value from 'str'")):
        o.join_attribute_names = "ab"
    with pytest.raises(TypeError, match=exact("can't build List value from 'int'")):
        o.join_attribute_names = 5
    o.join_attribute_name = None
    g = joins.JoinByGeometryOptions()
    g.radius = 2
    assert g.radius == 2.0 and type(g.radius) is float
    with pytest.raises(TypeError, match=exact("numeric argument expected, got 'bool'")):
        g.radius = True
    for obj, name in ((o, "join_attribute_names"), (o, "joined_attributes_prefix"), (g, "radius")):
        with pytest.raises(TypeError, match=exact("elements removing not supported")):
            delattr(obj, name)
    assert clr.gis.relationship.__path__ == [] and joins.__package__ == "zorvik.gis.relationship"


def test_layer_joins_take_their_own_options(clr):
    gis, joins = clr.gis, clr.gis.relationship.joins
    layer = clr.tt.gn_wrap(gis.VectorLayer, clr.new("Zorvik.Gis.VectorLayer"))
    clr.standin.clear_arg_log()
    layer.join(None, joins.JoinOptions())
    layer.join_by_geometry(layer, joins.JoinByGeometryOptions())
    assert clr.args("call_000_Join") == ["Zorvik.Gis.VectorLayer, null, " + J + "JoinOptions"]
    assert clr.args("call_000_JoinByGeometry") == [
        "Zorvik.Gis.VectorLayer, Zorvik.Gis.VectorLayer, " + J + "JoinByGeometryOptions"]
    with pytest.raises(TypeError, match=exact("can't build JoinOptions value from 'zorvik.gis.relationship.joins.JoinByGeometryOptions'")):
        layer.join(layer, joins.JoinByGeometryOptions())
    with pytest.raises(TypeError, match=exact("can't build JoinByGeometryOptions value from 'zorvik.gis.relationship.joins.JoinOptions'")):
        layer.join_by_geometry(layer, options=joins.JoinOptions())


def test_earlier_namespaces_keep_value_error_on_deletion(clr):
    geometries = clr.gis.geometries
    s = clr.tt.gn_wrap(geometries.CircularString, clr.new("Zorvik.Gis.Geometries.CircularString"))
    with pytest.raises(ValueError, match=exact("elements removing not supported")):
        del s.has_m
