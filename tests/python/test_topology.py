"""The topology modules against the stand-in: enumerations and the module tree, read-only
collections as member types (with a Python list as the oracle), chains and edges as read-only
lists of coordinates, the node map's read-only collection surface, edge-end stars as unbounded
indexers, the by-reference layout of the area-label check, the pattern holder of the
intersection matrix and the property deletion error."""

import pytest

from support import COORDINATE, GENERIC, LATE, LATE_MESSAGE, exact, int32_message, new_collection

T = "Zorvik.Gis.Topology."
G = T + "Graph."
GEOMETRY = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Topology_EF88FE1E"
TREE = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Containm_20EC7086"
TREE_NODE = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Containm_604FE355"
MATRIX = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpCs_Intersec_EAD870D2"
GRAPH = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_PlanarGr_5AC98684"
NODE_MAP = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_NodeMap_32D215C6"
EDGE_END = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_EdgeEnd_320151C8"
MODIFIED = exact("the collection was modified during the operation")
HOLDER = "argument should be empty list or list contains default value, not '%s'"


@pytest.fixture
def topo(clr):
    clr.standin.clear_arg_log()
    return clr.gis.topology


def wrap(clr, type_, net_type, handles=()):
    """A wrapper of `type_` over a new stand-in object of `net_type` holding `handles`."""
    return clr.tt.gn_wrap(type_, new_collection(clr, handles, net_type))


def items(clr, net_type, tags, struct=False):
    return [None if t is None else clr.new(net_type, text=t, struct=struct) for t in tags]


def texts(xs):
    return [None if x is None else str(x) for x in xs]


# ---- module tree and enumerations ------------------------------------------------------------

def test_module_tree_and_enumerations(clr, topo):
    assert topo.__path__ == [] and topo.__package__ == "zorvik.gis.topology"
    for child in ("algorithms", "buffer", "graph"):
        sub = getattr(topo, child)
        assert sub.__name__ == "zorvik.gis.topology." + child and sub.__package__ == "zorvik.gis.topology"
        assert not hasattr(sub, "__path__")
    assert topo.Location(3) is topo.Location.INTERIOR
    assert topo.Orientation.COUNTER_CLOCKWISE == topo.IntersectionType.SEGMENT_WITH_POINT == 2
    d = topo.IntersectionMatrixDimension
    assert d(14) is d.ANY_DIMENSION and d(15) is d.IRRELEVANT
    assert topo.graph.OverlayCode(2) is topo.graph.OverlayCode.DIFFERENCE
    assert [m.name for m in topo.buffer.BufferJoinStyle] == ["ROUND", "MITER"]


def test_matrix_cells_take_members_only(clr, topo):
    m = topo.IntersectionMatrix()
    d, loc = topo.IntersectionMatrixDimension, topo.Location
    both = d.POINT_DIMENSION | d.LINE_DIMENSION
    assert type(both) is d and both == 6
    m.set(loc.INTERIOR, loc.BOUNDARY, both)
    assert clr.args("call_000_Set") == [T + "IntersectionMatrix, 3, 2, 6"]
    with pytest.raises(TypeError, match=exact("can't build Location value from 'int'")):
        m.get(1, loc.EXTERIOR)
    with pytest.raises(TypeError, match=exact("can't build IntersectionMatrixDimension value from 'int'")):
        m.set_at_least(loc.INTERIOR, loc.INTERIOR, 6)
    clr.script(MATRIX, "call_000_Get", 12)
    got = m.get(loc.INTERIOR, loc.EXTERIOR)
    assert type(got) is d and got == d.LINE_DIMENSION | d.AREA_DIMENSION


@pytest.mark.parametrize("holder, logged, after", [
    ([], "null", ["out"]),
    ([None], "null", ["out"]),
    (["T*F", 7], '"T*F"', ["out", 7]),
])
def test_pattern_holder_gets_the_message(clr, topo, holder, logged, after):
    clr.script(MATRIX, "call_000_IsValidPattern", False)
    clr.script(MATRIX, "call_000_IsValidPattern.out", "bad pattern")
    assert topo.IntersectionMatrix.is_valid_pattern("T*F**", holder) is False
    assert holder == ["bad pattern" if x == "out" else x for x in after]
    assert clr.args("call_000_IsValidPattern") == ['"T*F**", ' + logged]


