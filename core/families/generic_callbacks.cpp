// Bodies of the generic list and sequence callbacks.
#include "core/families/generic_callbacks.h"

#include "core/py/identifiers.h"

namespace zorvik::gn_detail {

namespace {

// Needs a pending exception, which it only inspects and leaves set.
int32_t item_status() { return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1; }

// A list or tuple item is one whose items .NET reads next.
bool nests(PyObject* item) { return PyList_Check(item) || PyTuple_Check(item); }

// The result of a search method: 1 found, 0 on a ValueError (cleared), -1 on another error.
int32_t found(PyObject* result) {
  // Only success counts, not the value: remove returns None, and an index result of 0 is still a
  // hit.
  if (result != nullptr) {
    Py_DECREF(result);
    return 1;
  }
  if (!PyErr_ExceptionMatches(PyExc_ValueError)) return -1;
  PyErr_Clear();
  return 0;
}

}  // namespace

int32_t list_item(PyObject* list, int32_t index, void* out, ItemConverter convert, bool keeps_item,
                  PyThreadState* thread, uintptr_t frame, int depth) {
  PyObject* borrowed = PyList_GetItem(list, index);
  if (borrowed == nullptr) return item_status();
  // PyList_GetItem lends its reference, so an own one is taken before the converter can run code
  // that drops the item from the list.
  PyRef item = PyRef::borrow(borrowed);
  if (convert(item.get(), out) == 0) return -1;
  // Must be computed before the next call, because release() empties the item reference.
  const bool nested = nests(item.get());
  fn_note_read_item(thread, frame, depth, keeps_item ? item.release() : nullptr, keeps_item && nested);
  return 0;
}

int32_t seq_item(PyObject* seq, int32_t index, PyObject** out_item, void* out, ItemConverter convert,
                 PyThreadState* thread, uintptr_t frame, int depth) {
  PyRef item = PyRef::steal(PySequence_GetItem(seq, index));
  if (!item) return item_status();
  if (convert(item.get(), out) == 0) return -1;
  // No item is passed to the read record here, since its reference leaves through out_item; a
  // failed conversion returns earlier and PyRef drops it.
  fn_note_read_item(thread, frame, depth, nullptr, nests(item.get()));
  *out_item = item.release();
  return 0;
}

int32_t axis_list_add(PyObject* list, PyObject* axis) {
  // Stealing first means the wrapper is released on every path; the list takes its own reference
  // when it stores the value.
  PyRef value = PyRef::steal(axis);
  if (!value) return -1;
  return PyList_Append(list, value.get()) < 0 ? -1 : 0;
}

int32_t axis_list_insert(PyObject* list, int32_t index, PyObject* axis) {
  PyRef value = PyRef::steal(axis);
  if (!value) return -1;
  return PyList_Insert(list, index, value.get()) < 0 ? item_status() : 0;
}

int32_t axis_list_remove(PyObject* list, PyObject* axis) {
  PyRef value = PyRef::steal(axis);
  if (!value) return -1;
  return found(PyObject_CallMethodObjArgs(list, PyWrpIdList_Remove, value.get(), nullptr));
}

int32_t axis_list_contains(PyObject* list, PyObject* axis) {
  PyRef value = PyRef::steal(axis);
  if (!value) return -1;
  return found(PyObject_CallMethodObjArgs(list, PyWrpIdList_Index, value.get(), nullptr));
}

int32_t axis_seq_itercontains(PyObject* iterable, PyObject* axis) {
  PyRef value = PyRef::steal(axis);
  if (!value) return -1;
  PyRef iterator = PyRef::steal(PyObject_GetIter(iterable));
  if (!iterator) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_ValueError, "argument must be iterable");
    return -1;
  }
  for (;;) {
    PyRef item = PyRef::steal(PyIter_Next(iterator.get()));
    // PyIter_Next returns null both at exhaustion and on error, so the pending exception tells
    // "absent" from "failed".
    if (!item) return PyErr_Occurred() ? -1 : 0;
    // An identical object counts as equal without calling __eq__. The result is 1, 0 or -1, so any
    // nonzero value ends the loop: a match at the second item leaves the third unfetched.
    const int equal = PyObject_RichCompareBool(item.get(), value.get(), Py_EQ);
    if (equal != 0) return equal < 0 ? -1 : 1;
  }
}

}  // namespace zorvik::gn_detail
