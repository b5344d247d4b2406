// Value records of the stand-in sibling converters, shared with code that calls them.
#pragma once

#include <cstdint>

namespace standin_sib {

// Color: slot 0 writes this record; slot 1 reads it from the first 8 bytes of a buffer of up to
// 24 bytes, refusing a non-zero reserved word (SystemError).
struct ColorValue {
  uint32_t argb;
  uint32_t reserved;  // written as 0
};
static_assert(sizeof(ColorValue) == 8, "Color record is 8 bytes");

// PointF: slot 1 reads x and y from the first 8 bytes of a buffer of up to 16 bytes.
struct PointFValue {
  float x;
  float y;
};
static_assert(sizeof(PointFValue) == 8, "PointF record is 8 bytes");

// FileAccess: slot 0 writes one int32 (Read = 1, Write = 2, ReadWrite = 3).
using FileAccessValue = int32_t;

// Capsule tables: three function pointers, unused slots null.
using PyToClrConverter = int (*)(void* obj, void* out);      // PyObject*, record address
using ClrToPyHandleConverter = void* (*)(void* handle);      // returns PyObject*
using ClrToPyValueConverter = void* (*)(const void* value);  // returns PyObject*
using CastResultNew = void* (*)(int32_t status, void* obj);  // returns PyObject*

}  // namespace standin_sib