def test_pattern_holder_refused_or_untouched_on_error(clr, topo):
    for bad in ((), "x", type("L", (list,), {})()):
        with pytest.raises(TypeError, match=exact(HOLDER % type(bad).__name__)):
            topo.IntersectionMatrix.is_valid_pattern("T", bad)
    assert clr.calls("call_000_IsValidPattern") == []
    clr.script(MATRIX, "call_000_IsValidPattern", True, throw_after=LATE)
    clr.script(MATRIX, "call_000_IsValidPattern.out", "lost")
    holder = ["kept"]
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        topo.IntersectionMatrix().is_valid_pattern(None, holder)
    assert holder == ["kept"]


# ---- read-only collections as member types ------------------------------------------------------

COLLECTION_MEMBERS = [
    # (owner, property, interop type of the owner, delegate, result type, element type, value type)
    ("TopologyGeometry", "exterior_rings", GEOMETRY, "get_ExteriorRings", "_IReadOnlyColWrapper_B9CAA82D",
     T + "Chain", False),
    ("TopologyGeometry", "interior_rings", GEOMETRY, "get_InteriorRings", "_IReadOnlyColWrapper_B9CAA82D",
     T + "Chain", False),
    ("TopologyGeometry", "lines", GEOMETRY, "get_Lines", "_IReadOnlyColWrapper_B9CAA82D", T + "Chain", False),
    ("TopologyGeometry", "points", GEOMETRY, "get_Points", "_IReadOnlyColWrapper_62BB5C86", COORDINATE, True),
    ("ContainmentTree", "top_level_nodes", TREE, "get_TopLevelNodes", "_IReadOnlyColWrapper_604FE355",
     T + "ContainmentTreeNode", False),
    ("ContainmentTreeNode", "children", TREE_NODE, "get_Children", "_IReadOnlyColWrapper_604FE355",
     T + "ContainmentTreeNode", False),
]


def owner_of(clr, topo, name):
    if name == "TopologyGeometry":
        return topo.TopologyGeometry()
    if name == "ContainmentTree":
        return topo.ContainmentTree([])
    return clr.tt.gn_wrap(topo.ContainmentTreeNode, clr.new(T + "ContainmentTreeNode"))


@pytest.mark.parametrize("owner, prop, interop, delegate, result, element, struct", COLLECTION_MEMBERS,
                         ids=[r[1] + "-" + r[0] for r in COLLECTION_MEMBERS])
def test_read_only_collection_members_follow_a_python_list(clr, topo, owner, prop, interop, delegate, result,
                                                           element, struct):
    oracle = ["b", "a", "b"] if struct else ["b", None, "b", "a"]
    handles = items(clr, element, oracle, struct)
    clr.script(interop, delegate, object_type="Standin.Collection", items=handles)
    for h in handles:
        if h is not None:
            clr.standin.release(h)
    c = getattr(owner_of(clr, topo, owner), prop)
    assert type(c).__name__ == result
    assert len(c) == c.length == len(oracle)
    got = list(c)
    assert texts(got) == oracle
    assert all(x is None or type(x).__name__ == element.rsplit(".", 1)[1] for x in got)
    assert texts(c.copy()) == oracle and texts(c * 2) == oracle * 2 and c * -1 == []
    assert texts(c + ["x"])[:-1] == oracle and (c + ["x"])[-1] == "x"
    for x in got:
        if x is not None:
            assert x in c and c.contains(x) and c.count(x) == oracle.count(str(x))
    with pytest.raises(TypeError, match=exact("can't build %s value from 'int'" % element.rsplit(".", 1)[1])):
        1 in c
    with pytest.raises(TypeError):
        c[0]
    assert getattr(owner_of(clr, topo, owner), prop) is not c  # built at each read


def test_read_only_collection_member_null_and_failure(clr, topo):
    g = topo.TopologyGeometry()
    clr.script(GEOMETRY, "get_Lines", None)
    assert g.lines is None
    clr.script(GEOMETRY, "get_Lines", object_type="Standin.Collection", throw_after=LATE)
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        g.lines
    with pytest.raises(AttributeError):
        g.lines = []


# ---- chains and edges: read-only lists of coordinates ---------------------------------------------

@pytest.fixture(params=["Chain", "Edge"])
def chain_type(request, topo):
    return (topo.Chain, T + "Chain") if request.param == "Chain" else (topo.graph.Edge, G + "Edge")


