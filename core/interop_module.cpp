// Module init of zorvik.gis._wrpgen._interop.
#include "core/errors.h"
#include "core/module_init.h"

namespace zorvik {
namespace {

// A size of -1 says the module keeps its state in globals and does not support sub-interpreters;
// the null method table means it starts out without functions.
PyModuleDef wrpPye_mlds_FFFFFF_interop_wrappers = {
    PyModuleDef_HEAD_INIT, "zorvik.gis._wrpgen._interop", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers() {
  PyObject* module = PyModule_Create(&wrpPye_mlds_FFFFFF_interop_wrappers);
  if (module == nullptr)
    return PyShlErr_ModuleInitializationInternalError(init_code::create_module,
                                                      wrpPye_mlds_FFFFFF_interop_wrappers.m_name);
  // The new reference from PyModule_Create passes to the caller.
  return module;
}

}  // namespace zorvik
