// The namespace module init: one table-driven builder for every module of the zorvik.gis tree.
#pragma once

#include <Python.h>

namespace zorvik {

// A child module: its init (new reference, or null with an exception set), the attribute it is
// added under (its last name component) and its full dotted name.
struct PyWrpModuleChild {
  PyObject* (*init)();
  const char* attr;
  const char* full_name;
};

struct PyWrpModuleTable {
  PyModuleDef* definition;           // m_name is the full dotted name
  bool package;                      // a package gets __path__ = []
  const char* package_name;          // __package__: its own name for a package, the parent's for a leaf
  int (*prelude)(PyObject* module);  // run before the children (null when none); 0, or -1 with an error
  const PyWrpModuleChild* children;  // in creation order
  int child_count;
};

// Creates the module, runs the prelude, creates and adds every child in order and sets
// __package__ (and __path__). New reference, or null with ImportError (a child's or the prelude's
// error stands as raised).
PyObject* fn_namespace_module_init(const PyWrpModuleTable& table);

// Fault injection for the failure paths of the module tree, null in the product. Consulted at each
// failure step with its code and the full name of the module concerned (the child for an add or an
// entry into sys.modules); `entering` is true for the sys.modules entry after the import. A hook
// that returns true has set an exception, and the step fails as if the CPython call had.
using PyWrpModuleInitFault = bool (*)(int code, const char* name, bool entering);
extern PyWrpModuleInitFault module_init_fault;

inline bool fn_module_init_fault(int code, const char* name, bool entering = false) {
  return module_init_fault != nullptr && module_init_fault(code, name, entering);
}

}  // namespace zorvik
