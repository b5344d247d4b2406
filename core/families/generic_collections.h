// The generic collection kinds (List, IList, ICol, Array, IRoList, IRoCol): the element argument
// of each category, and the Ops through which the sequence algorithms
// (core/families/sequence_algorithms.h) call a generic host's delegates with typed records.
//
// A generated type names its Ops as
//   GnSeqOps<Kind, Own, Col, El, Arg>
// Kind   GnKindList, GnKindIList, ... : the constants of the algorithms (enumeration, deletion, capacity);
// Own    the kind's host (items, assignment, bulk delegates, search);
// Col    the host of the length and of adding and removing elements: the ICol host for IList, the
//        IRoCol host for IRoList, else Own;
// El     the element result (GnElHandle, GnElInterface, ... of core/families/generic_enumerable.h);
// Arg    the element argument (GnArgByValue, GnArgByRecord).
// A member is compiled only when an algorithm uses it, so a kind never calls a delegate its host
// does not bind.
#pragma once

#include <Python.h>

#include <cstdint>
#include <type_traits>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/families/collection_ops.h"
#include "core/families/generic_enumerable.h"
#include "core/families/sequence_algorithms.h"
#include "core/object/object_model.h"

namespace zorvik {

// ---- element arguments ----
// Each holds a record the converter fills; a handle or number travels by value, any other record
// by its address. Records borrow from the Python argument and own nothing.

template <class Record, int (*Convert)(PyObject*, void*)>
struct GnArgByValue {
  using record = Record;
  static int convert(PyObject* obj, void* target) { return Convert(obj, target); }
  static Record pass(Record* r) { return *r; }
};

template <class Record, int (*Convert)(PyObject*, void*)>
struct GnArgByRecord {
  using record = Record;
  static int convert(PyObject* obj, void* target) { return Convert(obj, target); }
  static Record* pass(Record* r) { return r; }
};

using GnArgString = GnArgByRecord<PyStringArg, &fn_conv_py_string_to_clr_string>;
using GnArgObject = GnArgByRecord<VariantArg, &fn_conv_py_variant_to_clr_variant>;
using GnArgInt32 = GnArgByValue<int32_t, &fn_conv_py_long_to_clr_int32>;
using GnArgInt64 = GnArgByValue<int64_t, &fn_conv_py_long_to_clr_int64>;
using GnArgDouble = GnArgByValue<double, &fn_conv_py_float_to_clr_double>;

// ---- kinds ----

struct GnKindList {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kLowestRun;
  static constexpr bool kEnsureCapacity = true;
};
struct GnKindIList {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kLowestRun;
  static constexpr bool kEnsureCapacity = false;
};
struct GnKindArray {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kRefused;
  static constexpr bool kEnsureCapacity = false;
};
struct GnKindIRoList {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kRefused;
  static constexpr bool kEnsureCapacity = false;
};
// The collections without item access read themselves by enumeration.
struct GnKindICol {
  static constexpr bool kEnumerating = true;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kRefused;
  static constexpr bool kEnsureCapacity = false;
  static constexpr const char* kModifiedText = "the collection was modified during the operation";
};

// An element read that .NET returns: by value for handles, objects and numbers; interface and
// nested elements are written to an out record.
template <class Out>
inline constexpr bool kGnReadFillsRecord = std::is_same_v<Out, PyObjectOutArg> || std::is_same_v<Out, PyCollectionArg>;

template <class Kind, class Own, class Col, class El, class A>
struct GnSeqOps : Kind {
  using Arg = typename A::record;
  using Out = typename El::out_type;

  static int convert(PyObject* obj, void* target) { return A::convert(obj, target); }

  static const Own* own() { return Own::get_instance(); }
  static const Col* col() { return Col::get_instance(); }
  static void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }

  // The status decides: 0 makes the element (or null with the conversion's error); what .NET wrote
  // together with a failure is released.
  static int32_t deliver(int32_t status, Out& out, PyObject** item) {
    if (status != 0) {
      El::discard(out);
      return status;
    }
    *item = El::result(out);
    return 0;
  }

