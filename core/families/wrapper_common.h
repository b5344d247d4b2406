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
#include "core/py/errors.h"

namespace zorvik {

inline void fn_set_variant(VariantArg* arg, int32_t kind, void* value) {
  arg->kind = kind;
  arg->value = value;
}

// TypeError `format` (filled with the object's type name) for a value .NET was asked about, chained
// onto the .NET error that the question raised, if any (cause and context). 0.
inline int fn_refuse_asked(const char* format, PyObject* obj) {
  PyShlErr_ChainFormat(PyExc_TypeError, format, Py_TYPE(obj)->tp_name);
  return 0;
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
// the type name; chained onto the .NET error when asking raised one) or, `unassignable` null, is
// not accepted. A .NET error raised while asking is chained under `ask_failed` (default
// `unassignable`; both null: the error stands).
// 1 accepted, 0 with an error, -1 not accepted (no error).
template <typename Host, PyWrpHostStateFn State>
int fn_convert_interface(PyObject* obj, VariantArg* arg, PyTypeObject* type, const char* unassignable,
                         bool (*accept_python)(PyObject*), const char* ask_failed = nullptr) {
  if (ask_failed == nullptr) ask_failed = unassignable;
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if (fn_accept_listed_interface(obj, arg, type)) return 1;
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record)) {
    if (State().raise_if_not_valid()) return 0;
    const int32_t assignable = Host::get_instance()->btp_is_assignable(&record);
    if (PyErr_Occurred()) return ask_failed == nullptr ? 0 : fn_refuse_asked(ask_failed, obj);
    if (assignable != 0) {
      *arg = record;
      return 1;
    }
    if (unassignable == nullptr) return -1;
    return fn_refuse_asked(unassignable, obj);
  }
  if (accept_python != nullptr && accept_python(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  return -1;
}

}  // namespace zorvik
