"""zorvik.gis.common.formats.gdbtable against the scripted stand-in: the module and its enumerations,
curve segments, field descriptions and shapes (constructors, property conversions, nullable and
array properties, results typed by declaration), and the table file, index file, row reader and
row writer (static overload groups, by-reference outputs, iteration, context managers, the value
categories of the reader and the writer)."""

import datetime
import pathlib
import struct
import uuid

import pytest

from support import (BOOM, BOOM_MESSAGE, NO_CONSTRUCTOR, check_enumeration_type, check_with_disposes, exact,
                     host_prefix, new_collection)

MODULE = "zorvik.gis.common.formats.gdbtable"
NS = "Zorvik.Gis.Common.Formats.GdbTable."
PREFIX = host_prefix("Common", "Formats", "GdbTable")
INTEROP = {
    "GdbBezierSegment": "AEE6BE9C", "GdbCircularArcSegment": "B42695F5", "GdbCurveSegment": "BAA65561",
    "GdbEllipticArcSegment": "3743667D", "GdbFieldDescription": "1272D393", "GdbMultiPartShape": "4F2BF491",
    "GdbMultiPointShape": "241C580D", "GdbPointShape": "1D7D3A92", "GdbShape": "2934A8E4",
    "GdbShapeFieldDescription": "A5D141BC", "GdbTableException": "67407DE5", "GdbTableFile": "2E9DA51E",
    "GdbTableIndexFile": "8884D152", "GdbTableRowReader": "770E650B", "GdbTableRowWriter": "A5FB4742",
    "GdbBinaryReaderExtensions": "8EE02D8C", "GdbBinaryWriterExtensions": "4CB1F05F",
}
CLASSES = sorted(INTEROP)
ENUMS = {
    "GdbCurveSegmentType": [("CIRCULAR_ARC", 1), ("LINE", 2), ("SPIRAL", 3), ("BEZIER", 4), ("ELLIPTIC_ARC", 5)],
    "GdbFieldType": [(n, i) for i, n in enumerate(
        ["INT16", "INT32", "FLOAT32", "FLOAT64", "STRING", "DATE_TIME", "OBJECT_ID", "SHAPE", "BINARY", "RASTER",
         "GUID", "GLOBAL_ID", "XML"])],
    "GdbTableShapeType": [("NONE", 0), ("POINT", 1), ("MULTI_POINT", 2), ("POLYLINE", 3), ("POLYGON", 4),
                          ("MULTI_PATCH", 9)],
    "GdbTableVersion": [("VERSION9", 0), ("VERSION10", 1)],
}
GUID = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
UTC, LOCAL = 1 << 62, 2 << 62
HOUR = 36000000000  # ticks
Y2000 = 630822816000000000  # 2000-01-01 00:00 in ticks


def host(name):
    return PREFIX + name[:8] + "_" + INTEROP[name]


@pytest.fixture
def g(clr):
    import zorvik.gis.common.formats.gdbtable as g
    return g


def wrap(clr, g, name, run_time=None, **kw):
    return clr.tt.gn_wrap(getattr(g, name), clr.new(NS + (run_time or name), **kw))


def cast(r):
    """A cast result as (status, type name of its value or None)."""
    return r.status, None if r.value is None else type(r.value).__name__


def calls(clr, name):
    """The delegates of the class host of `name` called with their arguments, oldest first."""
    prefix = host(name) + "."
    return [e[len(prefix):] for e in clr.standin.arg_log() if e.startswith(prefix)]


# ---- the module ---------------------------------------------------------------------------------

