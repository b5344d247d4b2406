// Argument steps shared by the wrapper types: the record of a value, and the converter steps of
// the interface kinds. The class collection converters and sequence ops are in
// core/families/collection_ops.h.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/families/type_object.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"

namespace zorvik {

inline void fn_set_variant(VariantArg* arg, int32_t kind, void* value) {
  arg->kind = kind;
  arg->value = value;
}

// An instance of exactly the interface `type`, or a wrapper of this module whose type lists `type`
// among its additional interfaces: true with `arg` filled.
inline bool fn_accept_listed_interface(PyObject* obj, VariantArg* arg, PyTypeObject* type) {
  if (Py_TYPE(obj) == type) {
    fn_set_variant(arg, 0, fn_clr_handle_of(obj));
    return true;
  }
  int kind = 0;
  if (fn_is_this_module_clr_instance(obj, &kind) && fn_contains_additional_ifc_markattr(obj, type)) {
    fn_set_variant(arg, kind, fn_clr_handle_of(obj));
    return true;
  }
  return false;
}

// Interface converter steps: None, the exact type, a listed interface of a wrapper of this
// module, an assignable host-marked wrapper; then `accept_python` (may be null) for other objects,
// as kind 2. A host-marked wrapper that is not assignable raises TypeError `unassignable` (with
// the type name) or, `unassignable` null, is not accepted.
// 1 accepted, 0 with an error, -1 not accepted (no error).
template <typename Host, PyWrpHostStateFn State>
int fn_convert_interface(PyObject* obj, VariantArg* arg, PyTypeObject* type, const char* unassignable,
                         bool (*accept_python)(PyObject*)) {
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if (fn_accept_listed_interface(obj, arg, type)) return 1;
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record)) {
    if (State().raise_if_not_valid()) return 0;
    const int32_t assignable = Host::get_instance()->btp_is_assignable(&record);
    if (PyErr_Occurred()) return 0;
    if (assignable != 0) {
      *arg = record;
      return 1;
    }
    if (unassignable == nullptr) return -1;
    PyErr_Format(PyExc_TypeError, unassignable, Py_TYPE(obj)->tp_name);
    return 0;
  }
  if (accept_python != nullptr && accept_python(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  return -1;
}

}  // namespace zorvik
