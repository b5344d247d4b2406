// Construction and cast members shared by every generic wrapper type. Each generated type
// instantiates these with its host, its aggregate host state and its own type object.
//
// Class kinds (List, Array) stand for .NET classes: `_cast_as` and `_is_assignable` take a bare
// handle of a reference-type wrapper and `_reinterpret_obj` asks .NET; interface kinds take any
// host-marked wrapper as a VariantArg and always refuse `_reinterpret_obj`.
#pragma once

#include <Python.h>

#include <cstdint>

#include "core/clr_object.h"
#include "core/clr_records.h"
#include "core/host_state.h"
#include "core/interop_casts.h"
#include "core/object_model.h"
#include "core/siblings.h"

namespace zorvik {

// The result of a cast delegate: an error pending (status -1) fails, 0 is no cast, any other
// status (-1 without an error too) wraps the handle as `type` itself (None for a null handle).
PyObject* gn_cast_result(int32_t status, void* handle, PyTypeObject* type);

// TypeError "cannot convert from  '...' to '...'" of the interface kinds' _reinterpret_obj.
PyObject* gn_reinterpret_refused(PyObject* value, PyTypeObject* type);

// _cast_from: always the empty cast result.
PyObject* gn_cast_from(PyObject* self, PyObject* value);

// How a kind hands a wrapper to btp_CastAs and btp_IsAssignable.
struct GnClassArg {
  using type = void*;
  static bool accept(PyObject* obj, void** out) { return fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, out); }
  static void* pass(void* handle) { return handle; }
};
struct GnInterfaceArg {
  using type = VariantArg;
  static bool accept(PyObject* obj, VariantArg* out) { return fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out); }
  static const VariantArg* pass(const VariantArg& arg) { return &arg; }
};

template <class Host, PyWrpHostStateFn State>
PyObject* gn_type_of(PyObject*, PyObject*) {
  if (State().raise_if_not_valid()) return nullptr;
  void* type_handle = nullptr;
  if (Host::get_instance()->btp_TypeOf(&type_handle) == 0 && PyErr_Occurred()) return nullptr;
  return wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(type_handle);
}

template <class Host, PyWrpHostStateFn State, PyTypeObject* Type>
PyObject* gn_cast_to(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  VariantArg arg{0, nullptr};
  if (!fn_conv_py_obj_to_clr_gen_handle(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  void* out = nullptr;
  const int32_t status = Host::get_instance()->btp_CastTo(&arg, &out);
  return gn_cast_result(status, out, Type);
}

template <class Host, PyWrpHostStateFn State, PyTypeObject* Type, class ArgKind>
PyObject* gn_cast_as(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  typename ArgKind::type arg{};
  if (!ArgKind::accept(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  void* out = nullptr;
  const int32_t status = Host::get_instance()->btp_CastAs(ArgKind::pass(arg), &out);
  return gn_cast_result(status, out, Type);
}

template <class Host, PyWrpHostStateFn State, class ArgKind>
PyObject* gn_is_assignable(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  typename ArgKind::type arg{};
  if (!ArgKind::accept(value, &arg)) Py_RETURN_FALSE;
  const int32_t assignable = Host::get_instance()->btp_IsAssignable(ArgKind::pass(arg));
  if (PyErr_Occurred()) return nullptr;
  return PyBool_FromLong(assignable);
}

template <PyTypeObject* Type>
PyObject* gn_reinterpret_obj_refused(PyObject*, PyObject* value) {
  return gn_reinterpret_refused(value, Type);
}

// Class kinds: the .NET object behind `value` seen as this type; a new instance, not a cast result.
template <class Host, PyWrpHostStateFn State, PyTypeObject* Type>
PyObject* gn_reinterpret_obj(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  void* handle = nullptr;
  if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object == nullptr ||
      wrpPyl_trancaps_py_to_clr_359C4ED8_Object(value, &handle) == 0) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                 Py_TYPE(value)->tp_name);
    return nullptr;
  }
  void* out = nullptr;
  if (Host::get_instance()->btp_ReInterpretObj(handle, &out) == 0 && PyErr_Occurred()) return nullptr;
  return fn_conv_clr_clsobj_to_py_clsobj(out, Type);
}

// The seven entries that open the method table of every generic type.
#define ZORVIK_GN_CAST_METHODS(HOST, STATE, TYPE, ARGKIND, REINTERPRET)                                            \
  {"_type_of", reinterpret_cast<PyCFunction>(::zorvik::gn_type_of<HOST, STATE>), METH_NOARGS | METH_STATIC,         \
   nullptr},                                                                                                      \
      {"_cast_to", reinterpret_cast<PyCFunction>(::zorvik::gn_cast_to<HOST, STATE, TYPE>), METH_O | METH_STATIC,    \
       nullptr},                                                                                                  \
      {"_cast_from", reinterpret_cast<PyCFunction>(::zorvik::gn_cast_from), METH_O, nullptr},                     \
      {"_reinterpret_obj", reinterpret_cast<PyCFunction>(REINTERPRET), METH_O | METH_STATIC, nullptr},            \
      {"_cast_as", reinterpret_cast<PyCFunction>(::zorvik::gn_cast_as<HOST, STATE, TYPE, ARGKIND>),               \
       METH_O | METH_STATIC, nullptr},                                                                            \
      {"_is_assignable", reinterpret_cast<PyCFunction>(::zorvik::gn_is_assignable<HOST, STATE, ARGKIND>),         \
       METH_O | METH_STATIC, nullptr},                                                                            \
      {"get_type", reinterpret_cast<PyCFunction>(::zorvik::wrapClrObject_get_type), METH_NOARGS, nullptr}

}  // namespace zorvik
