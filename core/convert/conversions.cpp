// Scalar, string, bytes, GUID, version, nullable, by-reference and object conversions.
#include "core/convert/conversions.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "core/object/clr_object.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {

// ---- shared steps ----

namespace {

// Gives a new reference that PyShLong_Check takes over. It is the type that enum classes are
// themselves instances of, so it is tested against an object's type and not against the object.
PyObject* import_enum_metaclass() {
#if PY_VERSION_HEX >= 0x030B0000
  return PyShImport_ImportType("enum", PyWrpIdTypeName_EnumType);
#else
  static PyObject* enum_meta_name = PyUnicode_InternFromString("EnumMeta");
  if (!enum_meta_name) return nullptr;
  return PyShImport_ImportType("enum", enum_meta_name);
#endif
}

// Passes on the three results of PyShLong_Check and adds the TypeError for 0. Callers compare with
// 1, so that "not an integer" and "the test failed" both end the conversion with an exception set.
// A bool counts as no integer here: True gives "integer argument expected, got 'bool'".
int integer_or_raise(PyObject* obj) {
  int r = PyShLong_Check(obj);
  if (r == 0) PyErr_Format(PyExc_TypeError, "integer argument expected, got '%s'", Py_TYPE(obj)->tp_name);
  return r;
}

// Signed value of an integer argument; false with an exception set.
bool read_signed(PyObject* obj, long& value) {
  if (integer_or_raise(obj) != 1) return false;
  // -1 is both a valid value and the error mark, so the pending exception decides. Where long has
  // 32 bits (Windows), a larger int already fails here with Python's own OverflowError, before
  // store_signed compares it with its limits.
  value = PyLong_AsLong(obj);
  return !(value == -1 && PyErr_Occurred());
}

// A negative int fails in PyLong_AsUnsignedLong with OverflowError, which is why store_unsigned
// has no lower limit to test.
bool read_unsigned(PyObject* obj, unsigned long& value) {
  if (integer_or_raise(obj) != 1) return false;
  value = PyLong_AsUnsignedLong(obj);
  return !(value == static_cast<unsigned long>(-1) && PyErr_Occurred());
}

// Converts through long and checks the limits before the narrowing cast, which would otherwise
// drop the high bits silently. For int8_t, 127 is stored, while 200 gives OverflowError "value
// '200' is out of the INT8 range". The target is written on success only.
template <typename T>
int store_signed(PyObject* obj, void* target, long min, long max, const char* range) {
  long v = 0;
  if (!read_signed(obj, v)) return 0;
  if (v < min || v > max) {
    PyErr_Format(PyExc_OverflowError, "value '%li' is out of the %s range", v, range);
    return 0;
  }
  *static_cast<T*>(target) = static_cast<T>(v);
  return 1;
}

// The unsigned counterpart of store_signed: for uint8_t, 255 is stored and 256 fails the limit,
// while -1 has already failed in read_unsigned.
template <typename T>
int store_unsigned(PyObject* obj, void* target, unsigned long max, const char* range) {
  unsigned long v = 0;
  if (!read_unsigned(obj, v)) return 0;
  if (v > max) {
    PyErr_Format(PyExc_OverflowError, "value '%lu' is out of the %s range", v, range);
    return 0;
  }
  *static_cast<T*>(target) = static_cast<T>(v);
  return 1;
}

// A float, or an integer (signed 64-bit, else unsigned 64-bit), as a double.
bool read_double(PyObject* obj, double& value) {
  if (PyFloat_Check(obj)) {  // subclasses too: their value, as PyFloat_AsDouble reads it
    value = PyFloat_AS_DOUBLE(obj);
    return true;
  }
  int r = PyShLong_Check(obj);
  if (r < 0) return false;
  if (r == 0) {
    PyErr_Format(PyExc_TypeError, "numeric argument expected, got '%s'", Py_TYPE(obj)->tp_name);
    return false;
  }
  // Signed 64-bit is tried first because it also covers negative values; the unsigned read then
  // adds the range from 2^63 to 2^64 - 1. So 2^63 fails here and is read below, while 2^64 and
  // anything under -2^63 fail both reads and leave the second OverflowError set. Integers beyond
  // 2^53 may be rounded by the cast to double.
  long long s = PyLong_AsLongLong(obj);
  if (!(s == -1 && PyErr_Occurred())) {
    value = static_cast<double>(s);
    return true;
  }
  // The overflow of the signed read has to go first: a pending exception would make a valid
  // all-ones result of the unsigned read look like a failure.
  PyErr_Clear();
  unsigned long long u = PyLong_AsUnsignedLongLong(obj);
  if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return false;
  value = static_cast<double>(u);
  return true;
}

// Before Python 3.12 a str made through the legacy API could lack its final representation, and
// its kind and data may be read only once it is ready. From 3.12 on there are no such strings, so
// the step is empty.
int ready_or_raise(PyObject* str) {
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(str) < 0) {
    PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
    return 0;
  }
#else
  (void)str;
#endif
  return 1;
}

}  // namespace

