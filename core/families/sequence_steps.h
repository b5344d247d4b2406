// The steps of the sequence algorithms that are not templates (sequence_algorithms.cpp), for the
// algorithms (core/families/sequence_algorithms.h) and the enumerable wrappers that need a few of
// them without the algorithms.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"

namespace zorvik {

void fn_seq_raise_index_out_of_int32(Py_ssize_t i);
void fn_seq_raise_count_out_of_int32(Py_ssize_t n);

// True, with OverflowError "the index (%zi) is out of the INT32 range", when i does not fit 32 bits.
inline bool fn_seq_index_out_of_int32(Py_ssize_t i) {
  if (i >= INT32_MIN && i <= INT32_MAX) [[likely]]
    return false;
  fn_seq_raise_index_out_of_int32(i);
  return true;
}

// True, with OverflowError "the value of 'count' (%zi) is out of the INT32 range".
inline bool fn_seq_count_out_of_int32(Py_ssize_t n) {
  if (n >= INT32_MIN && n <= INT32_MAX) [[likely]]
    return false;
  fn_seq_raise_count_out_of_int32(n);
  return true;
}
// Unpacks an exact slice and adjusts it to `length`: 0, or -1 with the slice error set.
int fn_seq_slice_indices(PyObject* slice, Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* step,
                         Py_ssize_t* slice_length);
// An exact slice written without a stop (x[a:], x[a::c]).
inline bool fn_seq_slice_stop_omitted(PyObject* slice) {
  return reinterpret_cast<PySliceObject*>(slice)->stop == Py_None;
}
// A new list of length*count (or length+count, `sum`) slots; MemoryError, before anything is
// allocated, when the size is beyond the largest list.
PyObject* fn_seq_new_list_product(Py_ssize_t length, Py_ssize_t count);
PyObject* fn_seq_new_list_sum(Py_ssize_t length, Py_ssize_t count);
// A sized sequence: the sequence check passes (item access, not a dict) and the type has a
// sequence length slot.
bool fn_seq_is_sized_sequence(PyObject* obj);
// A wrapped .NET object (a wrapper of this module, or a host-marked wrapper of a sibling):
// true with the record {kind, handle}.
bool fn_seq_wrapped_clr_arg(PyObject* obj, VariantArg* arg);
// The element a getter returned: a null element with no error pending is a .NET null (None).
// Null with an error pending stays null.
inline PyObject* fn_seq_element(PyObject* item) {
  if (item != nullptr || PyErr_Occurred()) return item;
  Py_RETURN_NONE;
}
// NULL, making sure an exception is set after a delegate reported failure by its status.
PyObject* fn_seq_failed();
int fn_seq_failed_int();

}  // namespace zorvik
