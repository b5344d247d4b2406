// Sequence algorithms shared by the list-like wrapper types (the _interop collections and the
// generic list, array and read-only list wrappers): item access, slicing, slice assignment and
// deletion, concatenation, repetition, extend, pop, index, count, sort, reverse and copy, with
// their 32-bit limits and messages.
//
// Each algorithm is a template over an Ops class of static members that call the type's delegates.
// Only the members an instantiated algorithm uses need to exist:
//
//   using Arg = ...;                         element argument record (default-constructible)
//   static int convert(PyObject*, void*);    "O&" converter filling an Arg
//   static Py_ssize_t length(PyObject* self);                             -1 with an error
//   static int32_t get_item(PyObject* self, int32_t i, PyObject** out);   status 0 / 2 / other
//   static PyObject* get_item_no_check(PyObject* self, int32_t i);        new reference; null with an
//                                            error, or for a null element (None)
//   static int32_t set_item(PyObject* self, int32_t i, Arg* v);           status 0 / 2 / other
//   static void set_item_no_check(PyObject* self, int32_t i, Arg* v);     failure: an error set
//   static int32_t remove_at(PyObject* self, int32_t i);                  status 0 / 2 / other
//   static void remove_items(PyObject* self, int32_t start, int32_t count, int32_t step);
//   static int32_t set_items(PyObject* self, VariantArg* src, int32_t start, int32_t n, int32_t step);  1: done
//   static int32_t inplace_concat(PyObject* self, VariantArg* src);       1: done
//   static void inplace_repeat(PyObject* self, int32_t n);
//   static void ensure_capacity(PyObject* self, int32_t n);               (kEnsureCapacity only)
//   static void append(PyObject* self, Arg* v);
//   static void insert(PyObject* self, int32_t i, Arg* v);
//   static int32_t remove(PyObject* self, Arg* v);                        nonzero: removed
//   static int32_t pop(PyObject* self, int32_t given, int32_t i, PyObject** out);  0 / 1 empty / 2 range
//   static void clear(PyObject* self);  static void reverse(PyObject* self);
//   static void sort(PyObject* self, int32_t reverse);
//   static int32_t contains(PyObject* self, Arg* v);  static int32_t count_of(PyObject* self, Arg* v);
//   static int32_t index_by(PyObject* self, int32_t start_given, int32_t start, int32_t stop_given,
//                           int32_t stop, Arg* v);                        negative: not found
//   static constexpr bool kEnumerating;      + * copy() read elements by enumeration (else by index)
//   static constexpr PyWrpSliceDeletion kDeletion;
//   static constexpr bool kEnsureCapacity;   extend() reserves room before adding a known count
//   static constexpr const char* kModifiedText;  optional: for + * copy() of an enumerating Ops, the
//                                            ValueError text when self yields more or fewer elements
//                                            than its length (else "argument must be iterable or sequence")
//
// Delegate failures are told by a pending Python error, which the algorithms test after each call.
// Every algorithm first makes sure self holds a .NET object (fn_clr_self_handle), so an Ops member
// is never called for an instance made without a constructor.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/families/sequence_steps.h"
#include "core/object/object_model.h"
#include "core/py/errors.h"
#include "core/py/ref.h"

namespace zorvik {

enum class PyWrpSliceDeletion {
  kHighestFirst,  // "MpRemoveItems" from the slice's highest index downwards
  kLowestRun,     // as kHighestFirst, but a contiguous run is handed over from its lowest index
  kRefused,       // fixed-size: ValueError "elements removing not supported"
};

namespace seqalg {

template <typename Ops>
Py_ssize_t sq_length(PyObject* self) {
  if (fn_clr_self_handle(self) == nullptr) return -1;
  return Ops::length(self);
}

template <typename Ops>
PyObject* length_attr(PyObject* self, void*) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  const Py_ssize_t n = Ops::length(self);
  if (n < 0 && PyErr_Occurred()) return nullptr;
  return PyLong_FromSsize_t(n);
}

// Item by index: i is already made non-negative when the interpreter could.
template <typename Ops>
PyObject* sq_item(PyObject* self, Py_ssize_t i) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  if (fn_seq_index_out_of_int32(i)) return nullptr;
  PyObject* out = nullptr;
  // Status 0 decides success: out is the element, or null for a null element or a failed
  // conversion (with its error).
  const int32_t status = Ops::get_item(self, static_cast<int32_t>(i), &out);
  if (status == 0) return fn_seq_element(out);
  PyRef item = PyRef::steal(out);
  if (status == 2 && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_IndexError, "list index out of range");
    return nullptr;
  }
  return fn_seq_failed();
}

