"""datetime, date, time, timedelta and timezone against .NET DateTime, DateTimeOffset and TimeSpan
(100-ns ticks since 0001-01-01, the kind in bits 62-63)."""

import datetime as dt
import random

import pytest

UTC_BIT = 1 << 62
HOUR = 36_000_000_000
DAY = 864_000_000_000
MAX_TICKS = 3155378975999999999
EPOCH = dt.datetime(1, 1, 1)


def tz(hours=0, minutes=0):
    return dt.timezone(dt.timedelta(hours=hours, minutes=minutes))


def ticks_of(value):
    """Reference: the .NET tick count of a naive datetime."""
    return (value - EPOCH) // dt.timedelta(microseconds=1) * 10


def signed(word):
    return word - (1 << 64) if word >= 1 << 63 else word


@pytest.mark.parametrize("value, expected", [
    (dt.datetime(2000, 1, 1), 630822816000000000),
    (dt.datetime(2000, 1, 1, tzinfo=dt.timezone.utc), 630822816000000000 | UTC_BIT),
    (dt.datetime(2000, 1, 1, 1, tzinfo=tz(1)), 630822816000000000 | UTC_BIT),
    (dt.datetime(1, 1, 1), 0),
    (dt.datetime(9999, 12, 31, 23, 59, 59, 999999), 3155378975999999990),
    (dt.datetime(9999, 12, 31, 22, 59, 59, 999999, tzinfo=tz(-1)), 3155378975999999990 | UTC_BIT),
    (dt.date(2000, 1, 1), 630822816000000000),
    (dt.date(9999, 12, 31), 3155378112000000000),
    (dt.time(12), 432000000000),
    (dt.time(0, 30, tzinfo=tz(1)), 846000000000 | UTC_BIT),
    (dt.time(23, 30, tzinfo=tz(-1)), 18000000000 | UTC_BIT),
    (dt.time(12, tzinfo=tz(-23, -59)), (12 * HOUR + 23 * HOUR + 59 * 600_000_000) % DAY | UTC_BIT),
])
def test_datetime_argument(tt, value, expected):
    assert tt.conv("datetime", value) == expected


