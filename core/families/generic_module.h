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

// Wrapped element types that no namespace module init readies yet: readied and given the host
// and castable marks before the generic types.
struct GnElementTypeRow {
  PyTypeObject* type;
  bool value_type;  // host mark Ellipsis
};

// A new reference to the module, or null with ImportError set.
PyObject* fn_generic_module_init(PyModuleDef* definition, const GnModuleRow* rows, size_t count,
                                 const GnElementTypeRow* element_types, size_t element_count);

}  // namespace zorvik
