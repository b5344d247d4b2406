"""The dBase types of zorvik.gis.common.formats.dbase against the scripted stand-in: the static
factories with their text and path overloads, record and field access with the widths of the
indices and values, raw bytes from any buffer, the field list over .NET, the context manager, the
field value type, the options and the exception wrapper."""

import datetime

import pytest

from support import exact, host_prefix

NS = "Zorvik.Gis.Common.Formats.DBase."
PREFIX = host_prefix("Common", "Formats", "DBase")
DBASE = PREFIX + "DBase_C090C332"
FIELD = PREFIX + "DBaseFie_AAA43266"
LOCAL = "Zorvik.Gis.Common.LocalFilePath"
NO_PATH = "can't build AbstractPathInternal value from '%s'"


@pytest.fixture
def db(clr):
    import zorvik.gis.common.formats.dbase
    return zorvik.gis.common.formats.dbase


@pytest.fixture
def common(clr):
    import zorvik.gis.common
    return zorvik.gis.common


def opened(clr, db):
    return clr.tt.gn_wrap(db.DBase, clr.new(NS + "DBase", assignable=["System.IDisposable"]))


def one_message_per_overload(info, count):
    messages = info.value.args[0]
    assert isinstance(messages, list) and len(messages) == count
    return messages


@pytest.mark.parametrize("factory, args, delegate, logged", [
    ("open", ("a.dbf", "cp1252"), "call_000_Open", '"a.dbf", "cp1252"'),
    ("open", (None, None), "call_000_Open", "null, null"),
    ("open", ("path", "utf-8"), "call_001_Open", LOCAL + ', "utf-8"'),
    ("create", ("a.dbf", None), "call_000_Create", '"a.dbf", null'),
    ("create", ("path", "options"), "call_001_Create", LOCAL + ", " + NS + "DBaseOptions"),
    ("edit", ("path", "options", "x"), "call_000_Edit", LOCAL + ", " + NS + 'DBaseOptions, "x"'),
])
def test_factories_take_text_before_path_objects(clr, db, common, factory, args, delegate, logged):
    made = {"path": common.LocalFilePath("a.dbf"), "options": db.DBaseOptions()}
    args = [made.get(a, a) if isinstance(a, str) else a for a in args]
    clr.script(DBASE, delegate, object_type=NS + "DBase")
    clr.standin.clear_arg_log()
    r = getattr(db.DBase, factory)(*args)
    assert type(r) is db.DBase
    assert clr.args(delegate) == [logged]
    clr.script(DBASE, delegate, None)
    assert getattr(db.DBase, factory)(*args) is None


def test_factory_refusals(clr, db):
    clr.standin.clear_log()
    for factory in ("open", "create"):
        with pytest.raises(TypeError) as info:
            getattr(db.DBase, factory)(1, None)
        assert one_message_per_overload(info, 2) == ["can't build String from 'int'", NO_PATH % "int"]
    with pytest.raises(TypeError, match=exact(NO_PATH % "str")):
        db.DBase.edit("a.dbf", None, "x")
    with pytest.raises(TypeError) as info:
        db.DBase.create("a.dbf", "options")
    assert one_message_per_overload(info, 2)[0] == "can't build DBaseOptions value from 'str'"
    assert [c for c in clr.standin.call_log() if c.startswith(DBASE + ".call")] == []
    with pytest.raises(TypeError, match=exact("type has no available constructor")):
        db.DBase()