// Exact ints are answered without touching the enum module, so the common case needs no import. An
// int subclass that is no enumeration gives 0, just as bool does.
int PyShLong_Check(PyObject* obj) {
  if (PyLong_CheckExact(obj)) return 1;
  if (!PyLong_Check(obj) || PyBool_Check(obj)) return 0;
  PyRef meta = PyRef::steal(import_enum_metaclass());
  if (!meta) return -1;
  // Asks whether the type of `obj` was made by the enum metaclass. For an IntEnum member this
  // gives 1; for an instance of a plain `class Id(int)` it gives 0.
  return PyObject_IsInstance(reinterpret_cast<PyObject*>(Py_TYPE(obj)), meta.get());
}

// The codec writes two bytes of byte-order mark and then native-order units, so "A" becomes 4
// bytes; callers have to skip the mark. An exception set by the codec itself is kept, such as
// UnicodeEncodeError for a lone surrogate; the TypeError is set only when the codec left none.
PyObject* fn_utf16_bytes_of(PyObject* str) {
  PyRef encoded = PyRef::steal(PyUnicode_AsUTF16String(str));
  if (!encoded) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
    return nullptr;
  }
  if (!PyBytes_Check(encoded.get())) {
    PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'",
                 Py_TYPE(encoded.get())->tp_name);
    return nullptr;
  }
  return encoded.release();
}

// Both a failed import and a failed instance test give -1, so callers must test for a negative
// result before they treat the result as true.
int fn_is_instance_of_imported(PyObject* obj, const char* module, PyObject* name) {
  PyRef type = PyRef::steal(PyShImport_ImportType(module, name));
  if (!type) return -1;
  return PyObject_IsInstance(obj, type.get());
}

// Looks at the type's slots only: no len() is called, so no code of the object runs and no
// exception can arise.
bool PyShlObject_HasLength(PyObject* obj) {
  PyTypeObject* tp = Py_TYPE(obj);
  return (tp->tp_as_sequence && tp->tp_as_sequence->sq_length) || (tp->tp_as_mapping && tp->tp_as_mapping->mp_length);
}

// The sequence test covers types without __iter__ that iter() can still walk through __getitem__.
bool PyShlObject_HasIter(PyObject* obj) { return Py_TYPE(obj)->tp_iter != nullptr || PySequence_Check(obj); }

// When min equals max, either side reports "exactly": limits 2 and 2 with 3 arguments give "f()
// takes exactly 2 arguments (3 given)". With a null name and limits 1 and 2, no arguments give
// "function takes at least 1 argument (0 given)".
bool fn_check_args_count_out_of_range(Py_ssize_t count, const char* name, int min, int max) {
  const char* word;
  int bound;
  if (count < min) {
    word = min == max ? "exactly" : "at least";
    bound = min;
  } else if (count > max) {
    word = min == max ? "exactly" : "at most";
    bound = max;
  } else {
    return false;
  }
  PyErr_Format(PyExc_TypeError, "%.150s%s takes %s %d argument%s (%zd given)", name ? name : "function",
               name ? "()" : "", word, bound, bound == 1 ? "" : "s", count);
  return true;
}

