"""zorvik.gis.labeling and zorvik.gis.labeling.line: labels, positions, tetragons, the placer and
the index; measured lines, symbol tetragons and the line placers. The modules' own rules, against
scripted stand-in answers."""

import gc
import sys

import pytest

from support import Sized, exact, wrap

LAB = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Labeling."
LINE = LAB + "WrpNs_Line."
LABEL = LAB + "WrpCs_Label_4DADCCC0"
PLACED = LAB + "WrpCs_PlacedLa_8284A69D"
PLACER = LAB + "WrpCs_LabelsPl_DF99156D"
INDEX = LAB + "WrpCs_LabelsIn_B8F2321E"
MEASURED = LINE + "WrpCs_Measured_19E613CB"
COMPOUND = LINE + "WrpCs_Compound_CDBD1F6D"
CURVED = LINE + "WrpCs_CurvedLi_2F5F87B2"
PARALLEL = LINE + "WrpCs_Parallel_7F4E36B7"
ALONG = LINE + "WrpCs_IAlongLi_BE74E2E5"
STRAIGHT = LINE + "WrpCs_Straight_AE00D82F"

LABELING_TYPES = ["ILabelStyle", "Label", "LabelPosition", "LabelPositionIntersector", "LabelsIndex",
                  "LabelsPlacer", "PlacedLabel", "SimpleLabelPosition", "Tetragon"]
LINE_TYPES = ["CompoundLabelPosition", "CurvedLinePlacer", "IAlongLinePlacer", "LineGeometryUtils",
              "LinePlacerContext", "MeasuredLine", "MeasuredLineSegment", "ParallelLinePlacer", "StraightenSegments",
              "SymbolTetragon"]


@pytest.fixture
def lab(clr):
    return clr.gis.labeling


def test_module_types_and_marks(clr, lab):
    line = lab.line
    for module, names, ns in ((lab, LABELING_TYPES, "Zorvik.Gis.Labeling."),
                              (line, LINE_TYPES, "Zorvik.Gis.Labeling.Line.")):
        assert [k for k, v in vars(module).items() if isinstance(v, type)] == names
        for name in names:
            t = getattr(module, name)
            own = vars(t)
            assert own["_zorvik_clr_host"] is (Ellipsis if name == "Tetragon" else None), name
            assert own["_zorvik_clr_castable_obj"] is None
            assert clr.tt.find_registered(ns + name) is t
            marks = {line.IAlongLinePlacer} if name in ("CurvedLinePlacer", "ParallelLinePlacer") else None
            assert own.get("_additional_interfaces") == marks and own.get("_implicit_interfaces") == marks, name
    assert list(vars(lab))[:6] == ["__name__", "__doc__", "__package__", "__loader__", "__spec__", "line"]
    assert lab.__path__ == [] and lab.__package__ == "zorvik.gis.labeling"
    assert line.__package__ == "zorvik.gis.labeling" and not hasattr(line, "__path__")
    assert lab.SimpleLabelPosition.__base__ is line.CompoundLabelPosition.__base__ is lab.LabelPosition
    for t in (lab.ILabelStyle, lab.LabelPosition, lab.LabelPositionIntersector, line.IAlongLinePlacer,
              line.LineGeometryUtils):
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    assert lab.LabelPositionIntersector._is_assignable(lab.Label(None, None, None, 0)) is False


def test_overload_sets(clr, lab):
    lab.LabelsPlacer(0, 1, x_max=2, y_max=3)
    lab.LabelsPlacer(clr.gis.common.BoundingRectangle())
    lab.LabelsPlacer(None)
    with pytest.raises(TypeError) as e:
        lab.LabelsPlacer(1, 2)
    assert len(e.value.args[0]) == 2
    lab.Tetragon()
    lab.Tetragon(clr.gis.common.Rectangle(), 30)
    lab.Tetragon(1, 2, 3, 4, 5)
    with pytest.raises(TypeError) as e:
        lab.Tetragon(clr.gis.common.Rectangle())
    assert len(e.value.args[0]) == 3
    placer = lab.LabelsPlacer(None)
    placer.add_label_to_place(None)
    placer.add_label_to_place("text", None, [None])
    with pytest.raises(TypeError) as e:
        placer.add_label_to_place("text", None)
    assert len(e.value.args[0]) == 2
    assert clr.args("ctor_000_LabelsPlacer") == ["0, 1, 2, 3"]
    assert clr.args("ctor_001_LabelsPlacer") == ["Zorvik.Gis.Common.BoundingRectangle", "null", "null"]
    assert [a.split(", ", 1)[1] for a in clr.args("call_000_AddLabelToPlace")] == ["null"]
    assert [a.split(", ", 1)[1] for a in clr.args("call_001_AddLabelToPlace")] == ['"text", 0:null, 2:py']
    assert [c for c in clr.calls("ctor_002_Tetragon")]