def test_module_holds_its_types_marked_and_registered(clr, g):
    assert g.__package__ == "zorvik.gis.common.formats" and not hasattr(g, "__path__")
    names = [n for n in vars(g) if not n.startswith("__")]
    assert names == list(ENUMS) + CLASSES
    for name, members in ENUMS.items():
        check_enumeration_type(clr, getattr(g, name), name, MODULE, members, NS + name)
    for name in CLASSES:
        t = getattr(g, name)
        assert t.__module__ == MODULE and clr.tt.find_registered(NS + name) is t
        assert vars(t)["_zorvik_clr_host"] is None and vars(t)["_zorvik_clr_castable_obj"] is None
    interop = clr.gis._wrpgen._interop
    disposable, iterable = interop._IDisposableWrapper, interop._IterableWrapper
    assert g.GdbTableFile._additional_interfaces == g.GdbTableFile._implicit_interfaces == {disposable, iterable}
    assert g.GdbTableIndexFile._additional_interfaces == g.GdbTableIndexFile._implicit_interfaces == {disposable}
    for name in CLASSES:
        if name not in ("GdbTableFile", "GdbTableIndexFile"):
            assert "_additional_interfaces" not in vars(getattr(g, name)), name
    for kind in ("GdbBezierSegment", "GdbCircularArcSegment", "GdbEllipticArcSegment"):
        assert getattr(g, kind).__base__ is g.GdbCurveSegment
    for kind in ("GdbPointShape", "GdbMultiPointShape", "GdbMultiPartShape"):
        assert getattr(g, kind).__base__ is g.GdbShape
    assert g.GdbShapeFieldDescription.__base__ is g.GdbFieldDescription


def test_table_orders(g):
    casts = ["get_type", "_type_of", "_cast_to", "_cast_from", "_reinterpret_obj", "_cast_as", "_is_assignable"]
    methods = lambda t: [k for k in vars(t) if callable(vars(t)[k]) and not k.startswith("__")
                         or k in ("__enter__", "__exit__")]
    assert methods(g.GdbTableFile) == [
        "__enter__", "__exit__", "open", "create", "is_valid_field_name", "add_field", "has_field",
        "is_valid_and_unqiue_field_name", "read_row", "read_row_at", "delete_row", "delete_row_at", "create_row",
        "add_row", "update_row"] + casts
    assert methods(g.GdbTableIndexFile) == [
        "__enter__", "__exit__", "open", "create", "is_block_present", "add", "delete", "get_offset"] + casts
    for name in ("GdbCurveSegment", "GdbShape", "GdbBinaryReaderExtensions", "GdbTableException"):
        assert methods(getattr(g, name)) == casts, name


# ---- enumerations -------------------------------------------------------------------------------

def test_enumeration_arguments_take_members_only(clr, g):
    d = g.GdbFieldDescription(type=g.GdbFieldType.XML)
    assert calls(clr, "GdbFieldDescription") == ["ctor_000_GdbFieldDescription(12)"]
    with pytest.raises(TypeError):
        g.GdbFieldDescription()
    for bad in (12, True, None, g.GdbTableShapeType.POINT):
        with pytest.raises(TypeError, match=exact("can't build GdbFieldType value from '%s'" % type(bad).__name__)):
            g.GdbFieldDescription(bad)
    f = wrap(clr, g, "GdbTableFile")
    f.shape_type = g.GdbTableShapeType.POLYGON
    with pytest.raises(TypeError, match=exact("can't build GdbTableShapeType value from 'int'")):
        f.shape_type = 4
    assert f.shape_type is g.GdbTableShapeType.POLYGON
    assert calls(clr, "GdbTableFile")[0] == "set_ShapeType(%s, 4)" % (NS + "GdbTableFile")
    assert type(d.field_type) is g.GdbFieldType


def test_enumeration_builtins_without_net(clr, g):
    assert cast(g.GdbCurveSegmentType.LINE._cast_from(object())) == (0, None)
    assert g.GdbCurveSegmentType._is_assignable(5) is False
    assert not [c for c in clr.standin.call_log() if "GdbCurve" in c]


# ---- curve segments ------------------------------------------------------------------------------

def test_segment_constructors(clr, g):
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        g.GdbCurveSegment()
    for kind in ("GdbBezierSegment", "GdbCircularArcSegment", "GdbEllipticArcSegment"):
        t = getattr(g, kind)
        assert type(t()) is t
        for args, kw in (((1,), {}), ((), {"x": 1})):
            with pytest.raises(TypeError):
                t(*args, **kw)
        assert clr.calls("ctor_000_" + kind) == ["%s.ctor_000_%s" % (host(kind), kind)]