// Wider than the integer converters below: whatever has __index__ is taken, bool included, but a
// float is not. None fails here; fn_conv_py_optional_to_ssize_t handles it before calling.
int fn_conv_py_obj_to_ssize_t(PyObject* obj, void* target) {
  PyNumberMethods* nb = Py_TYPE(obj)->tp_as_number;
  if (!nb || !nb->nb_index) {
    PyErr_Format(PyExc_TypeError, "argument should be integer or None, not '%.200s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  // Passing an exception type makes an index that is too large raise OverflowError; with null it
  // would be clipped to the limits silently.
  Py_ssize_t v = PyNumber_AsSsize_t(obj, PyExc_OverflowError);
  if (v == -1 && PyErr_Occurred()) return 0;
  *static_cast<int64_t*>(target) = v;
  return 1;
}

// The tuple is read without a bounds check, so it must hold at least one item. The target must
// already hold the default, because None returns success without writing it.
int fn_conv_py_optional_to_ssize_t(PyObject* args, int64_t* target) {
  PyObject* item = PyTuple_GET_ITEM(args, 0);
  if (item == Py_None) return 1;
  return fn_conv_py_obj_to_ssize_t(item, target);
}

// ---- integers, booleans, floats ----

int fn_conv_py_long_to_clr_int8(PyObject* obj, void* target) {
  return store_signed<int8_t>(obj, target, INT8_MIN, INT8_MAX, "INT8");
}
int fn_conv_py_long_to_clr_int16(PyObject* obj, void* target) {
  return store_signed<int16_t>(obj, target, INT16_MIN, INT16_MAX, "INT16");
}
// Reached from the inline form for enumerations, for exact ints it could not store itself, and for
// every wrong type; ints out of range get their OverflowError here.
int fn_conv_py_long_to_clr_int32_any(PyObject* obj, void* target) {
  return store_signed<int32_t>(obj, target, INT32_MIN, INT32_MAX, "INT32");
}
// Does not go through store_signed, since long has only 32 bits on Windows and would refuse valid
// 64-bit values.
int fn_conv_py_long_to_clr_int64(PyObject* obj, void* target) {
  if (integer_or_raise(obj) != 1) return 0;
  long long v = PyLong_AsLongLong(obj);
  if (v == -1 && PyErr_Occurred()) return 0;
  *static_cast<int64_t*>(target) = v;
  return 1;
}
int fn_conv_py_ulong_to_clr_uint8(PyObject* obj, void* target) {
  return store_unsigned<uint8_t>(obj, target, UINT8_MAX, "UINT8");
}
int fn_conv_py_ulong_to_clr_uint16(PyObject* obj, void* target) {
  return store_unsigned<uint16_t>(obj, target, UINT16_MAX, "UINT16");
}
int fn_conv_py_ulong_to_clr_uint32(PyObject* obj, void* target) {
  return store_unsigned<uint32_t>(obj, target, UINT32_MAX, "UINT32");
}
// Uses unsigned long long for the same reason as the signed 64-bit form; negative values fail with
// Python's OverflowError.
int fn_conv_py_ulong_to_clr_uint64(PyObject* obj, void* target) {
  if (integer_or_raise(obj) != 1) return 0;
  unsigned long long v = PyLong_AsUnsignedLongLong(obj);
  if (v == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return 0;
  *static_cast<uint64_t*>(target) = v;
  return 1;
}

// Takes True and False only. Truthiness is not used, so 1, 0 or an empty list fail with TypeError.
int fn_conv_py_bool_to_clr_bool(PyObject* obj, void* target) {
  if (!PyBool_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  *static_cast<bool*>(target) = obj == Py_True;
  return 1;
}

int fn_conv_py_float_to_clr_double_any(PyObject* obj, void* target) {
  double v = 0;
  if (!read_double(obj, v)) return 0;
  *static_cast<double*>(target) = v;
  return 1;
}

// Accepts what read_double accepts and then narrows. Infinities and NaN pass through as they are.
// Finite values slightly above FLT_MAX but below the limit still round down to FLT_MAX and
// succeed.
int fn_conv_py_float_to_clr_float(PyObject* obj, void* target) {
  double v = 0;
  if (!read_double(obj, v)) return 0;
  // Finite doubles from 2^128 - 2^103 up round to infinity (and their conversion is undefined):
  // they fail, so that an overload taking a double can be tried.
  if (std::isfinite(v) && std::fabs(v) >= 0x1.ffffffp127) {
    // PyErr_Format has no conversion for a double, so the value is boxed and printed by its repr:
    // 1e39 gives "value '1e+39' is out of the FLOAT range".
    PyRef text = PyRef::steal(PyFloat_FromDouble(v));
    if (text) PyErr_Format(PyExc_OverflowError, "value '%R' is out of the FLOAT range", text.get());
    return 0;
  }
  *static_cast<float*>(target) = static_cast<float>(v);
  return 1;
}

// ---- strings and characters ----

int fn_conv_py_string_to_clr_string_any(PyObject* obj, void* target) {
  PyStringArg* out = static_cast<PyStringArg*>(target);
  if (obj == Py_None) {
    *out = PyStringArg{-1, 0, nullptr};
    return 1;
  }
  if (!PyUnicode_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "can't build String from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  return fn_conv_py_string_to_clr_string_value(obj, out);
}

// A str is used directly, while bytes and path objects are first turned into a new str. The record
// then points into that str, so it has to stay alive in `temporary` for as long as .NET reads the
// record.
int fn_conv_py_strorpath_to_clr_string(PyObject* obj, void* target) {
  PyEphStrArg* out = static_cast<PyEphStrArg*>(target);
  if (obj == Py_None) {
    out->str = PyStringArg{-1, 0, nullptr};
    return 1;
  }
  if (PyUnicode_Check(obj)) return fn_conv_py_string_to_clr_string_value(obj, &out->str);
  PyObject* decoded = nullptr;
#if PY_VERSION_HEX >= 0x03060000
  // From 3.6 on the decoder takes bytes and any os.PathLike object and sets the exception for the
  // rest. Earlier versions need the branch below, which recognises pathlib paths by type and takes
  // their str().
  if (!PyUnicode_FSDecoder(obj, &decoded)) return 0;
#else
  if (PyBytes_Check(obj)) {
    if (!PyUnicode_FSDecoder(obj, &decoded)) return 0;
  } else {
    int is_path = fn_is_instance_of_imported(obj, "pathlib", PyWrpIdTypeName_PurePath);
    if (is_path < 0) return 0;
    if (!is_path) {
      PyErr_Format(PyExc_TypeError, "path should be string, bytes, or os.PathLike, not %.200s", Py_TYPE(obj)->tp_name);
      return 0;
    }
    decoded = PyObject_Str(obj);
    if (!decoded) return 0;
  }
#endif
  PyRef text = PyRef::steal(decoded);
  // The earlier temporary is dropped only after the new text has been accepted. On failure `text`
  // releases the new str and the record keeps the temporary it had.
  if (!fn_conv_py_string_to_clr_string_value(text.get(), &out->str)) return 0;
  Py_XDECREF(static_cast<PyObject*>(out->temporary));  // the record owns its temporary
  out->temporary = text.release();
  return 1;
}

int fn_conv_py_string_to_clr_char(PyObject* obj, void* target) {
  if (!PyUnicode_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  if (!ready_or_raise(obj)) return 0;
  PyRef encoded = PyRef::steal(fn_utf16_bytes_of(obj));
  if (!encoded) return 0;
  // Two bytes of byte-order mark plus one unit make 4. An empty str gives 2 bytes and a character
  // outside the basic plane gives 6 (a surrogate pair), so both are refused.
  if (PyBytes_GET_SIZE(encoded.get()) != 4) {
    PyErr_SetString(PyExc_TypeError, "string must contain one UTF-16 code unit");
    return 0;
  }
  uint16_t unit;
  // Skips the mark. The codec wrote the unit in native order, so it can be copied without swapping
  // bytes.
  std::memcpy(&unit, PyBytes_AS_STRING(encoded.get()) + 2, sizeof unit);
  *static_cast<uint16_t*>(target) = unit;
  return 1;
}

PyObject* fn_conv_clr_char_to_py_string(uint16_t unit) {
  // A fixed order (-1 is little-endian) keeps the decoder from treating the unit as a byte-order
  // mark: with 0, U+FEFF would be swallowed and give an empty str. A lone surrogate such as 0xD800
  // fails with UnicodeDecodeError, since a .NET char may be half of a pair.
  int byteorder = -1;
  return PyUnicode_DecodeUTF16(reinterpret_cast<const char*>(&unit), 2, nullptr, &byteorder);
}

PyObject* fn_write_py_char(uint16_t unit) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_char_to_py_string(unit);
}

// ---- byte arrays ----

int fn_read_py_buffer(PyObject* obj, Py_buffer* view, PyBytesArg* record) {
  if (PyObject_GetBuffer(obj, view, PyBUF_SIMPLE) < 0) {
    // Whatever exception the exporter raised is replaced by one BufferError.
    PyErr_Clear();
    PyErr_SetString(PyExc_BufferError, "can't get internal buffer");
    return 0;
  }
  // Marked before the checks below, because the view is now held even if one of them fails, and
  // the holder releases it by this flag.
  record->view_held = 1;
  if (!PyBuffer_IsContiguous(view, 'C')) {
    PyErr_SetString(PyExc_BufferError, "buffer is not contiguous");
    return 0;
  }
  // The length passed to .NET is an int32_t, so a longer buffer is refused instead of being cut by
  // the cast.
  if (view->len > INT32_MAX) {
    PyErr_SetString(PyExc_BufferError, "buffer is too long");
    return 0;
  }
  record->length = static_cast<int32_t>(view->len);
  record->data = view->buf;
  return 1;
}

// Separates the kinds of failure: an object without the buffer protocol, such as a str, gives
// TypeError, while a buffer that cannot be used gives BufferError.
int fn_conv_py_bytes_to_clr_bytes_value(PyObject* obj, Py_buffer* view, PyBytesArg* record) {
  if (!PyObject_CheckBuffer(obj)) {
    PyErr_Format(PyExc_TypeError, "can't build byte[] from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  return fn_read_py_buffer(obj, view, record);
}

int32_t fn_read_py_buffer_view(PyObject* obj, Py_buffer* view, PyBytesArg* record) {
  if (PyErr_Occurred()) return 0;
  return fn_read_py_buffer(obj, view, record);
}

int fn_conv_py_bytes_to_clr_bytes(PyObject* obj, void* target) {
  PyBytesArgBuilder* builder = static_cast<PyBytesArgBuilder*>(target);
  builder->release();  // a holder reused by a later overload drops its earlier view first
  // The release above left length -1 and a null data pointer, which is how None reaches .NET.
  if (obj == Py_None) return 1;
  return fn_conv_py_bytes_to_clr_bytes_value(obj, builder->get_view(), builder->get_info());
}

// ---- GUIDs ----

int fn_conv_py_uuid_to_clr_guid_value(PyObject* obj, ClrGuid* guid) {
  // bytes_le stores the first three UUID fields little-endian, as a .NET Guid does in memory, so
  // the 16 bytes are copied unchanged: a UUID starting 00112233-4455 starts with bytes 33 22 11 00
  // 55 44. The type of `obj` is not checked here; fn_conv_py_uuid_to_clr_guid does that first.
  PyRef bytes = PyRef::steal(PyObject_GetAttr(obj, PyWrpIdUuid_BytesLe));
  if (!bytes) return 0;
  if (!PyBytes_Check(bytes.get()) || PyBytes_GET_SIZE(bytes.get()) != 16) {
    PyErr_Format(PyExc_ValueError, "bytes_le of a UUID must be 16 bytes, not '%s'", Py_TYPE(bytes.get())->tp_name);
    return 0;
  }
  std::memcpy(guid->bytes, PyBytes_AS_STRING(bytes.get()), 16);
  return 1;
}

int fn_conv_py_uuid_to_clr_guid(PyObject* obj, void* target) {
  int is_uuid = fn_is_instance_of_imported(obj, "uuid", PyWrpIdTypeName_Uuid);
  if (is_uuid < 0) return 0;
  if (!is_uuid) {
    PyErr_Format(PyExc_TypeError, "can't build Guid from '%s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  return fn_conv_py_uuid_to_clr_guid_value(obj, static_cast<ClrGuid*>(target));
}

void fn_read_py_guid(PyObject* obj, ClrGuid* out) {
  ClrGuid guid;
  if (!PyErr_Occurred() && fn_conv_py_uuid_to_clr_guid_value(obj, &guid)) {
    *out = guid;
  } else {
    std::memset(out->bytes, 0, sizeof out->bytes);
  }
}

PyObject* fn_conv_clr_guid_to_py_uuid(const ClrGuid* guid) {
  PyRef uuid_type = PyRef::steal(PyShImport_ImportType("uuid", PyWrpIdTypeName_Uuid));
  if (!uuid_type) return nullptr;
  // The bytes must go in by keyword, since the first positional parameter of uuid.UUID is the hex
  // text. PyObject_Call still needs an argument tuple, hence the empty one.
  PyRef args = PyRef::steal(PyTuple_New(0));
  PyRef bytes = PyRef::steal(PyBytes_FromStringAndSize(reinterpret_cast<const char*>(guid->bytes), 16));
  PyRef kwargs = PyRef::steal(PyDict_New());
  if (!args || !bytes || !kwargs || PyDict_SetItem(kwargs.get(), PyWrpIdUuid_BytesLe, bytes.get()) < 0) return nullptr;
  return PyObject_Call(uuid_type.get(), args.get(), kwargs.get());
}

PyObject* fn_write_py_guid(const ClrGuid* guid) {
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_guid_to_py_uuid(guid);
}

// ---- versions ----

int fn_conv_py_tuple_to_clr_version(PyObject* obj, void* target) {
  PySysVersionArg* out = static_cast<PySysVersionArg*>(target);
  if (obj == Py_None) {
    out->count = -1;
    return 1;
  }
  if (!PyTuple_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "a tuple or None is required, not '%.200s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
  Py_ssize_t size = PyTuple_GET_SIZE(obj);
  // A .NET Version has two to four components, so (1,) and a five-item tuple are both refused.
  if (size < 2 || size > 4) {
    PyErr_Format(PyExc_ValueError,
                 "a version number tuple must contains at least 2 and at most %zd elements (%zd given)", Py_ssize_t(4),
                 size);
    return 0;
  }
  for (Py_ssize_t i = 0; i < size; ++i) {
    PyObject* item = PyTuple_GET_ITEM(obj, i);
    // Any int subclass passes here, bool included, unlike in the integer converters above.
    if (!PyLong_Check(item)) {
      PyErr_Format(PyExc_ValueError, "an element of a version number tuple must be integer, not %.200s",
                   Py_TYPE(item)->tp_name);
      return 0;
    }
    Py_ssize_t v = PyLong_AsSsize_t(item);
    if (v == -1 && PyErr_Occurred()) return 0;
    if (v < 0) {
      PyErr_Format(PyExc_ValueError, "an element of a version number tuple must be greater or equal zero, not %zd", v);
      return 0;
    }
    if (v > INT32_MAX) {
      PyErr_Format(PyExc_OverflowError, "value '%zd' is out of the INT32 range", v);
      return 0;
    }
    out->components[i] = static_cast<int32_t>(v);
  }
  // Set last, after every component was accepted. When a later item fails, earlier components may
  // already be written, but the count is still what the caller had put there.
  out->count = static_cast<int32_t>(size);
  return 1;
}

PyObject* fn_conv_clr_version_to_py_tuple(const PySysVersionArg* version) {
  if (version->count == -1) Py_RETURN_NONE;
  // Keeps the loop below within the four components of the record.
  if (version->count < 0 || version->count > 4) {
    PyErr_Format(PyExc_ValueError, "a version number has %d components", version->count);
    return nullptr;
  }
  PyRef tuple = PyRef::steal(PyTuple_New(version->count));
  if (!tuple) return nullptr;
  for (int32_t i = 0; i < version->count; ++i) {
    PyObject* item = PyLong_FromLong(version->components[i]);
    // The slots not yet filled are null, which the tuple's deallocation allows, so an early return
    // needs no further cleanup.
    if (!item) return nullptr;
    PyTuple_SET_ITEM(tuple.get(), i, item);
  }
  return tuple.release();
}

// ---- nullable and by-reference parameters ----

int fn_conv_py_nullable_to_clr_nullable(PyObject* obj, void* target) {
  PyNullableArg* out = static_cast<PyNullableArg*>(target);
  // Cleared first and set only after the inner converter succeeded, so None and a failed
  // conversion both leave it 0. The caller must have filled in `converter` and `target`
  // beforehand.
  out->has_value = 0;
  if (obj == Py_None) return 1;
  if (out->converter(obj, out->target) != 1) return 0;
  out->has_value = 1;
  return 1;
}

int fn_conv_py_parbyref_to_clr_parbyref(PyObject* obj, void* target) {
  PyParamByRef* out = static_cast<PyParamByRef*>(target);
  // The list carries the value in both directions: item 0 is the input here, and
  // fn_push_parbyref_outvalue later stores the result in the same list. That function uses the
  // list API directly, so subclasses are refused.
  if (!PyList_CheckExact(obj)) {
    PyErr_Format(PyExc_TypeError, "argument should be empty list or list contains default value, not '%.200s'",
                 Py_TYPE(obj)->tp_name);
    return 0;
  }
  out->list = obj;
  // An empty list and [None] both mean that no input value was given: the conversion succeeds and
  // the target keeps what the caller put there.
  if (PyList_GET_SIZE(obj) == 0) return 1;
  PyObject* first = PyList_GET_ITEM(obj, 0);
  if (first == Py_None) return 1;
  PyRef held = PyRef::borrow(first);  // the converter may run code that changes the list
  return out->converter(first, out->target) == 1 ? 1 : 0;
}

int fn_push_parbyref_outvalue(PyObject* list, PyObject* value) {
  // Lets a result writer's return value be passed in directly: its null becomes -1 here and its
  // exception stays set.
  if (!value) return -1;
  // PyList_SetItem takes over the reference even when it fails, but PyList_Append does not, hence
  // the release below. With result 7, [] becomes [7] and [5] also becomes [7].
  if (PyList_GET_SIZE(list) > 0) return PyList_SetItem(list, 0, value);
  int r = PyList_Append(list, value);
  Py_DECREF(value);
  return r;
}

// ---- parameters of .NET type object ----

namespace {

int set_kind(VariantArg* out, int32_t kind) {
  out->kind = kind;
  return 1;
}

}  // namespace

int fn_conv_py_variant_to_clr_variant(PyObject* obj, void* target) {
  VariantArg* out = static_cast<VariantArg*>(target);
  // Borrowed: the record is valid only while the caller keeps `obj` alive. For .NET wrappers the
  // handle replaces it further down.
  out->value = obj;
  // Exact built-in types first: no import can change their kind.
  if (obj == Py_None) return set_kind(out, 0);
  PyTypeObject* tp = Py_TYPE(obj);
  if (tp == &PyBool_Type) return set_kind(out, 5);
  if (tp == &PyLong_Type) return set_kind(out, 6);
  if (tp == &PyFloat_Type) return set_kind(out, 7);
  if (tp == &PyUnicode_Type) return set_kind(out, 3);
  if (tp == &PyBytes_Type || tp == &PyByteArray_Type) return set_kind(out, 4);
  if (tp == &PyList_Type) return set_kind(out, 15);
  if (tp == &PyTuple_Type) return set_kind(out, 16);

  // From here on come subclasses and imported types. Enumerations with int values become kind 6,
  // but other int subclasses match none of the Python kinds below, and neither do list subclasses
  // or tuple subclasses other than DecimalTuple.
  int r = PyShLong_Check(obj);
  if (r < 0) return 0;
  if (r) return set_kind(out, 6);
  if (PyFloat_Check(obj)) return set_kind(out, 7);
  // In this chain a non-zero result means either a match or a failed test, and the sign tells them
  // apart; a failure ends the conversion at once with its exception.
  if ((r = fn_is_instance_of_imported(obj, "decimal", PyWrpIdTypeName_DecimalTuple)) != 0)
    return r < 0 ? 0 : set_kind(out, 9);
  if ((r = fn_is_instance_of_imported(obj, "decimal", PyWrpIdTypeName_Decimal)) != 0)
    return r < 0 ? 0 : set_kind(out, 8);
  if ((r = fn_is_instance_of_imported(obj, "uuid", PyWrpIdTypeName_Uuid)) != 0) return r < 0 ? 0 : set_kind(out, 14);
  // The classifier already returns the kind number (10 to 13), so it is stored as it is.
  if ((r = fn_classify_py_datetime(obj)) != 0) return r < 0 ? 0 : set_kind(out, r);
  if (PyUnicode_Check(obj)) return set_kind(out, 3);
  // Only bytes, bytearray and memoryview objects count as bytes-like. Another buffer exporter,
  // such as an array.array, does not become kind 4.
  if ((PyBytes_Check(obj) || PyByteArray_Check(obj) || tp == &PyMemoryView_Type) && tp->tp_as_buffer &&
      tp->tp_as_buffer->bf_getbuffer)
    return set_kind(out, 4);

  int kind = 0;
  if (fn_is_this_module_clr_instance(obj, &kind) || fn_is_instance_has_host_markattr(obj, &kind)) {
    // The cast relies on one of the two tests having recognised the object as a .NET wrapper. A
    // wrapper whose handle is null falls through to the TypeError.
    void* handle = reinterpret_cast<PyClrObject*>(obj)->handle;
    if (handle) {
      out->value = handle;
      return set_kind(out, kind == 0 ? 1 : 2);
    }
  }
  PyErr_SetString(PyExc_TypeError, "unknown variant type");
  return 0;
}

// ---- read callbacks ----
// Read and write callbacks that call into the interpreter fail at once when an error is already
// pending: .NET may go on after a failed callback, and that error is the one the caller must see.

int32_t fn_read_py_bool(PyObject* obj) { return PyErr_Occurred() ? -1 : PyObject_IsTrue(obj); }

int32_t fn_read_py_double(PyObject* obj, double* out) {
  if (PyErr_Occurred()) return 0;
  double v = PyFloat_AsDouble(obj);
  if (v == -1.0 && PyErr_Occurred()) return 0;
  *out = v;
  return 1;
}

int32_t fn_read_py_vers_long(PyObject* obj, int64_t* out) {
  if (PyErr_Occurred()) return 0;
  // Tries the narrowest type first and reports which one fitted: 5 gives 1, 2^31 gives 2, and 2^63
  // gives 3 with its bits stored as a negative int64_t. The explicit int32 limits matter where
  // long has 64 bits.
  long v = PyLong_AsLong(obj);
  if (!(v == -1 && PyErr_Occurred()) && v >= INT32_MIN && v <= INT32_MAX) {
    *out = v;
    return 1;
  }
  // Each failed attempt must be cleared, or its exception would make a valid -1 or all-ones result
  // of the next one look like an error.
  PyErr_Clear();
  long long s = PyLong_AsLongLong(obj);
  if (!(s == -1 && PyErr_Occurred())) {
    *out = s;
    return 2;
  }
  PyErr_Clear();
  unsigned long long u = PyLong_AsUnsignedLongLong(obj);
  if (!(u == static_cast<unsigned long long>(-1) && PyErr_Occurred())) {
    *out = static_cast<int64_t>(u);
    return 3;
  }
  // The last OverflowError is turned into a TypeError, so an int of 2^64 is reported in the same
  // way as an object that is no integer.
  PyErr_Clear();
  PyErr_Format(PyExc_TypeError, "can't build integer value from '%s'", Py_TYPE(obj)->tp_name);
  return 0;
}

// ---- scalar writers ----

PyObject* fn_write_py_long(int32_t value) { return PyErr_Occurred() ? nullptr : PyLong_FromLong(value); }
// The unsigned writers keep the top bit as part of the value: 0xFFFFFFFF becomes 4294967295, where
// the signed form would give -1.
PyObject* fn_write_py_ulong(uint32_t value) { return PyErr_Occurred() ? nullptr : PyLong_FromUnsignedLong(value); }
PyObject* fn_write_py_longlong(int64_t value) { return PyErr_Occurred() ? nullptr : PyLong_FromLongLong(value); }
PyObject* fn_write_py_ulonglong(uint64_t value) {
  return PyErr_Occurred() ? nullptr : PyLong_FromUnsignedLongLong(value);
}
PyObject* fn_write_py_bool(uint8_t value) { return PyErr_Occurred() ? nullptr : PyBool_FromLong(value != 0); }
PyObject* fn_write_py_double(double value) { return PyErr_Occurred() ? nullptr : PyFloat_FromDouble(value); }

}  // namespace zorvik
