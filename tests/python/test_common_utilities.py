"""The utility classes of zorvik.gis.common against the scripted stand-in: which overload of the
byte conversion a Python value reaches (both sides of the bool/int16/int32/int64/uint64 and the
float32/double boundaries), the byte-array readers, the static classes' overload groups and
static field, and the objects .NET builds that pass through unchanged."""

import pytest

from support import exact, host_prefix

C = "Zorvik.Gis.Common."
PREFIX = host_prefix("Common")
CONVERTER = PREFIX + "BinaryCo_5FCB0FB6"
NUMBERS = PREFIX + "NumberOp_ED0B38A7"
ENSURE = PREFIX + "Ensure_0AED4CEA"
STRINGS = PREFIX + "StringOp_83A67F72"
CHARSET = PREFIX + "CharsetR_94CD47A3"
IDS = PREFIX + "IdSequen_1A1C9D86"


@pytest.fixture
def m(clr):
    import zorvik.gis.common
    return zorvik.gis.common


def converter(clr, m):
    """BinaryConverter.little_endian over a new stand-in object (the test's only reference: a
    fixture's value would outlive the handle check)."""
    clr.script(CONVERTER, "getsa_LittleEndian", object_type=C + "BinaryConverter")
    return m.BinaryConverter.little_endian


class Real(float):
    pass


def get_bytes_calls(clr):
    """(overload, logged value) of each get_bytes delegate call since the arg log was cleared."""
    out = []
    for entry in clr.standin.arg_log():
        head, _, args = entry.partition("(")
        if head.startswith(CONVERTER + ".call_") and head.endswith("_GetBytes"):
            out.append((int(head[len(CONVERTER) + 6:][:3]), args[:-1].split(", ", 1)[1]))
    return out


@pytest.mark.parametrize("value, overload, logged", [
    (True, 0, "1"), (False, 0, "0"),
    (1, 1, "1"), (2 ** 15 - 1, 1, "32767"), (-2 ** 15, 1, "-32768"),
    (2 ** 15, 2, "32768"), (-2 ** 15 - 1, 2, "-32769"), (2 ** 31 - 1, 2, "2147483647"),
    (2 ** 31, 3, "2147483648"), (-2 ** 31 - 1, 3, "-2147483649"), (2 ** 63 - 1, 3, "9223372036854775807"),
    (-2 ** 63, 3, "-9223372036854775808"),
    (2 ** 63, 7, "9223372036854775808"), (2 ** 64 - 1, 7, "18446744073709551615"),
    ("a", 4, "97"), ("\uffff", 4, "65535"),
    (1.5, 8, "1.5"), (Real(0.25), 8, "0.25"), (-0.0, 8, "-0"), (float("inf"), 8, "inf"),
    # the largest double that rounds to a finite single, and the smallest that does not
    (float.fromhex("0x1.fffffefffffffp127"), 8, "3.4028234663852886e+38"),
    (-float.fromhex("0x1.ffffffp127"), 9, "-3.4028235677973366e+38"), (1e300, 9, "1e+300"),
], ids=lambda v: repr(v) if not isinstance(v, str) or len(v) < 4 else v)
def test_get_bytes_reaches_the_first_overload_that_takes_the_value(clr, m, value, overload, logged):
    little = converter(clr, m)
    clr.script(CONVERTER, "call_%03d_GetBytes" % overload, b"\x01\x02")
    clr.standin.clear_arg_log()
    r = little.get_bytes(value)
    assert type(r) is bytearray and r == bytearray(b"\x01\x02")
    assert get_bytes_calls(clr) == [(overload, logged)]


@pytest.mark.parametrize("value", [2 ** 64, -2 ** 63 - 1, None, "", "ab", "\U0001F600", b"a", [1]],
                         ids=repr)
def test_get_bytes_refuses_with_every_overload_s_message(clr, m, value):
    little = converter(clr, m)
    clr.standin.clear_arg_log()
    with pytest.raises(TypeError) as info:
        little.get_bytes(value)
    messages = info.value.args[0]
    assert isinstance(messages, list) and len(messages) == 10
    assert get_bytes_calls(clr) == []


