// decimal.Decimal and decimal.DecimalTuple <-> .NET System.Decimal.
#include <algorithm>

#include "core/convert/conversions.h"
#include "core/convert/decimal_arg_in_builder.h"
#include "core/convert/decimal_arg_out_builder.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {

// True, with the error set, when the exponent of a decimal tuple is not an int.
bool is_non_convertable_py_decimal(PyObject* exponent, const char* type_name) {
  // Python puts a letter in place of the exponent for special values: F for infinity, n for a
  // quiet NaN and N for a signaling one. They must be caught here, before the exponent is read as
  // a number.
  if (PyUnicode_Check(exponent)) {
    if (PyUnicode_CompareWithASCIIString(exponent, "F") == 0) {
      PyErr_Format(PyExc_OverflowError, "value too large for .Net '%s'", type_name);
    } else if (PyUnicode_CompareWithASCIIString(exponent, "n") == 0 ||
               PyUnicode_CompareWithASCIIString(exponent, "N") == 0) {
      PyErr_SetString(PyExc_OverflowError, "value is not a number");
    } else {
      PyErr_Format(PyExc_TypeError, "can't build '%s' from exponent value '%U'", type_name, exponent);
    }
    return true;
  }
  if (!PyLong_Check(exponent)) {
    PyErr_Format(PyExc_TypeError, "unknown exponent type '%s'", Py_TYPE(exponent)->tp_name);
    return true;
  }
  return false;
}

// The value of digits[begin, end) as one integer (at most nine digits).
uint32_t get_mantissa_group(const uint8_t* digits, int32_t begin, int32_t end) {
  uint32_t value = 0;
  // Nine digits reach at most 999999999, which fits 32 bits; ten might not.
  for (int32_t i = begin; i < end; ++i) value = value * 10 + digits[i];
  return value;
}

namespace {

int decimal_overflow() {
  PyErr_SetString(PyExc_OverflowError, "value too large for .Net decimal");
  return 0;
}

// One digit of a coefficient tuple, or -1 with ValueError.
int read_digit(PyObject* item) {
  if (PyLong_Check(item)) {
    long d = PyLong_AsLong(item);
    if (d >= 0 && d <= 9) return int(d);
    // An int too large for long leaves an OverflowError behind, which is cleared so that the
    // caller sees the ValueError below instead.
    PyErr_Clear();
  }
  PyErr_SetString(PyExc_ValueError, "coefficient must be a tuple of digits");
  return -1;
}

// Python digits d * 10^e with the sign, converted with one rounding (half to even) to the 28 or
// 29 significant digits that a .NET decimal holds.
int convert_digits(int32_t sign, PyObject* exponent, PyObject* digits, ClrDecimal* out) {
  // The builder zeroes and then fills four consecutive words starting at lo, so ClrDecimal must
  // keep its fields in the order lo, mid, hi, flags.
  DecimalArgOutBuilder builder(&out->lo);
  int exponent_overflow = 0;
  // A huge exponent raises no error here; its direction goes into exponent_overflow. The result is
  // then -1 without a pending exception, so the next check lets it through and the cases below
  // handle it.
  long long e = PyLong_AsLongLongAndOverflow(exponent, &exponent_overflow);
  if (e == -1 && PyErr_Occurred()) return 0;

  // items points into seq, which therefore has to stay alive until the last digit has been read.
  PyRef seq = PyRef::steal(PySequence_Fast(digits, "coefficient must be a tuple of digits"));
  if (!seq) return 0;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(seq.get());
  PyObject** items = PySequence_Fast_ITEMS(seq.get());
  Py_ssize_t first = 0;  // leading zeros carry no value
  for (; first < n; ++first) {
    int d = read_digit(items[first]);
    if (d < 0) return 0;
    if (d != 0) break;
  }
  const Py_ssize_t significant = n - first;
  if (significant == 0 || exponent_overflow < 0) {  // zero, or below any .NET decimal
    return builder.end_accept_decimal() ? 1 : 0;
  }
  // 1E+28 passes, as 28 is not above 29 - 1, while 1E+29 is refused. Passing doesn't prove that
  // the value fits: 29 digits may still exceed 96 bits, which the builder reports at the end.
  if (exponent_overflow > 0 || e > DecimalArgOutBuilder::max_digits - significant) {  // > 29 integer digits
    return decimal_overflow();
  }
  long long last = e;  // exponent of the last digit kept
  Py_ssize_t keep = significant;
  int32_t rounding_position = -1;
  bool sticky = false;
  if (e < 0) {
    // The largest of three limits wins: the exponent given, 28 decimal places, and the place where
    // 29 digits are left. With 40 digits and e = -30 these are -30, -28 and -19, so 11 digits are
    // dropped and 29 kept. The check above ensures that last does not exceed 0.
    last = std::max<long long>({e, -DecimalArgOutBuilder::max_scale,
                                e + static_cast<long long>(significant) - DecimalArgOutBuilder::max_digits});
    const long long dropped = last - e;
    // For 5E-30, two places are dropped from one digit, so the result is zero. 6E-29 drops just
    // one and goes on with keep = 0, where its 6 is the rounding digit and gives 1E-28.
    if (dropped > significant) {  // less than a tenth of the last place: zero
      return builder.end_accept_decimal() ? 1 : 0;
    }
    keep = significant - static_cast<Py_ssize_t>(dropped);
    if (dropped > 0) {
      // The first dropped digit is fed as the rounding digit. Those after it matter only for
      // whether one is nonzero, which separates an exact tie from more than half, so the scan
      // stops at the first such digit.
      rounding_position = static_cast<int32_t>(keep + 1);
      for (Py_ssize_t i = first + keep + 1; i < n && !sticky; ++i) {
        int d = read_digit(items[i]);
        if (d < 0) return 0;
        sticky = d != 0;
      }
    }
  }
  // Room for 29 kept digits and the rounding digit. Without rounding the count is also at most 29,
  // by the integer digit check above.
  uint8_t kept[DecimalArgOutBuilder::max_digits + 1];
  const int32_t count = rounding_position > 0 ? rounding_position : static_cast<int32_t>(keep);
  for (int32_t i = 0; i < count; ++i) {
    int d = read_digit(items[first + i]);
    if (d < 0) return 0;
    kept[i] = static_cast<uint8_t>(d);
  }
  builder.begin_accept_decimal(sign, last, rounding_position, sticky);
  int32_t pos = 0;
  // Full groups of nine go first and the rest last, so the rounding digit ends the final group,
  // where the builder looks for it: 30 digits are fed as 9, 9, 9 and 3.
  for (; pos + 9 <= count; pos += 9) builder.accept_decimal_mantissa(get_mantissa_group(kept, pos, pos + 9), 9);
  if (pos < count) builder.accept_decimal_mantissa(get_mantissa_group(kept, pos, count), count - pos);
  return builder.end_accept_decimal() ? 1 : decimal_overflow();
}

}  // namespace

