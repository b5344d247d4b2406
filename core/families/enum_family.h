// Enumeration types: the builder (the enum module's simple-enum path, else its functional API),
// the argument and result converters, and the eight built-ins placed in the type's dictionary.
//
// A generated enumeration (hash H, .NET name E, underlying C type T: int32_t, uint32_t or uint8_t)
// instantiates them as follows; it never touches a reference count:
//
//   PyObject* wrpPy_tyds_92C1A108_AutoIds = nullptr;      // the enum type pointer, owns a reference
//   constexpr char kName_AutoIds[] = "AutoIds";
//
//   struct ph_dsc_AutoIds {                                // the class host: 7 delegates, this order
//     static constexpr const char* interop = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_AutoIds_<interop hash>";
//     static constexpr const char* names[] = {"btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_AsUniEnum",
//                                             "btp_CastAs", "btp_IsAssignable", "btp_GetType"};
//   };
//   using PyHost_cs_92C1A108_AutoIds = PyWrpNamedHost<ph_dsc_AutoIds>;
//   const PyHostState& wrpPy_uafn_92C1A108_AutoIds_get_aggregate_host_state();   // own host only
//
//   using AutoIdsCasts = PyWrpEnumCasts<PyHost_cs_92C1A108_AutoIds,
//                                       &wrpPy_uafn_92C1A108_AutoIds_get_aggregate_host_state,
//                                       &wrpPy_tyds_92C1A108_AutoIds, int32_t>;
//   constexpr PyWrpEnumMember kMembers_AutoIds[] = {{"NONE", 0}, {"NUMBER", 1}, {"GUID", 2}};
//   constexpr PyWrpEnumSpec kSpec_AutoIds = {kName_AutoIds, "zorvik.gis", kMembers_AutoIds, 3, false,
//                                            &wrpPy_tyds_92C1A108_AutoIds, AutoIdsCasts::builtins};
//   PyObject* wrpPy_eypi_92C1A108_AutoIds() { return fn_enum_build(kSpec_AutoIds); }
//
//   int wrpPy_conv_py_to_clr_92C1A108_AutoIds(PyObject* obj, void* target) {   // "O&", target: int32_t*
//     return fn_conv_py_to_clr_enum<&wrpPy_tyds_92C1A108_AutoIds, int32_t, kName_AutoIds>(obj, target);
//   }
//   PyObject* wrpPy_conv_clr_to_py_92C1A108_AutoIds(int32_t value) {
//     return fn_conv_clr_to_py_enum<&wrpPy_tyds_92C1A108_AutoIds, int32_t>(value);
//   }
//
// The delegates exchange T: btp_CastTo int32_t(const VariantArg*, T*), btp_CastAs int32_t(void*, T*),
// btp_ReInterpretObj int32_t(void*, T*), btp_AsUniEnum int32_t(T, void**), btp_GetType int32_t(T, void**),
// btp_IsAssignable int32_t(void*), btp_TypeOf int32_t(void**).
#pragma once

#include <Python.h>

#include <cstdint>
#include <type_traits>

#include "abi/clr_records.h"
#include "core/families/casts.h"
#include "core/object/host_state.h"
#include "core/object/object_model.h"
#include "core/object/sibling_converters.h"
#include "core/py/errors.h"

