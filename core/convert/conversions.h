// Python <-> .NET value conversions: "O&" argument converters (1 success, 0 with an exception
// set), result writers (new reference or null) and the read callbacks of the callback tables.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/py/ref.h"
#include "core/py/string_arg.h"

namespace zorvik {

// ---- holders of argument temporaries, released on every exit path ----

// A buffer view and the record passed to .NET; the view is released when the holder goes.
class PyBytesArgBuilder {
 public:
  PyBytesArgBuilder() { m_info = PyBytesArg{0, -1, nullptr}; }
  ~PyBytesArgBuilder() { release(); }
  PyBytesArgBuilder(const PyBytesArgBuilder&) = delete;
  PyBytesArgBuilder& operator=(const PyBytesArgBuilder&) = delete;

  PyBytesArg* get_info() { return &m_info; }
  Py_buffer* get_view() { return &m_view; }
  void release() {
    if (m_info.view_held) {
      m_info.view_held = 0;
      PyBuffer_Release(&m_view);
    }
    m_info.length = -1;
    m_info.data = nullptr;
  }

 private:
  Py_buffer m_view;
  PyBytesArg m_info;
};

// A string record that may own a temporary str.
class PyEphStrArgBuilder {
 public:
  PyEphStrArgBuilder() { m_arg = PyEphStrArg{{0, 0, nullptr}, nullptr}; }
  ~PyEphStrArgBuilder() { Py_XDECREF(static_cast<PyObject*>(m_arg.temporary)); }
  PyEphStrArgBuilder(const PyEphStrArgBuilder&) = delete;
  PyEphStrArgBuilder& operator=(const PyEphStrArgBuilder&) = delete;

  PyEphStrArg* get_info() { return &m_arg; }
  const PyStringArg& get_str() const { return m_arg.str; }

 private:
  PyEphStrArg m_arg;
};

// Holder of one temporary object made during argument conversion.
class PyInterimArgBuilder {
 public:
  PyInterimArgBuilder() = default;
  PyInterimArgBuilder(const PyInterimArgBuilder&) = delete;
  PyInterimArgBuilder& operator=(const PyInterimArgBuilder&) = delete;

  void set(PyObject* owned) { m_object.reset(owned); }
  PyObject* get() const { return m_object.get(); }

 private:
  void* m_zero = nullptr;
  PyRef m_object;
};

// ---- shared steps ----

// 1 for an int (exact int, or an int subclass that is an enumeration), 0 for anything else
// (bool included), -1 with an exception set when the test itself failed.
int PyShLong_Check(PyObject* obj);
// 1 when `obj` is an instance of `module`.`name`, 0 when not, -1 with an exception.
int fn_is_instance_of_imported(PyObject* obj, const char* module, PyObject* name);

// The UTF-16 encoding of a ready str (with its byte-order mark) as bytes: a new reference, or null
// with TypeError when the codec fails or gives something else than bytes.
PyObject* fn_utf16_bytes_of(PyObject* str);
bool PyShlObject_HasLength(PyObject* obj);
bool PyShlObject_HasIter(PyObject* obj);
// True, with TypeError set, when `count` lies outside [min, max]; `name` may be null.
bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, int min, int max);
// Any object with __index__ (int64_t target).
int fn_conv_py_obj_to_ssize_t(PyObject* obj, void* target);
// Item 0 of a one-item argument tuple; None keeps the caller's default.
int fn_conv_py_optional_to_ssize_t(PyObject* args, int64_t* target);

// ---- argument converters (targets in comments) ----