def test_value_and_class_parameters(clr, lab):
    t = lab.Tetragon()
    for call in (lambda: t.intersects(None), lambda: t.translate(None),
                 lambda: lab.SimpleLabelPosition(None, 0, 0)):
        with pytest.raises(TypeError, match="^can't build (Tetragon|Coordinate|Rectangle) value from 'NoneType'$"):
            call()
    clr.script(LAB + "WrpCs_Tetragon_8312B58E", "call_000_Translate", object_type="Zorvik.Gis.Labeling.Tetragon",
               struct=True)
    moved = t.translate(clr.gis.common.Coordinate())
    assert type(moved) is lab.Tetragon and moved is not t
    index = lab.LabelsIndex()
    index.add_label(None)
    assert index.has_intersections(position=None) is False
    assert lab.LabelPositionIntersector.intersects(None, position2=None) is False
    with pytest.raises(TypeError, match=exact("can't build LabelPosition value from 'zorvik.gis.labeling.Tetragon'")):
        index.has_intersections(t)
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        lab.PlacedLabel(None, 2 ** 31)
    with pytest.raises(TypeError):
        lab.LabelsIndex(None)
    with pytest.raises(TypeError):
        lab.LabelsPlacer(None).place_labels(None)


def test_results_of_the_declared_types(clr, lab):
    from zorvik.gis._wrpgen._generic import _IterableWrapper_8284A69D, _IReadOnlyListWrapper_7C72DEFA
    placed = lab.PlacedLabel(None, 0)
    clr.script(PLACED, "get_Position", object_type="Zorvik.Gis.Labeling.SimpleLabelPosition")
    assert type(placed.position) is lab.LabelPosition
    clr.script(LABEL, "get_Style", object_type="Standin.Style", assignable=["Zorvik.Gis.Labeling.ILabelStyle"])
    label = lab.Label("a", None, [], 1)
    assert type(label.style) is lab.ILabelStyle
    clr.script(LABEL, "get_PossiblePositions", object_type="Standin.Collection")
    assert type(label.possible_positions) is _IReadOnlyListWrapper_7C72DEFA
    clr.script(PLACER, "call_000_PlaceLabels", object_type="Standin.Collection")
    assert type(lab.LabelsPlacer(None).place_labels()) is _IterableWrapper_8284A69D
    clr.script(INDEX, "get_Labels", None)
    assert lab.LabelsIndex().labels is None
    with pytest.raises(AttributeError):
        label.text = "b"
    with pytest.raises(AttributeError):
        del placed.position


# Python-held collections .NET keeps and hands back: the very object, released with its owner.
KEPT = [
    ("Label.possible_positions", LABEL, "ctor_000_Label", "get_PossiblePositions", "PossiblePositions",
     lambda lab, c: lab.Label("a", None, c, 1), lambda o: o.possible_positions, lambda lab: []),
    ("MeasuredLine.line", MEASURED, "ctor_000_MeasuredLine", "get_Line", "Line",
     lambda lab, c: lab.line.MeasuredLine(c), lambda o: o.line, lambda lab: (None, None)),
    ("CompoundLabelPosition.parts", COMPOUND, "ctor_000_CompoundLabelPosition", "get_Parts", "Parts",
     lambda lab, c: lab.line.CompoundLabelPosition(c, 1.5), lambda o: o.parts, lambda lab: [None]),
]


@pytest.mark.parametrize("name, interop, ctor, getter, slot, make, read, items", KEPT, ids=[k[0] for k in KEPT])
def test_collections_kept_by_net_come_back_as_themselves(clr, lab, name, interop, ctor, getter, slot, make, read,
                                                         items):
    held = items(lab)
    base = sys.getrefcount(held)
    clr.script(interop, ctor, keep=slot)
    clr.script(interop, getter, kept=slot)
    owner = make(lab, held)
    assert read(owner) is held and read(owner) is held
    assert sys.getrefcount(held) == base + 1
    del owner
    gc.collect()
    assert sys.getrefcount(held) == base


