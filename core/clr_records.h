// Argument and result records passed to .NET delegates. Plain layouts shared with .NET.
#pragma once

#include <cstdint>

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
  int32_t kind;       // 0 declared type, 1 look up the run-time type, 2 the value is a Python object
  void* handle;
  uint64_t type_key;
};

// An interface-typed result.
struct PyObjectOutArg {
  void* handle;
  uint64_t type_key;
};

}  // namespace zorvik
