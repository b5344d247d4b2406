// Enumerable and enumerator wrappers: the enumerable __iter__ of every element hash, the
// enumerator slots, the element results by category, the argument converters that take Python
// iterables, lists and sequences, and the Python-iterator callback through which .NET reads a
// Python iterable.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/callbacks/wrapper_callbacks.h"
#include "core/convert/conversions.h"
#include "core/families/collection_ops.h"
#include "core/families/generic_elements.h"
#include "core/families/sequence_steps.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/object/clr_object.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"
#include "core/py/errors.h"
#include "core/py/ref.h"

namespace zorvik {

// ---- element results of MoveNext, by element category ----
// `result` converts a delivered element; `discard` releases what .NET handed over with a failure.

// A wrapped class or struct: a handle, converted by the element type's result converter.
template <PyObject* (*Convert)(void*)>
struct GnElHandle {
  using out_type = void*;
  static PyObject* result(void* const& handle) { return Convert(handle); }
  static void discard(void* handle) {
    if (handle != nullptr) fn_discard_result(handle, &result);
  }
};

// A wrapped interface: a handle with its type key.
template <PyObject* (*Convert)(const PyObjectOutArg&)>
struct GnElInterface {
  using out_type = PyObjectOutArg;
  static PyObject* result(const PyObjectOutArg& arg) { return Convert(arg); }
  static void discard(const PyObjectOutArg& arg) {
    if (arg.handle != nullptr) fn_discard_result(arg, &result);
  }
};

// A string or object element: a new reference that .NET built. .NET hands a null reference for
// a null string or object: that element is None, and the iteration goes on.
struct GnElObject {
  using out_type = void*;
  static PyObject* result(void* obj) {
    if (obj == nullptr) Py_RETURN_NONE;
    return static_cast<PyObject*>(obj);
  }
  static void discard(void* obj) { Py_XDECREF(static_cast<PyObject*>(obj)); }
};

struct GnElDouble {
  using out_type = double;
  static PyObject* result(double value) { return PyFloat_FromDouble(value); }
  static void discard(double) {}
};
struct GnElInt32 {
  using out_type = int32_t;
  static PyObject* result(int32_t value) { return PyLong_FromLong(value); }
  static void discard(int32_t) {}
};
struct GnElInt64 {
  using out_type = int64_t;
  static PyObject* result(int64_t value) { return PyLong_FromLongLong(value); }
  static void discard(int64_t) {}
};

// A nested List: the registered run-time type for kind 1 when there is one, else `Declared`.
template <PyTypeObject* Declared>
struct GnElNestedClass {
  using out_type = PyCollectionArg;
  static PyObject* result(const PyCollectionArg& arg) { return fn_conv_clr_btpobj_to_py_btpobj(arg, Declared); }
  static void discard(const PyCollectionArg& arg) {
    if (arg.handle != nullptr) fn_discard_result(arg, &result);
  }
};

// A nested interface collection: a Python object .NET holds, the registered run-time type that
// lists `Declared` as an implicit interface, or `Declared`.
template <PyTypeObject* Declared>
struct GnElNestedInterface {
  using out_type = PyCollectionArg;
  static PyObject* result(const PyCollectionArg& arg) { return fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(arg, Declared); }
  static void discard(const PyCollectionArg& arg) {
    if (arg.handle != nullptr) fn_discard_result(arg, &result);
  }
};

// ---- enumerable and enumerator slots (self's handle through fn_clr_self_handle) ----

// __iter__ of an enumerable: a new .NET enumerator, wrapped as the enumerator type of the hash
// (or the registered type of its run-time class when that lists it as an implicit interface).
template <class IterableHost, PyTypeObject* IterType>
PyObject* gn_iterable_iter(PyObject* self) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  PyObjectOutArg out{nullptr, 0};
  const int32_t status = IterableHost::get_instance()->get_enumerator(handle, &out);
  if (status < 0 || PyErr_Occurred()) {
    if (status >= 0 && out.handle != nullptr) PyTrPinHandle_Release(out.handle);
    return fn_seq_failed();
  }
  return fn_conv_clr_ifcimpl_to_py_ifcimpl(out, IterType);
}

PyObject* gn_iter_iter(PyObject* self);