def test_chains_and_edges_read_as_lists_of_coordinates(clr, topo, chain_type):
    type_, net = chain_type
    oracle = ["a", "b", "c", "b"]
    x = wrap(clr, type_, net, items(clr, COORDINATE, oracle, struct=True))
    assert isinstance(x, topo.Chain) and len(x) == x.length == 4
    assert texts(x) == oracle and texts(x.copy()) == oracle
    for key in (0, -1, slice(1, 3), slice(None, None, -1), slice(3, 1)):
        got = x[key]
        assert (texts(got) if isinstance(key, slice) else str(got)) == (oracle[key] if isinstance(key, slice)
                                                                         else oracle[key])
    with pytest.raises(IndexError, match=exact("list index out of range")):
        x[4]
    with pytest.raises(OverflowError, match=int32_message(2147483648)):
        x[2147483648]
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        x["a"]
    b = x[1]
    assert b in x and x.index(b) == 1 and x.index(b, 2) == 3 and x.count(b) == 2
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
        None in x
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        x + 1
    assert texts(x + [])[:4] == oracle and 0 * x == []
    with pytest.raises(TypeError):
        x[0] = b


def test_chain_constructor_overloads(clr, topo):
    c = wrap(clr, topo.Chain, T + "Chain", items(clr, COORDINATE, ["a"], struct=True))
    clr.standin.clear_arg_log()
    topo.Chain([])
    topo.Chain(c)
    topo.Chain(other=c)
    topo.Chain(None)
    assert clr.args("ctor_000_Chain") == ["2:py", "0:" + T + "Chain", "0:null"]
    assert clr.args("ctor_002_Chain") == [T + "Chain"]
    for bad in (5, (i for i in ())):
        with pytest.raises(TypeError) as e:
            topo.Chain(bad)
        assert len(e.value.args[0]) == 3
    assert clr.calls("ctor_001_Chain") == []


# ---- node map: the read-only collection surface of its nodes ------------------------------------

def node_map(clr, topo, oracle):
    return wrap(clr, topo.graph.NodeMap, G + "NodeMap", items(clr, G + "Node", oracle))


def test_node_map_surface_follows_a_python_list(clr, topo):
    oracle = ["n1", "n2", "n1"]
    m = node_map(clr, topo, oracle)
    assert len(m) == m.length == 3
    nodes = list(m)
    assert texts(nodes) == oracle and all(type(n) is topo.graph.Node for n in nodes)
    assert texts(m.copy()) == oracle and texts(m * 2) == oracle * 2 and m * 0 == []
    assert texts(m + (1,))[:3] == oracle and (m + [1])[3] == 1
    for n in nodes:
        assert n in m and m.contains(n) and m.count(n) == oracle.count(str(n))
    with pytest.raises(TypeError, match=exact("can't build Node value from 'int'")):
        1 in m
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        m + 1
    with pytest.raises(TypeError):
        m[0]
    assert [k for k in ("index", "count", "copy", "contains", "length") if hasattr(m, k)] == [
        "count", "copy", "contains", "length"]


@pytest.mark.parametrize("bias", [1, -1])
def test_node_map_count_mismatch_reads_as_a_modified_collection(clr, topo, bias):
    m = node_map(clr, topo, ["n1", "n2"])
    clr.standin.set_length_bias(GENERIC + "SiApiCntReadOnlyCollection_E66332DD", bias)
    for operation in (lambda: m.copy(), lambda: m * 2, lambda: m + []):
        with pytest.raises(ValueError, match=MODIFIED):
            operation()


def test_node_map_get_node_at_group(clr, topo):
    m = node_map(clr, topo, [])
    clr.script(NODE_MAP, "call_000_GetNodeAt", object_type=G + "Node", text="at")
    assert str(m.get_node_at(1, 2.5)) == "at"
    c = wrap(clr, topo.Chain, T + "Chain", items(clr, COORDINATE, ["p"], struct=True))[0]
    clr.script(NODE_MAP, "call_001_GetNodeAt", None)
    assert m.get_node_at(c) is None and m.get_node_at(coordinate=c) is None
    assert clr.args("call_000_GetNodeAt") == [G + "NodeMap, 1, 2.5"]
    with pytest.raises(TypeError) as e:
        m.get_node_at(1.0)
    assert len(e.value.args[0]) == 2


# ---- edge-end stars: unbounded indexers with a count ------------------------------------------------

def star(clr, topo, oracle):
    s = wrap(clr, topo.graph.EdgeEndStar, G + "EdgeEndStar", items(clr, G + "EdgeEnd", oracle))
    clr.standin.clear_arg_log()
    return s


