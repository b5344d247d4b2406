// The collection kinds of the wrapper types: the argument converter of the class collection kinds,
// and the Ops of the sequence algorithms (core/families/sequence_algorithms.h) over the sequence
// members of a collection host.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/families/sequence_algorithms.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/object/object_model.h"

namespace zorvik {

// Argument converter of the class kinds (Array, ArrayList, CollectionBase, ReadOnlyCollectionBase,
// the generic List<T> and T[]): None; the type or a subtype (`type` null: none has a type); a
// reference wrapper that .NET reports assignable; a list (kind 2); another sized sequence (kind
// 3). TypeError `message` (with the type name) otherwise, chained onto the .NET error when asking
// about assignability raised one.
template <typename Host, PyWrpHostStateFn State>
int fn_convert_class_collection(PyObject* obj, VariantArg* arg, PyTypeObject* type, const char* message) {
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  if (type != nullptr && PyObject_TypeCheck(obj, type)) {
    fn_set_variant(arg, 0, fn_clr_handle_of(obj));
    return 1;
  }
  void* handle = nullptr;
  if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
    if (State().raise_if_not_valid()) return 0;
    const bool assignable = Host::get_instance()->btp_is_assignable(handle) != 0;
    if (PyErr_Occurred()) return fn_refuse_asked(message, obj);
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

// Ops of the sequence algorithms over the sequence members of a collection host (a named host);
// an Ops adds its constants, and a member is compiled only when used.
// The algorithms call a member only for a self that holds a .NET object.
template <typename Host>
struct PyWrpHostSequenceOps : PyWrpObjectElementOps {
  static const Host* host() { return Host::get_instance(); }
  static void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

  static Py_ssize_t length(PyObject* self) { return fn_checked_length(host()->sq_length(handle_of(self))); }
  static int32_t get_item(PyObject* self, int32_t i, PyObject** out) {
    return host()->sq_get_item(handle_of(self), i, out);
  }
  // Failure is told only by the error state: what came back with an error is released.
  static PyObject* get_item_no_check(PyObject* self, int32_t i) {
    PyObject* item = host()->sq_get_item_no_check(handle_of(self), i);
    if (PyErr_Occurred()) {
      Py_XDECREF(item);
      return nullptr;
    }
    return item;
  }
  static int32_t set_item(PyObject* self, int32_t i, Arg* v) { return host()->sq_set_item(handle_of(self), i, v); }
  static void set_item_no_check(PyObject* self, int32_t i, Arg* v) {
    host()->sq_set_item_no_check(handle_of(self), i, v);
  }
  static int32_t remove_at(PyObject* self, int32_t i) { return host()->remove_at(handle_of(self), i); }
  static void remove_items(PyObject* self, int32_t start, int32_t count, int32_t step) {
    host()->mp_remove_items(handle_of(self), start, count, step);
  }
  static int32_t set_items(PyObject* self, VariantArg* src, int32_t start, int32_t n, int32_t step) {
    return host()->mp_set_items(handle_of(self), src, start, n, step);
  }
  static int32_t inplace_concat(PyObject* self, VariantArg* src) {
    return host()->sq_inplace_concat(handle_of(self), src);
  }
  static void inplace_repeat(PyObject* self, int32_t n) { host()->sq_inplace_repeat(handle_of(self), n); }
  static void append(PyObject* self, Arg* v) { host()->add(handle_of(self), v); }
  static void insert(PyObject* self, int32_t i, Arg* v) { host()->insert(handle_of(self), i, v); }
  static int32_t remove(PyObject* self, Arg* v) { return host()->remove(handle_of(self), v); }
  static int32_t pop(PyObject* self, int32_t given, int32_t i, PyObject** out) {
    return host()->pop(handle_of(self), given, i, out);
  }
  static void clear(PyObject* self) { host()->clear(handle_of(self)); }
  static void reverse(PyObject* self) { host()->reverse(handle_of(self)); }
  static void sort(PyObject* self, int32_t reverse) { host()->sort(handle_of(self), reverse); }
  static int32_t contains(PyObject* self, Arg* v) { return host()->sq_contains(handle_of(self), v); }
  static int32_t count_of(PyObject* self, Arg* v) { return host()->count_of(handle_of(self), v); }
  static int32_t index_by(PyObject* self, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                          Arg* v) {
    return host()->index_by(handle_of(self), start_given, start, stop_given, stop, v);
  }
};

}  // namespace zorvik
