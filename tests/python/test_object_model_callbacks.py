"""The single builder callbacks through which .NET makes strings and byte arrays, the object API
table, the string record filled from a str (borrowed characters), and the builders and read and
write callbacks called while an error is pending."""

import datetime as dt
import decimal
import sys
import uuid

import pytest


@pytest.mark.parametrize("units", [[], [0x41], [0x48, 0x69, 0x20AC], [0xD800, 0xFFFF, 0]])
def test_utf16_buffer_copies_the_units(tt, units):
    assert tt.u16_buffer(units) == units


@pytest.mark.parametrize("units, text", [
    ([], ""),
    ([0x48, 0x69], "Hi"),
    ([0xFEFF, 0x41], "\ufeffA"),          # a leading byte-order mark stays a character
    ([0xD83D, 0xDE00, 0xE9], "\U0001F600\u00e9"),
    ([0], "\x00"),
    ([0x7F, 0x80, 0xFF], "\x7f\x80\xff"),      # each range in its narrowest form
    ([0x41, 0x100], "A\u0100"),
    ([0xD7FF, 0xE000, 0xFFFF], "\ud7ff\ue000\uffff"),
    ([0xDBFF, 0xDFFF, 0x41], "\U0010FFFFA"),
    ([0x61 + i % 26 for i in range(64)], "".join(chr(0x61 + i % 26) for i in range(64))),
    ([0x3B1 + i % 24 for i in range(64)], "".join(chr(0x3B1 + i % 24) for i in range(64))),
])
def test_dotnet_string_to_str(tt, units, text):
    assert tt.str_from_units(units) == text
    assert tt.str_from_units(units, True) == text


@pytest.mark.parametrize("units", [[0x41, 0xD800, 0x42], [0xDC00], [0x41, 0xDBFF], [0xDE00, 0xD83D]])
def test_unpaired_surrogate_fails(tt, units):
    with pytest.raises(UnicodeDecodeError):
        tt.str_from_units(units)


def test_unpaired_surrogate_in_the_unraisable_builder(tt):
    seen = []
    saved, sys.unraisablehook = sys.unraisablehook, lambda args: seen.append((args.exc_type, args.object))
    try:
        assert tt.str_from_units([0xDC00], True) is None  # null with no error left set
    finally:
        sys.unraisablehook = saved
    assert seen == [(UnicodeDecodeError, "FormatCallbackException")]


@pytest.mark.parametrize("data", [b"", b"abc", bytes(range(256))])
def test_dotnet_bytes_to_bytearray_copy(tt, data):
    source = bytearray(data)
    out = tt.bytes_from(source)
    assert type(out) is bytearray and out == data and out is not source
    if data:
        source[0] ^= 0xFF
        assert out == data


def test_object_api_table(tt):
    obj = object()
    before = sys.getrefcount(obj)
    assert tt.obj_api(0) is None
    tt.obj_api(1, obj)
    assert sys.getrefcount(obj) == before + 1
    tt.obj_api(2, obj)
    assert sys.getrefcount(obj) == before
    tt.obj_api(1)  # null is ignored by both
    tt.obj_api(2)


@pytest.mark.parametrize("text, length, width", [
    ("", 0, 1),
    ("plain", 5, 1),
    ("caf\u00e9", 4, 1),
    ("\u20ac uro", 5, 2),
    ("\U0001F600", 1, 4),
    ("a\U0001F600\u20ac", 3, 4),
])
def test_string_record_borrows_the_characters(tt, text, length, width):
    assert tt.string_arg(text) == (length, width, True)


def test_string_record_of_a_str_subclass(tt):
    class S(str):
        pass
    assert tt.string_arg(S("\u20ac")) == (1, 2, True)


# ---- callbacks called while an error is pending ----
# .NET may go on after a callback that failed; every later builder, read or write callback then
# fails at once and leaves that error as it is (but the unraisable builder of the exception texts,
# test_errors.py).

@pytest.mark.parametrize("entry, args", [
    ("write_bool", (1,)), ("write_long", (5,)), ("write_ulong", (5,)), ("write_longlong", (-5,)),
    ("write_ulonglong", (5,)), ("write_double", (2,)), ("write_char", (0x41,)), ("write_decimal", ()),
    ("write_date_time", (0, 0)), ("write_date_time_offset", (0, 0)), ("write_datetimedelta", (10,)),
    ("write_timezone", (0, 0)), ("write_guid", ()), ("str", ()), ("bytes", ()),
    ("create_fast_list", (0,)),
    ("read_bool", (True,)), ("read_long", (2**70,)), ("read_double", (0.5,)), ("read_decimal", (decimal.Decimal(1),)),
    ("read_decimal_tuple", (decimal.DecimalTuple(0, (1,), 0),)), ("read_datetime", (dt.datetime(2000, 1, 1),)),
    ("read_date", (dt.date(2000, 1, 1),)), ("read_time", (dt.time(1),)), ("read_timedelta", (dt.timedelta(1),)),
    ("read_guid", (uuid.UUID(int=1),)), ("read_buffer", (b"x",)),
])
def test_callbacks_fail_at_once_while_an_error_is_pending(tt, entry, args):
    pending = LookupError("the first failure")
    built, left = tt.with_pending(pending, entry, *args)
    assert left is pending
    if entry.startswith("read_"):
        assert built == (None if entry == "read_guid" else -1 if entry == "read_bool" else 0)
    else:
        assert built is None


@pytest.mark.parametrize("entry, type_name", [
    ("write_tpo", "Zorvik.Gis.TestDerived"), ("try_write_tpo", "Zorvik.Gis.TestValue"),
    ("write_clr_ilist", "System.Collections.ArrayList"), ("write_clr_arrlist", "System.Collections.ArrayList"),
    ("write_clr_array", "System.Object[]"),
])
def test_wrapper_builders_release_the_handle_while_an_error_is_pending(clr, entry, type_name):
    struct = type_name == "Zorvik.Gis.TestValue"
    clr.tt.try_write_tpo(clr.new(type_name, struct=struct))  # the type key is known from then on
    h = clr.new(type_name, struct=struct)
    pending = LookupError("the first failure")
    assert clr.tt.with_pending(pending, entry, h, clr.standin.type_key_of(type_name)) == (None, pending)
    assert not clr.standin.is_live(h)
