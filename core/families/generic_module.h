// Module init of zorvik.gis._wrpgen._generic, walking the instantiation table that the
// generator writes: every type is readied in creation order, then marked and, when its kind's
// surfaces are built, added to the module under its name.
#pragma once

#include <Python.h>

#include <cstddef>

namespace zorvik {

struct GnModuleRow {
  PyTypeObject* type;
  const char* name;                 // the module attribute: the last component of tp_name
  PyTypeObject* const* interfaces;  // "_additional_interfaces" and "_implicit_interfaces"
  int interface_count;
  bool added;  // false while the kind's surfaces are not built yet
};

// A new reference to the module, or null with ImportError set.
// The element types are namespace types, readied and marked by their module inits before this.
PyObject* fn_generic_module_init(PyModuleDef* definition, const GnModuleRow* rows, size_t count);

}  // namespace zorvik
