// Callbacks through which .NET reads a Python list or sequence it was handed as List<T>, T[] or
// IReadOnlyList<T> (one item per call, converted by the element's argument converter into the
// record .NET passes), and edits a Python list it holds as an ICollection of a wrapped class.
//
// Results: item reads 0 converted / -2 IndexError / -1 other error; add 0 / -1; insert 0 / -2
// IndexError / -1; remove 1 removed / 0 absent / -1; contains and itercontains 1 / 0 / -1. The
// exception stays set for .NET. Every callback fails at once when an error is already pending.
//
// A list item's record may borrow from the item (a str's characters, a wrapper's handle, a list or
// sequence .NET reads next, a file object), and code run before .NET is done with the record may
// take the item out of its list: the item is held through the read records of
// core/callbacks/wrapper_callbacks.h until .NET has read it. A sequence item is handed to .NET,
// which releases it.
//
// The item reads take the frame address of the function .NET called, so they are inlined into it.
#pragma once

#include <Python.h>

#include <cstdint>
#include <type_traits>

#include "abi/clr_records.h"
#include "core/callbacks/wrapper_callbacks.h"
#include "core/convert/conversions.h"
#include "core/py/ref.h"

#if defined(_MSC_VER) && !defined(__clang__)
#define ZORVIK_GN_CALLBACK_INLINE __forceinline
#else
#define ZORVIK_GN_CALLBACK_INLINE [[gnu::always_inline]] inline
#endif

namespace zorvik {

namespace gn_detail {

using ItemConverter = int (*)(PyObject*, void*);

// A number record keeps nothing of its item once converted.
template <ItemConverter Convert>
struct KeepsNothing : std::false_type {};
template <>
struct KeepsNothing<&fn_conv_py_long_to_clr_int32> : std::true_type {};
template <>
struct KeepsNothing<&fn_conv_py_float_to_clr_double> : std::true_type {};
template <>
struct KeepsNothing<&fn_conv_py_float_to_clr_float> : std::true_type {};

// The bodies of the item reads, after the read was entered at `frame` (depth >= 0).
int32_t list_item(PyObject* list, int32_t index, void* out, ItemConverter convert, bool keeps_item,
                  PyThreadState* thread, uintptr_t frame, int depth);
int32_t seq_item(PyObject* seq, int32_t index, PyObject** out_item, void* out, ItemConverter convert,
                 PyThreadState* thread, uintptr_t frame, int depth);

// A converter whose record is declared as a VariantArg.
template <int (*Convert)(PyObject*, VariantArg*)>
int variant_converter(PyObject* obj, void* target) {
  return Convert(obj, static_cast<VariantArg*>(target));
}

// The edit callbacks, given the wrapped element (taken over; null when wrapping failed).
int32_t axis_list_add(PyObject* list, PyObject* axis);
int32_t axis_list_insert(PyObject* list, int32_t index, PyObject* axis);
int32_t axis_list_remove(PyObject* list, PyObject* axis);
int32_t axis_list_contains(PyObject* list, PyObject* axis);
int32_t axis_seq_itercontains(PyObject* iterable, PyObject* axis);

// The wrapper of an element handle (None for null), which owns the handle; null when it fails or
// an error is already pending (the handle is released then).
template <PyObject* (*Wrap)(void*)>
PyObject* wrapped(void* handle) {
  PyObject* obj = Wrap(handle);
  if (obj != nullptr && PyErr_Occurred()) Py_CLEAR(obj);
  return obj;
}

}  // namespace gn_detail

// ---- item reads ----

// PyList_GetItem(list, index) (list storage, no negative index), converted into `out`. The item
// is held from before the conversion (which may run code that changes the list) until .NET has
// read the record.
template <int (*Convert)(PyObject*, void*)>
ZORVIK_GN_CALLBACK_INLINE int32_t gn_pylist_get_item(PyObject* list, int32_t index, void* out) {
  if (PyErr_Occurred()) return -1;
  PyThreadState* thread = PyThreadState_Get();
  const uintptr_t frame = ZORVIK_FRAME_ADDRESS();
  const int depth = fn_enter_nested_read(thread, frame);
  if (depth < 0) return -1;
  const int32_t status =
      gn_detail::list_item(list, index, out, Convert, !gn_detail::KeepsNothing<Convert>::value, thread, frame, depth);
  Py_LeaveRecursiveCall();
  return status;
}

template <int (*Convert)(PyObject*, VariantArg*)>
ZORVIK_GN_CALLBACK_INLINE int32_t gn_pylist_get_item(PyObject* list, int32_t index, void* out) {
  return gn_pylist_get_item<&gn_detail::variant_converter<Convert>>(list, index, out);
}

// PySequence_GetItem(seq, index) converted into `out`; on success the item's reference goes to
// .NET through `*out_item` (null on failure).
template <int (*Convert)(PyObject*, void*)>
ZORVIK_GN_CALLBACK_INLINE int32_t gn_pyseq_get_item(PyObject* seq, int32_t index, PyObject** out_item, void* out) {
  *out_item = nullptr;
  if (PyErr_Occurred()) return -1;
  PyThreadState* thread = PyThreadState_Get();
  const uintptr_t frame = ZORVIK_FRAME_ADDRESS();
  const int depth = fn_enter_nested_read(thread, frame);
  if (depth < 0) return -1;
  const int32_t status = gn_detail::seq_item(seq, index, out_item, out, Convert, thread, frame, depth);
  Py_LeaveRecursiveCall();
  return status;
}

template <int (*Convert)(PyObject*, VariantArg*)>
ZORVIK_GN_CALLBACK_INLINE int32_t gn_pyseq_get_item(PyObject* seq, int32_t index, PyObject** out_item, void* out) {
  return gn_pyseq_get_item<&gn_detail::variant_converter<Convert>>(seq, index, out_item, out);
}

// ---- edits of a Python list held as an ICollection of a wrapped class ----
// Each wraps the element handle first with `Wrap` (the wrapper owns the handle; None for null).

// list.append (PyList_Append).
template <PyObject* (*Wrap)(void*)>
int32_t gn_axis_list_add(PyObject* list, void* axis) {
  return gn_detail::axis_list_add(list, gn_detail::wrapped<Wrap>(axis));
}

// PyList_Insert (the index is clamped).
template <PyObject* (*Wrap)(void*)>
int32_t gn_axis_list_insert(PyObject* list, int32_t index, void* axis) {
  return gn_detail::axis_list_insert(list, index, gn_detail::wrapped<Wrap>(axis));
}

// The object's own remove method: a ValueError (also one raised by an __eq__) reads as absent.
template <PyObject* (*Wrap)(void*)>
int32_t gn_axis_list_remove(PyObject* list, void* axis) {
  return gn_detail::axis_list_remove(list, gn_detail::wrapped<Wrap>(axis));
}

// The object's own index method: a ValueError (also one raised by an __eq__) reads as absent.
template <PyObject* (*Wrap)(void*)>
int32_t gn_axis_list_contains(PyObject* list, void* axis) {
  return gn_detail::axis_list_contains(list, gn_detail::wrapped<Wrap>(axis));
}

// Iterates the object until an item equals the element.
template <PyObject* (*Wrap)(void*)>
int32_t gn_axis_seq_itercontains(PyObject* iterable, void* axis) {
  return gn_detail::axis_seq_itercontains(iterable, gn_detail::wrapped<Wrap>(axis));
}

}  // namespace zorvik
