// Instance layout of every wrapper type.
#pragma once

#include <Python.h>
#include <cstdint>

namespace zorvik {

struct PyClrObject {
  PyObject_HEAD void* handle;  // opaque .NET handle; null for an instance made by Python without a .NET object
};

struct PyShStreamObject {
  PyClrObject base;
  int32_t closed;
};

}  // namespace zorvik
