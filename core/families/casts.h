// Cast members of the wrapper types: _type_of, _cast_to, _cast_as, _cast_from, _is_assignable and
// _reinterpret_obj, over a host (btp_* delegates), the type's aggregate host state and the type
// itself. The enumeration built-ins are in core/families/enum_family.h.
//
// The kinds differ only in how _cast_as and _is_assignable hand the value to .NET (an ArgKind
// below), in _reinterpret_obj, which interface kinds always refuse and class kinds ask .NET for,
// and in how an out handle is wrapped (the type's result converter, or the declared type).
// PyWrpCasts gathers the members of one type; fn_cast_methods lists them as method-table entries
// in the order of the type's family (kPyWrpInteropCastOrder, kPyWrpGenericCastOrder; the
// namespace types use kPyWrpGenericCastOrder after get_type). Sets of the namespace kinds:
//
//   using FeatureCasts = PyWrpClassTypeCasts<PyHost_cs_77C7B26D_Feature,
//                                            &wrpPy_uafn_77C7B26D_Feature_get_aggregate_host_state,
//                                            &wrpPy_tyds_77C7B26D_Feature, &wrpPy_conv_clr_to_py_77C7B26D_Feature>;
//   // PyWrpValueTypeCasts<Host, State, &Type, Conv or nullptr>  value types (records)
//   // PyWrpInterfaceTypeCasts<Host, State, &Type>               interfaces (wrap as the interface)
//   // PyWrpStaticClassCasts<Host, State, &Type>                 static classes (only _type_of asks .NET)
//   constinit auto wrpPy_tymd_77C7B26D_Feature = fn_method_table(
//       ..., std::to_array({kPyWrpGetTypeMethod}), fn_cast_methods<FeatureCasts>(kPyWrpGenericCastOrder));
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>

#include "abi/clr_records.h"
#include "core/families/type_object.h"
#include "core/object/host_state.h"
#include "core/object/object_model.h"
#include "core/object/sibling_converters.h"
#include "core/py/ref.h"

namespace zorvik {

// ---- how a value is handed to btp_cast_as and btp_is_assignable ----

// None or a host-marked wrapper, as its record (_cast_as of the _interop types).
struct PyWrpAnyRecordArg {
  using type = VariantArg;
  static bool accept(PyObject* obj, VariantArg* out) { return fn_conv_py_obj_to_clr_gen_handle(obj, out); }
  static const VariantArg* pass(const VariantArg& arg) { return &arg; }
};

// A host-marked wrapper, as its record (interface kinds).
struct PyWrpRecordArg {
  using type = VariantArg;
  static bool accept(PyObject* obj, VariantArg* out) { return fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out); }
  static const VariantArg* pass(const VariantArg& arg) { return &arg; }
};

// A reference-type wrapper, as its bare handle (generic class kinds).
struct PyWrpRefHandleArg {
  using type = void*;
  static bool accept(PyObject* obj, void** out) { return fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, out); }
  static void* pass(void* handle) { return handle; }
};

// A host-marked wrapper, as its bare handle (_is_assignable of the _interop class kinds).
// RequireHandle: a wrapper without a handle is not accepted.
template <bool RequireHandle>
struct PyWrpMarkedHandleArg {
  using type = VariantArg;
  static bool accept(PyObject* obj, VariantArg* out) {
    if (!fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out)) return false;
    return !RequireHandle || out->value != nullptr;
  }
  static void* pass(const VariantArg& arg) { return arg.value; }
};

// ---- the members ----

// A result converter of a wrapped class or value type (wrpPy_conv_clr_to_py_<H>_<C>): the
// declared type for a handle, None for null; on failure the handle is released.
using PyWrpResultConv = PyObject* (*)(void* handle);

// An out handle as this type: through the type's result converter when it has one, else as the
// declared type itself.
template <PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
PyObject* fn_cast_wrap(void* handle) {
  if constexpr (Conv != nullptr)
    return Conv(handle);
  else
    return fn_conv_clr_clsobj_to_py_clsobj(handle, Type);
}

// SystemError for a cast delegate that answered -1 but raised nothing.
inline PyObject* fn_cast_failure_without_error() {
  PyErr_SetString(PyExc_SystemError, "cast delegate reported failure without an error");
  return nullptr;
}

// The cast result of a cast delegate's status and out handle: an error pending fails, -1 without
// one is a SystemError, 0 is no cast, any other status wraps the handle as this type (None for a
// null handle). A handle that comes with a failure is released.
template <PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
PyObject* fn_cast_result(int32_t status, void* out) {
  if (PyErr_Occurred() || status == -1) {
    if (out != nullptr) PyTrPinHandle_Release(out);
    return PyErr_Occurred() ? nullptr : fn_cast_failure_without_error();
  }
  if (status == 0) return PyShCastOpResult_New(0, nullptr);
  PyRef obj = PyRef::steal(fn_cast_wrap<Type, Conv>(out));
  if (!obj && PyErr_Occurred()) return nullptr;
  return PyShCastOpResult_New(status, obj.get());
}

