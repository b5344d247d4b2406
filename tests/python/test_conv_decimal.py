"""decimal.Decimal and DecimalTuple against .NET System.Decimal (96-bit mantissa, scale 0-28, sign).

Values with more digits than .NET holds are rounded once, half to even, to the most places that fit;
`reference` computes that rounding with the decimal module itself."""

import decimal
import random

import pytest

D = decimal.Decimal
MAX = 2**96 - 1
EXACT = decimal.Context(prec=10000, Emax=10**9, Emin=-10**9)


def reference(value):
    """(mantissa, scale, sign) of the .NET decimal nearest to `value`, or None when it overflows."""
    sign, digits, exponent = value.as_tuple()
    if not any(digits):
        return (0, 0, 0)
    for scale in range(min(28, max(0, -exponent)), -1, -1):
        q = value.quantize(D(1).scaleb(-scale), rounding=decimal.ROUND_HALF_EVEN, context=EXACT)
        mantissa = abs(int(q.scaleb(scale, context=EXACT)))
        if mantissa <= MAX:
            return (0, 0, 0) if mantissa == 0 else (mantissa, scale, sign)
    return None


def words(mantissa, scale, sign):
    return (mantissa & 0xFFFFFFFF, (mantissa >> 32) & 0xFFFFFFFF, mantissa >> 64, (scale << 16) | (sign << 31))


@pytest.mark.parametrize("text, expected", [
    ("1.5", (15, 1, 0)),
    ("-0.01", (1, 2, 1)),
    ("0E-50", (0, 0, 0)),
    ("-0", (0, 0, 0)),
    ("-0.000", (0, 0, 0)),
    ("1E+28", (10**28, 0, 0)),
    ("79228162514264337593543950335", (MAX, 0, 0)),
    ("-79228162514264337593543950335", (MAX, 0, 1)),
    ("7.9228162514264337593543950335", (MAX, 28, 0)),
    ("1E-28", (1, 28, 0)),
    ("0.00000000000000000000000000005", (0, 0, 0)),
    ("0.00000000000000000000000000015", (2, 28, 0)),
    ("0.000000000000000000000000000049", (0, 0, 0)),
    ("1.234567890123456789012345678901", (12345678901234567890123456789, 28, 0)),
    ("7.9228162514264337593543950336", (7922816251426433759354395034, 27, 0)),
    ("79228162514264337593543950335.49999", (MAX, 0, 0)),
])
def test_decimal_argument(tt, text, expected):
    value = D(text)
    assert reference(value) == expected
    assert tt.conv("decimal", value) == words(*expected)
    assert tt.conv("decimal", value.as_tuple()) == words(*expected)


@pytest.mark.parametrize("text, expected", [
    # the digits after the first dropped one decide a tie: 2.51 rounds to 3, not to 2
    ("0.000000000000000000000000000251", (3, 28, 0)),
    # a half that only a 30th digit makes: 28 places kept, rounded once from all dropped digits
    ("7.92281625142643375935439503546", (7922816251426433759354395035, 27, 0)),
    # the last kept digit alone decides the tie (odd: up), also when it ends a group of nine
    ("0.00000000000000000001234567895", (123456790, 28, 0)),
    ("0.00000000000000000001234567885", (123456788, 28, 0)),
])
def test_decimal_rounds_once_half_to_even(tt, text, expected):
    value = D(text)
    assert reference(value) == expected
    assert tt.conv("decimal", value) == words(*expected)


def test_decimal_rounding_matches_the_decimal_module(tt):
    rnd = random.Random(7)
    for _ in range(3000):
        n = rnd.randint(1, 40)
        digits = "".join(rnd.choice("0123456789") for _ in range(n)).lstrip("0") or "0"
        if rnd.random() < 0.3:  # ties and near ties
            digits = digits[:-2] + rnd.choice(["50", "49", "51", "5"])
        value = D((rnd.randint(0, 1), tuple(int(c) for c in digits), rnd.randint(-45, 5)))
        expected = reference(value)
        if expected is None:
            with pytest.raises(OverflowError):
                tt.conv("decimal", value)
        else:
            assert tt.conv("decimal", value) == words(*expected), value