def test_datetime_argument_matches_the_calendar_everywhere(tt):
    rnd = random.Random(1)
    samples = [dt.datetime(y, m, d) for y, m, d in [(1600, 2, 29), (1700, 3, 1), (1900, 2, 28), (2000, 2, 29),
                                                    (2100, 3, 1), (2400, 12, 31), (4, 2, 29), (9999, 1, 1)]]
    samples += [EPOCH + dt.timedelta(microseconds=rnd.randrange(0, ticks_of(dt.datetime.max) // 10))
                for _ in range(300)]
    for value in samples:
        assert tt.conv("datetime", value) == ticks_of(value), value
        assert tt.echo_ticks("datetime", ticks_of(value), 0) == value


@pytest.mark.parametrize("value", [
    dt.datetime(1, 1, 1, 0, 30, tzinfo=tz(1)),
    dt.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=tz(-1)),
])
def test_datetime_whose_utc_value_leaves_the_range(tt, value):
    with pytest.raises(OverflowError) as e:
        tt.conv("datetime", value)
    assert str(e.value) == "value too large or too small for .Net DateTime"


class WrongOffset(dt.datetime):
    def utcoffset(self):
        return 3600


class HugeOffset(dt.datetime):
    def utcoffset(self):
        return dt.timedelta(days=999_999_999)


class WideOffset(dt.datetime):
    """An offset that .NET can hold, but that no UTC value survives (nor a 64-bit subtraction)."""

    def utcoffset(self):
        return dt.timedelta(seconds=-922337203685)


class LaterOffset(dt.datetime):
    def utcoffset(self):
        return dt.timedelta(days=1_000_000)


class IntZone(dt.tzinfo):
    def utcoffset(self, value):
        return 5


class FailingZone(dt.tzinfo):
    def utcoffset(self, value):
        raise KeyError("zone")


class NoneZone(dt.tzinfo):
    def utcoffset(self, value):
        return None


@pytest.mark.parametrize("value, error, message", [
    (WrongOffset(2000, 1, 1, tzinfo=dt.timezone.utc), TypeError, "instance utcoffset() return wrong value"),
    (HugeOffset(2000, 1, 1, tzinfo=dt.timezone.utc), OverflowError, "value too large or too small utc offset"),
    (WideOffset(9999, 1, 1, tzinfo=dt.timezone.utc), OverflowError, "value too large or too small for .Net DateTime"),
    (LaterOffset(2000, 1, 1, tzinfo=dt.timezone.utc), OverflowError, "value too large or too small for .Net DateTime"),
    ("2000-01-01", TypeError, "can't build DateTime from 'str'"),
    (dt.timedelta(1), TypeError, "can't build DateTime from 'datetime.timedelta'"),
])
def test_datetime_argument_errors(tt, value, error, message):
    with pytest.raises(error) as e:
        tt.conv("datetime", value)
    assert str(e.value) == message


def test_zone_errors_pass_through(tt):
    with pytest.raises(TypeError) as e:
        tt.conv("datetime", dt.datetime(2000, 1, 1, tzinfo=IntZone()))
    assert "utcoffset" in str(e.value) and "wrong value" not in str(e.value)
    with pytest.raises(KeyError):
        tt.conv("datetime", dt.time(1, tzinfo=FailingZone()))


def test_zone_without_an_offset_is_naive(tt):
    assert tt.conv("datetime", dt.datetime(2000, 1, 1, tzinfo=NoneZone())) == 630822816000000000


# ---- DateTimeOffset ----

@pytest.mark.parametrize("value, expected", [
    (dt.datetime(2000, 1, 1, 12, tzinfo=tz(2)), (630822816000000000 + 12 * HOUR, 2 * HOUR)),
    (dt.datetime(9999, 12, 31, 23, 59, 59, 999999, tzinfo=tz(14)), (3155378975999999990, 14 * HOUR)),
    (dt.datetime(1, 1, 1, tzinfo=tz(-5, -30)), (0, -5 * HOUR - 30 * 600_000_000)),
    (dt.time(1, tzinfo=tz(2)), (HOUR, 2 * HOUR)),
])
def test_datetimeoffset_argument(tt, value, expected):
    assert tt.conv("datetimeoffset", value) == expected
    assert tt.echo("datetimeoffset", value) == (value if isinstance(value, dt.datetime)
                                               else dt.datetime.combine(dt.date(1, 1, 1), value))


@pytest.mark.parametrize("value, error, message", [
    (dt.datetime(2000, 1, 1), ValueError, "The tzinfo property of a given datetime should not be None"),
    (dt.time(1), ValueError, "The tzinfo property of a given time should not be None"),
    (dt.date(2000, 1, 1), TypeError, "can't build DateTime from 'datetime.date'"),
    (None, TypeError, "can't build DateTime from 'NoneType'"),
])
def test_datetimeoffset_refused(tt, value, error, message):
    with pytest.raises(error) as e:
        tt.conv("datetimeoffset", value)
    assert str(e.value) == message


# ---- .NET DateTime values to Python ----

@pytest.mark.parametrize("word, offset, expected", [
    (0, 0, dt.datetime(1, 1, 1)),
    (MAX_TICKS, 0, dt.datetime(9999, 12, 31, 23, 59, 59, 999999)),
    (15, 0, dt.datetime(1, 1, 1, 0, 0, 0, 1)),
    (630822816000000000 | UTC_BIT, 0, dt.datetime(2000, 1, 1, tzinfo=dt.timezone.utc)),
    (signed(630822816000000000 | 2 << 62), 2 * HOUR, dt.datetime(2000, 1, 1, tzinfo=tz(2))),
    (signed(630822816000000000 | 3 << 62), -5 * HOUR, dt.datetime(2000, 1, 1, tzinfo=tz(-5))),
    (630822816000000000, 7 * HOUR, dt.datetime(2000, 1, 1)),  # the offset is read for kinds 2 and 3 only
])
def test_clr_datetime_to_python(tt, word, offset, expected):
    got = tt.echo_ticks("datetime", word, offset)
    assert got == expected and got.utcoffset() == expected.utcoffset()


def test_clr_datetime_kinds_keep_their_zone(tt):
    assert tt.echo_ticks("datetime", 0 | UTC_BIT, 0).tzinfo is dt.timezone.utc
    local = tt.echo_ticks("datetime", signed(2 << 62), 2 * HOUR)
    assert local.tzinfo == tz(2)


def test_clr_datetime_beyond_year_9999_fails(tt):
    with pytest.raises(ValueError):
        tt.echo_ticks("datetime", UTC_BIT - 1, 0)


@pytest.mark.parametrize("value", [dt.datetime(2000, 1, 1, 12, 30, tzinfo=tz(5, 30)),
                                   dt.datetime(1, 1, 1, tzinfo=tz(-12))])
def test_clr_datetimeoffset_to_python(tt, value):
    local_ticks = ticks_of(value.replace(tzinfo=None))
    got = tt.echo_ticks("datetimeoffset", local_ticks, value.utcoffset() // dt.timedelta(microseconds=1) * 10)
    assert got == value and got.utcoffset() == value.utcoffset()


# ---- TimeSpan ----

@pytest.mark.parametrize("value, expected", [
    (dt.timedelta(0), 0),
    (dt.timedelta(microseconds=-1), -10),
    (dt.timedelta(days=-1), -DAY),
    (dt.timedelta(days=-1, seconds=1), -DAY + 10_000_000),
    (dt.timedelta(days=3, seconds=4, microseconds=5), 3 * DAY + 40_000_000 + 50),
    (dt.timedelta(seconds=922337203685, microseconds=477580), 9223372036854775800),
    (-dt.timedelta(seconds=922337203685, microseconds=477580), -9223372036854775800),
])
def test_timespan_argument(tt, value, expected):
    assert tt.conv("timespan", value) == expected
    assert tt.echo("timespan", value) == value


@pytest.mark.parametrize("value", [
    dt.timedelta(seconds=922337203685, microseconds=477581),
    -dt.timedelta(seconds=922337203685, microseconds=477581),
    dt.timedelta(seconds=922337203686),
    dt.timedelta.max, dt.timedelta.min,
])
def test_timespan_out_of_range(tt, value):
    with pytest.raises(OverflowError) as e:
        tt.conv("timespan", value)
    assert str(e.value) == "value too large or too small for .Net TimeSpan"


def test_timespan_refuses_other_types(tt):
    with pytest.raises(TypeError) as e:
        tt.conv("timespan", 5)
    assert str(e.value) == "can't build TimeSpan from 'int'"


@pytest.mark.parametrize("ticks, expected", [
    (-1, dt.timedelta(0)),
    (-10, dt.timedelta(microseconds=-1)),
    (-11, dt.timedelta(microseconds=-1)),
    (DAY + 19, dt.timedelta(days=1, microseconds=1)),
    (2**63 - 1, dt.timedelta(seconds=922337203685, microseconds=477580)),
    (-2**63, -dt.timedelta(seconds=922337203685, microseconds=477580)),
])
def test_clr_timespan_to_python(tt, ticks, expected):
    assert tt.echo_ticks("timespan", ticks) == expected


# ---- time zones ----

def test_timezone_with_and_without_a_name(tt):
    plain = tt.timezone(None, HOUR)
    assert plain == tz(1) and plain.tzname(None) == "UTC+01:00"
    named = tt.timezone("Zone \u20ac", -2 * HOUR)
    assert named.utcoffset(None) == dt.timedelta(hours=-2) and named.tzname(None) == "Zone \u20ac"


def test_timezone_beyond_a_day_fails_in_python(tt):
    with pytest.raises(ValueError):
        tt.timezone(None, 24 * HOUR)
