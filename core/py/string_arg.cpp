/*
 * Exposes a str's own storage as a length, width and pointer without copying, so the str must
 * outlive the use of `out`.
 */
#include "core/py/string_arg.h"

#include <cstdint>

namespace zorvik {

int fn_conv_py_string_to_clr_string_value(PyObject* obj, PyStringArg* out) {
#if PY_VERSION_HEX < 0x030C0000
  // KIND and DATA are valid only on a ready str.
  if (PyUnicode_READY(obj) < 0) {
    PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
    return 0;
  }
#endif
  const int kind = static_cast<int>(PyUnicode_KIND(obj));
  if (kind != PyUnicode_1BYTE_KIND && kind != PyUnicode_2BYTE_KIND && kind != PyUnicode_4BYTE_KIND) {
    PyErr_Format(PyExc_TypeError, "unknown unicode encoding '%i'", kind);
    return 0;
  }
  const Py_ssize_t length = PyUnicode_GET_LENGTH(obj);
  // The record's length is 32-bit: 2147483647 still fits, one more raises OverflowError.
  if (length > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the length of the string (%zd) is out of the INT32 range", length);
    return 0;
  }
  out->length = static_cast<int32_t>(length);
  out->width = kind;
  out->data = PyUnicode_DATA(obj);
  return 1;
}

}  // namespace zorvik