@pytest.mark.parametrize("call, error, message", [
    (lambda d: d.read_integer(0, 0), TypeError, "function missing required argument 'is_ignore_wrong_data' (pos 3)"),
    (lambda d: d.read_integer(0, 0, 1), TypeError, "can't build bool from 'int'"),
    (lambda d: d.write_integer(0, 0, 2 ** 31), OverflowError, "value '2147483648' is out of the INT32 range"),
    (lambda d: d.write_integer(0, 2 ** 31, 0), OverflowError, "value '2147483648' is out of the INT32 range"),
    (lambda d: d.write_logical(0, 0, None), TypeError, "can't build bool from 'NoneType'"),
    (lambda d: d.write_number(0, 0, "1"), TypeError, "numeric argument expected, got 'str'"),
    (lambda d: d.write_raw_bytes(0, 0, "ab"), TypeError, "can't build byte[] from 'str'"),
    (lambda d: d.add_field("n", "CC", 10, 0), TypeError, "string must contain one UTF-16 code unit"),
    (lambda d: d.add_field("n", None, 10, 0), TypeError, "can't build Char from 'NoneType'"),
    (lambda d: d.write_character(0, 0, 1), TypeError, "can't build String from 'int'"),
], ids=["missing-flag", "int-flag", "int32-value", "int32-field", "none-bool", "str-number", "str-bytes",
        "two-char-type", "none-type", "int-text"])
def test_record_access_refusals(clr, db, call, error, message):
    d = opened(clr, db)
    clr.standin.clear_log()
    with pytest.raises(error, match=exact(message)):
        call(d)
    assert [c for c in clr.standin.call_log() if c.startswith(DBASE)] == []


def test_record_access_widths(clr, db):
    d = opened(clr, db)
    clr.standin.clear_arg_log()
    d.write_integer64(2 ** 40, 3, 2 ** 31)
    d.write_binary_integer64(0, 0, -2 ** 63)
    d.write_binary_float(1, 2, 2)
    d.add_field("NAME", "C", 10, 0)
    assert clr.args("call_000_WriteInteger64") == [NS + "DBase, 1099511627776, 3, 2147483648"]
    assert clr.args("call_000_WriteBinaryInteger64") == [NS + "DBase, 0, 0, -9223372036854775808"]
    assert clr.args("call_000_WriteBinaryFloat") == [NS + "DBase, 1, 2, 2"]
    assert clr.args("call_000_AddField") == [NS + 'DBase, "NAME", 67, 10, 0']
    with pytest.raises(OverflowError):
        d.is_null(2 ** 63, 0)
    clr.script(DBASE, "call_000_AddRecord", 2 ** 40)
    clr.script(DBASE, "get_RecordsCount", 2 ** 40 + 1)
    clr.script(DBASE, "call_000_ReadInteger64", -2 ** 63)
    assert (d.add_record(), d.records_count, d.read_integer64(0, 0, True)) == (2 ** 40, 2 ** 40 + 1, -2 ** 63)


def test_raw_bytes_from_any_buffer(clr, db):
    d = opened(clr, db)
    clr.standin.clear_arg_log()
    for value in (b"\x01\xff", bytearray(b"\x01\xff"), memoryview(b"\x00\x01\xff")[1:], None):
        d.write_raw_bytes(0, 1, value)
    d.write_raw_bytes(record_index=0, field_index=1, bytes=b"")
    assert clr.args("call_000_WriteRawBytes") == [NS + "DBase, 0, 1, bytes[2]:01ff"] * 3 + [
        NS + "DBase, 0, 1, null", NS + "DBase, 0, 1, bytes[0]"]


@pytest.mark.parametrize("method, delegate, answer", [
    ("read_raw", "call_000_ReadRaw", b"\x00\x01"),
    ("read_field_value", "call_000_ReadFieldValue", 42),
    ("read_field_value", "call_000_ReadFieldValue", None),
    ("read_character", "call_000_ReadCharacter", "text"),
])
def test_object_results_pass_unchanged(clr, db, method, delegate, answer):
    d = opened(clr, db)
    clr.script(DBASE, delegate, answer)
    got = getattr(d, method)(0, 1)
    assert got == (bytearray(answer) if isinstance(answer, bytes) else answer)


def test_fields_are_a_list_over_net(clr, db):
    from zorvik.gis._wrpgen._generic import _IListWrapper_AAA43266
    d = opened(clr, db)
    items = [clr.new(NS + "DBaseField", struct=True, text="f%d" % i) for i in range(2)]
    clr.script(DBASE, "get_Fields", object_type="Standin.FieldList", items=items)
    for h in items:
        clr.standin.release(h)
    first, second = d.fields, d.fields
    assert type(first) is _IListWrapper_AAA43266 and first is not second
    assert [(type(f), str(f)) for f in first] == [(db.DBaseField, "f0"), (db.DBaseField, "f1")]
    with pytest.raises(TypeError, match=exact("can't build DBaseField value from 'NoneType'")):
        first.append(None)
    first.append(db.DBaseField())
    assert len(first) == 3
    clr.script(DBASE, "get_Fields", None)
    assert d.fields is None


