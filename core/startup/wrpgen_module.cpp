// Module init of zorvik.gis._wrpgen, parent of _interop and _generic.
#include <utility>

#include "core/interop/interop_module.h"
#include "core/object/interop_types.h"
#include "core/py/errors.h"
#include "core/py/ref.h"
#include "core/startup/module_init.h"

namespace zorvik {
namespace {

constexpr const char* kName = "zorvik.gis._wrpgen";

PyModuleDef wrpPye_mlds_FFFFFF_common_wrappers = {
    PyModuleDef_HEAD_INIT, kName, nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Adds `child` to `parent` under `attr`; -1 with ImportError -1002. PyInit_gis enters the whole
// tree into sys.modules once it has succeeded.
int add_child(PyObject* parent, const char* parent_name, const char* attr, PyRef child) {
  const char* child_name = PyModule_GetName(child.get());
  if (child_name == nullptr) {
    PyShlErr_ModuleInitializationInternalError(init_code::add_child_module, parent_name, attr);
    return -1;
  }
  if (PyModule_AddObject(parent, attr, child.get()) < 0) {
    PyShlErr_ModuleInitializationInternalError(init_code::add_child_module, parent_name, child_name);
    return -1;
  }
  (void)child.release();  // the parent owns it now
  return 0;
}

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* parent) {
  PyObject* module = PyModule_Create(&wrpPye_mlds_FFFFFF_common_wrappers);
  if (module == nullptr) return PyShlErr_ModuleInitializationInternalError(init_code::create_module, kName);
  const char* parent_name = PyModule_GetName(parent);
  if (parent_name == nullptr) parent_name = "zorvik.gis";
  if (add_child(parent, parent_name, "_wrpgen", PyRef::steal(module)) < 0) return nullptr;
  // From here on the parent owns the module.
  PyRef interop = PyRef::steal(wrpPye_mlit_FFFFFFFF_interop_wrappers());
  if (!interop || wrpPye_mlfl_FFFFFFFF_interop_wrappers(interop.get()) < 0 ||
      add_child(module, kName, "_interop", std::move(interop)) < 0)
    return nullptr;
  PyRef generic = PyRef::steal(wrpPygn_mlit_FFFFFFFF_generic_wrappers());
  if (!generic || add_child(module, kName, "_generic", std::move(generic)) < 0) return nullptr;
  return module;
}

}  // namespace zorvik