@pytest.mark.parametrize("text", ["1E+29", "12E+28", "79228162514264337593543950336", "8E+28",
                                  "79228162514264337593543950335.5", "1E+999999"])
def test_decimal_too_large(tt, text):
    with pytest.raises(OverflowError) as e:
        tt.conv("decimal", D(text))
    assert str(e.value) == "value too large for .Net decimal"


@pytest.mark.parametrize("text, message", [
    ("Infinity", "value too large for .Net 'Decimal'"),
    ("-Infinity", "value too large for .Net 'Decimal'"),
    ("NaN", "value is not a number"),
    ("sNaN", "value is not a number"),
])
def test_decimal_special_values_are_refused(tt, text, message):
    with pytest.raises(OverflowError) as e:
        tt.conv("decimal", D(text))
    assert str(e.value) == message


@pytest.mark.parametrize("value, type_name", [(1, "int"), (1.5, "float"), ("1.5", "str"), ((0, (1,), 0), "tuple")])
def test_decimal_refuses_other_types(tt, value, type_name):
    with pytest.raises(TypeError) as e:
        tt.conv("decimal", value)
    assert str(e.value) == "can't build Decimal from '%s'" % type_name


T = decimal.DecimalTuple


@pytest.mark.parametrize("value, expected", [
    (T(0, (0, 0, 1, 5), -1), (15, 1, 0)),
    (T(1, (), 0), (0, 0, 0)),
    (T(0, (5,), -10**30), (0, 0, 0)),
    (T(0, [1, 2], 0), (12, 0, 0)),
])
def test_decimal_tuple_forms(tt, value, expected):
    assert tt.conv("decimal", value) == words(*expected)


@pytest.mark.parametrize("value, error, message", [
    (T(0, (1,), "x"), TypeError, "can't build 'Decimal' from exponent value 'x'"),
    (T(0, (1,), 1.5), TypeError, "unknown exponent type 'float'"),
    (T(0, (1,), "F"), OverflowError, "value too large for .Net 'Decimal'"),
    (T(0, (1,), 10**30), OverflowError, "value too large for .Net decimal"),
    (T(2, (1,), 0), ValueError, "sign must be an integer with the value 0 or 1"),
    (T(0, (1, 10), 0), ValueError, "coefficient must be a tuple of digits"),
    (T(0, (1, "2"), 0), ValueError, "coefficient must be a tuple of digits"),
    (T(0, 12, 0), TypeError, "coefficient must be a tuple of digits"),
])
def test_malformed_decimal_tuples_are_refused(tt, value, error, message):
    with pytest.raises(error) as e:
        tt.conv("decimal", value)
    assert str(e.value) == message


# ---- .NET decimals to Python ----

@pytest.mark.parametrize("w, expected", [
    ((0, 0, 0, 2 << 16), "0.00"),
    ((0, 0, 0, (1 << 16) | (1 << 31)), "-0.0"),
    ((0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 28 << 16), "7.9228162514264337593543950335"),
    ((0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF, 1 << 31), "-79228162514264337593543950335"),
    ((1, 0, 0, 28 << 16), "1E-28"),
    ((15, 0, 0, 1 << 16), "1.5"),
    ((0, 1, 0, 0), str(2**32)),
])
def test_clr_decimal_to_python(tt, w, expected):
    got = tt.echo_ticks("decimal", *w)
    assert type(got) is D
    assert got.as_tuple() == D(expected).as_tuple()


@pytest.mark.parametrize("text", ["1.5", "-0.01", "123456789.987654321", "7.9228162514264337593543950335", "1E-28"])
def test_decimal_round_trip(tt, text):
    assert tt.echo("decimal", D(text)).as_tuple() == D(text).as_tuple()
