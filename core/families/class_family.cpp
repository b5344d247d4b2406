// Out-of-line steps of the class-wrapper families.
#include "core/families/class_family.h"

#include <string>

#include "core/families/namespace_module.h"
#include "core/interop/interop_types.h"
#include "core/object/descriptors.h"

namespace zorvik {

int fn_conv_py_stream_record(PyObject* obj, void* target) {
  return wrpPye_conv_py_to_clr_stream(obj, static_cast<VariantArg*>(target));
}

void fn_store_new_handle(PyObject* self, void* handle) {
  PyClrObject* obj = reinterpret_cast<PyClrObject*>(self);
  void* old = obj->handle;
  obj->handle = handle;
  if (old != nullptr) fn_release_replaced_handle(self, old);
}

int fn_refuse_deletion() {
  PyErr_SetString(PyExc_ValueError, "elements removing not supported");
  return -1;
}

int fn_extra_type_init(PyTypeObject* type, const PyWrpStaticMember* members, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const PyWrpStaticMember& m = members[i];
    // The testing build may fail a member's store ("<tp_name>.<member>").
    const bool injected =
        module_init_fault != nullptr &&
        fn_module_init_fault(init_code::static_member, (std::string(type->tp_name) + "." + m.name).c_str());
    PyRef descr = PyRef::steal(m.field != nullptr ? PyShDescr_NewStaticField(type, m.field)
                                                  : PyShDescr_NewMixedMethod(type, m.static_def, m.instance_def));
    if (injected || !descr || PyDict_SetItemString(type->tp_dict, m.name, descr.get()) < 0) {
      PyShlErr_TypeInitializationInternalError(init_code::static_member, type->tp_name, m.name);
      PyType_Modified(type);
      return -1;
    }
  }
  PyType_Modified(type);
  return 0;
}

}  // namespace zorvik
