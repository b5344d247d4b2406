// Module init of zorvik.gis._wrpgen._generic.
#include "core/errors.h"
#include "core/module_init.h"

namespace zorvik {
namespace {

// The size of -1 tells Python that the module keeps global state and does not support
// sub-interpreters.
PyModuleDef wrpPygn_mlds_FFFFFFFF_generic_wrappers = {
    PyModuleDef_HEAD_INIT, "zorvik.gis._wrpgen._generic", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers() {
  PyObject* module = PyModule_Create(&wrpPygn_mlds_FFFFFFFF_generic_wrappers);
  // No module object exists on this path, so the name in the error comes from the definition.
  if (module == nullptr)
    return PyShlErr_ModuleInitializationInternalError(init_code::create_module,
                                                      wrpPygn_mlds_FFFFFFFF_generic_wrappers.m_name);
  return module;
}

}  // namespace zorvik