// Item assignment by index; v null deletes.
template <typename Ops>
int sq_ass_item(PyObject* self, Py_ssize_t i, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return -1;
  if (Ops::kDeletion == PyWrpSliceDeletion::kRefused && v == nullptr) {
    PyErr_SetString(PyExc_ValueError, "elements removing not supported");
    return -1;
  }
  if (fn_seq_index_out_of_int32(i)) return -1;
  int32_t status;
  if (v != nullptr) {
    typename Ops::Arg arg{};
    if (!Ops::convert(v, &arg)) return -1;
    status = Ops::set_item(self, static_cast<int32_t>(i), &arg);
  } else {
    if constexpr (Ops::kDeletion != PyWrpSliceDeletion::kRefused)
      status = Ops::remove_at(self, static_cast<int32_t>(i));
    else
      status = -1;
  }
  if (status == 0 && !PyErr_Occurred()) return 0;
  if (status == 2 && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_IndexError, "list index out of range");
    return -1;
  }
  return fn_seq_failed_int();
}

namespace detail {

// An integer-like key as an index normalised once by the length; IndexError on overflow.
inline bool key_index(PyObject* key, Py_ssize_t length, Py_ssize_t* i) {
  *i = PyNumber_AsSsize_t(key, PyExc_IndexError);
  if (*i == -1 && PyErr_Occurred()) return false;
  if (*i < 0) *i += length;
  return true;
}

inline bool is_index_key(PyObject* key) { return Py_TYPE(key)->tp_as_number != nullptr && PyIndex_Check(key); }

inline void bad_key(PyObject* key) {
  PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
}

// Element i read without a range check: a new reference, or null with an error. The per-element
// steps pass raw references: an owner returned or passed by value goes through memory.
template <typename Ops>
PyObject* item_no_check(PyObject* self, Py_ssize_t i) {
  return fn_seq_element(Ops::get_item_no_check(self, static_cast<int32_t>(i)));
}

// Stores `item` (its reference taken) at slot i of each of the `copies` runs of `length` slots of
// `list`; with no copies the reference is dropped.
inline void store_copies(PyObject* list, Py_ssize_t i, Py_ssize_t length, Py_ssize_t copies, PyObject* item) {
  PyRef owned = PyRef::steal(item);
  if (copies == 0) return;
  for (Py_ssize_t k = 1; k < copies; ++k) {
    Py_INCREF(item);
    PyList_SET_ITEM(list, i + k * length, item);
  }
  PyList_SET_ITEM(list, i, owned.release());
}

// Reads `length` elements by index into slots [0, length) of `list` and, when `copies` > 1, into
// the following copies; 0, or -1 with an error.
template <typename Ops>
int fill_by_index(PyObject* self, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
  for (Py_ssize_t i = 0; i < length; ++i) {
    PyObject* item = item_no_check<Ops>(self, i);
    if (item == nullptr) return -1;
    store_copies(list, i, length, copies, item);
  }
  return 0;
}

// The enumerating form: iter(self) must yield exactly `length` elements.
inline PyRef enumerate_self(PyObject* self) {
  PyRef it = PyRef::steal(PyObject_GetIter(self));
  if (!it && !PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "the collection was modified during the operation");
  return it;
}

// The text of the ValueError when the enumeration of self does not yield its length.
template <typename Ops>
constexpr const char* modified_text() {
  if constexpr (requires { Ops::kModifiedText; })
    return Ops::kModifiedText;
  else
    return "argument must be iterable or sequence";
}

// The enumerating twin of fill_by_index: fills `copies` runs of `length` slots from `it`. An
// element beyond the length fails at once; an enumeration error passes as it is; then a count
// other than the length fails. 0, or -1 with an error.
template <typename Ops>
int fill_by_enumeration(PyObject* it, PyObject* list, Py_ssize_t length, Py_ssize_t copies) {
  Py_ssize_t i = 0;
  for (;;) {
    PyRef item = PyRef::steal(PyIter_Next(it));
    if (!item) break;
    if (i == length) {
      PyErr_SetString(PyExc_ValueError, modified_text<Ops>());
      return -1;
    }
    store_copies(list, i++, length, copies, item.release());
  }
  if (PyErr_Occurred()) return -1;
  if (i != length) {
    PyErr_SetString(PyExc_ValueError, modified_text<Ops>());
    return -1;
  }
  return 0;
}

// Calls add(item) for each item of iter(s) until one fails; ValueError "argument must be
// iterable" when iter() fails quietly. 0, or -1 with an error.
template <typename Add>
int for_each_item(PyObject* s, Add add) {
  PyRef it = PyRef::steal(PyObject_GetIter(s));
  if (!it) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
    return -1;
  }
  for (;;) {
    PyRef item = PyRef::steal(PyIter_Next(it.get()));
    if (!item || add(item.get()) < 0) break;
  }
  return PyErr_Occurred() ? -1 : 0;
}

}  // namespace detail

