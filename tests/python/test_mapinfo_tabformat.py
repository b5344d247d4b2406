"""The package zorvik.gis.common.formats.mapinfo.tabformat against the scripted stand-in: its contents
(the submodule `map` first), the TAB data reader's static openers with their overloads and the
column list handed over as the Python object, the reader as a read-only sequence of typed rows and
as a context manager, the table data with per-overload keywords and its properties."""

import gc
import sys

import pytest

from support import BOOM, CASTS, check_with_disposes, clear, exact, host_prefix, new_collection

MODULE = "zorvik.gis.common.formats.mapinfo.tabformat"
MI = "Zorvik.Gis.Common.Formats.MapInfo."
NS = MI + "TabFormat."
PREFIX = host_prefix("Common", "Formats", "MapInfo", "TabFormat")
DAT = PREFIX + "DatReade_D4045CBC"
TAB = PREFIX + "TabFileD_89DF480F"
PATH = "Zorvik.Gis.Common.AbstractPathInternal"
OPENERS = [("open_native", "OpenNative"), ("open_dbf", "OpenDbf")]


@pytest.fixture
def tf(clr):
    import zorvik.gis.common.formats.mapinfo.tabformat
    return zorvik.gis.common.formats.mapinfo.tabformat


def path_object(clr):
    import zorvik.gis.common as common
    return clr.tt.gn_wrap(common.AbstractPathInternal, clr.new(PATH))


def script_openers(clr, items=()):
    for _, net in OPENERS:
        for n in ("000", "001"):
            clr.script(DAT, "call_%s_%s" % (n, net), object_type=NS + "DatReader", items=list(items))


def test_package_contents_marks_and_tables(clr, tf):
    import zorvik.gis._wrpgen._interop as interop
    import zorvik.gis.common.formats.mapinfo as mi
    assert [k for k in vars(tf) if not k.startswith("__") or k == "__path__"] == ["map", "DatReader", "TabFileData",
                                                                                   "__path__"]
    assert tf.__package__ == MODULE and tf.__path__ == []
    assert tf.map is sys.modules[MODULE + ".map"]
    marks = {mi.IDataRowsFile, interop._IterableWrapper, interop._IDisposableWrapper}
    for name, mark in (("DatReader", marks), ("TabFileData", None)):
        t = getattr(tf, name)
        own = vars(t)
        assert clr.tt.find_registered(NS + name) is t
        assert own["_zorvik_clr_host"] is None and own["_zorvik_clr_castable_obj"] is None
        assert own.get("_additional_interfaces") == mark and own.get("_implicit_interfaces") == mark
        with pytest.raises(TypeError, match=exact("type has no available constructor")):
            t()
    table = lambda t: [k for k, v in vars(t).items()
                       if callable(v) and (not k.startswith("__") or k in ("__enter__", "__exit__"))]
    assert table(tf.DatReader) == ["index", "count", "copy", "contains", "__enter__", "__exit__", "open_native",
                                   "open_dbf"] + CASTS
    assert table(tf.TabFileData) == ["read"] + CASTS


@pytest.mark.parametrize("method, net", OPENERS)
def test_openers_take_the_column_list_as_given(clr, tf, method, net):
    script_openers(clr)
    path = path_object(clr)
    opener = getattr(tf.DatReader, method)
    clear(clr)
    made = [opener("a.dat", "cp1252", []), opener(path="a.dat", encoding=None, columns=None),
            opener(path, None, [object()]), opener(None, "utf-8", ())]
    assert [type(r) for r in made] == [tf.DatReader] * 4
    assert clr.args("call_000_" + net) == ['"a.dat", "cp1252", 2:py', '"a.dat", null, 0:null', 'null, "utf-8", 2:py']
    assert clr.args("call_001_" + net) == [PATH + ", null, 2:py"]
    assert type(made[0].open_native("b", "c", [])) is tf.DatReader  # also through an instance


@pytest.mark.parametrize("args, kwargs, messages", [
    (["a", "b"], {}, ["function missing required argument 'columns' (pos 3)",
                      "can't build AbstractPathInternal value from 'str'"]),
    (["a", "b", 5], {}, ["can't build IReadOnlyList value from 'int'",
                         "can't build AbstractPathInternal value from 'str'"]),
    (["a", "b", "cols"], {}, ["can't build IReadOnlyList value from 'str'",
                              "can't build AbstractPathInternal value from 'str'"]),
    ([1, "b", []], {}, ["can't build String from 'int'", "can't build AbstractPathInternal value from 'int'"]),
    (["a", 2, []], {}, ["can't build String from 'int'", "can't build AbstractPathInternal value from 'str'"]),
])
def test_openers_list_both_messages(clr, tf, args, kwargs, messages):
    script_openers(clr)
    clear(clr)
    for method, _ in OPENERS:
        with pytest.raises(TypeError) as e:
            getattr(tf.DatReader, method)(*args, **kwargs)
        assert e.value.args == (messages,)
    assert clr.standin.call_log() == []