template <typename Host, PyWrpHostStateFn State>
PyObject* fn_cast_type_of(PyObject*, PyObject*) {
  if (State().raise_if_not_valid()) return nullptr;
  void* out = nullptr;
  if (Host::get_instance()->btp_type_of(&out) == 0 && PyErr_Occurred()) return nullptr;
  return wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(out);
}

template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
PyObject* fn_cast_to(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  VariantArg arg{0, nullptr};
  if (!fn_conv_py_obj_to_clr_gen_handle(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  void* out = nullptr;
  const int32_t status = Host::get_instance()->btp_cast_to(&arg, &out);
  return fn_cast_result<Type, Conv>(status, out);
}

template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, typename ArgKind, PyWrpResultConv Conv = nullptr>
PyObject* fn_cast_as(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  typename ArgKind::type arg{};
  if (!ArgKind::accept(value, &arg)) return PyShCastOpResult_New(0, nullptr);
  void* out = nullptr;
  const int32_t status = Host::get_instance()->btp_cast_as(ArgKind::pass(arg), &out);
  return fn_cast_result<Type, Conv>(status, out);
}

// _cast_from: always the empty cast result.
inline PyObject* fn_cast_from(PyObject*, PyObject*) { return PyShCastOpResult_New(0, nullptr); }

template <typename Host, PyWrpHostStateFn State, typename ArgKind>
PyObject* fn_cast_is_assignable(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  typename ArgKind::type arg{};
  if (!ArgKind::accept(value, &arg)) Py_RETURN_FALSE;
  const int32_t assignable = Host::get_instance()->btp_is_assignable(ArgKind::pass(arg));
  if (PyErr_Occurred()) return nullptr;
  return PyBool_FromLong(assignable != 0);
}

// Interface kinds and static classes: TypeError "cannot convert from  '...' to '...'".
template <PyTypeObject* Type>
PyObject* fn_cast_reinterpret_refused(PyObject*, PyObject* value) {
  PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(value)->tp_name, Type->tp_name);
  return nullptr;
}

// The .NET object behind the argument of _reinterpret_obj; false with TypeError when it has none.
inline bool fn_reinterpret_source(PyObject* value, void** object) {
  if (wrpPyl_trancaps_py_to_clr_359C4ED8_Object != nullptr && wrpPyl_trancaps_py_to_clr_359C4ED8_Object(value, object))
    return true;
  PyErr_Clear();
  PyErr_Format(PyExc_TypeError, "_reinterpret_obj() expects a .Net Object argument, got a %.100s object",
               Py_TYPE(value)->tp_name);
  return false;
}

// Class kinds: the .NET object behind `value` seen as this type; a new instance, not a cast result.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
PyObject* fn_cast_reinterpret_obj(PyObject*, PyObject* value) {
  if (State().raise_if_not_valid()) return nullptr;
  void* object = nullptr;
  if (!fn_reinterpret_source(value, &object)) return nullptr;
  // A zero result is a failure only with an error pending; a handle given with an error is released.
  void* out = nullptr;
  Host::get_instance()->btp_reinterpret_obj(object, &out);
  if (PyErr_Occurred()) {
    if (out != nullptr) PyTrPinHandle_Release(out);
    return nullptr;
  }
  return fn_cast_wrap<Type, Conv>(out);
}

// Static classes: no cast to them, nothing assignable; no host check.
inline PyObject* fn_cast_none(PyObject*, PyObject*) { return PyShCastOpResult_New(0, nullptr); }
inline PyObject* fn_cast_never_assignable(PyObject*, PyObject*) { Py_RETURN_FALSE; }

// ---- the members of one type, and their method-table entries ----

// Class kinds ask .NET in _reinterpret_obj; interface kinds refuse it (their hosts do not bind it).
// Conv: the type's result converter, used to wrap out handles (null: the declared type).
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, typename CastAsArg, typename AssignableArg,
          bool ClassKind, PyWrpResultConv Conv = nullptr>
struct PyWrpCasts {
  static constexpr PyCFunction type_of = &fn_cast_type_of<Host, State>;
  static constexpr PyCFunction cast_to = &fn_cast_to<Host, State, Type, Conv>;
  static constexpr PyCFunction cast_from = &fn_cast_from;
  static constexpr PyCFunction is_assignable = &fn_cast_is_assignable<Host, State, AssignableArg>;
  static constexpr PyCFunction cast_as = &fn_cast_as<Host, State, Type, CastAsArg, Conv>;
  static constexpr PyCFunction reinterpret_obj = [] {
    if constexpr (ClassKind)
      return &fn_cast_reinterpret_obj<Host, State, Type, Conv>;
    else
      return &fn_cast_reinterpret_refused<Type>;
  }();
};

// _interop interface kinds: _cast_as takes None or any host-marked wrapper, _is_assignable a
// host-marked wrapper, both as its record.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
using PyWrpInterfaceCasts = PyWrpCasts<Host, State, Type, PyWrpAnyRecordArg, PyWrpRecordArg, false>;

// _interop class kinds: _is_assignable by handle. RequireHandle: a host-marked wrapper without a
// handle is not assignable (no .NET call).
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, bool RequireHandle = false>
using PyWrpClassCasts = PyWrpCasts<Host, State, Type, PyWrpAnyRecordArg, PyWrpMarkedHandleArg<RequireHandle>, true>;

// Generic interface kinds: a host-marked wrapper as its record.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
using PyWrpGnInterfaceCasts = PyWrpCasts<Host, State, Type, PyWrpRecordArg, PyWrpRecordArg, false>;

// Generic class kinds: a reference-type wrapper as its bare handle.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
using PyWrpGnClassCasts = PyWrpCasts<Host, State, Type, PyWrpRefHandleArg, PyWrpRefHandleArg, true>;

// Namespace classes: a reference-type wrapper as its bare handle; out handles through Conv (the
// type's result converter; nullptr for a type without one).
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
using PyWrpClassTypeCasts = PyWrpCasts<Host, State, Type, PyWrpRefHandleArg, PyWrpRefHandleArg, true, Conv>;

// Namespace value types: any host-marked wrapper as its record; out handles through Conv.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type, PyWrpResultConv Conv = nullptr>
using PyWrpValueTypeCasts = PyWrpCasts<Host, State, Type, PyWrpRecordArg, PyWrpRecordArg, true, Conv>;

// Namespace interfaces: any host-marked wrapper as its record, out handles as the interface type
// itself; _reinterpret_obj refused.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
using PyWrpInterfaceTypeCasts = PyWrpGnInterfaceCasts<Host, State, Type>;

// Static classes: only _type_of asks .NET (after the host check); _cast_to and _cast_as give the
// empty cast result, _is_assignable False, _reinterpret_obj the "cannot convert" TypeError.
template <typename Host, PyWrpHostStateFn State, PyTypeObject* Type>
struct PyWrpStaticClassCasts {
  static constexpr PyCFunction type_of = &fn_cast_type_of<Host, State>;
  static constexpr PyCFunction cast_to = &fn_cast_none;
  static constexpr PyCFunction cast_from = &fn_cast_from;
  static constexpr PyCFunction is_assignable = &fn_cast_never_assignable;
  static constexpr PyCFunction cast_as = &fn_cast_none;
  static constexpr PyCFunction reinterpret_obj = &fn_cast_reinterpret_refused<Type>;
};

enum class PyWrpCast { type_of, cast_to, cast_from, is_assignable, reinterpret_obj, cast_as };

// The _interop types list the casts after their own methods and get_type.
inline constexpr std::array kPyWrpInteropCastOrder{PyWrpCast::type_of,         PyWrpCast::cast_to,
                                                   PyWrpCast::cast_from,       PyWrpCast::is_assignable,
                                                   PyWrpCast::reinterpret_obj, PyWrpCast::cast_as};
// The generic types open their tables with them, before get_type.
inline constexpr std::array kPyWrpGenericCastOrder{PyWrpCast::type_of,   PyWrpCast::cast_to,
                                                   PyWrpCast::cast_from, PyWrpCast::reinterpret_obj,
                                                   PyWrpCast::cast_as,   PyWrpCast::is_assignable};

template <class Casts>
constexpr PyMethodDef fn_cast_method(PyWrpCast member) {
  switch (member) {
    case PyWrpCast::type_of:
      return {"_type_of", Casts::type_of, METH_NOARGS | METH_STATIC, nullptr};
    case PyWrpCast::cast_to:
      return {"_cast_to", Casts::cast_to, METH_O | METH_STATIC, nullptr};
    case PyWrpCast::cast_from:
      return {"_cast_from", Casts::cast_from, METH_O, nullptr};
    case PyWrpCast::is_assignable:
      return {"_is_assignable", Casts::is_assignable, METH_O | METH_STATIC, nullptr};
    case PyWrpCast::reinterpret_obj:
      return {"_reinterpret_obj", Casts::reinterpret_obj, METH_O | METH_STATIC, nullptr};
    case PyWrpCast::cast_as:
      return {"_cast_as", Casts::cast_as, METH_O | METH_STATIC, nullptr};
  }
  return {nullptr, nullptr, 0, nullptr};
}

// The method-table entries of Casts' members in `order` (a part of fn_method_table).
template <class Casts, size_t K>
constexpr std::array<PyMethodDef, K> fn_cast_methods(const std::array<PyWrpCast, K>& order) {
  std::array<PyMethodDef, K> entries{};
  for (size_t i = 0; i < K; ++i) entries[i] = fn_cast_method<Casts>(order[i]);
  return entries;
}

// The entries of a namespace type's casts, which generated tables copy one by one.
template <class Casts>
inline constexpr auto kPyWrpGenericCastRows = fn_cast_methods<Casts>(kPyWrpGenericCastOrder);
static_assert(kPyWrpGenericCastOrder.size() == 6, "tools/emit_classes.py copies six cast rows");

}  // namespace zorvik
