// Cast members of the common and generic wrapper types: _type_of, _cast_to, _cast_as, _cast_from,
// _is_assignable and _reinterpret_obj, over a host (btp_* delegates), the type's aggregate host
// state and the type itself.
//
// PyWrpInterfaceCasts: interface kinds (the value goes to .NET as its record; _reinterpret_obj is
// always refused). PyWrpClassCasts: class kinds (assignability by handle; _reinterpret_obj asks .NET).
#pragma once

#include <Python.h>

#include "core/clr_records.h"
#include "core/host_state.h"
#include "core/object_model.h"
#include "core/siblings.h"

namespace zorvik {

using PyWrpHostStateFn = const PyHostState& (*)();

namespace casts_detail {

// The cast result of a cast delegate's status and out handle.
inline PyObject* cast_result(int32_t status, void* out, PyTypeObject* type) {
  if (PyErr_Occurred()) {
    // .NET failed (status -1 normally); a handle it gave anyway is ours to release.
    if (out != nullptr) PyTrPinHandle_Release(out);
    return nullptr;
  }
  if (status == 0) return PyShCastOpResult_New(0, nullptr);
  PyObject* obj = fn_conv_clr_clsobj_to_py_clsobj(out, type);
  if (obj == nullptr) {
    if (PyErr_Occurred()) return nullptr;
    return PyShCastOpResult_New(status, nullptr);
  }
  PyObject* result = PyShCastOpResult_New(status, obj);
  Py_DECREF(obj);
  return result;
}

template <typename Host>
PyObject* type_of(const Host* host) {
  void* out = nullptr;
  if (host->btp_type_of(&out) == 0 && PyErr_Occurred()) return nullptr;
  return wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(out);
}

template <typename Host, bool As>
PyObject* cast(const Host* host, PyObject* value, PyTypeObject* type) {
  VariantArg arg{0, nullptr};
  if (!fn_conv_py_obj_to_clr_gen_handle(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  void* out = nullptr;
  const int32_t status = As ? host->btp_cast_as(&arg, &out) : host->btp_cast_to(&arg, &out);
  return cast_result(status, out, type);
}

}  // namespace casts_detail

template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
struct PyWrpInterfaceCasts {
  static PyObject* type_of(PyObject*, PyObject*) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::type_of(Host::get_instance());
  }
  static PyObject* cast_to(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::cast<Host, false>(Host::get_instance(), value, Type);
  }
  static PyObject* cast_as(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::cast<Host, true>(Host::get_instance(), value, Type);
  }
  static PyObject* cast_from(PyObject*, PyObject*) { return PyShCastOpResult_New(0, nullptr); }
  static PyObject* is_assignable(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    VariantArg arg{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(value, &arg)) Py_RETURN_FALSE;
    const int32_t assignable = Host::get_instance()->btp_is_assignable(&arg);
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(assignable != 0);
  }
  static PyObject* reinterpret_obj(PyObject*, PyObject* value) {
    PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(value)->tp_name, Type->tp_name);
    return nullptr;
  }
};

// RequireHandle: a host-marked wrapper without a handle is not assignable (no .NET call).
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, bool RequireHandle = false>
struct PyWrpClassCasts {
  static PyObject* type_of(PyObject*, PyObject*) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::type_of(Host::get_instance());
  }
  static PyObject* cast_to(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::cast<Host, false>(Host::get_instance(), value, Type);
  }
  static PyObject* cast_as(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    return casts_detail::cast<Host, true>(Host::get_instance(), value, Type);
  }
  static PyObject* cast_from(PyObject*, PyObject*) { return PyShCastOpResult_New(0, nullptr); }
  static PyObject* is_assignable(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    VariantArg arg{0, nullptr};
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(value, &arg)) Py_RETURN_FALSE;
    if (RequireHandle && arg.value == nullptr) Py_RETURN_FALSE;
    const bool assignable = Host::get_instance()->btp_is_assignable(arg.value) != 0;
    if (PyErr_Occurred()) return nullptr;
    return PyBool_FromLong(assignable);
  }
  static PyObject* reinterpret_obj(PyObject*, PyObject* value) {
    if (State().raise_if_not_valid()) return nullptr;
    void* object = nullptr;
    if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object == nullptr ||
        !wrpPyl_trancaps_py_to_clr_359C4ED8_Object(value, &object)) {
      PyErr_Clear();
      PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
                   Py_TYPE(value)->tp_name);
      return nullptr;
    }
    // A zero result is a failure only with an error pending; a handle given with an error is released.
    void* out = nullptr;
    Host::get_instance()->btp_reinterpret_obj(object, &out);
    if (PyErr_Occurred()) {
      if (out != nullptr) PyTrPinHandle_Release(out);
      return nullptr;
    }
    return fn_conv_clr_clsobj_to_py_clsobj(out, Type);
  }
};

// Method-table entries of the cast members, in table order after get_type:
// _type_of, _cast_to, _cast_from, _is_assignable, _reinterpret_obj, _cast_as.
#define ZORVIK_CAST_METHOD_DEFS(Casts)                                                      \
  {"_type_of", (PyCFunction)Casts::type_of, METH_NOARGS | METH_STATIC, nullptr},             \
      {"_cast_to", (PyCFunction)Casts::cast_to, METH_O | METH_STATIC, nullptr},              \
      {"_cast_from", (PyCFunction)Casts::cast_from, METH_O, nullptr},                        \
      {"_is_assignable", (PyCFunction)Casts::is_assignable, METH_O | METH_STATIC, nullptr},  \
      {"_reinterpret_obj", (PyCFunction)Casts::reinterpret_obj, METH_O | METH_STATIC, nullptr}, \
      {"_cast_as", (PyCFunction)Casts::cast_as, METH_O | METH_STATIC, nullptr}

}  // namespace zorvik
