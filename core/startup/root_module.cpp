// Root module init: creates zorvik.gis. The namespace module tree joins it here.
#include "core/object/descriptors.h"
#include "core/py/errors.h"
#include "core/startup/module_init.h"

namespace zorvik {

RootModuleExtension root_module_extension = nullptr;

PyObject* wrpPy_mlit_45DC25F3_gis() {
  PyObject* module = PyModule_Create2(&wrpPy_mlds_45DC25F3_gis, 1013);
  if (module == nullptr)
    return PyShlErr_ModuleInitializationInternalError(init_code::create_module, wrpPy_mlds_45DC25F3_gis.m_name);
  if (PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_FieldDescr, "_FieldDescrType") < 0 ||
      PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_MixMethodDescr, "_MixMethodDescrType") < 0 ||
      (root_module_extension != nullptr && root_module_extension(module) < 0)) {
    Py_DECREF(module);
    return nullptr;
  }
  return module;
}

}  // namespace zorvik