namespace zorvik {

// A member: its Python name and its value (any value of int32, uint32 or uint8).
struct PyWrpEnumMember {
  const char* name;
  int64_t value;
};

struct PyWrpEnumSpec {
  const char* name;                // the bare .NET name: the type's __name__ and __qualname__
  const char* module;              // the owning module's dotted name: the type's __module__
  const PyWrpEnumMember* members;  // in declaration order
  int count;
  bool flags;             // IntFlag instead of IntEnum
  PyObject** type;        // the enum type pointer; filled (owning) once the build succeeded
  PyMethodDef* builtins;  // the 8 built-ins in installation order (PyWrpEnumCasts::builtins)
};

// Builds the enumeration type, base IntEnum or IntFlag: on CPython 3.11+ through
// enum._simple_enum(base) over a plain class of the members, as the standard library builds its
// own, then given what the functional API leaves (each member itself in the class dictionary,
// __doc__ None, _generate_next_value_ of the base's kind); through the functional API
// base(name, members, module=..., qualname=...) where enum has no _simple_enum, the base is no type,
// or a member name starts with '_', repeats or is an attribute of the base. Then the castable mark
// Ellipsis (-1021), the eight built-ins through static (METH_STATIC entries) or instance method
// descriptors (-1020 when a store fails), PyType_Modified. Only then the type goes into *spec.type,
// which owns a reference; a previous type there is released after the store. A new reference, or
// null with an exception set (*spec.type unchanged). The module init fault hook is consulted with
// (-1021, "<module>.<name>") and (-1020, "<module>.<name>.<built-in>").
PyObject* fn_enum_build(const PyWrpEnumSpec& spec);

// ---- converters ----

// The value of a member (or of an instance of a subtype) as T: true, or false with an error set.
template <class T>
bool fn_enum_value_of(PyObject* member, T* out) {
  const long long value = PyLong_AsLongLong(member);
  if (value == -1 && PyErr_Occurred()) return false;
  *out = static_cast<T>(value);
  return true;
}

// The plain int of a value an IntEnum has no member for (a .NET enumeration may hold any value
// of its underlying type): the ValueError the enum raised is cleared; any other error stays and
// gives null. Takes over `number`.
PyObject* fn_enum_value_without_member(PyObject* number);

// A member of Type, or null with an error set: the plain int for a value that names no member of
// an IntEnum; an IntFlag gives its pseudo-member for combined flags, unknown bits kept. SystemError
// while the type is not built.
template <PyObject** Type, class T>
PyObject* fn_conv_clr_to_py_enum(T value) {
  static_assert(std::is_integral_v<T>, "an enumeration exchanges its underlying integer type");
  if (*Type == nullptr) {
    PyErr_SetString(PyExc_SystemError, "enumeration type is not built");
    return nullptr;
  }
  PyObject* number = std::is_signed_v<T> ? PyLong_FromLongLong(static_cast<long long>(value))
                                         : PyLong_FromUnsignedLongLong(static_cast<unsigned long long>(value));
  if (number == nullptr) return nullptr;
  PyObject* member = PyObject_CallOneArg(*Type, number);
  if (member == nullptr) return fn_enum_value_without_member(number);
  Py_DECREF(number);
  return member;
}

// "O&" argument converter, target T*: members of exactly this enumeration type (or a subtype); a
// plain int, a member of another enumeration and anything else: TypeError "can't build <Name>
// value from '<type>'" (also while the type is not built).
template <PyObject** Type, class T, const char* Name>
int fn_conv_py_to_clr_enum(PyObject* obj, void* target) {
  if (*Type == nullptr || !PyObject_TypeCheck(obj, reinterpret_cast<PyTypeObject*>(*Type))) {
    return PyShErr_CantBuild(Name, obj, false);
  }
  return fn_enum_value_of<T>(obj, static_cast<T*>(target)) ? 1 : 0;
}

// ---- the built-ins ----

// The cast result of an enumeration cast delegate: an error pending fails, -1 without one is a
// SystemError, 0 is no cast, any other status carries the member of `out`.
template <PyObject** Type, class T>
PyObject* fn_enum_cast_result(int32_t status, T out) {
  if (PyErr_Occurred()) return nullptr;
  if (status == -1) return fn_cast_failure_without_error();
  if (status == 0) return PyShCastOpResult_New(0, nullptr);
  PyRef member = PyRef::steal(fn_conv_clr_to_py_enum<Type, T>(out));
  if (!member) return nullptr;
  return PyShCastOpResult_New(status, member.get());
}

template <class Host, PyWrpHostStateFn State, PyObject** Type, class T>
PyObject* fn_enum_cast_to(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  VariantArg arg{0, nullptr};
  if (!fn_conv_py_obj_to_clr_gen_handle(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  T out{};
  const int32_t status =
      Host::get_instance()->template delegate<Host::slot_of("btp_CastTo"), int32_t(const VariantArg*, T*)>()(&arg,
                                                                                                             &out);
  return fn_enum_cast_result<Type, T>(status, out);
}

template <class Host, PyWrpHostStateFn State, PyObject** Type, class T>
PyObject* fn_enum_cast_as(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  void* handle = nullptr;
  if (!fn_conv_py_obj_to_clr_refobj_not_null_handle(value, &handle)) return PyShCastOpResult_New(0, nullptr);
  T out{};
  const int32_t status =
      Host::get_instance()->template delegate<Host::slot_of("btp_CastAs"), int32_t(void*, T*)>()(handle, &out);
  return fn_enum_cast_result<Type, T>(status, out);
}

// The member for the .NET object behind `value` (not a cast result).
template <class Host, PyWrpHostStateFn State, PyObject** Type, class T>
PyObject* fn_enum_reinterpret_obj(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  void* object = nullptr;
  if (!fn_reinterpret_source(value, &object)) return nullptr;
  T out{};
  Host::get_instance()->template delegate<Host::slot_of("btp_ReInterpretObj"), int32_t(void*, T*)>()(object, &out);
  if (PyErr_Occurred()) return nullptr;
  return fn_conv_clr_to_py_enum<Type, T>(out);
}

// get_type / _as_uni_enum of a member: the delegate of slot S with the member's value, its out
// handle through `make` (the Type or Enum capsule converter); a handle given with an error is
// released.
template <class Host, PyWrpHostStateFn State, class T, int S, PyShCapsClrToPy* Make>
PyObject* fn_enum_member_query(PyObject* self, PyObject*) {
  if (State().raise_if_not_valid()) return nullptr;
  T value{};
  if (!fn_enum_value_of<T>(self, &value)) return nullptr;
  void* out = nullptr;
  Host::get_instance()->template delegate<S, int32_t(T, void**)>()(value, &out);
  if (PyErr_Occurred()) {
    if (out != nullptr) PyTrPinHandle_Release(out);
    return nullptr;
  }
  return (*Make)(out);
}

// The eight built-ins of an enumeration over Host (a PyWrpNamedHost binding the seven enumeration
// delegates), its aggregate host state, its type pointer and its underlying type T, in
// installation order: _type_of, _cast_to, _cast_from, _reinterpret_obj, _as_uni_enum, _cast_as,
// _is_assignable, get_type.
template <class Host, PyWrpHostStateFn State, PyObject** Type, class T>
struct PyWrpEnumCasts {
  inline static PyMethodDef builtins[8] = {
      {"_type_of", &fn_cast_type_of<Host, State>, METH_NOARGS | METH_STATIC, nullptr},
      {"_cast_to", &fn_enum_cast_to<Host, State, Type, T>, METH_O | METH_STATIC, nullptr},
      {"_cast_from", &fn_cast_from, METH_O, nullptr},
      {"_reinterpret_obj", &fn_enum_reinterpret_obj<Host, State, Type, T>, METH_O | METH_STATIC, nullptr},
      {"_as_uni_enum",
       &fn_enum_member_query<Host, State, T, Host::slot_of("btp_AsUniEnum"), &wrpPyl_convcaps_clr_to_py_738AFABA_Enum>,
       METH_NOARGS, nullptr},
      {"_cast_as", &fn_enum_cast_as<Host, State, Type, T>, METH_O | METH_STATIC, nullptr},
      {"_is_assignable", &fn_cast_is_assignable<Host, State, PyWrpRefHandleArg>, METH_O | METH_STATIC, nullptr},
      {"get_type",
       &fn_enum_member_query<Host, State, T, Host::slot_of("btp_GetType"), &wrpPyl_convcaps_clr_to_py_C08ECFAB_Type>,
       METH_NOARGS, nullptr},
  };
};

}  // namespace zorvik
