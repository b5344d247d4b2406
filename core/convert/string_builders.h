// Builders through which .NET makes strings and byte arrays (single callbacks) and the object API table.
#pragma once

#include <Python.h>

#include <cstdint>
#include <string>

namespace zorvik {

// New heap UTF-16 string of `count` units; the requester owns and deletes it. Null when out of memory.
std::u16string* fn_create_u16_buffer(const char16_t* units, int32_t count);

// UTF-16 code units to str (new reference), or null with the decoder's error.
PyObject* fn_conv_clr_string_to_py_string(const char16_t* units, int32_t count);
// As above, built whatever is pending (the texts of an exception report): an error pending on entry
// is still pending on return; a decoding error is reported as unraisable and null is returned.
PyObject* fn_conv_clr_string_to_py_unraisable(const char16_t* units, int32_t count);
// A new bytearray holding a copy of `count` bytes.
PyObject* fn_conv_clr_bytes_to_py_bytes(const uint8_t* data, int32_t count);

// Object API (m_py_obj_api_callbacks).
PyObject* fn_get_py_none();
void fn_xinc_ref(PyObject* obj);
void fn_xdec_ref(PyObject* obj);

}  // namespace zorvik
