"""zorvik.gis.common.formats.mapinfo against the scripted stand-in: the package module and its init
order, the enumerations, columns (with the static get_type in the built-in's place), coordinate
systems, datums, the exception type and the static size fields; the data row interface and the two
file interfaces as read-only sequences and context managers."""

import datetime
import json
import os
import re
import shutil
import sys

import pytest

from support import (NO_CONSTRUCTOR, assert_search_follows, check_enumeration_type, check_with_disposes, exact,
                     host_prefix, int32_message, new_collection, unbound_class_host, wrap)

MODULE = "zorvik.gis.common.formats.mapinfo"
NS = "Zorvik.Gis.Common.Formats.MapInfo."
GO_NS = NS + "GraphicalObjects."
PREFIX = host_prefix("Common", "Formats", "MapInfo")
INTEROP = {"Column": "049D6E78", "CoordinateSystem": "F58FBEB1", "Datum": "135AE437", "IDataRow": "3904285E",
           "IDataRowsFile": "1C3CB0A5", "IGraphcialObjectsFile": "805CC7B3", "MapInfoException": "8F2FFE47",
           "MapInfoSizes": "E66E86ED"}
CLASSES = list(INTEROP)
ENUMS = {
    "ColumnType": [(n, i) for i, n in enumerate(
        ["CHAR", "INTEGER", "SMALL_INTEGER", "LARGE_INTEGER", "DECIMAL", "FLOAT", "DATE", "TIME", "DATE_TIME",
         "LOGICAL"])],
    "UnitId": [("UNKNOWN", -1), ("MILE", 0), ("KILOMETER", 1), ("INCH", 2), ("INTERNATIONAL_FOOT", 3), ("YARD", 4),
               ("MILLIMETER", 5), ("CENTIMETER", 6), ("METER", 7), ("US_SURVEY_FOOT", 8), ("NAUTICAL_MILE", 9),
               ("EMPTY", 13), ("LINK", 30), ("CHAIN", 31), ("ROD", 32), ("DEGREE", 33)],
}
SIZES = ["HEADER_SIZE", "OBJECTS_HEADER", "COORDINATE_HEADER", "UNCOMPRESSED_COORDINATE", "COMPRESSED_COORDINATE",
         "SEGMENT_HEADER", "SEGMENT_HEADER450"]