// x[k]: integer-like keys, exact slices (a new list), anything else TypeError.
template <typename Ops>
PyObject* mp_subscript(PyObject* self, PyObject* key) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  const Py_ssize_t length = Ops::length(self);
  if (length < 0 && PyErr_Occurred()) return nullptr;
  if (detail::is_index_key(key)) {
    Py_ssize_t i;
    if (!detail::key_index(key, length, &i)) return nullptr;
    return sq_item<Ops>(self, i);
  }
  if (Py_TYPE(key) != &PySlice_Type) {
    detail::bad_key(key);
    return nullptr;
  }
  Py_ssize_t start, step, n;
  if (fn_seq_slice_indices(key, length, &start, &step, &n) < 0) return nullptr;
  if (n <= 0) return PyList_New(0);
  PyRef list = PyRef::steal(PyList_New(n));
  if (!list) return nullptr;
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* item = detail::item_no_check<Ops>(self, start + k * step);
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), k, item);
  }
  return list.release();
}

namespace detail {

template <typename Ops>
int delete_slice(PyObject* self, Py_ssize_t start, Py_ssize_t step, Py_ssize_t n) {
  if constexpr (Ops::kDeletion == PyWrpSliceDeletion::kRefused) {
    PyErr_SetString(PyExc_ValueError, "elements removing not supported");
    return -1;
  } else {
    if (step > 0) {
      start = start + (n - 1) * step;
      step = -step;
    }
    if (Ops::kDeletion == PyWrpSliceDeletion::kLowestRun && step == -1) start = start - n + 1;
    if (start < 0) start = 0;
    Ops::remove_items(self, static_cast<int32_t>(start), static_cast<int32_t>(n), static_cast<int32_t>(step));
    return PyErr_Occurred() ? -1 : 0;
  }
}

inline void size_mismatch(Py_ssize_t size, Py_ssize_t n) {
  PyErr_Format(PyExc_ValueError, "attempt to assign sequence of size %zd to extended slice of size %zd", size, n);
}

template <typename Ops>
int set_one_no_check(PyObject* self, Py_ssize_t index, PyObject* item) {
  typename Ops::Arg arg{};
  if (!Ops::convert(item, &arg)) return -1;
  Ops::set_item_no_check(self, static_cast<int32_t>(index), &arg);
  return PyErr_Occurred() ? -1 : 0;
}

// Writes the n items of the tuple `items` to start, start + step, ...; stops at the first failure.
template <typename Ops>
int write_items(PyObject* self, Py_ssize_t start, Py_ssize_t step, PyObject* items) {
  for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(items); ++k)
    if (set_one_no_check<Ops>(self, start + k * step, PyTuple_GET_ITEM(items, k)) < 0) return -1;
  return 0;
}

// The source is read whole before the first write: it may be self, or another view of the same
// .NET list, and converting an item may run Python code that changes a list.
template <typename Ops>
int assign_slice(PyObject* self, Py_ssize_t start, Py_ssize_t step, Py_ssize_t n, PyObject* v) {
  if (PyList_CheckExact(v) || PyTuple_CheckExact(v)) {
    PyRef items = PyRef::steal(PySequence_Tuple(v));
    if (!items) return -1;
    if (PyTuple_GET_SIZE(items.get()) != n) {
      size_mismatch(PyTuple_GET_SIZE(items.get()), n);
      return -1;
    }
    return write_items<Ops>(self, start, step, items.get());
  }
  if (!fn_seq_is_sized_sequence(v)) {
    PyErr_SetString(PyExc_TypeError, "must assign iterable to extended slice");
    return -1;
  }
  const Py_ssize_t m = PySequence_Size(v);
  if (m < 0 && PyErr_Occurred()) return -1;
  if (m != n) {
    size_mismatch(m, n);
    return -1;
  }
  VariantArg source{0, nullptr};
  if (fn_seq_wrapped_clr_arg(v, &source)) {
    const int32_t done =
        Ops::set_items(self, &source, static_cast<int32_t>(start), static_cast<int32_t>(n), static_cast<int32_t>(step));
    if (PyErr_Occurred()) return -1;
    if (done == 1) return 0;
  }
  PyRef items = PyRef::steal(PyTuple_New(n));
  if (!items) return -1;
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* item = PySequence_GetItem(v, k);
    if (item == nullptr) return -1;
    PyTuple_SET_ITEM(items.get(), k, item);
  }
  return write_items<Ops>(self, start, step, items.get());
}

}  // namespace detail