def test_with_disposes_and_keeps_the_handle(clr, db):
    d = opened(clr, db)
    with d as entered:
        assert entered is d
    assert clr.standin.is_disposed(clr.tt.handle(d))
    clr.script(DBASE, "get_Encoding", "utf-8")
    assert d.encoding == "utf-8"   # the disposed object stays reachable
    e = opened(clr, db)
    with pytest.raises(LookupError, match="body"):
        with e:
            raise LookupError("body")
    assert clr.standin.is_disposed(clr.tt.handle(e))


def test_field_value_type(clr, db):
    clr.standin.clear_arg_log()
    db.DBaseField()
    db.DBaseField("NAME", "N", 10, 2, 1)
    db.DBaseField(name=None, type="C", length=1, decimals=0, offset=0)
    assert clr.args("ctor_001_DBaseField") == [""]
    assert clr.args("ctor_000_DBaseField") == ['"NAME", 78, 10, 2, 1', "null, 67, 1, 0, 0"]
    with pytest.raises(TypeError) as info:
        db.DBaseField("NAME", "NN", 10, 2, 1)
    assert one_message_per_overload(info, 2)[0] == "string must contain one UTF-16 code unit"
    f = db.DBaseField()
    clr.script(FIELD, "get_Type", ord("D"))
    clr.script(FIELD, "get_Name", None)
    assert (f.type, f.name, f.length) == ("D", None, 0)
    with pytest.raises(AttributeError):
        f.length = 3


def test_options_and_exception(clr, db):
    o = db.DBaseOptions()
    o.write_code_page_file = True
    assert o.write_code_page_file is True and o.is_trim_long_data is False
    with pytest.raises(TypeError, match=exact("can't build bool from 'int'")):
        o.is_trim_long_data = 1
    clr.standin.clear_log()
    with pytest.raises((TypeError, ValueError)):
        del o.write_code_page_file
    assert clr.calls("set_WriteCodePageFile") == [] and o.write_code_page_file is True
    clr.standin.clear_arg_log()
    assert not isinstance(db.DBaseException(), BaseException)
    db.DBaseException("bad header")
    assert clr.args("ctor_001_DBaseException") == ['"bad header"']
    with pytest.raises(TypeError) as info:
        db.DBaseException(1)
    one_message_per_overload(info, 2)


def test_dates(clr, db):
    # .NET ticks: 100 ns since 0001-01-01, the kind in bits 62-63 (UTC 1)
    d = opened(clr, db)
    y2k = 630822816000000000
    clr.standin.clear_arg_log()
    d.write_date(0, 1, datetime.datetime(2000, 1, 1))
    d.write_date(0, 1, datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc))
    d.write_date(record_index=0, field_index=1, value=datetime.date(2000, 1, 1))
    assert clr.args("call_000_WriteDate") == [NS + "DBase, 0, 1, %d" % t for t in (y2k, y2k | 1 << 62, y2k)]
    with pytest.raises(TypeError, match=exact("can't build DateTime from 'str'")):
        d.write_date(0, 1, "2000-01-01")
    clr.script(DBASE, "call_000_ReadDate", y2k + 10)
    assert d.read_date(0, 1, True) == datetime.datetime(2000, 1, 1, 0, 0, 0, 1)
    clr.script(DBASE, "call_000_ReadDate", y2k | 1 << 62)
    assert d.read_date(0, 1, False) == datetime.datetime(2000, 1, 1, tzinfo=datetime.timezone.utc)
    clr.script(DBASE, "call_000_ReadDate", throw_after=("System.FormatException", "bad date"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.FormatException): bad date")):
        d.read_date(0, 1, False)