def test_segment_properties(clr, g):
    arc = g.GdbCircularArcSegment()
    arc.start_point_index = 7  # the base's property, on the base host
    assert arc.start_point_index == 7
    assert calls(clr, "GdbCurveSegment") == ["set_StartPointIndex(%sGdbCircularArcSegment, 7)" % NS,
                                             "get_StartPointIndex(%sGdbCircularArcSegment)" % NS]
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        arc.start_point_index = 2 ** 31
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        arc.is_minor = 1
    arc.is_minor = True
    assert arc.is_minor is True
    ell = g.GdbEllipticArcSegment()
    ell.angle = 2
    assert ell.angle == 2.0 and type(ell.angle) is float
    bez = g.GdbBezierSegment()
    with pytest.raises(TypeError, match=exact("can't build Coordinate value from 'NoneType'")):
        bez.c1 = None
    clr.script(host("GdbBezierSegment"), "get_SegmentType", 4)
    assert bez.segment_type is g.GdbCurveSegmentType.BEZIER
    assert not [c for c in calls(clr, "GdbCurveSegment") if "SegmentType" in c]  # its own getter
    before = len(clr.standin.arg_log())
    with pytest.raises((TypeError, ValueError)):
        del arc.is_minor
    assert len(clr.standin.arg_log()) == before


def test_curves_come_back_as_the_declared_segment(clr, g):
    shape = g.GdbMultiPartShape()
    item = clr.new(NS + "GdbCircularArcSegment", assignable=[NS + "GdbCurveSegment"])
    clr.script(host("GdbMultiPartShape"), "get_Curves", object_type="System.Array", items=[item])
    clr.standin.release(item)  # the script holds a copy
    curves = shape.curves
    assert type(curves).__name__ == "_ArrayWrapper_BAA65561" and len(curves) == 1
    (seg,) = list(curves)
    assert type(seg) is g.GdbCurveSegment
    r = g.GdbCircularArcSegment._cast_as(seg)
    assert r.status != 0 and type(r.value) is g.GdbCircularArcSegment
    del r
    bezier = wrap(clr, g, "GdbCurveSegment", "GdbBezierSegment")
    assert cast(g.GdbCircularArcSegment._cast_as(bezier)) == (0, None)
    assert cast(g.GdbCircularArcSegment._cast_as(5)) == (0, None)


# ---- field descriptions ---------------------------------------------------------------------------

def test_field_description_values(clr, g):
    d = g.GdbShapeFieldDescription()
    for prop in ("name", "alias", "field_type", "is_nullable", "default_value", "width", "srs_wkt", "x_origin"):
        getattr(d, prop)
    d.width = 4294967295
    with pytest.raises(OverflowError, match=exact("value '4294967296' is out of the UINT32 range")):
        d.width = 2 ** 32
    assert d.width == 4294967295
    for prop in ("is_nullable", "has_z"):
        with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
            setattr(d, prop, 0)
    d.x_origin = 5
    d.name = None
    d.default_value = None
    logged = calls(clr, "GdbShapeFieldDescription") + calls(clr, "GdbFieldDescription")
    assert "set_XOrigin(%sGdbShapeFieldDescription, 5)" % NS in logged
    assert "set_Name(%sGdbShapeFieldDescription, null)" % NS in logged
    assert "set_DefaultValue(%sGdbShapeFieldDescription, 0:null)" % NS in logged


def test_unknown_srs_string_is_a_static_field(clr, g):
    clr.script(host("GdbShapeFieldDescription"), "getsa_UnknownSrsString", "{unknown}")
    assert g.GdbShapeFieldDescription.unknown_srs_string == "{unknown}"
    assert g.GdbShapeFieldDescription().unknown_srs_string == "{unknown}"
    assert len(clr.calls("getsa_UnknownSrsString")) == 2
    with pytest.raises(AttributeError):
        g.GdbShapeFieldDescription().unknown_srs_string = "x"


# ---- shapes ---------------------------------------------------------------------------------------