// __next__ of an enumerator: one MoveNext per element; 1 is the end (StopIteration without a
// value), any status but 0 and 1 leaves the error .NET set.
template <class IterHost, class El>
PyObject* gn_iter_iternext(PyObject* self) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  typename El::out_type out{};
  const int32_t status = IterHost::get_instance()->move_next(handle, &out);
  if (status == 0) return El::result(out);
  El::discard(out);
  if (status == 1 && !PyErr_Occurred()) {
    PyErr_SetNone(PyExc_StopIteration);
    return nullptr;
  }
  return fn_seq_failed();
}

// ---- argument converters ("O&": 1 with the record filled, 0 with an exception) ----
// `NoText`: a str or bytes is no sequence of these elements (each of its characters or bytes would
// become one): refused as any other foreign value. Every element type but object has it.

inline bool gn_is_text(PyObject* obj) { return PyUnicode_Check(obj) || PyBytes_Check(obj); }

// IEnumerable<T>: None; the own enumerable type and this module's wrappers that list it
// (`Own` null where the hash has no enumerable type); any other wrapped .NET object that .NET
// reports assignable; any Python iterable, borrowed as kind 2.
template <class Host, PyWrpHostStateFn State, PyTypeObject* Own, bool NoText = false>
int gn_conv_py_to_clr_iterable(PyObject* obj, void* target) {
  VariantArg* arg = static_cast<VariantArg*>(target);
  if constexpr (NoText) {
    if (gn_is_text(obj)) return fn_cant_build("IEnumerable", obj);
  }
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if constexpr (Own != nullptr) {
    if (fn_accept_listed_interface(obj, arg, Own)) return 1;
  }
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record))
    return fn_accept_assignable<Host, State>(obj, record, arg, "IEnumerable");
  if (Py_TYPE(obj)->tp_iter != nullptr || PyShlObject_HasIter(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  return fn_cant_build("IEnumerable", obj);
}

// List<T>: the class-collection converter (core/families/collection_ops.h); `Own` null for a
// converter-only host.
template <class Host, PyWrpHostStateFn State, PyTypeObject* Own, bool NoText = false>
int gn_conv_py_to_clr_list(PyObject* obj, void* target) {
  if constexpr (NoText) {
    if (gn_is_text(obj)) return fn_cant_build("List", obj);
  }
  return fn_convert_class_collection<Host, State>(obj, static_cast<VariantArg*>(target), Own,
                                                  "can't build List value from '%s'");
}

// ICollection<T>: None; any wrapped .NET object that .NET reports assignable; a Python list
// (kind 2); an object with a length and an iterator (kind 4).
template <class Host, PyWrpHostStateFn State, bool NoText = false>
int gn_conv_py_to_clr_icol(PyObject* obj, void* target) {
  VariantArg* arg = static_cast<VariantArg*>(target);
  if constexpr (NoText) {
    if (gn_is_text(obj)) return fn_cant_build("ICollection", obj);
  }
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  VariantArg record{0, nullptr};
  if (fn_conv_py_obj_to_clr_gen_not_null_handle(obj, &record))
    return fn_accept_assignable<Host, State>(obj, record, arg, "ICollection");
  if (PyList_Check(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  if (PyShlObject_HasLength(obj) && PyShlObject_HasIter(obj)) {
    fn_set_variant(arg, 4, obj);
    return 1;
  }
  return fn_cant_build("ICollection", obj);
}

// ---- the Python-iterator callback ----

// .NET reads the next item of a Python iterator it was handed: 0 with the item reference (which
// the converted element may borrow from) handed over, 1 at the end, 2 with the error left set.
template <int (*Convert)(PyObject*, void*)>
int32_t gn_pyiter_next(PyObject* iterator, PyObject** item, void* element) {
  if (PyErr_Occurred()) return 2;
  if (!PyIter_Check(iterator)) {
    PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(iterator)->tp_name);
    return 2;
  }
  PyRef next = PyRef::steal(PyIter_Next(iterator));
  if (!next) {
    fn_note_iterator_end(iterator);
    return PyErr_Occurred() ? 2 : 1;
  }
  if (Convert(next.get(), element) == 0) {
    fn_note_iterator_end(iterator);
    return 2;
  }
  *item = next.release();
  return 0;
}

}  // namespace zorvik
