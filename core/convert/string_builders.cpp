#include "core/convert/string_builders.h"

#include <cstring>
#include <new>

#include "core/py/errors.h"
#include "core/py/identifiers.h"

namespace zorvik {

std::u16string* fn_create_u16_buffer(const char16_t* units, int32_t count) {
  try {
    if (units == nullptr || count <= 0) return new std::u16string();
    return new std::u16string(units, static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}

namespace {

// A str of UTF-16 units none of which is a surrogate: each unit is one character, copied into the
// narrowest form that holds the largest.
PyObject* str_of_bmp_units(const char16_t* units, Py_ssize_t count, char16_t largest) {
  PyObject* str = PyUnicode_New(count, largest);
  if (str == nullptr) return nullptr;
  if (PyUnicode_KIND(str) == PyUnicode_1BYTE_KIND) {
    Py_UCS1* out = PyUnicode_1BYTE_DATA(str);
    for (Py_ssize_t i = 0; i < count; ++i) out[i] = static_cast<Py_UCS1>(units[i]);
  } else {
    std::memcpy(PyUnicode_2BYTE_DATA(str), units, static_cast<size_t>(count) * sizeof(char16_t));
  }
  return str;
}

bool has_surrogate(const char16_t* units, int32_t count) {
  for (int32_t i = 0; i < count; ++i)
    if ((units[i] & 0xF800) == 0xD800) return true;
  return false;
}

// A str of the units, or null with the decoder's error.
PyObject* str_of_units(const char16_t* units, int32_t count) {
  if (units == nullptr || count <= 0) return PyUnicode_New(0, 0);
  char16_t largest = 0;
  for (int32_t i = 0; i < count; ++i) largest = units[i] > largest ? units[i] : largest;
  if (largest < 0xD800 || !has_surrogate(units, count)) return str_of_bmp_units(units, count, largest);
  // Pairs become one character, a lone surrogate the decoder's error.
  int byteorder = -1;  // little-endian; a leading U+FEFF stays a character
  return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(units), static_cast<Py_ssize_t>(count) * 2, nullptr,
                               &byteorder);
}

}  // namespace

// The builders fail at once when an error is already pending: .NET may go on after a failed
// callback, and that error is the one the caller must see.
PyObject* fn_conv_clr_string_to_py_string(const char16_t* units, int32_t count) {
  if (PyErr_Occurred()) return nullptr;
  return str_of_units(units, count);
}

// The texts of a .NET exception report are built whatever is pending: the pending error is set
// aside meanwhile and stays pending (the exception callback makes it the new exception's context).
PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* units, int32_t count) {
  PyObject* pending = PyShErr_Take();
  PyObject* str = str_of_units(units, count);
  if (str == nullptr && PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
  PyShErr_Restore(pending);
  return str;
}

PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t count) {
  if (PyErr_Occurred()) return nullptr;
  if (data == nullptr) count = 0;
  return PyByteArray_FromStringAndSize(reinterpret_cast<const char*>(data), count);
}

PyObject* fn_get_py_none() {
  Py_INCREF(Py_None);
  return Py_None;
}

void fn_xinc_ref(PyObject* obj) { Py_XINCREF(obj); }

void fn_xdec_ref(PyObject* obj) { Py_XDECREF(obj); }

}  // namespace zorvik
