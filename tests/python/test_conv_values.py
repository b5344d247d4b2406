"""GUIDs, versions, nullables, by-reference lists and parameters of .NET type object."""

import collections
import datetime as dt
import decimal
import enum
import uuid

import pytest


# ---- GUID ----

def test_guid_is_bytes_le(tt):
    u = uuid.UUID("00112233-4455-6677-8899-aabbccddeeff")
    assert tt.conv("guid", u) == bytes.fromhex("33221100554477668899aabbccddeeff")
    assert tt.echo("guid", u) == u


class MyUUID(uuid.UUID):
    pass


class BadUUID(uuid.UUID):
    @property
    def bytes_le(self):
        return b"short"


def test_guid_accepts_subclasses(tt):
    u = MyUUID(int=12345)
    assert tt.echo("guid", u) == uuid.UUID(int=12345)


@pytest.mark.parametrize("value, type_name", [(str(uuid.UUID(int=1)), "str"), (None, "NoneType"), (b"x" * 16, "bytes")])
def test_guid_refuses_non_uuids(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("guid", value)
    assert str(e.value) == "can't build Guid from '%s'" % type_name


def test_guid_with_a_broken_bytes_le_fails_without_reading_it(tt):
    with pytest.raises(ValueError):
        tt.conv("guid", BadUUID(int=1))


def test_guid_read_failure_reaches_the_caller_past_the_next_builder(tt):
    # .NET goes on after the failed read and builds a UUID: the read's error is the one raised.
    with pytest.raises(ValueError) as e:
        tt.echo("object", BadUUID(int=1))
    assert str(e.value) == "bytes_le of a UUID must be 16 bytes, not 'bytes'"
    assert e.value.__cause__ is None and e.value.__context__ is None


# ---- System.Version ----

@pytest.mark.parametrize("value, count", [((1, 2), 2), ((1, 2, 3), 3), ((1, 2, 3, 4), 4), ((0, 2**31 - 1), 2),
                                          ((True, 0), 2)])
def test_version_round_trip(tt, value, count):
    assert tt.conv("version", value)[0] == count
    assert tt.sys_version(value) == tuple(int(v) for v in value)


def test_version_none(tt):
    assert tt.conv("version", None)[0] == -1
    assert tt.sys_version(None) is None


@pytest.mark.parametrize("value, error, message", [
    ([1, 2], TypeError, "a tuple or None is required, not 'list'"),
    ((1,), ValueError, "a version number tuple must contains at least 2 and at most 4 elements (1 given)"),
    ((1, 2, 3, 4, 5), ValueError, "a version number tuple must contains at least 2 and at most 4 elements (5 given)"),
    ((1, -2), ValueError, "an element of a version number tuple must be greater or equal zero, not -2"),
    ((1, "2"), ValueError, "an element of a version number tuple must be integer, not str"),
    ((1, 2.0), ValueError, "an element of a version number tuple must be integer, not float"),
])
def test_version_refused(tt, value, error, message):
    with pytest.raises(error) as e:
        tt.conv("version", value)
    assert str(e.value) == message


def test_version_component_beyond_int32(tt):
    with pytest.raises(OverflowError):
        tt.conv("version", (1, 2**31))


# ---- nullable ----

@pytest.mark.parametrize("value, expected", [(None, None), (0, 0), (-5, -5)])
def test_nullable(tt, value, expected):
    assert tt.nullable(value) == expected


def test_nullable_refusal_is_the_underlying_converters(tt):
    with pytest.raises(TypeError, match="integer argument expected, got 'str'"):
        tt.nullable("x")
    with pytest.raises(OverflowError):
        tt.nullable(2**40)


# ---- by-reference lists ----

@pytest.mark.parametrize("before, after", [
    ([], [1]), ([None], [1]), ([41], [42]), ([41, "tail"], [42, "tail"]), ([None, None], [1, None]),
])
def test_by_ref_list_gets_the_output(tt, before, after):
    tt.by_ref(before)
    assert before == after


class MyList(list):
    pass


@pytest.mark.parametrize("value, type_name", [((1,), "tuple"), (MyList([1]), "MyList"), (None, "NoneType"), (1, "int")])
def test_by_ref_needs_exactly_a_list(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.by_ref(value)
    assert str(e.value) == ("argument should be empty list or list contains default value, not '%s'" % type_name)


def test_by_ref_input_goes_through_the_parameter_converter(tt):
    value = ["x"]
    with pytest.raises(TypeError, match="integer argument expected, got 'str'"):
        tt.by_ref(value)
    assert value == ["x"]


# ---- parameters of .NET type object ----

class Color(enum.IntEnum):
    RED = 1


class MyInt(int):
    pass


class MyFloat(float):
    pass


class MyBytes(bytes):
    pass


class MyTuple(tuple):
    pass


class MyDateTime(dt.datetime):
    pass


Point = collections.namedtuple("Point", "x y")


@pytest.mark.parametrize("value, kind", [
    (None, 0), (True, 5), (1, 6), (Color.RED, 6), (1.5, 7), (MyFloat(2.5), 7),
    (decimal.Decimal("1.5"), 8), (decimal.Decimal("1.5").as_tuple(), 9), (uuid.UUID(int=7), 14),
    (dt.datetime(2000, 1, 1), 10), (MyDateTime(2000, 1, 1), 10), (dt.date(2000, 1, 1), 11),
    (dt.time(12, 0), 12), (dt.timedelta(seconds=1), 13),
    ("x", 3), (bytes(2), 4), (bytearray(2), 4), (memoryview(b"ab"), 4), (MyBytes(b"x"), 4),
    ([1], 15), ((1,), 16),
])
def test_variant_kinds(tt, value, kind):
    assert tt.conv("variant", value) == (kind, True)


@pytest.mark.parametrize("value", [set(), {}, object(), MyInt(1), [].__class__.__subclasses__, MyTuple((1,)),
                                   Point(1, 2), 1j, MyList()])
def test_variant_refuses_other_values(tt, value):
    with pytest.raises(TypeError) as e:
        tt.conv("variant", value)
    assert str(e.value) == "unknown variant type"


UTC2 = dt.timezone(dt.timedelta(hours=2))


@pytest.mark.parametrize("value, expected", [
    (None, None), (True, True), (False, False), (7, 7), (-2**31, -2**31), (2**40, 2**40), (-2**63, -2**63),
    (2**64 - 1, 2**64 - 1), (Color.RED, 1), (0.25, 0.25), ("text \u20ac", "text \u20ac"),
    (b"\x00\x01", bytearray(b"\x00\x01")), (decimal.Decimal("-1.25"), decimal.Decimal("-1.25")),
    (decimal.DecimalTuple(0, (1, 2), -1), decimal.Decimal("1.2")), (uuid.UUID(int=99), uuid.UUID(int=99)),
    (dt.datetime(2000, 2, 29, 1, 2, 3, 4), dt.datetime(2000, 2, 29, 1, 2, 3, 4)),
    (dt.datetime(2000, 1, 1, 12, tzinfo=UTC2), dt.datetime(2000, 1, 1, 12, tzinfo=UTC2)),
    (dt.date(2100, 3, 1), dt.datetime(2100, 3, 1)),
    (dt.time(23, 59, 59, 999999), dt.datetime(1, 1, 1, 23, 59, 59, 999999)),
    (dt.time(1, tzinfo=UTC2), dt.datetime(1, 1, 1, 1, tzinfo=UTC2)),
    (dt.timedelta(days=-1, microseconds=5), dt.timedelta(days=-1, microseconds=5)),
    ([1, [2, "a"], (3,)], [1, [2, "a"], [3]]), ((), []),
])
def test_object_round_trip_through_the_read_and_write_tables(tt, value, expected):
    got = tt.echo("object", value)
    assert got == expected and type(got) is type(expected)


def test_object_integer_beyond_64_bits_cannot_be_read(tt):
    with pytest.raises(TypeError) as e:
        tt.echo("object", 2**64)
    assert str(e.value) == "can't build integer value from 'int'"


@pytest.mark.parametrize("type_name, py_type, struct, kind", [
    ("Zorvik.Gis.TestBase", "TestBase", False, 1),
    ("Zorvik.Gis.TestValue", "TestValue", True, 2),
])
def test_object_wrappers_pass_their_handle(clr, type_name, py_type, struct, kind):
    tt = clr.tt
    h = clr.new(type_name, struct=struct, text="original")
    w = tt.wrap(getattr(tt, py_type), h)
    assert tt.conv("variant", w) == (kind, h)
    copy = tt.echo("object", w)
    assert type(copy) is getattr(tt, py_type)
    assert copy == w and copy is not w
    assert clr.standin.live_handles() == 2
