// Pieces shared by the sources of the _interop types.
#pragma once

#include <Python.h>

#include "core/clr_object.h"
#include "core/interop_casts.h"

namespace zorvik {

// Gated constructor of a common or generic wrapper type: TypeError with the binding message when
// the type's aggregate host state is not valid, else a new instance with a null handle.
template <PyWrpHostStateFn State>
PyObject* fn_gated_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
  if (State().raise_if_not_valid()) return nullptr;
  PyObject* obj = PyType_GenericNew(type, nullptr, nullptr);
  if (obj != nullptr) reinterpret_cast<PyClrObject*>(obj)->handle = nullptr;
  return obj;
}

inline void fn_set_variant(VariantArg* arg, int32_t kind, void* value) {
  arg->kind = kind;
  arg->value = value;
}

}  // namespace zorvik

namespace zorvik {

// Argument converter of the class kinds (Array, ArrayList, CollectionBase, ReadOnlyCollectionBase):
// None; the type or a subtype; a reference wrapper that .NET reports assignable; a list (kind 2);
// another sized sequence (kind 3). TypeError `message` (with the type name) otherwise.
template <typename Host, PyWrpHostStateFn State>
int fn_convert_class_collection(PyObject* obj, VariantArg* arg, PyTypeObject* type, const char* message);

}  // namespace zorvik

#include "core/sequence_algorithms.h"

namespace zorvik {

template <typename Host, PyWrpHostStateFn State>
int fn_convert_class_collection(PyObject* obj, VariantArg* arg, PyTypeObject* type, const char* message) {
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if (PyObject_TypeCheck(obj, type)) {
    fn_set_variant(arg, 0, fn_clr_handle_of(obj));
    return 1;
  }
  void* handle = nullptr;
  if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
    if (State().raise_if_not_valid()) return 0;
    const bool assignable = Host::get_instance()->btp_is_assignable(handle) != 0;
    if (PyErr_Occurred()) return 0;
    if (assignable) {
      fn_set_variant(arg, 0, handle);
      return 1;
    }
  } else if (PyList_Check(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  } else if (fn_seq_is_sized_sequence(obj)) {
    fn_set_variant(arg, 3, obj);
    return 1;
  }
  PyErr_Format(PyExc_TypeError, message, Py_TYPE(obj)->tp_name);
  return 0;
}

// Elements passed as .NET object values.
struct PyWrpObjectElementOps {
  using Arg = VariantArg;
  static int convert(PyObject* obj, void* target) { return fn_conv_py_variant_to_clr_variant(obj, target); }
};

// A length from a "SqLength" delegate: negative means failure.
inline Py_ssize_t fn_checked_length(int32_t n) {
  if (n < 0) return fn_seq_failed_int();
  return n;
}

}  // namespace zorvik