CASTS = ["_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]
LIST_METHODS = ["index", "count", "copy", "contains", "__enter__", "__exit__", "get_type"] + CASTS
NO_ROW = "can't build IDataRow value from '%s'"


def host(name):
    return PREFIX + name[:8] + "_" + INTEROP[name]


@pytest.fixture
def mi(clr):
    import zorvik.gis.common.formats.mapinfo as mi
    return mi


def calls(clr, name):
    prefix = host(name) + "."
    return [e[len(prefix):] for e in clr.standin.arg_log() if e.startswith(prefix)]


def methods(t):
    return [k for k, v in vars(t).items() if k in ("__enter__", "__exit__") or
            (not k.startswith("__") and callable(v))]


# ---- the module ---------------------------------------------------------------------------------

def test_package_module_order_and_marks(clr, mi):
    assert mi.__package__ == MODULE and mi.__path__ == []
    names = [n for n in vars(mi) if not n.startswith("__")]
    assert names == ["graphicalobjects", "interchangeformat", "styling", "tabformat"] + list(ENUMS) + CLASSES
    for child in names[:4]:
        assert getattr(mi, child).__name__ == MODULE + "." + child
    for name, members in ENUMS.items():
        check_enumeration_type(clr, getattr(mi, name), name, MODULE, members, NS + name)
    interop = clr.gis._wrpgen._interop
    for name in CLASSES:
        t = getattr(mi, name)
        assert clr.tt.find_registered(NS + name) is t
        assert vars(t)["_zorvik_clr_host"] is (Ellipsis if name == "Column" else None)
        assert vars(t)["_zorvik_clr_castable_obj"] is None
        marked = name in ("IDataRowsFile", "IGraphcialObjectsFile")
        for key in ("_additional_interfaces", "_implicit_interfaces"):
            assert vars(t).get(key) == ({interop._IterableWrapper, interop._IDisposableWrapper} if marked else None)
    assert [k for k in vars(mi.MapInfoSizes) if k.isupper()] == SIZES


def test_enumerations(mi):
    assert mi.UnitId(-1) is mi.UnitId.UNKNOWN
    with pytest.raises(ValueError):
        mi.UnitId(10)
    assert list(mi.UnitId)[-1] == 33 and len(mi.ColumnType) == 10


# ---- columns, coordinate systems, datums, sizes -----------------------------------------------------

def test_column_get_type_is_the_static_method(clr, mi):
    assert methods(mi.Column) == ["get_type"] + CASTS
    clr.script(host("Column"), "call_000_GetType", 3)
    assert mi.Column.get_type("Integer") is mi.ColumnType.LARGE_INTEGER
    c = mi.Column()
    assert c.get_type(type_name=None) is mi.ColumnType.LARGE_INTEGER
    assert calls(clr, "Column") == ['call_000_GetType("Integer")', "ctor_000_Column()", "call_000_GetType(null)"]
    with pytest.raises(TypeError):
        c.get_type()
    assert not clr.calls("GetType")  # the object host's type query is never asked


def test_column_properties(clr, mi):
    c = mi.Column()
    c.column_type = mi.ColumnType.LARGE_INTEGER
    assert c.column_type is mi.ColumnType.LARGE_INTEGER
    for prop, value, message in (("column_type", 3, "can't build ColumnType value from 'int'"),
                                 ("name", 5, "can't build String from 'int'"),
                                 ("width", 2 ** 31, "value '2147483648' is out of the INT32 range")):
        with pytest.raises((TypeError, OverflowError), match=exact(message)):
            setattr(c, prop, value)
    c.name = None
    assert calls(clr, "Column")[-1] == "set_Name(%sColumn, null)" % NS


@pytest.mark.parametrize("make, prop, value, error, message", [
    ("Datum", "id", 32768, OverflowError, "value '32768' is out of the INT16 range"),
    ("Datum", "ellipsoid_id", 256, OverflowError, "value '256' is out of the UINT8 range"),
    ("Datum", "has_datum_parameters", 1, TypeError, "can't build bool from 'int'"),
    ("CoordinateSystem", "projection_id", -1, OverflowError, None),
    ("CoordinateSystem", "unit_id", 7, TypeError, "can't build UnitId value from 'int'"),
])
def test_record_setters_refuse(clr, mi, make, prop, value, error, message):
    x = getattr(mi, make)()
    clr.standin.clear_arg_log()
    with pytest.raises(error, match=None if message is None else exact(message)):
        setattr(x, prop, value)
    assert calls(clr, make) == []


def test_record_values(clr, mi):
    d = mi.Datum()
    d.id = -32768
    d.shift_x = 2
    assert d.id == -32768 and d.shift_x == 2.0 and type(d.shift_x) is float
    cs = mi.CoordinateSystem()
    cs.projection_id = 255
    cs.unit_id = mi.UnitId.DEGREE
    assert (cs.projection_id, cs.unit_id) == (255, mi.UnitId.DEGREE)
    assert cs.datum is None and cs.projection_parameters is None
    clr.script(host("CoordinateSystem"), "get_Datum", object_type=NS + "Datum")
    assert type(cs.datum) is mi.Datum


def test_exception_overloads(clr, mi):
    mi.MapInfoException("text")
    mi.MapInfoException()
    assert calls(clr, "MapInfoException") == ['ctor_001_MapInfoException("text")', "ctor_000_MapInfoException()"]
    with pytest.raises(TypeError) as e:
        mi.MapInfoException(1)
    assert type(e.value.args[0]) is list and len(e.value.args[0]) == 2


def test_size_fields_ask_net_each_read(clr, mi):
    clr.script(host("MapInfoSizes"), "getsa_HeaderSize", 512)
    assert mi.MapInfoSizes.HEADER_SIZE == mi.MapInfoSizes().HEADER_SIZE == 512
    clr.script(host("MapInfoSizes"), "getsa_SegmentHeader450", -3)
    assert mi.MapInfoSizes.SEGMENT_HEADER450 == -3
    assert len(clr.calls("getsa_HeaderSize")) == 2
    with pytest.raises(AttributeError):
        mi.MapInfoSizes().HEADER_SIZE = 1


# ---- rows ---------------------------------------------------------------------------------------------

@pytest.mark.parametrize("method, answer, expected", [
    ("is_null", True, True),
    ("read_character", "abc", "abc"),
    ("read_integer", -7, -7),
    ("read_small_integer", -2, -2),
    ("read_large_integer", -2 ** 63, -2 ** 63),
    ("read_decimal", 1.25, 1.25),
    ("read_float", 0.5, 0.5),
    ("read_logical", False, False),
    ("read_date_time", 630822816000000000, datetime.datetime(2000, 1, 1)),
    ("read_date", 630822816000000000 | 1 << 62, datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc)),
    ("read_time", 630822816000000000, datetime.datetime(2000, 1, 1)),
])
def test_row_reads(clr, mi, method, answer, expected):
    row = wrap(clr, mi.IDataRow, NS + "IDataRow")
    clr.script(host("IDataRow"), "call_000_" + "".join(p.capitalize() for p in method.split("_")), answer)
    got = getattr(row, method)(field_index=1)
    assert got == expected and type(got) is type(expected)
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        getattr(row, method)(2 ** 31)


