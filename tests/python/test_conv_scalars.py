"""Integer, boolean, floating-point and character conversions, and the shared argument helpers.

`conv(name, value)` runs one converter and reads its target back; `echo(name, value)` converts the
value, hands it to the stand-in .NET side, and returns what .NET built through the write table."""

import enum
import math

import pytest


class Color(enum.IntEnum):
    RED = 3


class Flags(enum.IntFlag):
    A = 1
    B = 4


class MyInt(int):
    pass


INT_EDGES = [
    ("int8", -128), ("int8", 127), ("int16", -32768), ("int16", 32767),
    ("int32", -2**31), ("int32", 2**31 - 1), ("int64", -2**63), ("int64", 2**63 - 1),
    ("uint8", 0), ("uint8", 255), ("uint16", 65535), ("uint32", 2**32 - 1), ("uint64", 2**64 - 1),
    ("int8", -1), ("int16", -1), ("int32", -1), ("int64", -1),
]


@pytest.mark.parametrize("name, value", INT_EDGES)
def test_integer_edges_pass_and_come_back(tt, name, value):
    assert tt.conv(name, value) == value
    assert tt.echo(name, value) == value


@pytest.mark.parametrize("name, value, message", [
    ("int8", 128, "value '128' is out of the INT8 range"),
    ("int8", -129, "value '-129' is out of the INT8 range"),
    ("int16", 32768, "value '32768' is out of the INT16 range"),
    ("int32", 2**31, "value '2147483648' is out of the INT32 range"),
    ("int32", -2**31 - 1, "value '-2147483649' is out of the INT32 range"),
    ("uint8", 256, "value '256' is out of the UINT8 range"),
    ("uint16", 65536, "value '65536' is out of the UINT16 range"),
    ("uint32", 2**32, "value '4294967296' is out of the UINT32 range"),
    ("uint16", 2**64 - 1, "value '18446744073709551615' is out of the UINT16 range"),
])
def test_narrow_integers_out_of_range(tt, name, value, message):
    with pytest.raises(OverflowError) as e:
        tt.conv(name, value)
    assert str(e.value) == message


@pytest.mark.parametrize("name, value", [
    ("int8", 2**64), ("int32", 2**63), ("int64", 2**63), ("int64", -2**63 - 1),
    ("uint8", -1), ("uint16", -1), ("uint64", -1), ("uint64", 2**64),
])
def test_integers_beyond_64_bits_or_negative_unsigned_fail_with_cpythons_overflow(tt, name, value):
    with pytest.raises(OverflowError) as e:
        tt.conv(name, value)
    assert "out of the" not in str(e.value)