def test_measured_line_and_segments(clr, lab):
    line = lab.line
    m = line.MeasuredLine([clr.gis.common.Coordinate()])
    line.MeasuredLine(None)
    for bad in ((c for c in []), 5):
        with pytest.raises(TypeError, match="^can't build IReadOnlyList value from '(generator|int)'$"):
            line.MeasuredLine(bad)
    clr.script(MEASURED, "call_000_GetSegmentIndex", 3)
    assert m.get_segment_index(2) == 3
    line.MeasuredLineSegment(None, 0, 1)
    with pytest.raises(OverflowError):
        line.MeasuredLineSegment(m, 0, 2 ** 31)
    with pytest.raises(TypeError, match=exact("can't build MeasuredLine value from 'list'")):
        line.StraightenSegments([])
    assert line.SymbolTetragon(1, 2, 3, 4, 5, 6).translate(clr.gis.common.Coordinate()) is None
    geo = line.LineGeometryUtils
    clr.script(LINE + "WrpCs_LineGeom_60587B92", "call_000_Angle", 0.25)
    assert geo.angle(clr.gis.common.Coordinate(1, 1), start=clr.gis.common.Coordinate()) == 0.25
    geo.find_line_circle_intersection(charter_start=clr.gis.common.Coordinate(), diameter=1,
                                      segment_start=clr.gis.common.Coordinate(), segment_end=clr.gis.common.Coordinate())
    assert clr.args("call_000_Angle") == ["1:Zorvik.Gis.Common.Coordinate, 1:Zorvik.Gis.Common.Coordinate"]
    assert clr.args("ctor_000_MeasuredLineSegment") == ["null, 0, 1"]


def test_placers_and_context(clr, lab):
    line = lab.line
    context = line.LinePlacerContext()
    context.candidates_limit = 3
    assert context.candidates_limit == 3.0 and type(context.candidates_limit) is float
    with pytest.raises(TypeError):
        line.LinePlacerContext(None)
    line.CurvedLinePlacer(None, None)
    line.CurvedLinePlacer(context, [1.0, 2.0])
    line.CurvedLinePlacer(context, (1.0,))
    with pytest.raises(TypeError, match=exact("can't build Array value from 'generator'")):
        line.CurvedLinePlacer(context, (x for x in [1.0]))
    line.ParallelLinePlacer(context, True)
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        line.ParallelLinePlacer(context, 1)
    with pytest.raises(TypeError, match=exact("can't build LinePlacerContext value from 'int'")):
        line.ParallelLinePlacer(1, True)
    assert [a.split(", ", 1)[1] for a in clr.args("ctor_000_CurvedLinePlacer")] == ["0:null", "2:py", "3:py"]


def placers(clr, lab):
    line = lab.line
    yield CURVED, line.CurvedLinePlacer(None, None)
    yield PARALLEL, line.ParallelLinePlacer(None, False)
    yield ALONG, wrap(clr, line.IAlongLinePlacer, "Standin.Placer")


def test_accumulate_candidates_fills_a_list_only(clr, lab):
    """The candidates .NET adds go into the collection passed: a list or a .NET list. A tuple or
    another sequence would drop them, so it is refused before .NET is called."""
    coordinates = [clr.gis.common.Coordinate()]
    for interop, placer in placers(clr, lab):
        candidates = []
        placer.accumulate_candidates(candidates, coordinates)
        placer.accumulate_candidates(None, line=None)
        placer.accumulate_candidates(candidates=[lab.SimpleLabelPosition(clr.gis.common.Rectangle(), 0, 0)],
                                     line=(clr.gis.common.Coordinate(),))
        for refused in ((), (None,), Sized([None]), (x for x in []), 1):
            with pytest.raises(TypeError, match="^can't build List value from '%s'$" % type(refused).__name__):
                placer.accumulate_candidates(refused, coordinates)
        with pytest.raises(TypeError, match=exact("can't build IReadOnlyList value from 'generator'")):
            placer.accumulate_candidates(candidates, (c for c in coordinates))
        calls = [c for c in clr.standin.call_log() if c == interop + ".call_000_AccumulateCandidates"]
        assert len(calls) == 3, interop
        assert [a.split(", ", 1)[1] for a in clr.args("call_000_AccumulateCandidates")[-3:]] == \
            ["2:py, 2:py", "0:null, 0:null", "2:py, 2:py"]
