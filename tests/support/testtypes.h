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

}  // namespace zorvik::testing

// Called by the root module init of the testing build; adds _testtypes to the root module.
int zorvik_testing_add_module(PyObject* root);