def test_edge_end_star_reads_until_net_reports_the_end(clr, topo):
    s = star(clr, topo, ["e0", "e1", "e2"])
    assert [str(s[i]) for i in range(3)] == ["e0", "e1", "e2"] and type(s[0]) is topo.graph.EdgeEnd
    assert texts(list(s)) == ["e0", "e1", "e2"] and texts(s[0:2]) == ["e0", "e1"] and s[2:2] == []
    for key in (3, -1):
        with pytest.raises(IndexError, match=exact("list index out of range")):
            s[key]
    assert clr.args("btp_SqGetItem")[-2:] == ["3", "2147483646"]
    with pytest.raises(OverflowError, match=int32_message(2147483648)):
        s[2 ** 31]
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        s["a"]
    with pytest.raises(TypeError):
        len(s)
    with pytest.raises(TypeError):
        s[0] = None


def test_edge_end_star_members(clr, topo):
    s = star(clr, topo, [])
    star_host = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Topology.WrpNs_Graph.WrpCs_EdgeEndS_E676337E"
    clr.script(star_host, "get_Count", 3)
    assert s.count == 3
    end = clr.new(G + "EdgeEnd", text="e")
    clr.script(star_host, "call_000_EnumerateClockwiseFrom", object_type="Standin.Collection", items=[end])
    clr.standin.release(end)
    got = s.enumerate_clockwise_from(None)
    assert type(got).__name__ == "_IterableWrapper_320151C8"
    assert texts(got) == ["e"] and clr.args("call_000_EnumerateClockwiseFrom") == [G + "EdgeEndStar, null"]


# ---- the area-label check: by-reference slots interleaved, one release slot last --------------

def graph(clr, topo):
    g = clr.tt.gn_wrap(topo.graph.PlanarGraph, clr.new(G + "PlanarGraph"))
    clr.standin.clear_arg_log()
    return g


def test_area_label_check_without_holders_touches_nothing(clr, topo):
    clr.script(GRAPH, "call_000_IsAreaLabelsConsistent", True)
    assert graph(clr, topo).is_area_labels_consistent() is True
    assert clr.calls("call_001_IsAreaLabelsConsistent") == []


@pytest.mark.parametrize("star_holder, index_holder, logged", [
    ([], [], "null, 0"),
    ([None, "x"], [None, "y"], "null, 0"),
    (["star"], [4], G + "EdgeEndStar, 4"),
])
def test_area_label_check_writes_both_holders(clr, topo, star_holder, index_holder, logged):
    star_holder, index_holder = list(star_holder), list(index_holder)  # the parameters stay as they are
    if star_holder == ["star"]:
        star_holder = [star(clr, topo, [])]
    rest = (star_holder[1:], index_holder[1:])
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent", False)
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent.out", object_type=G + "EdgeEndStar", text="bad")
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent.out2", 9)
    g = graph(clr, topo)
    assert g.is_area_labels_consistent(star_holder, index_holder) is False
    assert type(star_holder[0]) is topo.graph.EdgeEndStar and str(star_holder[0]) == "bad"
    assert index_holder[0] == 9 and (star_holder[1:], index_holder[1:]) == rest
    assert clr.args("call_001_IsAreaLabelsConsistent") == [G + "PlanarGraph, " + logged]


def test_area_label_check_failure_releases_the_handed_star(clr, topo):
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent", True, throw_after=LATE)
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent.out", object_type=G + "EdgeEndStar")
    clr.script(GRAPH, "call_001_IsAreaLabelsConsistent.out2", 9)
    holders = ([], [1])
    with pytest.raises(RuntimeError, match=LATE_MESSAGE):
        graph(clr, topo).is_area_labels_consistent(*holders)
    assert holders == ([], [1])  # the handle in the release slot went back once (fixture ledger)


def test_area_label_check_refuses_a_tuple_in_the_group_list(clr, topo):
    with pytest.raises(TypeError) as e:
        graph(clr, topo).is_area_labels_consistent((), [])
    assert len(e.value.args[0]) == 2 and e.value.args[0][1] == HOLDER % "tuple"
    assert clr.calls("call_001_IsAreaLabelsConsistent") == []


# ---- property deletion -------------------------------------------------------------------------------

def test_deleting_a_property_raises_type_error_and_calls_nothing(clr, topo):
    end = clr.tt.gn_wrap(topo.graph.EdgeEnd, clr.new(G + "EdgeEnd"))
    options = topo.buffer.BufferOptions()
    for obj, name in ((end, "origin"), (options, "join_style"), (options, "miter_limit")):
        with pytest.raises(TypeError, match=exact("elements removing not supported")):
            delattr(obj, name)
    assert [c for c in clr.standin.call_log() if ".set_" in c] == []
    with pytest.raises(TypeError, match=exact("can't build EdgeEndStar value from 'int'")):
        end.origin = 1
    end.origin = None
    assert clr.args("set_Origin") == [G + "EdgeEnd, null"]
    assert clr.calls("get_Origin") == []