def test_point_shape_nullable_coordinates(clr, g):
    p = g.GdbPointShape()
    p.z = None
    p.m = 2
    assert p.z is None and p.m == 2.0 and type(p.m) is float
    assert [c for c in calls(clr, "GdbPointShape") if c.startswith("set_")] == [
        "set_Z(%sGdbPointShape, null)" % NS, "set_M(%sGdbPointShape, 2)" % NS]
    clr.script(host("GdbPointShape"), "get_Z", None)
    assert p.z is None
    clr.script(host("GdbPointShape"), "get_Z", 1.5)
    assert p.z == 1.5
    p.x = 3
    assert p.x == 3.0
    for prop in ("x", "z"):
        with pytest.raises(TypeError, match=exact("numeric argument expected, got 'str'")):
            setattr(p, prop, "1")


def test_array_properties(clr, g):
    s = g.GdbMultiPointShape()
    values = [1.0, 2.0]
    s.z = values
    s.m = None
    with pytest.raises(TypeError, match=exact("can't build Array value from 'int'")):
        s.xy = 5
    assert [c for c in calls(clr, "GdbMultiPointShape") if c.startswith("set_")] == [
        "set_Z(%sGdbMultiPointShape, 2:py)" % NS, "set_M(%sGdbMultiPointShape, 0:null)" % NS]
    assert s.m is None
    clr.script(host("GdbMultiPointShape"), "get_XY", object_type="System.Array")
    assert type(s.xy).__name__ == "_ArrayWrapper_62BB5C86" and s.xy is not s.xy


def test_shapes_are_read_as_the_declared_base(clr, g):
    reader = wrap(clr, g, "GdbTableRowReader")
    clr.script(host("GdbTableRowReader"), "call_000_ReadShape", object_type=NS + "GdbPointShape",
               assignable=[NS + "GdbShape"])
    shape = reader.read_shape()
    assert type(shape) is g.GdbShape and not hasattr(shape, "x")
    shape.has_z
    clr.script(host("GdbPointShape"), "btp_CastTo", 1)
    r = g.GdbPointShape._cast_to(shape)
    assert r.status == 1 and type(r.value) is g.GdbPointShape
    del r
    writer = wrap(clr, g, "GdbTableRowWriter")
    writer.write_shape(g.GdbMultiPartShape())
    writer.write_shape(None)
    with pytest.raises(TypeError, match=exact("can't build GdbShape value from 'int'")):
        writer.write_shape(1)
    assert calls(clr, "GdbTableRowWriter") == ["call_000_WriteShape(%sGdbTableRowWriter, %sGdbMultiPartShape)"
                                               % (NS, NS), "call_000_WriteShape(%sGdbTableRowWriter, null)" % NS]


# ---- table files ------------------------------------------------------------------------------------

@pytest.mark.parametrize("name", ["GdbTableFile", "GdbTableIndexFile"])
def test_open_and_create_are_static_groups(clr, g, name):
    t = getattr(g, name)
    for method in ("open", "create"):
        with pytest.raises(TypeError) as e:
            getattr(t, method)(pathlib.Path("/x"))
        assert e.value.args[0] == ["can't build String from 'PosixPath'",
                                   "can't build AbstractPathInternal value from 'PosixPath'"]
        delegate = "call_000_" + method.capitalize()
        clr.script(host(name), delegate, object_type=NS + name)
        got = getattr(t, method)(None)
        assert type(got) is t
        assert calls(clr, name)[-1] == delegate + "(null)"
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        t()


def test_by_reference_error_output(clr, g):
    tf = host("GdbTableFile")
    clr.script(tf, "call_000_IsValidFieldName", True)
    clr.script(tf, "call_000_IsValidFieldName.out", "bad")
    for given, sent in (([], "null"), ([None], "null"), (["in"], '"in"')):
        out = list(given)
        assert g.GdbTableFile.is_valid_field_name("x", out) is True
        assert out == ["bad"]
        assert calls(clr, "GdbTableFile")[-1] == 'call_000_IsValidFieldName("x", %s)' % sent
    for bad in ((), [1]):
        with pytest.raises(TypeError):
            g.GdbTableFile.is_valid_field_name("x", bad)
    with pytest.raises(TypeError, match=exact(
            "argument should be empty list or list contains default value, not 'tuple'")):
        g.GdbTableFile.is_valid_field_name("x", ())
    f = wrap(clr, g, "GdbTableFile")
    clr.script(tf, "call_000_IsValidAndUnqiueFieldName.out", "taken")
    out = []
    assert f.is_valid_and_unqiue_field_name("x", out) is False and out == ["taken"]
    with pytest.raises(TypeError):
        g.GdbTableFile.is_valid_and_unqiue_field_name("x", [])


