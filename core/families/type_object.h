// Type objects of the wrapper types, hand-written (_interop) and generated alike: a static
// PyTypeObject filled at compile time from a PyWrpTypeSpec, whose unnamed fields default to a
// wrapper type's (sizeof(PyClrObject), Py_TPFLAGS_DEFAULT, the shared slots of the object model),
// and the method tables they point to.
//
//   constinit PyTypeObject wrpPye_tyds_IterWrapper = fn_wrapper_type({
//       .tp_name = "zorvik.gis._wrpgen._interop._IterWrapper",
//       .tp_iter = wrpPye_bltp_iter_iter,
//       .tp_iternext = wrpPye_bltp_iter_iternext,
//       .tp_methods = iter_methods.data(),
//       .tp_new = fn_gated_tp_new<&wrpPye_uafn_iter_get_aggregate_host_state>,
//   });
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstring>

#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/object/object_model.h"

namespace zorvik {

using PyWrpHostStateFn = PyHostStateFn;

// The slots every wrapper type of a kind shares.
struct PyWrpSharedSlots {
  destructor tp_dealloc;
  reprfunc tp_repr;
  hashfunc tp_hash;
  richcmpfunc tp_richcompare;
};

// _interop and generic wrapper types (no tp_repr).
inline constexpr PyWrpSharedSlots kPyWrpWrapperSlots{wrapClrObject_tp_dealloc, nullptr, wrapClrObject_hash,
                                                     wrapClrObject_tp_richcompare};
// Wrappers of .NET classes and interfaces.
inline constexpr PyWrpSharedSlots kPyWrpObjectSlots{wrapClrObject_tp_dealloc, wrapClrObject_str, wrapClrObject_hash,
                                                    wrapClrObject_tp_richcompare};
// Wrappers of .NET value types.
inline constexpr PyWrpSharedSlots kPyWrpStructSlots{wrapClrStruct_tp_dealloc, wrapClrStruct_str, wrapClrStruct_hash,
                                                    wrapClrStruct_tp_richcompare};

// The fields a wrapper type names, in PyTypeObject order.
struct PyWrpTypeSpec {
  const char* tp_name;
  Py_ssize_t tp_basicsize = sizeof(PyClrObject);
  PyWrpSharedSlots slots = kPyWrpWrapperSlots;
  PySequenceMethods* tp_as_sequence = nullptr;
  PyMappingMethods* tp_as_mapping = nullptr;
  unsigned long tp_flags = Py_TPFLAGS_DEFAULT;
  getiterfunc tp_iter = nullptr;
  iternextfunc tp_iternext = nullptr;
  PyMethodDef* tp_methods = nullptr;
  PyGetSetDef* tp_getset = nullptr;
  PyTypeObject* tp_base = nullptr;
  initproc tp_init = wrapClrObject_tp_init_fault;  // by default no constructor
  vectorcallfunc tp_vectorcall = nullptr;           // Type(...) of a type with constructors
  newfunc tp_new = nullptr;
};

// A static (not heap) type object; every field the PyWrpTypeSpec does not cover is zero.
constexpr PyTypeObject fn_wrapper_type(const PyWrpTypeSpec& spec) {
  PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
  type.tp_name = spec.tp_name;
  type.tp_basicsize = spec.tp_basicsize;
  type.tp_dealloc = spec.slots.tp_dealloc;
  type.tp_repr = spec.slots.tp_repr;
  type.tp_as_sequence = spec.tp_as_sequence;
  type.tp_as_mapping = spec.tp_as_mapping;
  type.tp_hash = spec.slots.tp_hash;
  type.tp_flags = spec.tp_flags;
  type.tp_richcompare = spec.slots.tp_richcompare;
  type.tp_iter = spec.tp_iter;
  type.tp_iternext = spec.tp_iternext;
  type.tp_methods = spec.tp_methods;
  type.tp_getset = spec.tp_getset;
  type.tp_base = spec.tp_base;
  type.tp_init = spec.tp_init;
  type.tp_new = spec.tp_new;
#if PY_VERSION_HEX >= 0x03090000
  type.tp_vectorcall = spec.tp_vectorcall;
#endif
  return type;
}

// A new instance of a wrapper type with a null handle. Instances of the wrapper types themselves
// are allocated directly; Python subclasses (with a dict, weak references, collected) through
// the generic allocator.
PyObject* fn_new_wrapper(PyTypeObject* type);

// Gated constructor of a wrapper type: TypeError with the binding message when the type's
// aggregate host state is not valid, else a new instance with a null handle.
template <PyWrpHostStateFn State>
PyObject* fn_gated_tp_new(PyTypeObject* type, PyObject*, PyObject*) {
  if (fn_host_state_of<State>().raise_if_not_valid()) return nullptr;
  return fn_new_wrapper(type);
}

// ---- method tables ----

inline constexpr PyMethodDef kPyWrpGetTypeMethod{"get_type", wrapClrObject_get_type, METH_NOARGS, nullptr};
inline constexpr PyMethodDef kPyWrpStructGetTypeMethod{"get_type", wrapClrStruct_get_type, METH_NOARGS, nullptr};

// The parts joined in order, closed by the null entry. A part whose entries are constants (no
// function pointer cast) keeps the table a compile-time constant.
template <size_t... N>
constexpr std::array<PyMethodDef, (N + ... + 0) + 1> fn_method_table(const std::array<PyMethodDef, N>&... parts) {
  std::array<PyMethodDef, (N + ... + 0) + 1> table{};
  size_t at = 0;
  const auto append = [&](const auto& part) {
    for (const PyMethodDef& entry : part) table[at++] = entry;
  };
  (append(parts), ...);
  table[at] = PyMethodDef{nullptr, nullptr, 0, nullptr};
  return table;
}

// A METH_FASTCALL | METH_KEYWORDS (or METH_VARARGS | METH_KEYWORDS) function as the PyCFunction
// of the table.
template <typename Fn>
PyCFunction fn_kw_method(Fn fn) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn));
}

}  // namespace zorvik