@pytest.mark.parametrize("name", ["int8", "int32", "int64", "uint16", "uint64"])
@pytest.mark.parametrize("value, type_name", [
    (True, "bool"), (1.0, "float"), ("1", "str"), (None, "NoneType"), (MyInt(1), "MyInt"),
])
def test_integer_converters_refuse_non_integers(tt, name, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv(name, value)
    assert str(e.value) == "integer argument expected, got '%s'" % type_name


@pytest.mark.parametrize("value, expected", [(Color.RED, 3), (Flags.A | Flags.B, 5)])
def test_enumeration_members_count_as_integers(tt, value, expected):
    assert tt.conv("int32", value) == expected
    assert tt.conv("uint8", value) == expected
    assert tt.long_check(value) == 1


@pytest.mark.parametrize("value, expected", [(1, 1), (True, 0), (MyInt(2), 0), (2.0, 0), ("x", 0)])
def test_integer_test(tt, value, expected):
    assert tt.long_check(value) == expected


@pytest.mark.parametrize("value", [True, False])
def test_bool_is_strict(tt, value):
    assert tt.conv("bool", value) is value
    assert tt.echo("bool", value) is value


@pytest.mark.parametrize("value, type_name", [(1, "int"), (None, "NoneType"), (0.0, "float")])
def test_bool_refuses_other_values(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("bool", value)
    assert str(e.value) == "can't build bool from '%s'" % type_name


@pytest.mark.parametrize("value, expected", [
    (5, 5.0), (1.5, 1.5), (-0.0, -0.0), (Color.RED, 3.0),
    (2**64 - 1, 1.8446744073709552e19), (-2**63, -9.223372036854775808e18),
    (float("inf"), float("inf")),
])
def test_double(tt, value, expected):
    got = tt.echo("double", value)
    assert type(got) is float and got == expected
    assert math.copysign(1, got) == math.copysign(1, expected)


def test_double_keeps_nan(tt):
    assert math.isnan(tt.echo("double", float("nan")))


@pytest.mark.parametrize("value", [2**64, -2**63 - 1])
def test_double_from_an_integer_beyond_64_bits_overflows(tt, value):
    with pytest.raises(OverflowError):
        tt.conv("double", value)


@pytest.mark.parametrize("value, type_name", [(True, "bool"), ("1", "str"), (None, "NoneType")])
def test_floating_converters_refuse_non_numbers(tt, value, type_name):
    for name in ("double", "float"):
        with pytest.raises(TypeError) as e:
            tt.conv(name, value)
        assert str(e.value) == "numeric argument expected, got '%s'" % type_name


FLT_MAX = 3.4028234663852886e38


@pytest.mark.parametrize("value, expected", [
    (1.5, 1.5), (0.1, 0.10000000149011612), (FLT_MAX, FLT_MAX), (-FLT_MAX, -FLT_MAX),
    # just above FLT_MAX, still rounding to it
    (3.4028235677973362e38, FLT_MAX),
    (1e-50, 0.0), (float("inf"), float("inf")), (float("-inf"), float("-inf")), (2**24 + 1, 16777216.0),
])
def test_float32_narrows_with_round_to_nearest(tt, value, expected):
    assert tt.conv("float", value) == expected
    assert tt.echo("float", value) == expected


@pytest.mark.parametrize("value", [1e300, -1e300, 3.4028235677973366e38, -3.5e38])
def test_float32_out_of_range_fails_instead_of_infinity(tt, value):
    with pytest.raises(OverflowError) as e:
        tt.conv("float", value)
    assert "is out of the FLOAT range" in str(e.value)


def test_float32_keeps_nan(tt):
    assert math.isnan(tt.conv("float", float("nan")))


# ---- characters ----

@pytest.mark.parametrize("value, unit", [("a", 0x61), ("\xe9", 0xE9), ("\u20ac", 0x20AC), ("\uffff", 0xFFFF),
                                         ("\ufeff", 0xFEFF)])
def test_char_is_one_utf16_unit(tt, value, unit):
    assert tt.conv("char", value) == unit
    assert tt.echo("char", value) == value


@pytest.mark.parametrize("value", ["", "ab", "\U0001F600"])
def test_char_refuses_anything_but_one_unit(tt, value):
    with pytest.raises(TypeError) as e:
        tt.conv("char", value)
    assert str(e.value) == "string must contain one UTF-16 code unit"


@pytest.mark.parametrize("value, type_name", [(None, "NoneType"), (b"a", "bytes"), (97, "int")])
def test_char_refuses_non_strings(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("char", value)
    assert str(e.value) == "can't build Char from '%s'" % type_name


def test_char_lone_surrogate_fails_with_the_encoder_error(tt):
    with pytest.raises(UnicodeEncodeError):
        tt.conv("char", "\ud800")


def test_clr_char_that_is_a_lone_surrogate_fails_to_decode(tt):
    with pytest.raises(UnicodeDecodeError):
        tt.echo_ticks("char", 0xD800)


# ---- index-like integers and argument counts ----

class Index:
    def __index__(self):
        return 7


@pytest.mark.parametrize("value, expected", [(5, 5), (-1, -1), (Index(), 7), (True, 1), (2**63 - 1, 2**63 - 1)])
def test_ssize_t(tt, value, expected):
    assert tt.conv("ssize_t", value) == expected


@pytest.mark.parametrize("value, error", [
    (2**63, OverflowError), (1.0, TypeError), (None, TypeError), ("1", TypeError),
])
def test_ssize_t_refused(tt, value, error):
    with pytest.raises(error) as e:
        tt.conv("ssize_t", value)
    if error is TypeError:
        assert str(e.value) == "argument should be integer or None, not '%s'" % type(value).__name__


@pytest.mark.parametrize("args, expected", [((), -1), ((None,), -1), ((3,), 3), ((Index(),), 7)])
def test_optional_ssize_keeps_the_default_for_none(tt, args, expected):
    assert tt.optional_ssize(args, -1) == expected


@pytest.mark.parametrize("count, name, lo, hi, message", [
    (2, "read", 0, 1, "read() takes at most 1 argument (2 given)"),
    (0, "insert", 2, 2, "insert() takes exactly 2 arguments (0 given)"),
    (3, "insert", 2, 2, "insert() takes exactly 2 arguments (3 given)"),
    (0, "index", 1, 3, "index() takes at least 1 argument (0 given)"),
    (5, None, 1, 3, "function takes at most 3 arguments (5 given)"),
])
def test_argument_count_messages(tt, count, name, lo, hi, message):
    with pytest.raises(TypeError) as e:
        tt.args_count(count, name, lo, hi)
    assert str(e.value) == message


def test_argument_count_in_range(tt):
    assert tt.args_count(1, "read", 0, 1) is None
    assert tt.args_count(0, "read", 0, 1) is None


class Sized:
    def __len__(self):
        return 0


@pytest.mark.parametrize("value, sized, iterable", [
    ([], True, True), ({}, True, True), ("", True, True), (Sized(), True, False),
    (iter([]), False, True), (5, False, False), (range(3), True, True),
])
def test_sized_and_iterable_tests(tt, value, sized, iterable):
    assert tt.has_length(value) is sized
    assert tt.has_iter(value) is iterable