def test_a_kept_column_list_lives_as_long_as_the_reader(clr, tf):
    clr.script(DAT, "call_000_OpenNative", object_type=NS + "DatReader", keep="Columns")
    columns = []
    before = sys.getrefcount(columns)
    r = tf.DatReader.open_native("a.dat", None, columns)
    assert sys.getrefcount(columns) == before + 1
    del r
    gc.collect()
    assert sys.getrefcount(columns) == before


def test_rows_are_a_read_only_sequence_typed_by_the_registry(clr, tf):
    import zorvik.gis.common.formats.mapinfo as mi
    rows = [clr.new(MI + "IDataRow", text="r%d" % i) for i in range(3)]
    script_openers(clr, rows)
    for h in rows:
        clr.standin.release(h)
    r = tf.DatReader.open_dbf("a.dbf", None, None)
    assert len(r) == r.length == 3
    assert [type(x) for x in r] == [mi.IDataRow] * 3 and str(r[-1]) == "r2"
    assert [str(x) for x in r[1:]] == ["r1", "r2"] and len(r.copy()) == 3
    with pytest.raises(IndexError, match=exact("list index out of range")):
        r[3]
    with pytest.raises(TypeError):
        5 in r
    check_with_disposes(clr, r)


def test_read_has_keywords_per_overload(clr, tf):
    clr.script(TAB, "call_000_Read", object_type=NS + "TabFileData")
    clr.script(TAB, "call_001_Read", object_type=NS + "TabFileData")
    path = path_object(clr)
    clear(clr)
    made = [tf.TabFileData.read("a.tab"), tf.TabFileData.read(tab_file_path="b.tab"), tf.TabFileData.read(None),
            tf.TabFileData.read(tab_path=path), tf.TabFileData.read(path)]
    assert [type(t) for t in made] == [tf.TabFileData] * 5
    assert clr.args("call_000_Read") == ['"a.tab"', '"b.tab"', "null"]
    assert clr.args("call_001_Read") == [PATH, PATH]
    with pytest.raises(TypeError) as e:
        tf.TabFileData.read(tab_file_path=path)
    assert e.value.args == (["can't build String from 'zorvik.gis.common.AbstractPathInternal'",
                             "function missing required argument 'tab_path' (pos 1)"],)
    with pytest.raises(TypeError) as e:
        tf.TabFileData.read(tab_path="a.tab")
    assert e.value.args[0][1] == "can't build AbstractPathInternal value from 'str'"
    clr.script(TAB, "call_000_Read", None)
    assert tf.TabFileData.read("a.tab") is None


def test_table_data_properties(clr, tf):
    import zorvik.gis.common.formats.mapinfo as mi
    clr.script(TAB, "call_000_Read", object_type=NS + "TabFileData")
    t = tf.TabFileData.read("a.tab")
    clr.script(TAB, "get_TableEncoding", "WindowsLatin1")
    clr.script(TAB, "get_TableType", "NATIVE")
    assert (t.table_encoding, t.table_type) == ("WindowsLatin1", "NATIVE")
    clr.script(TAB, "get_CoordinateSystem", object_type=MI + "CoordinateSystem")
    assert type(t.coordinate_system) is mi.CoordinateSystem
    column = clr.new(MI + "Column", struct=True)
    clr.script(TAB, "get_Fields", object_type="Standin.ColumnList", items=[column])
    clr.standin.release(column)
    fields = t.fields
    assert type(fields).__name__ == "_IReadOnlyListWrapper_049D6E78"
    assert len(fields) == 1 and type(fields[0]) is mi.Column
    clr.script(TAB, "get_Fields", None)
    assert t.fields is None
    for prop in ("fields", "table_encoding", "coordinate_system", "table_type"):
        with pytest.raises(AttributeError):
            setattr(t, prop, None)


def test_net_failure_in_an_opener_tries_no_further_overload(clr, tf):
    clr.script(DAT, "call_000_OpenNative", object_type=NS + "DatReader", throw_after=BOOM)
    clear(clr)
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.InvalidOperationException): boom")):
        tf.DatReader.open_native("a.dat", None, [])
    assert [c.rpartition(".")[2] for c in clr.standin.call_log() if c.startswith(DAT)] == ["call_000_OpenNative"]
    gc.collect()
    assert clr.standin.live_handles() == 0