def test_table_file_iterates_rows_and_has_no_length(clr, g):
    rows = [clr.new(NS + "GdbTableRowReader", text=t) for t in ("r1", "r2")]
    f = clr.tt.gn_wrap(g.GdbTableFile, new_collection(clr, rows, NS + "GdbTableFile"))
    it = iter(f)
    assert type(it).__name__ == "_IterWrapper_770E650B"
    got = list(it)
    assert [type(r) for r in got] == [g.GdbTableRowReader] * 2 and [str(r) for r in got] == ["r1", "r2"]
    assert [str(r) for r in f] == ["r1", "r2"]
    with pytest.raises(TypeError):
        len(f)
    clr.script(host("GdbTableFile"), "get_Count", 2)
    assert f.count == 2


def test_table_file_members(clr, g):
    tf = host("GdbTableFile")
    f = wrap(clr, g, "GdbTableFile")
    clr.script(tf, "get_Fields", object_type="Standin.Collection")
    fields = f.fields
    assert type(fields).__name__ == "_IReadOnlyListWrapper_1272D393"
    clr.script(tf, "get_ShapeField", object_type=NS + "GdbShapeFieldDescription")
    assert type(f.shape_field) is g.GdbShapeFieldDescription
    clr.script(tf, "get_ObjectIdField", object_type=NS + "GdbShapeFieldDescription")
    assert type(f.object_id_field) is g.GdbFieldDescription
    clr.script(tf, "get_GdbTableVersion", 1)
    assert f.gdb_table_version is g.GdbTableVersion.VERSION10
    f.add_field(g.GdbShapeFieldDescription())
    with pytest.raises(TypeError, match=exact("can't build GdbFieldDescription value from 'str'")):
        f.add_field("name")
    clr.script(tf, "call_000_CreateRow", object_type=NS + "GdbTableRowWriter")
    row = f.create_row()
    clr.script(tf, "call_000_AddRow", -5)
    assert f.add_row(row) == -5
    f.update_row(row, 3)
    assert calls(clr, "GdbTableFile")[-1] == "call_000_UpdateRow(%sGdbTableFile, %sGdbTableRowWriter, 3)" % (NS, NS)
    clr.script(tf, "call_000_ReadRow", object_type=NS + "GdbTableRowReader")
    reader = f.read_row(1)
    clr.script(host("GdbTableRowReader"), "get_Table", object_type=NS + "GdbTableFile")
    table, again = reader.table, reader.table
    assert type(table) is g.GdbTableFile and table is not f and table is not again


@pytest.mark.parametrize("name", ["GdbTableFile", "GdbTableIndexFile"])
def test_files_are_context_managers(clr, g, name):
    f = wrap(clr, g, name)
    check_with_disposes(clr, f, LookupError)


def test_index_file_integers(clr, g):
    x = wrap(clr, g, "GdbTableIndexFile")
    ih = host("GdbTableIndexFile")
    clr.script(ih, "call_000_GetOffset", 2 ** 40 + 1)
    assert x.get_offset(1) == 2 ** 40 + 1
    clr.script(ih, "call_000_Add", 9)
    assert x.add(2 ** 40) == 9
    assert calls(clr, "GdbTableIndexFile")[-1] == "call_000_Add(%sGdbTableIndexFile, %d)" % (NS, 2 ** 40)
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        x.delete(2 ** 31)
    clr.script(ih, "get_BlocksCount", -1)
    assert x.blocks_count == -1


# ---- the row reader and writer ---------------------------------------------------------------------

