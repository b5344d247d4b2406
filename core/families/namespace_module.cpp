// The namespace module init over the generated module tables.
#include "core/families/namespace_module.h"

#include "core/py/errors.h"
#include "core/py/ref.h"

namespace zorvik {

PyWrpModuleInitFault module_init_fault = nullptr;

namespace {

// Adds `value` to `module` under `name` without taking over the caller's reference.
int add_object(PyObject* module, const char* name, PyObject* value) {
#if PY_VERSION_HEX >= 0x030A0000
  return PyModule_AddObjectRef(module, name, value);
#else
  Py_INCREF(value);
  if (PyModule_AddObject(module, name, value) < 0) {
    Py_DECREF(value);
    return -1;
  }
  return 0;
#endif
}

// __package__, then __path__ for a package; -1 with ImportError -1022.
int set_package_attrs(PyObject* module, const PyWrpModuleTable& table) {
  const char* name = table.definition->m_name;
  PyRef package = PyRef::steal(PyUnicode_FromString(table.package_name));
  if (!package || fn_module_init_fault(init_code::module_package, name) ||
      add_object(module, "__package__", package.get()) < 0) {
    PyShlErr_ModuleInitializationInternalError(init_code::module_package, name);
    return -1;
  }
  if (!table.package) return 0;
  PyRef path = PyRef::steal(PyList_New(0));
  if (!path || add_object(module, "__path__", path.get()) < 0) {
    PyShlErr_ModuleInitializationInternalError(init_code::module_package, name);
    return -1;
  }
  return 0;
}

}  // namespace

PyObject* fn_namespace_module_init(const PyWrpModuleTable& table) {
  const char* name = table.definition->m_name;
  PyRef module = PyRef::steal(
      fn_module_init_fault(init_code::create_module, name) ? nullptr : PyModule_Create2(table.definition, 1013));
  if (!module) return PyShlErr_ModuleInitializationInternalError(init_code::create_module, name);
  if (table.prelude != nullptr && table.prelude(module.get()) < 0) return nullptr;
  for (int i = 0; i < table.child_count; ++i) {
    const PyWrpModuleChild& child = table.children[i];
    PyRef built = PyRef::steal(child.init());
    if (!built) return nullptr;  // the child's own error
    if (fn_module_init_fault(init_code::add_child_module, child.full_name) ||
        add_object(module.get(), child.attr, built.get()) < 0)
      return PyShlErr_ModuleInitializationInternalError(init_code::add_child_module, name, child.full_name);
  }
  if (set_package_attrs(module.get(), table) < 0) return nullptr;
  return module.release();
}

}  // namespace zorvik