int fn_conv_py_long_to_clr_int8(PyObject* obj, void* target);          // int8_t
int fn_conv_py_long_to_clr_int16(PyObject* obj, void* target);         // int16_t
int fn_conv_py_long_to_clr_int64(PyObject* obj, void* target);         // int64_t
int fn_conv_py_ulong_to_clr_uint8(PyObject* obj, void* target);        // uint8_t
int fn_conv_py_ulong_to_clr_uint16(PyObject* obj, void* target);       // uint16_t
int fn_conv_py_ulong_to_clr_uint32(PyObject* obj, void* target);       // uint32_t
int fn_conv_py_ulong_to_clr_uint64(PyObject* obj, void* target);       // uint64_t
int fn_conv_py_bool_to_clr_bool(PyObject* obj, void* target);          // bool
int fn_conv_py_float_to_clr_float(PyObject* obj, void* target);        // float
int fn_conv_py_strorpath_to_clr_string(PyObject* obj, void* target);   // PyEphStrArg (of a PyEphStrArgBuilder)
int fn_conv_py_string_to_clr_char(PyObject* obj, void* target);        // uint16_t
int fn_conv_py_bytes_to_clr_bytes(PyObject* obj, void* target);        // PyBytesArgBuilder
int fn_conv_py_uuid_to_clr_guid(PyObject* obj, void* target);          // ClrGuid
int fn_conv_py_tuple_to_clr_version(PyObject* obj, void* target);      // PySysVersionArg
int fn_conv_py_nullable_to_clr_nullable(PyObject* obj, void* target);  // PyNullableArg
int fn_conv_py_parbyref_to_clr_parbyref(PyObject* obj, void* target);  // PyParamByRef
int fn_conv_py_variant_to_clr_variant(PyObject* obj, void* target);    // VariantArg

// The converters of the commonest arguments: the usual value inline, every other case (and each
// error) in the out-of-line `_any` form.
int fn_conv_py_long_to_clr_int32_any(PyObject* obj, void* target);
int fn_conv_py_float_to_clr_double_any(PyObject* obj, void* target);
int fn_conv_py_string_to_clr_string_any(PyObject* obj, void* target);

// int32_t: an exact int in range (in 3.11 one of at most one digit, |v| < 2**30, read in place).
inline int fn_conv_py_long_to_clr_int32(PyObject* obj, void* target) {
  if (PyLong_CheckExact(obj)) {
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
    const Py_ssize_t size = Py_SIZE(obj);
    if (size >= -1 && size <= 1) {
      const auto digit = static_cast<int32_t>(reinterpret_cast<PyLongObject*>(obj)->ob_digit[0]);
      *static_cast<int32_t*>(target) = size == 0 ? 0 : static_cast<int32_t>(size) * digit;
      return 1;
    }
#else
    int overflow = 0;
    const long v = PyLong_AsLongAndOverflow(obj, &overflow);
    if (overflow == 0 && v >= INT32_MIN && v <= INT32_MAX) {
      *static_cast<int32_t*>(target) = static_cast<int32_t>(v);
      return 1;
    }
#endif
  }
  return fn_conv_py_long_to_clr_int32_any(obj, target);
}

// double: an exact float.
inline int fn_conv_py_float_to_clr_double(PyObject* obj, void* target) {
  if (PyFloat_CheckExact(obj)) {
    *static_cast<double*>(target) = PyFloat_AS_DOUBLE(obj);
    return 1;
  }
  return fn_conv_py_float_to_clr_double_any(obj, target);
}

// PyStringArg: an exact, ready str (its own characters, borrowed).
inline int fn_conv_py_string_to_clr_string(PyObject* obj, void* target) {
#if PY_VERSION_HEX < 0x030C0000
  const bool ready = PyUnicode_CheckExact(obj) && PyUnicode_IS_READY(obj);
#else
  const bool ready = PyUnicode_CheckExact(obj);
#endif
  if (ready && PyUnicode_GET_LENGTH(obj) <= INT32_MAX) {
    *static_cast<PyStringArg*>(target) = PyStringArg{static_cast<int32_t>(PyUnicode_GET_LENGTH(obj)),
                                                     static_cast<int32_t>(PyUnicode_KIND(obj)), PyUnicode_DATA(obj)};
    return 1;
  }
  return fn_conv_py_string_to_clr_string_any(obj, target);
}

// Byte-array steps on a caller's view: 1, or 0 with an exception (the view may be held then:
// record.view_held tells).
int fn_conv_py_bytes_to_clr_bytes_value(PyObject* obj, Py_buffer* view, PyBytesArg* record);
int fn_read_py_buffer(PyObject* obj, Py_buffer* view, PyBytesArg* record);
int fn_conv_py_uuid_to_clr_guid_value(PyObject* obj, ClrGuid* guid);

// ---- read callbacks (.NET reads a Python value it holds as object) ----