def test_interfaces_refuse_construction_and_reinterpretation(clr, mi):
    for name in ("IDataRow", "IDataRowsFile", "IGraphcialObjectsFile"):
        with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
            getattr(mi, name)()
    with pytest.raises(TypeError, match=exact("cannot convert from  'int' to '%s.IDataRow'" % MODULE)):
        mi.IDataRow._reinterpret_obj(3)


# ---- the file interfaces ---------------------------------------------------------------------------

ORACLE = ["a", "b", "a"]


def rows_file(clr, mi, tags):
    handles = [None if t is None else clr.new(NS + "IDataRow", text=t) for t in tags]
    return clr.tt.gn_wrap(mi.IDataRowsFile, new_collection(clr, handles, NS + "IDataRowsFile"))


def tags(xs):
    return [None if x is None else str(x) for x in xs]


def test_file_interface_tables(mi):
    assert methods(mi.IDataRowsFile) == methods(mi.IGraphcialObjectsFile) == LIST_METHODS
    getsets = lambda t: [k for k, v in vars(t).items() if type(v).__name__ == "getset_descriptor"]
    assert getsets(mi.IDataRowsFile) == ["length"]
    assert getsets(mi.IGraphcialObjectsFile) == ["length", "common_graphical_objects_type"]


def test_rows_file_is_a_read_only_sequence(clr, mi):
    f = rows_file(clr, mi, ORACLE)
    assert len(f) == f.length == 3
    assert type(f[-1]) is mi.IDataRow and str(f[-1]) == "a"
    for key in (3, -4):
        with pytest.raises(IndexError, match=exact("list index out of range")):
            f[key]
    with pytest.raises(OverflowError, match=int32_message(2 ** 31)):
        f[2 ** 31]
    with pytest.raises(TypeError, match=exact("list indices must be integers or slices, not str")):
        f["a"]
    assert tags(f[1:]) == ["b", "a"] and f[2:1] == []
    assert tags(f) == ORACLE and type(iter(f)).__name__ == "_IterWrapper_3904285E"
    assert f * 0 == [] == f * -2 and tags(f * 2) == ORACLE * 2
    assert tags(f + [1, 2])[:3] == ORACLE and (f + [1, 2])[3:] == [1, 2]
    with pytest.raises(ValueError, match=exact("argument must be iterable or sequence")):
        f + 5
    copy = f.copy()
    copy.clear()
    assert len(f) == 3
    with pytest.raises(TypeError):
        f[0] = None
    with pytest.raises(TypeError):
        del f[0]
    row = lambda tag: wrap(clr, mi.IDataRow, NS + "IDataRow", text=tag)
    assert_search_follows(f, ORACLE, "z", row, [(), (1,), (0, 2)],
                          [(5, TypeError, exact(NO_ROW % "int"))])
    with pytest.raises(OverflowError):
        f.index(row("a"), 0, 2 ** 31)
    with pytest.raises(TypeError):
        f.index(value=row("a"))


def test_rows_file_is_a_context_manager(clr, mi):
    f = rows_file(clr, mi, ["a"])
    check_with_disposes(clr, f)
    assert tags(f) == ["a"]