// x[k] = v and del x[k].
template <typename Ops>
int mp_ass_subscript(PyObject* self, PyObject* key, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return -1;
  const Py_ssize_t length = Ops::length(self);
  if (length < 0 && PyErr_Occurred()) return -1;
  if (detail::is_index_key(key)) {
    Py_ssize_t i;
    if (!detail::key_index(key, length, &i)) return -1;
    return sq_ass_item<Ops>(self, i, v);
  }
  if (Py_TYPE(key) != &PySlice_Type) {
    detail::bad_key(key);
    return -1;
  }
  Py_ssize_t start, step, n;
  if (fn_seq_slice_indices(key, length, &start, &step, &n) < 0) return -1;
  // A slice of one element or none keeps only the sign of its step. A longer one lies inside a
  // .NET list, so its step fits 32 bits.
  if (n <= 1) step = step > 0 ? 1 : -1;
  if (v == nullptr) return detail::delete_slice<Ops>(self, start, step, n);
  return detail::assign_slice<Ops>(self, start, step, n, v);
}

template <typename Ops>
int sq_contains(PyObject* self, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return -1;
  typename Ops::Arg arg{};
  if (!Ops::convert(v, &arg)) return -1;
  const int32_t found = Ops::contains(self, &arg);
  if (PyErr_Occurred()) return -1;
  return found != 0 ? 1 : 0;
}

template <typename Ops>
PyObject* contains(PyObject* self, PyObject* v) {
  const int found = sq_contains<Ops>(self, v);
  if (found < 0) return nullptr;
  return PyBool_FromLong(found);
}

template <typename Ops>
PyObject* count(PyObject* self, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  typename Ops::Arg arg{};
  if (!Ops::convert(v, &arg)) return nullptr;
  const int32_t n = Ops::count_of(self, &arg);
  if (PyErr_Occurred()) return nullptr;
  return PyLong_FromLong(n);
}

// x + y: a new list of x's elements followed by y's. A list, tuple or sized sequence is read
// first, so that nothing run while x is read can change what is taken from it; an iterable is
// taken after x. The result list is made before x's enumerator is opened.
template <typename Ops>
PyObject* sq_concat(PyObject* self, PyObject* y) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  const Py_ssize_t length = Ops::length(self);
  if (length < 0 && PyErr_Occurred()) return nullptr;
  PyRef fast;
  Py_ssize_t m = 0;
  bool sized = false;
  if (PyList_CheckExact(y) || PyTuple_CheckExact(y)) {
    fast = PyRef::steal(PySequence_Fast(y, "argument must be iterable"));
    if (!fast) return nullptr;
    m = PySequence_Fast_GET_SIZE(fast.get());
  } else if (fn_seq_is_sized_sequence(y)) {
    m = PySequence_Size(y);
    if (m < 0) return fn_seq_failed();
    sized = true;
  } else if (!PyShlObject_HasIter(y)) {
    PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
    return nullptr;
  }
  PyRef result = PyRef::steal(fn_seq_new_list_sum(length, m));
  if (!result) return nullptr;
  PyObject* list = result.get();
  if (fast) {
    PyObject** items = PySequence_Fast_ITEMS(fast.get());
    for (Py_ssize_t j = 0; j < m; ++j) {
      Py_INCREF(items[j]);
      PyList_SET_ITEM(list, length + j, items[j]);
    }
  } else if (sized) {
    for (Py_ssize_t j = 0; j < m; ++j) {
      PyObject* item = PySequence_GetItem(y, j);
      if (item == nullptr) return nullptr;
      PyList_SET_ITEM(list, length + j, item);
    }
  }
  if constexpr (Ops::kEnumerating) {
    PyRef it = detail::enumerate_self(self);
    if (!it || detail::fill_by_enumeration<Ops>(it.get(), list, length, 1) < 0) return nullptr;
  } else if (detail::fill_by_index<Ops>(self, list, length, 1) < 0) {
    return nullptr;
  }
  if (!fast && !sized && detail::for_each_item(y, [list](PyObject* item) { return PyList_Append(list, item); }) < 0)
    return nullptr;
  return result.release();
}

