"""The single builder callbacks through which .NET makes strings and byte arrays, the object API
table, and the string record filled from a str (borrowed characters)."""

import sys

import pytest


@pytest.fixture
def tt(clr):
    return clr.tt


@pytest.mark.parametrize("units", [[], [0x41], [0x48, 0x69, 0x20AC], [0xD800, 0xFFFF, 0]])
def test_utf16_buffer_copies_the_units(tt, units):
    assert tt.u16_buffer(units) == units


@pytest.mark.parametrize("units, text", [
    ([], ""),
    ([0x48, 0x69], "Hi"),
    ([0xFEFF, 0x41], "\ufeffA"),          # a leading byte-order mark stays a character
    ([0xD83D, 0xDE00, 0xE9], "\U0001F600\u00e9"),
    ([0], "\x00"),
])
def test_dotnet_string_to_str(tt, units, text):
    assert tt.str_from_units(units) == text
    assert tt.str_from_units(units, True) == text


def test_unpaired_surrogate_fails(tt):
    with pytest.raises(UnicodeDecodeError):
        tt.str_from_units([0x41, 0xD800, 0x42])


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
