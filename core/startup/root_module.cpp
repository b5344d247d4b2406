// Root module prelude: what zorvik.gis holds before its namespace children. The root init itself
// is generated (generated/gis/gis_module.cpp) and runs this first.
#include "core/object/descriptors.h"
#include "core/py/errors.h"
#include "core/startup/module_init.h"

namespace zorvik {

RootModuleExtension root_module_extension = nullptr;

int fn_root_module_prelude(PyObject* module) {
  if (PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_FieldDescr, "_FieldDescrType") < 0 ||
      PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_MixMethodDescr, "_MixMethodDescrType") < 0)
    return -1;
  if (root_module_extension != nullptr && root_module_extension(module) < 0) return -1;
  return 0;
}

}  // namespace zorvik