@pytest.mark.parametrize("method, answer, expected", [
    ("read_int16", -1, -1),
    ("read_int32", -2 ** 31, -2 ** 31),
    ("read_float32", 0.1, 0.10000000149011612),
    ("read_float64", 0.1, 0.1),
    ("read_raster", 7, 7),
    ("read_string", "t\u00e9xt", "t\u00e9xt"),
    ("read_xml", None, None),
    ("read_binary", b"\x00\xff", bytearray(b"\x00\xff")),
])
def test_reader_values(clr, g, method, answer, expected):
    r = wrap(clr, g, "GdbTableRowReader")
    clr.script(host("GdbTableRowReader"), "call_000_" + "".join(p.capitalize() for p in method.split("_")), answer)
    got = getattr(r, method)()
    assert got == expected and type(got) is type(expected)


@pytest.mark.parametrize("method", ["read_guid", "read_global_id"])
def test_reader_guids(clr, g, method):
    r = wrap(clr, g, "GdbTableRowReader")
    clr.script(host("GdbTableRowReader"), "call_000_" + "".join(p.capitalize() for p in method.split("_")),
               GUID.bytes_le)
    got = getattr(r, method)()
    assert got == GUID and type(got) is uuid.UUID


@pytest.mark.parametrize("answer, expected", [
    (Y2000, datetime.datetime(2000, 1, 1)),
    (Y2000 | UTC, datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc)),
    (struct.pack("<Qq", (Y2000 + 2 * HOUR) | LOCAL, 2 * HOUR),
     datetime.datetime(2000, 1, 1, 2, tzinfo=datetime.timezone(datetime.timedelta(hours=2)))),
])
def test_reader_date_time(clr, g, answer, expected):
    r = wrap(clr, g, "GdbTableRowReader")
    clr.script(host("GdbTableRowReader"), "call_000_ReadDateTime", answer)
    got = r.read_date_time()
    assert got == expected and got.utcoffset() == expected.utcoffset()


def test_reader_row_and_field(clr, g):
    r = wrap(clr, g, "GdbTableRowReader")
    rh = host("GdbTableRowReader")
    clr.script(rh, "get_FieldDescription", object_type=NS + "GdbShapeFieldDescription")
    clr.script(rh, "get_IsFieldNull", True)
    assert type(r.field_description) is g.GdbFieldDescription and r.is_field_null is True
    assert r.skip_field() is None
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        g.GdbTableRowReader()


@pytest.mark.parametrize("method, value, sent", [
    ("write_int16", -32768, "-32768"),
    ("write_int32", 2 ** 31 - 1, "2147483647"),
    ("write_float32", 3.4028234663852886e38, "3.4028234663852886e+38"),
    ("write_float32", float("inf"), "inf"),
    ("write_float32", 1, "1"),
    ("write_float64", 1e300, "1e+300"),
    ("write_string", None, "null"),
    ("write_xml", "<a/>", '"<a/>"'),
    ("write_binary", None, "null"),
    ("write_binary", memoryview(b"ab"), "bytes[2]:6162"),
    ("write_binary", bytearray(), "bytes[0]"),
    ("write_date_time", datetime.datetime(2000, 1, 1), str(Y2000)),
    ("write_date_time", datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc), str(Y2000 | UTC)),
    ("write_date_time", datetime.date(2000, 1, 1), str(Y2000)),
    ("write_guid", GUID, "bytes[16]:" + GUID.bytes_le.hex()),
    ("write_global_id", GUID, "bytes[16]:" + GUID.bytes_le.hex()),
])
def test_writer_values(clr, g, method, value, sent):
    w = wrap(clr, g, "GdbTableRowWriter")
    assert getattr(w, method)(value) is None
    delegate = "call_000_" + "".join(p.capitalize() for p in method.split("_"))
    assert calls(clr, "GdbTableRowWriter") == ["%s(%sGdbTableRowWriter, %s)" % (delegate, NS, sent)]


