// Argument and result converters of the wrapped types that generic collections hold as elements
// (classes, value types and interfaces). Each generated element type instantiates these with its
// type object, its class host, its aggregate host state and its .NET name.
#pragma once

#include <Python.h>

#include "abi/clr_records.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"
#include "core/py/errors.h"

namespace zorvik {

inline int fn_cant_build(const char* name, PyObject* obj) { return PyShErr_CantBuild(name, obj, false); }

// The same after asking .NET: chained onto the .NET error the question raised (cause and context).
inline int fn_cant_build_asked(const char* name, PyObject* obj) { return PyShErr_CantBuild(name, obj, true); }

// The class converter's refusal: recorded unformatted when its caller armed a record for it.
inline int fn_refuse_class(const char* name, PyObject* obj) {
  PyShRefusal* record = PyShRefusal::armed;
  if (record == nullptr) return fn_cant_build(name, obj);
  PyShRefusal::armed = nullptr;
  record->name = name;
  record->type = Py_TYPE(obj);
  Py_INCREF(record->type);
  return 0;
}

// The record of a host-marked wrapper, accepted into `arg` when .NET reports it assignable to
// Host's type; else TypeError "can't build <name> value from '...'" (chained onto a .NET error of
// the question). 1, or 0 with an error.
template <class Host, PyWrpHostStateFn State>
int fn_accept_assignable(PyObject* obj, const VariantArg& record, VariantArg* arg, const char* name) {
  if (State().raise_if_not_valid()) return 0;
  const bool assignable = Host::get_instance()->btp_is_assignable(&record) != 0;
  if (PyErr_Occurred() || !assignable) return fn_cant_build_asked(name, obj);
  *arg = record;
  return 1;
}

// Class: None (null handle), an instance of the type or a subtype, or a reference-type wrapper
// that .NET reports assignable. Target: a handle. A .NET error of the question is chained as the
// cause of the "can't build" TypeError (here and in the converters below). Only .NET is asked, so
// a refusal may be recorded (fn_refuse_class).
template <PyTypeObject* Type, class Host, PyWrpHostStateFn State, const char* Name>
int fn_conv_py_to_clr_class(PyObject* obj, void* target) {
  void** out = static_cast<void**>(target);
  if (obj == Py_None) {
    *out = nullptr;
    return 1;
  }
  if (PyObject_TypeCheck(obj, Type)) {
    *out = fn_clr_handle_of(obj);
    return 1;
  }
  void* handle = nullptr;
  if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
    if (State().raise_if_not_valid()) return 0;
    const bool assignable = Host::get_instance()->btp_is_assignable(handle) != 0;
    if (PyErr_Occurred()) return fn_cant_build_asked(Name, obj);
    if (assignable) {
      *out = handle;
      return 1;
    }
  }
  return fn_refuse_class(Name, obj);
}

// Value type: an instance of exactly the type (kind 1), or a host-marked wrapper that .NET reports
// assignable; None is refused. Target: a VariantArg.
template <PyTypeObject* Type, class Host, PyWrpHostStateFn State, const char* Name>
int fn_conv_py_to_clr_struct(PyObject* obj, void* target) {
  VariantArg* arg = static_cast<VariantArg*>(target);
  if (Py_TYPE(obj) == Type) {
    fn_set_variant(arg, 1, fn_clr_handle_of(obj));
    return 1;
  }
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record))
    return fn_accept_assignable<Host, State>(obj, record, arg, Name);
  return fn_cant_build(Name, obj);
}

// Interface: None (kind 0, null), an instance of exactly the interface type, a wrapper of this
// module whose type lists the interface in "_additional_interfaces", or a host-marked wrapper that
// .NET reports assignable. Target: a VariantArg.
template <PyTypeObject* Type, class Host, PyWrpHostStateFn State, const char* Name>
int fn_conv_py_to_clr_interface(PyObject* obj, void* target) {
  VariantArg* arg = static_cast<VariantArg*>(target);
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if (fn_accept_listed_interface(obj, arg, Type)) return 1;
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record))
    return fn_accept_assignable<Host, State>(obj, record, arg, Name);
  return fn_cant_build(Name, obj);
}

// Results: a class or value type is always its declared type; an interface gets the registered
// wrapper of its run-time type when that lists the interface among its implicit interfaces.
template <PyTypeObject* Type>
PyObject* fn_conv_clr_to_py_declared(void* handle) {
  return fn_conv_clr_clsobj_to_py_clsobj(handle, Type);
}

template <PyTypeObject* Type>
PyObject* fn_conv_clr_to_py_interface(const PyObjectOutArg& arg) {
  return fn_conv_clr_ifcimpl_to_py_ifcimpl(arg, Type);
}

}  // namespace zorvik