int32_t fn_read_py_bool(PyObject* obj);
int32_t fn_read_py_double(PyObject* obj, double* out);
// 1 int32, 2 int64, 3 uint64 (bits in *out), 0 with TypeError.
int32_t fn_read_py_vers_long(PyObject* obj, int64_t* out);
// No status: on failure the error stays set and the 16 bytes are zero.
void fn_read_py_guid(PyObject* obj, ClrGuid* out);
int32_t fn_read_py_buffer_view(PyObject* obj, Py_buffer* view, PyBytesArg* record);

// ---- result writers ----

PyObject* fn_write_py_long(int32_t value);
PyObject* fn_write_py_ulong(uint32_t value);
PyObject* fn_write_py_longlong(int64_t value);
PyObject* fn_write_py_ulonglong(uint64_t value);
PyObject* fn_write_py_bool(uint8_t value);
PyObject* fn_write_py_double(double value);
PyObject* fn_conv_clr_char_to_py_string(uint16_t unit);
PyObject* fn_write_py_char(uint16_t unit);
PyObject* fn_conv_clr_guid_to_py_uuid(const ClrGuid* guid);
PyObject* fn_write_py_guid(const ClrGuid* guid);
PyObject* fn_conv_clr_version_to_py_tuple(const PySysVersionArg* version);
// Takes over `value`: replaces item 0 of a non-empty list, or is appended to an empty one. 0 or -1.
int fn_push_parbyref_outvalue(PyObject* list, PyObject* value);

// ---- dates, times and time spans ----

int fn_conv_py_datetime_to_clr_datetime(PyObject* obj, void* target);        // int64_t
int fn_conv_py_datetime_to_clr_datetimeoffset(PyObject* obj, void* target);  // ClrDateTimePair
int fn_conv_py_datetimedelta_to_clr_timespan(PyObject* obj, void* target);   // int64_t

PyObject* fn_conv_clr_datetime_to_py_datetime(int64_t ticks, int64_t offset);
PyObject* fn_write_py_date_time(int64_t ticks, int64_t offset);
PyObject* fn_conv_clr_datetimeoffset_to_py_datetime(int64_t ticks, int64_t offset);
PyObject* fn_write_py_date_time_offset(int64_t ticks, int64_t offset);
PyObject* fn_conv_clr_timespan_to_py_datetimedelta(int64_t ticks);
PyObject* fn_write_py_datetimedelta(int64_t ticks);
// `name` of `length` UTF-16 units, or length -1 for a zone without a name.
PyObject* fn_write_py_timezone(const char16_t* name, int32_t length, int64_t offset);

// 1 naive (ticks of kind 0), 2 aware (local ticks and offset), 0 with an exception.
int32_t fn_read_py_vers_datetime(PyObject* obj, ClrDateTimePair* out);
int32_t fn_read_py_vers_date(PyObject* obj, int64_t* out);
int32_t fn_read_py_vers_time(PyObject* obj, ClrDateTimePair* out);
int32_t fn_read_py_datetimedelta(PyObject* obj, int64_t* out);

// Variant kind of a datetime value: 13 timedelta, 10 datetime, 11 date, 12 time, 0 none of
// them, -1 with an exception (the capsule import failed).
int fn_classify_py_datetime(PyObject* obj);

// ---- decimals ----

int fn_conv_py_decimal_to_clr_decimal(PyObject* obj, void* target);  // ClrDecimal
// True, with the error set, when a tuple's exponent is not an int ("F", "n", "N", other).
bool is_non_convertable_py_decimal(PyObject* exponent, const char* type_name);
// The value of digits[begin, end) (digit values, at most nine) as one integer.
uint32_t get_mantissa_group(const uint8_t* digits, int32_t begin, int32_t end);
int fn_conv_py_decimal_obj_to_clr_decimal(PyObject* obj, ClrDecimal* out);
int fn_conv_py_decimal_tuple_to_clr_decimal(PyObject* obj, ClrDecimal* out);
int32_t fn_read_py_decimal(PyObject* obj, ClrDecimal* out);
int32_t fn_read_py_decimal_tuple(PyObject* obj, ClrDecimal* out);
PyObject* fn_conv_clr_decimal_to_py_decimal(const ClrDecimal* value);
PyObject* fn_write_py_decimal(const ClrDecimal* value);

}  // namespace zorvik