// x * n: a new list of x's elements n times over (each element read once); nothing is read for
// n <= 0. x's enumerator is opened before the result list is made.
template <typename Ops>
PyObject* sq_repeat(PyObject* self, Py_ssize_t n) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  if (n <= 0) return PyList_New(0);
  const Py_ssize_t length = Ops::length(self);
  if (length < 0 && PyErr_Occurred()) return nullptr;
  if constexpr (Ops::kEnumerating) {
    PyRef it = detail::enumerate_self(self);
    if (!it) return nullptr;
    PyRef result = PyRef::steal(fn_seq_new_list_product(length, n));
    if (!result || detail::fill_by_enumeration<Ops>(it.get(), result.get(), length, n) < 0) return nullptr;
    return result.release();
  } else {
    PyRef result = PyRef::steal(fn_seq_new_list_product(length, n));
    if (!result || detail::fill_by_index<Ops>(self, result.get(), length, n) < 0) return nullptr;
    return result.release();
  }
}

template <typename Ops>
PyObject* copy(PyObject* self, PyObject*) {
  return sq_repeat<Ops>(self, 1);
}

template <typename Ops>
PyObject* sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  if (fn_seq_count_out_of_int32(n)) return nullptr;
  Ops::inplace_repeat(self, static_cast<int32_t>(n));
  if (PyErr_Occurred()) return nullptr;
  Py_INCREF(self);
  return self;
}

namespace detail {

template <typename Ops>
int append_one(PyObject* self, PyObject* item) {
  typename Ops::Arg arg{};
  if (!Ops::convert(item, &arg)) return -1;
  Ops::append(self, &arg);
  return PyErr_Occurred() ? -1 : 0;
}

// Appends the items of a list or tuple, read by index each time: a conversion may run Python code
// that changes a list.
template <typename Ops>
int append_all(PyObject* self, PyObject* fast) {
  for (Py_ssize_t j = 0; j < PySequence_Fast_GET_SIZE(fast); ++j) {
    PyRef item = PyRef::borrow(PySequence_Fast_GET_ITEM(fast, j));
    if (append_one<Ops>(self, item.get()) < 0) return -1;
  }
  return 0;
}

template <typename Ops>
int reserve(PyObject* self, Py_ssize_t count) {
  if constexpr (Ops::kEnsureCapacity) {
    if (fn_seq_count_out_of_int32(count)) return -1;
    Ops::ensure_capacity(self, static_cast<int32_t>(count));
    return PyErr_Occurred() ? -1 : 0;
  } else {
    (void)self;
    (void)count;
    return 0;
  }
}

}  // namespace detail

// x.extend(s): 0, or -1 with an error (elements appended before a failure stay).
template <typename Ops>
int extend_with(PyObject* self, PyObject* s) {
  if (fn_clr_self_handle(self) == nullptr) return -1;
  VariantArg source{0, nullptr};
  const bool wrapped = fn_seq_wrapped_clr_arg(s, &source);
  if (wrapped) {
    const int32_t done = Ops::inplace_concat(self, &source);
    if (PyErr_Occurred()) return -1;
    if (done == 1) return 0;
  }
  if (PyList_CheckExact(s) || PyTuple_CheckExact(s)) {
    PyRef fast = PyRef::steal(PySequence_Fast(s, "argument must be iterable"));
    if (!fast) return -1;
    if (detail::reserve<Ops>(self, PySequence_Fast_GET_SIZE(fast.get())) < 0) return -1;
    return detail::append_all<Ops>(self, fast.get());
  }
  if (fn_seq_is_sized_sequence(s)) {
    const Py_ssize_t m = PySequence_Size(s);
    if (m < 0) return PyErr_Occurred() ? -1 : 0;
    if (detail::reserve<Ops>(self, m) < 0) return -1;
    for (Py_ssize_t j = 0; j < m; ++j) {
      PyRef item = PyRef::steal(PySequence_GetItem(s, j));
      if (!item || detail::append_one<Ops>(self, item.get()) < 0) return -1;
    }
    return 0;
  }
  if (PyShlObject_HasIter(s)) {
    if (wrapped) {
      // A .NET collection may be self, whose enumerator fails once self changes: its elements are
      // taken before the first is added.
      PyRef items = PyRef::steal(PySequence_List(s));
      if (!items) return -1;
      return detail::append_all<Ops>(self, items.get());
    }
    return detail::for_each_item(s, [self](PyObject* item) { return detail::append_one<Ops>(self, item); });
  }
  PyErr_SetString(PyExc_ValueError, "argument must be iterable or sequence");
  return -1;
}