// Works from the three attributes alone and does not test the type. The exponent is examined
// first, so infinity and NaN are refused before their digits are looked at.
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* obj, ClrDecimal* out) {
  PyRef exponent = PyRef::steal(PyObject_GetAttr(obj, PyWrpIdDecimal_Exponent));
  if (!exponent || is_non_convertable_py_decimal(exponent.get(), "Decimal")) return 0;
  PyRef sign = PyRef::steal(PyObject_GetAttr(obj, PyWrpIdDecimal_Sign));
  if (!sign) return 0;
  const long s = PyLong_AsLong(sign.get());
  if (s == -1 && PyErr_Occurred()) return 0;
  if (s != 0 && s != 1) {
    PyErr_SetString(PyExc_ValueError, "sign must be an integer with the value 0 or 1");
    return 0;
  }
  PyRef digits = PyRef::steal(PyObject_GetAttr(obj, PyWrpIdDecimal_Digits));
  if (!digits) return 0;
  return convert_digits(static_cast<int32_t>(s), exponent.get(), digits.get(), out);
}

int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* obj, ClrDecimal* out) {
  PyRef tuple = PyRef::steal(PyObject_CallMethodObjArgs(obj, PyWrpIdDecimal_AsTuple, nullptr));
  if (!tuple) return 0;
  return fn_conv_py_decimal_tuple_to_clr_decimal(tuple.get(), out);
}

int fn_conv_py_decimal_to_clr_decimal(PyObject* obj, void* target) {
  ClrDecimal* out = static_cast<ClrDecimal*>(target);
  // A negative result is a failure, not a "no", and must be returned before the result is used as
  // a condition.
  int r = fn_is_instance_of_imported(obj, "decimal", PyWrpIdTypeName_DecimalTuple);
  if (r < 0) return 0;
  if (r) return fn_conv_py_decimal_tuple_to_clr_decimal(obj, out);
  r = fn_is_instance_of_imported(obj, "decimal", PyWrpIdTypeName_Decimal);
  if (r < 0) return 0;
  if (r) return fn_conv_py_decimal_obj_to_clr_decimal(obj, out);
  PyErr_Format(PyExc_TypeError, "can't build Decimal from '%s'", Py_TYPE(obj)->tp_name);
  return 0;
}

int32_t fn_read_py_decimal(PyObject* obj, ClrDecimal* out) {
  if (PyErr_Occurred()) return 0;
  return fn_conv_py_decimal_to_clr_decimal(obj, out);
}

// Goes straight to the attributes without the type tests of fn_conv_py_decimal_to_clr_decimal, so
// a Decimal object is not unpacked here.
int32_t fn_read_py_decimal_tuple(PyObject* obj, ClrDecimal* out) {
  if (PyErr_Occurred()) return 0;
  return fn_conv_py_decimal_tuple_to_clr_decimal(obj, out);
}

PyObject* fn_conv_clr_decimal_to_py_decimal(const ClrDecimal* value) {
  DecimalArgInBuilder in(&value->lo);
  PyRef decimal_type = PyRef::steal(PyShImport_ImportType("decimal", PyWrpIdTypeName_Decimal));
  if (!decimal_type) return nullptr;
  PyRef digits = PyRef::steal(PyTuple_New(in.mantissa_length()));
  if (!digits) return nullptr;
  const uint8_t* d = in.mantissa_cbegin();
  for (int32_t i = 0; i < in.mantissa_length(); ++i) {
    PyObject* item = PyLong_FromLong(d[i]);
    if (!item) return nullptr;
    // The tuple takes over the reference to item, so it must not be released here. If a later
    // digit fails, releasing the tuple frees those already stored.
    PyTuple_SET_ITEM(digits.get(), i, item);
  }
  // The scale counts decimal places, so it is negated: 1.50 becomes (0, (1, 5, 0), -2). The
  // trailing zero survives, and building a Decimal from a tuple is exact whatever the context
  // precision.
  PyRef tuple = PyRef::steal(Py_BuildValue("(iOi)", in.sign(), digits.get(), -in.exponent()));
  if (!tuple) return nullptr;
  return PyObject_CallFunctionObjArgs(decimal_type.get(), tuple.get(), nullptr);
}

PyObject* fn_write_py_decimal(const ClrDecimal* value) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_decimal_to_py_decimal(value);
}

}  // namespace zorvik
