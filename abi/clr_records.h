// Argument and result records passed to .NET delegates. Plain layouts shared with .NET.
#pragma once

#include <cstdint>

struct _object;  // PyObject, without the CPython headers

namespace zorvik {

// One argument of .NET type object, interface, value type or enumerable parameter.
// Kinds for object parameters: 0 None, 1 reference-type wrapper, 2 value-type wrapper, 3 str,
// 4 bytes-like, 5 bool, 6 int, 7 float, 8 Decimal, 9 DecimalTuple, 10 datetime, 11 date, 12 time,
// 13 timedelta, 14 UUID, 15 list, 16 tuple.
// Kinds for interface/collection/stream converters: 0 handle or null, 1 value-type handle,
// 2 Python object, 3 Python sequence.
struct VariantArg {
  int32_t kind;
  void* value;
};

// A string argument borrowed from a Python str for the duration of a call.
struct PyStringArg {
  int32_t length;  // code points, -1 for null
  int32_t width;   // code-unit width: 1, 2 or 4
  const void* data;
};

// A result that may be of a more derived type than declared.
struct PyCollectionArg {
  int32_t kind;  // 0 declared type, 1 look up the run-time type, 2 the value is a Python object
  void* handle;
  uint64_t type_key;
};

// An interface-typed result.
struct PyObjectOutArg {
  void* handle;
  uint64_t type_key;
};

// A string argument that may own a temporary str (path arguments decoded from bytes or PathLike).
struct PyEphStrArg {
  PyStringArg str;
  void* temporary;  // PyObject* owned by the holder, null when the characters belong to the argument
};

// A byte-array argument borrowed from an exporter's buffer for the duration of a call.
struct PyBytesArg {
  uint32_t view_held;  // 1 once a buffer view was obtained
  int32_t length;      // bytes, -1 for null
  void* data;
};

// System.Version: count -1 for null; only the first `count` components are meaningful.
struct PySysVersionArg {
  int32_t count;
  int32_t components[4];  // major, minor, build, revision
};

// An "O&" argument converter: 1 when the target was filled, 0 with a Python exception set.
using PyArgConverter = int (*)(_object* obj, void* target);

// Nullable<T>: the flag and the underlying converter's target are passed separately.
struct PyNullableArg {
  int32_t has_value;
  PyArgConverter converter;
  void* target;
};

// A ref or out parameter given as a Python list (borrowed).
struct PyParamByRef {
  void* list;
  PyArgConverter converter;
  void* target;
};

// A colour of the drawing sibling, opaque here: its converters read and write at most 24 bytes.
struct ShlColorObject {
  alignas(8) uint8_t bytes[24];
};

// A point of the drawing sibling, opaque here: .NET fills at most 16 bytes, its converter reads them.
struct ShlPointFObject {
  alignas(8) uint8_t bytes[16];
};

// System.Guid: the 16 bytes of uuid.UUID.bytes_le.
struct ClrGuid {
  uint8_t bytes[16];
};

// System.Decimal: 96-bit mantissa, scale in bits 16-23 of flags, sign in bit 31.
struct ClrDecimal {
  uint32_t lo;
  uint32_t mid;
  uint32_t hi;
  uint32_t flags;
};

// System.DateTime received from .NET: ticks with kind bits, and the UTC offset for kinds 2 and 3.
// System.DateTimeOffset both ways: local ticks (kind bits 0) and the UTC offset in ticks.
struct ClrDateTimePair {
  int64_t ticks;
  int64_t offset;
};

}  // namespace zorvik
