// Test-only submodule zorvik.gis._testtypes, compiled into the testing build of gis only.
// Each testtypes_*.cpp source adds its functions and types through these registrars.
#pragma once

#include <Python.h>

namespace zorvik::testing {

struct MethodRegistrar {
  explicit MethodRegistrar(PyMethodDef def);
};

// Called with the new _testtypes module; returns 0 or -1 with an exception set.
struct InitRegistrar {
  explicit InitRegistrar(int (*init)(PyObject* module));
};

// A static delegate `member` of the stand-in type `type_name`: null, with TypeError set, when it
// cannot be created.
void* fn_support_delegate(const char* type_name, const char* member);

template <typename Fn>
Fn support_delegate(const char* type_name, const char* member) {
  return reinterpret_cast<Fn>(fn_support_delegate(type_name, member));
}

}  // namespace zorvik::testing