  static Py_ssize_t length(PyObject* self) { return fn_checked_length(col()->sq_length(handle_of(self))); }
  static int32_t get_item(PyObject* self, int32_t i, PyObject** item) {
    Out out{};
    return deliver(own()->sq_get_item(handle_of(self), i, &out), out, item);
  }
  static PyObject* get_item_no_check(PyObject* self, int32_t i) {
    Out out{};
    if constexpr (kGnReadFillsRecord<Out>)
      own()->sq_get_item_no_check_into(handle_of(self), i, &out);
    else
      out = own()->template sq_get_item_no_check<Out>(handle_of(self), i);
    if (PyErr_Occurred()) {
      El::discard(out);
      return nullptr;
    }
    return El::result(out);
  }
  static int32_t pop(PyObject* self, int32_t given, int32_t i, PyObject** item) {
    Out out{};
    return deliver(own()->pop(handle_of(self), given, i, &out), out, item);
  }

  static int32_t set_item(PyObject* self, int32_t i, Arg* v) {
    return own()->sq_set_item(handle_of(self), i, A::pass(v));
  }
  static void set_item_no_check(PyObject* self, int32_t i, Arg* v) {
    own()->sq_set_item_no_check(handle_of(self), i, A::pass(v));
  }
  static int32_t remove_at(PyObject* self, int32_t i) { return own()->remove_at(handle_of(self), i); }
  static void remove_items(PyObject* self, int32_t start, int32_t count, int32_t step) {
    own()->mp_remove_items(handle_of(self), start, count, step);
  }
  static int32_t set_items(PyObject* self, VariantArg* src, int32_t start, int32_t n, int32_t step) {
    return own()->mp_set_items(handle_of(self), src, start, n, step);
  }
  static int32_t inplace_concat(PyObject* self, VariantArg* src) {
    return own()->sq_inplace_concat(handle_of(self), src);
  }
  static void inplace_repeat(PyObject* self, int32_t n) { own()->sq_inplace_repeat(handle_of(self), n); }
  static void ensure_capacity(PyObject* self, int32_t n) { own()->ensure_capacity(handle_of(self), n); }
  static void append(PyObject* self, Arg* v) { col()->add(handle_of(self), A::pass(v)); }
  static void insert(PyObject* self, int32_t i, Arg* v) { own()->insert(handle_of(self), i, A::pass(v)); }
  static int32_t remove(PyObject* self, Arg* v) { return col()->remove(handle_of(self), A::pass(v)); }
  static void clear(PyObject* self) { col()->clear(handle_of(self)); }
  static void reverse(PyObject* self) { own()->reverse(handle_of(self)); }
  static void sort(PyObject* self, int32_t reverse) { own()->sort(handle_of(self), reverse); }
  static int32_t contains(PyObject* self, Arg* v) { return own()->sq_contains(handle_of(self), A::pass(v)); }
  static int32_t count_of(PyObject* self, Arg* v) { return own()->count_of(handle_of(self), A::pass(v)); }
  static int32_t index_by(PyObject* self, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                          Arg* v) {
    return own()->index_by(handle_of(self), start_given, start, stop_given, stop, A::pass(v));
  }
};

// ---- argument converters of the array and read-only list kinds ----

// T[]: as List<T>, with its own message.
template <class Host, PyWrpHostStateFn State, PyTypeObject* Own, bool NoText = false>
int gn_conv_py_to_clr_array(PyObject* obj, void* target) {
  if constexpr (NoText) {
    if (gn_is_text(obj)) return fn_cant_build("Array", obj);
  }
  return fn_convert_class_collection<Host, State>(obj, static_cast<VariantArg*>(target), Own,
                                                  "can't build Array value from '%s'");
}

// IReadOnlyList<T>: None; exactly the own type, or a wrapper of this module whose type lists it
// (no .NET call); another wrapped .NET object that .NET reports assignable; any sized sequence,
// borrowed as kind 2.
template <class Host, PyWrpHostStateFn State, PyTypeObject* Own, bool NoText = false>
int gn_conv_py_to_clr_irolist(PyObject* obj, void* target) {
  static constexpr const char* kMessage = "can't build IReadOnlyList value from '%s'";
  if constexpr (NoText) {
    if (gn_is_text(obj)) return fn_cant_build("IReadOnlyList", obj);
  }
  const int done =
      fn_convert_interface<Host, State>(obj, static_cast<VariantArg*>(target), Own, kMessage, fn_seq_is_sized_sequence);
  if (done >= 0) return done;
  PyErr_Format(PyExc_TypeError, kMessage, Py_TYPE(obj)->tp_name);
  return 0;
}

}  // namespace zorvik