template <typename Ops>
PyObject* extend(PyObject* self, PyObject* s) {
  if (extend_with<Ops>(self, s) < 0) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* sq_inplace_concat(PyObject* self, PyObject* s) {
  if (extend_with<Ops>(self, s) < 0) return nullptr;
  Py_INCREF(self);
  return self;
}

template <typename Ops>
PyObject* append(PyObject* self, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  if (detail::append_one<Ops>(self, v) < 0) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* insert(PyObject* self, PyObject* args) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  Py_ssize_t i;
  typename Ops::Arg arg{};
  if (!PyArg_ParseTuple(args, "nO&", &i, &Ops::convert, &arg)) return nullptr;
  if (fn_seq_index_out_of_int32(i)) return nullptr;
  Ops::insert(self, static_cast<int32_t>(i), &arg);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* remove(PyObject* self, PyObject* v) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  typename Ops::Arg arg{};
  if (!Ops::convert(v, &arg)) return nullptr;
  const int32_t removed = Ops::remove(self, &arg);
  if (PyErr_Occurred()) return nullptr;
  if (removed == 0) {
    PyErr_SetString(PyExc_ValueError, "list.remove(x): x not in list");
    return nullptr;
  }
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* pop(PyObject* self, PyObject* args) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  const Py_ssize_t given = PyTuple_GET_SIZE(args);
  if (fn_check_args_count_out_of_range(given, "pop", 0, 1)) return nullptr;
  int64_t index = 0;
  if (given == 1 && !fn_conv_py_optional_to_ssize_t(args, &index)) return nullptr;
  if (fn_seq_index_out_of_int32(static_cast<Py_ssize_t>(index))) return nullptr;
  PyObject* out = nullptr;
  const int32_t status = Ops::pop(self, static_cast<int32_t>(given), static_cast<int32_t>(index), &out);
  PyRef item = PyRef::steal(out);
  if (status == 0 && !PyErr_Occurred()) return fn_seq_element(item.release());
  if (!PyErr_Occurred()) {
    if (status == 2) {
      PyErr_SetString(PyExc_IndexError, "pop index out of range");
      return nullptr;
    }
    if (status == 1) {
      PyErr_SetString(PyExc_IndexError, "pop from empty list");
      return nullptr;
    }
  }
  return fn_seq_failed();
}

template <typename Ops>
PyObject* clear(PyObject* self, PyObject*) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  Ops::clear(self);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* reverse(PyObject* self, PyObject*) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  Ops::reverse(self);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* sort(PyObject* self, PyObject* args, PyObject* kwargs) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  static const char* keywords[] = {"key", "reverse", nullptr};
  PyObject* key = nullptr;
  int reverse = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|Op", const_cast<char**>(keywords), &key, &reverse)) return nullptr;
  if (key != nullptr && key != Py_None) {
    PyErr_SetString(PyExc_ValueError, "custom sorting key is not supported");
    return nullptr;
  }
  Ops::sort(self, reverse ? 1 : 0);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

template <typename Ops>
PyObject* index(PyObject* self, PyObject* args) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  typename Ops::Arg arg{};
  Py_ssize_t start = 0, stop = 0;
  if (!PyArg_ParseTuple(args, "O&|nn", &Ops::convert, &arg, &start, &stop)) return nullptr;
  if (fn_seq_index_out_of_int32(start) || fn_seq_index_out_of_int32(stop)) return nullptr;
  const Py_ssize_t given = PyTuple_GET_SIZE(args);
  const int32_t found = Ops::index_by(self, given > 1 ? 1 : 0, static_cast<int32_t>(start), given > 2 ? 1 : 0,
                                      static_cast<int32_t>(stop), &arg);
  if (PyErr_Occurred()) return nullptr;
  if (found < 0) {
    PyErr_SetString(PyExc_ValueError, "value is not in list");
    return nullptr;
  }
  return PyLong_FromLong(found);
}

}  // namespace seqalg
}  // namespace zorvik