@pytest.mark.parametrize("method, value, error, message", [
    ("write_int16", 40000, OverflowError, "value '40000' is out of the INT16 range"),
    ("write_int16", True, TypeError, "integer argument expected, got 'bool'"),
    ("write_float32", 1e300, OverflowError, "value '1e+300' is out of the FLOAT range"),
    ("write_float32", "1", TypeError, "numeric argument expected, got 'str'"),
    ("write_string", 5, TypeError, "can't build String from 'int'"),
    ("write_binary", 5, TypeError, "can't build byte[] from 'int'"),
    ("write_binary", memoryview(b"abcd")[::2], BufferError, None),
    ("write_date_time", "2000-01-01", TypeError, "can't build DateTime from 'str'"),
    ("write_date_time", None, TypeError, "can't build DateTime from 'NoneType'"),
    ("write_guid", str(GUID), TypeError, "can't build Guid from 'str'"),
    ("write_global_id", GUID.bytes, TypeError, "can't build Guid from 'bytes'"),
])
def test_writer_refusals_reach_no_delegate(clr, g, method, value, error, message):
    w = wrap(clr, g, "GdbTableRowWriter")
    with pytest.raises(error, match=None if message is None else exact(message)):
        getattr(w, method)(value)
    assert calls(clr, "GdbTableRowWriter") == []


def test_writer_exception_after_the_call(clr, g):
    w = wrap(clr, g, "GdbTableRowWriter")
    clr.script(host("GdbTableRowWriter"), "call_000_WriteNull", throw_after=BOOM)
    with pytest.raises(RuntimeError, match=BOOM_MESSAGE):
        w.write_null()


@pytest.mark.parametrize("name", ["GdbBinaryReaderExtensions", "GdbBinaryWriterExtensions"])
def test_static_classes_answer_without_net(clr, g, name):
    t = getattr(g, name)
    with pytest.raises(TypeError, match=exact(NO_CONSTRUCTOR)):
        t()
    for arg in (None, 5, wrap(clr, g, "GdbTableRowWriter")):
        assert cast(t._cast_to(arg)) == cast(t._cast_as(arg)) == (0, None)
        assert t._is_assignable(arg) is False
    with pytest.raises(TypeError, match=exact("cannot convert from  'int' to '%s.%s'" % (MODULE, name))):
        t._reinterpret_obj(5)
    assert not [c for c in clr.standin.call_log() if "GdbBinar" in c]
    t._type_of()
    assert clr.standin.call_log()[-1] == host(name) + ".btp_TypeOf"


def test_bounding_boxes(clr, g):
    import zorvik.gis.common as common
    box = clr.tt.gn_wrap(common.BoundingBox, clr.new("Zorvik.Gis.Common.BoundingBox"))
    for shape in (g.GdbPointShape(), wrap(clr, g, "GdbShape", "GdbMultiPartShape")):
        shape.bounding_box = box
        shape.bounding_box = None
        with pytest.raises(TypeError, match=exact("can't build BoundingBox value from 'int'")):
            shape.bounding_box = 5
        assert shape.bounding_box is None
    logged = [c for c in calls(clr, "GdbShape") if c.startswith("set_")]
    assert logged == ["set_BoundingBox(%sGdbPointShape, Zorvik.Gis.Common.BoundingBox)" % NS,
                      "set_BoundingBox(%sGdbPointShape, null)" % NS,
                      "set_BoundingBox(%sGdbMultiPartShape, Zorvik.Gis.Common.BoundingBox)" % NS,
                      "set_BoundingBox(%sGdbMultiPartShape, null)" % NS]
    field = g.GdbShapeFieldDescription()
    clr.script(host("GdbShapeFieldDescription"), "get_BoundingBox", object_type="Zorvik.Gis.Common.BoundingBox")
    got = field.bounding_box
    assert type(got) is common.BoundingBox and got is not box
    with pytest.raises(AttributeError):
        field.bounding_box = box


def test_values_without_a_member_read_as_plain_ints(clr, g):
    f = wrap(clr, g, "GdbTableFile")
    for value in (5, 8):
        clr.script(host("GdbTableFile"), "get_ShapeType", value)
        got = f.shape_type
        assert got == value and type(got) is int
    clr.script(host("GdbTableFile"), "get_ShapeType", 9)
    assert f.shape_type is g.GdbTableShapeType.MULTI_PATCH
    seg = g.GdbBezierSegment()
    clr.script(host("GdbBezierSegment"), "get_SegmentType", 0)
    assert seg.segment_type == 0 and type(seg.segment_type) is int