def test_objects_file_elements_are_graphical_objects(clr, mi):
    go = mi.graphicalobjects
    handles = [clr.new(GO_NS + "Arc", assignable=[GO_NS + "GraphicalObject"]), None]
    f = clr.tt.gn_wrap(mi.IGraphcialObjectsFile, new_collection(clr, handles, NS + "IGraphcialObjectsFile"))
    assert [type(x) for x in f] == [go.GraphicalObject, type(None)]
    assert type(f[0]) is go.GraphicalObject and not isinstance(f[0], go.Arc)
    r = go.Arc._cast_to(f[0])
    assert r.status != 0 and type(r.value) is go.Arc
    del r
    with pytest.raises(TypeError, match=exact("can't build GraphicalObject value from 'int'")):
        5 in f
    fh = PREFIX + "IGraphci_805CC7B3"
    clr.script(fh, "get_CommonGraphicalObjectsType", None)
    assert f.common_graphical_objects_type is None
    clr.script(fh, "get_CommonGraphicalObjectsType", 10)
    assert f.common_graphical_objects_type is go.GraphicalObjectType.ARC
    with f:
        pass
    assert clr.standin.is_disposed(clr.tt.handle(f))


# ---- the generator's rule for a wrapped get_type ------------------------------------------------------

def test_a_wrapped_get_type_takes_the_builtin_place_among_other_methods(tmp_path):
    """Column with methods around its static GetType: the wrapped get_type stands where the
    built-in would, after the other methods and before the casts, and the built-in is gone."""
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..")
    sys.path.insert(0, os.path.join(root, "tools"))
    import emit_classes
    import model as model_mod
    path = tmp_path / "model"
    shutil.copytree(os.path.join(root, "model"), path)
    data = json.loads((path / "common.formats.mapinfo.json").read_text())
    column = next(t for t in data["types"] if t["name"] == "Column")
    column["methods"] = [{"name": "Reset", "overloads": [{"params": []}]}] + column["methods"] + [
        {"name": "Widen", "overloads": [{"params": [["by", "int32"]]}]}]
    (path / "common.formats.mapinfo.json").write_text(json.dumps(data))
    m = model_mod.Model(str(path))
    t = m.wrapped[NS + "Column"]
    assert t.method_table_names() == ["reset", "widen", "get_type"] + CASTS
    ns = m.namespace_by_name["Zorvik.Gis.Common.Formats.MapInfo"]
    source = emit_classes.ClassSource(m, ns, t).document()
    table = source[source.index("wrpPy_tymd_04C1999B_Column[] = "):]
    assert re.findall(r'\{\s*"(\w+)"', table)[:3] == ["reset", "widen", "get_type"]
    assert "kPyWrpStructGetTypeMethod" not in table and "METH_STATIC" in table.split('"get_type"')[1][:200]


def test_a_broken_read_only_list_host_makes_the_file_interface_unusable(run_scenario, tmp_path):
    from support import binding_chain
    roll = "Zorvik.WrpGen.Generic.SiApiCntReadOnlyCollection_3904285E"
    r = unbound_class_host(run_scenario, tmp_path, roll, "SqLength", [
        ["rows", "static", "common.formats.mapinfo.IDataRowsFile", "_cast_to", [None]],
        ["objects", "static", "common.formats.mapinfo.IGraphcialObjectsFile", "_cast_to", [None]],
        ["row", "static", "common.formats.mapinfo.IDataRow", "_cast_to", [None]],
    ])
    assert r["rows"] == binding_chain(roll, "SqLength", referenced=True)
    assert r["objects"][0][0] != "TypeError" and r["row"][0] != "TypeError"


def test_kinds_without_a_member_read_as_plain_ints(clr, mi):
    f = clr.tt.gn_wrap(mi.IGraphcialObjectsFile, new_collection(clr, [], NS + "IGraphcialObjectsFile"))
    clr.script(PREFIX + "IGraphci_805CC7B3", "get_CommonGraphicalObjectsType", 12)
    got = f.common_graphical_objects_type
    assert got == 12 and type(got) is int
    clr.script(host("Column"), "call_000_GetType", 10)
    assert type(mi.Column.get_type("x")) is int