@pytest.mark.parametrize("method, delegate, result, expected", [
    ("to_boolean", "call_000_ToBoolean", True, True),
    ("to_int16", "call_000_ToInt16", -2, -2),
    ("to_int64", "call_000_ToInt64", -2 ** 63, -2 ** 63),
    ("to_u_int64", "call_000_ToUInt64", 2 ** 64 - 1, 2 ** 64 - 1),
    ("to_u_int32", "call_000_ToUInt32", 2 ** 32 - 1, 2 ** 32 - 1),
    ("to_char", "call_000_ToChar", 0x263A, "\u263a"),
    ("to_double", "call_000_ToDouble", 0.1, 0.1),
    ("to_single", "call_000_ToSingle", 0.1, 0.10000000149011612),
])
def test_readers_take_any_buffer_and_give_the_net_width(clr, m, method, delegate, result, expected):
    little = converter(clr, m)
    clr.script(CONVERTER, delegate, result)
    clr.standin.clear_arg_log()
    for data in (b"\x01\x02", bytearray(b"\x01\x02"), memoryview(b"\x00\x01\x02")[1:]):
        got = getattr(little, method)(data, 1)
        assert got == expected and type(got) is type(expected)
    assert clr.args(delegate) == [C + "BinaryConverter, bytes[2]:0102, 1"] * 3
    little.to_int32(value=None, start_index=0)
    assert clr.args("call_000_ToInt32") == [C + "BinaryConverter, null, 0"]


def test_reader_refusals(clr, m):
    little = converter(clr, m)
    with pytest.raises(TypeError, match=exact("can't build byte[] from 'str'")):
        little.to_int32("ab", 0)
    with pytest.raises(OverflowError, match=exact("value '2147483648' is out of the INT32 range")):
        little.to_int32(b"", 2 ** 31)
    with pytest.raises(OverflowError, match=exact("value '256' is out of the UINT8 range")):
        little.to_s_byte(256)
    clr.script(CONVERTER, "call_000_ToSByte", -128)
    assert little.to_s_byte(128) == -128


def test_the_converters_come_from_static_fields(clr, m):
    clr.script(CONVERTER, "getsa_BigEndian", object_type=C + "BinaryConverter")
    first, second = m.BinaryConverter.big_endian, m.BinaryConverter.big_endian
    assert type(first) is m.BinaryConverter and first is not second
    clr.script(CONVERTER, "getsa_BigEndian", None)
    assert m.BinaryConverter.big_endian is None
    clr.standin.clear_log()
    assert m.BinaryConverter._is_assignable(first) is True and m.BinaryConverter._is_assignable(1) is False
    assert clr.calls("btp_IsAssignable") == [CONVERTER + ".btp_IsAssignable"]


# ---- static classes ----

def test_degrees_to_radians_takes_the_double_overload(clr, m):
    clr.script(NUMBERS, "call_000_DegreesToRadians", 0.5)
    clr.standin.clear_arg_log()
    assert m.NumberOperations.degrees_to_radians(90) == 0.5
    assert m.NumberOperations.degrees_to_radians(degrees=90.0) == 0.5
    assert clr.args("call_000_DegreesToRadians") == ["90", "90"] and clr.args("call_001_DegreesToRadians") == []


@pytest.mark.parametrize("args, overload, logged", [
    ((1, 0, 10, "x"), 0, '1, 0, 10, "x"'),
    ((2 ** 31, 0, 10, "x"), 1, '2147483648, 0, 10, "x"'),
    ((0, -2 ** 31 - 1, 10, None), 1, "0, -2147483649, 10, null"),
])
def test_in_range_takes_int64_beyond_int32(clr, m, args, overload, logged):
    clr.standin.clear_arg_log()
    assert m.Ensure.in_range(*args) is None
    assert clr.args("call_%03d_InRange" % overload) == [logged]


def test_static_methods_and_field(clr, m):
    clr.script(NUMBERS, "getsa_Epsilon", 1e-9)
    assert m.NumberOperations.EPSILON == 1e-9
    clr.script(NUMBERS, "call_000_Clamp", 2.0)
    assert m.NumberOperations.clamp(value=5, min=0, max=2) == 2.0
    clr.script(ENSURE, "call_000_NotSpecialDouble", throw_after=("System.ArgumentException", "NaN"))
    with pytest.raises(RuntimeError, match=exact("Proxy error(System.ArgumentException): NaN")):
        m.Ensure.not_special_double(float("nan"), "arg")
    clr.standin.clear_arg_log()
    m.StringOperations.matches("a.txt", "*.txt", None)
    assert clr.args("call_000_Matches") == ['"a.txt", "*.txt", null']
    with pytest.raises(TypeError, match=exact("can't build GlobOptions value from 'zorvik.gis.common.LocalFilePath'")):
        m.StringOperations.matches("a", "b", m.LocalFilePath("c"))
    with pytest.raises(TypeError, match=exact("can't build String from 'bytes'")):
        m.StringOperations.is_ascii(b"abc")


def test_objects_net_builds_pass_through(clr, m):
    clr.script(CHARSET, "call_000_GetEncoding", "utf-8")
    assert m.CharsetResolver.get_encoding("UTF8") == "utf-8"
    clr.script(CHARSET, "call_000_GetEncoding", None)
    assert m.CharsetResolver.get_encoding(None) is None
    clr.script(IDS, "call_000_GetNext", "id-1")
    ids = m.IdSequence("id-")
    assert ids.get_next() == "id-1"
    assert clr.args("ctor_000_IdSequence") == ['"id-"']
