// Buffer, iterator, untyped collection, object list and object sequence callbacks.
#include "core/wrapper_callbacks.h"

#include <cstring>
#include <vector>

#include "core/conversions.h"
#include "core/identifiers.h"
#include "core/interop_types.h"
#include "core/object_model.h"

namespace zorvik {

namespace {

// Needs an exception to be set, and leaves it set: -2 for an IndexError, -1 for anything else.
int32_t item_status() { return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1; }

int32_t checked_length(Py_ssize_t size) {
  // A negative size means the size call failed; its exception is passed on untouched.
  if (size < 0) return -1;
  if (size > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", size);
    return -1;
  }
  return static_cast<int32_t>(size);
}

// obj.<name>(arg): new reference or null; `arg` is borrowed.
PyObject* call_method_one(PyObject* obj, PyObject* name, PyObject* arg) {
  return PyObject_CallMethodObjArgs(obj, name, arg, nullptr);
}


// Sequence items that wrap a .NET object and that only get_item holds: their handle must stay
// valid until .NET has read the record, so they are released once the interpreter runs again
// (a pending call), or at the next get_item. Guarded by the GIL.
std::vector<PyObject*>& deferred_items() {
  static std::vector<PyObject*>* items = new std::vector<PyObject*>();
  return *items;
}
// True while a queued flush has not run, so a burst of items queues one pending call.
bool deferred_flush_scheduled = false;

int flush_deferred_items(void*) {
  deferred_flush_scheduled = false;
  std::vector<PyObject*> items;
  // Swapped out before any release, because a Py_DECREF can run Python code that defers further
  // items. Those land in the emptied vector and do not disturb this loop.
  items.swap(deferred_items());
  for (PyObject* item : items) Py_DECREF(item);
  return 0;
}

// Takes over the caller's reference to `item`.
void release_item_after_read(PyObject* item) {
  if (Py_REFCNT(item) > 1) {  // someone else keeps the wrapper, and so its handle, alive
    Py_DECREF(item);
    return;
  }
  deferred_items().push_back(item);
  // Queueing can fail when the interpreter's queue is full. The flag then stays false, the item
  // stays in the list, and the next deferred item tries again.
  if (!deferred_flush_scheduled && Py_AddPendingCall(flush_deferred_items, nullptr) == 0)
    deferred_flush_scheduled = true;
}

}  // namespace

// ---- buffers ----

int32_t fn_get_sizeof_py_byffer() { return static_cast<int32_t>(sizeof(Py_buffer)); }

int32_t fn_create_py_byffer(Py_buffer* view) {
  // A zeroed view has a null obj, which makes PyBuffer_Release a no-op if the buffer was never
  // filled.
  std::memset(view, 0, sizeof(Py_buffer));
  return 0;
}

void fn_release_py_buffer(Py_buffer* view) { PyBuffer_Release(view); }

// ---- iterator ----

int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** item, VariantArg* arg) {
  PyObject* next = PyIter_Next(iterator);
  // PyIter_Next returns null both at the end and on error; only the pending exception tells them
  // apart. 0 is an item, 1 the end, 2 an error.
  if (!next) return PyErr_Occurred() ? 2 : 1;
  // On success the reference goes to the caller through `item`; on failure it is dropped here and
  // `item` is not written.
  if (!fn_conv_py_variant_to_clr_variant(next, arg)) {
    Py_DECREF(next);
    return 2;
  }
  *item = next;
  return 0;
}

// ---- untyped collections ----

int32_t fn_clbk_ucol_list_length(PyObject* list) { return checked_length(PyList_Size(list)); }
int64_t fn_clbk_ucol_list_longlength(PyObject* list) { return PyList_Size(list); }
int32_t fn_clbk_ucol_sequence_length(PyObject* seq) { return checked_length(PySequence_Size(seq)); }
int64_t fn_clbk_ucol_sequence_longlength(PyObject* seq) { return PySequence_Size(seq); }
int32_t fn_clbk_ucol_object_length(PyObject* obj) { return checked_length(PyObject_Size(obj)); }

int32_t fn_clbk_ucol_remove_at(PyObject* obj, int32_t index) {
  // Goes through the object's own Python method, so it is not limited to real lists. The removed
  // element it returns is dropped.
  PyObject* pos = PyLong_FromLong(index);
  if (!pos) return -1;
  PyObject* r = call_method_one(obj, PyWrpIdList_Pop, pos);
  Py_DECREF(pos);
  if (!r) return item_status();
  Py_DECREF(r);
  return 0;
}

int32_t fn_clbk_ucol_clear(PyObject* obj) {
  PyObject* r = PyObject_CallMethodObjArgs(obj, PyWrpIdList_Clear, nullptr);
  if (!r) return -1;
  Py_DECREF(r);
  return 0;
}

PyObject* fn_clbk_ucol_get_enumerator(PyObject* obj) {
  PyObject* it = PyObject_GetIter(obj);
  if (it && PyIter_Check(it)) return it;
  Py_XDECREF(it);
  // An exception raised by PyObject_GetIter is kept; the general message is only for the case
  // where none is set.
  if (!it && PyErr_Occurred()) return nullptr;
  PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(obj)->tp_name);
  return nullptr;
}

PyObject** fn_clbk_ucol_create_fast_longlist(int64_t count, PyObject** list) {
  PyObject* l = PyList_New(static_cast<Py_ssize_t>(count));
  *list = l;
  // Null is also the answer for an empty list, so the caller must look at `*list` to detect
  // failure. The slots of a new list are null and have to be filled before Python code sees it.
  if (!l || count == 0) return nullptr;
  return reinterpret_cast<PyListObject*>(l)->ob_item;
}

PyObject** fn_clbk_ucol_create_fast_list(int32_t count, PyObject** list) {
  return fn_clbk_ucol_create_fast_longlist(count, list);
}

int32_t fn_clbk_ucol_get_unicode_bytes(PyObject* str, PyObject** holder, int32_t* count, const uint16_t** units) {
  if (!PyUnicode_Check(str)) {
    PyErr_Format(PyExc_TypeError, "can't build Char from '%s'", Py_TYPE(str)->tp_name);
    return 0;
  }
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(str) < 0) {
    PyErr_SetString(PyExc_TypeError, "unicode object is not ready");
    return 0;
  }
#endif
  // The encoder puts a two-byte order mark in front, which the count and the pointer both skip:
  // "ab" gives 6 bytes, so (6 - 2) / 2 = 2 units. A character beyond U+FFFF counts as two. `units`
  // points into `holder`, which must be kept until the units are read.
  PyObject* encoded = PyUnicode_AsUTF16String(str);
  if (!encoded) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "cannot convert unicode object to byte string");
    return 0;
  }
  if (!PyBytes_Check(encoded)) {
    PyErr_Format(PyExc_TypeError, "converted string must be bytes-like object, not '%s'", Py_TYPE(encoded)->tp_name);
    Py_DECREF(encoded);
    return 0;
  }
  Py_ssize_t size = PyBytes_GET_SIZE(encoded);
  if ((size - 2) / 2 > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", (size - 2) / 2);
    Py_DECREF(encoded);
    return 0;
  }
  *holder = encoded;
  *count = static_cast<int32_t>((size - 2) / 2);
  *units = reinterpret_cast<const uint16_t*>(PyBytes_AS_STRING(encoded) + 2);
  return 1;
}

// ---- object lists ----

int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* arg) {
  // Borrowed reference: the list keeps the item, so nothing is released here.
  PyObject* item = PyList_GetItem(list, index);
  if (!item) return item_status();
  return fn_conv_py_variant_to_clr_variant(item, arg) ? 0 : -1;
}

int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* value) {
  // PyList_SetItem steals `value` even when it fails, so unlike the add and insert callbacks there
  // is no release.
  return PyList_SetItem(list, index, value) == 0 ? 0 : item_status();
}

int32_t fn_clbk_olist_add(PyObject* list, PyObject* value) {
  int r = PyList_Append(list, value);
  // PyList_Append takes its own reference, so the one handed in is dropped on success and failure
  // alike. The result is the new length: adding to two items returns 3.
  Py_XDECREF(value);
  if (r < 0) return -1;
  return static_cast<int32_t>(PyList_GET_SIZE(list));
}

int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* value) {
  // PyList_Insert clamps the index, so a position past the end appends.
  int r = PyList_Insert(list, index, value);
  Py_XDECREF(value);
  return r == 0 ? 0 : item_status();
}

int32_t fn_clbk_olist_remove(PyObject* obj, PyObject* value) {
  PyObject* r = call_method_one(obj, PyWrpIdList_Remove, value);
  Py_XDECREF(value);
  if (!r) return -1;
  Py_DECREF(r);
  return 0;
}

int32_t fn_clbk_olist_contains(PyObject* obj, PyObject* value) {
  // Absence is reported by the method as a ValueError, which is cleared and becomes 0. Other
  // exceptions stay set and give -1.
  PyObject* r = call_method_one(obj, PyWrpIdList_Index, value);
  Py_XDECREF(value);
  if (r) {
    Py_DECREF(r);
    return 1;
  }
  if (PyErr_ExceptionMatches(PyExc_ValueError)) {
    PyErr_Clear();
    return 0;
  }
  return -1;
}

// -1 means not found, with no exception left set, so errors need their own value, -2.
int32_t fn_clbk_olist_index_of(PyObject* obj, PyObject* value) {
  PyObject* r = call_method_one(obj, PyWrpIdList_Index, value);
  Py_XDECREF(value);
  if (!r) {
    if (PyErr_ExceptionMatches(PyExc_ValueError)) {
      PyErr_Clear();
      return -1;
    }
    return -2;
  }
  int64_t index = 0;
  int ok = fn_conv_py_obj_to_ssize_t(r, &index);
  Py_DECREF(r);
  if (!ok) return -2;
  if (index < INT32_MIN || index > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", static_cast<Py_ssize_t>(index));
    return -2;
  }
  return static_cast<int32_t>(index);
}

// Takes over `value` and does not release what the slot held, so it suits only the still-null
// slots of a fast list. `index` must be below the count that list was created with.
void fn_clbk_olist_set_fast_item(PyObject** items, int32_t index, PyObject* value) { items[index] = value; }

PyObject* fn_clbk_olist_write_clr_ilist(void* handle) {
  return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_IListWrapper);
}
PyObject* fn_clbk_olist_write_clr_arrlist(void* handle) {
  return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_ArrListWrapper);
}
PyObject* fn_clbk_olist_write_clr_array(void* handle) {
  return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_ArrayWrapper);
}

// ---- object sequences ----

int32_t fn_clbk_oseq_get_item(PyObject* seq, int32_t index, VariantArg* arg) {
  if (!deferred_items().empty()) flush_deferred_items(nullptr);  // the previous record was read
  // A new reference, unlike the list variant, so each path below must drop it, defer it or leave
  // it to the receiver of the record.
  PyObject* item = PySequence_GetItem(seq, index);
  if (!item) return item_status();
  if (!fn_conv_py_variant_to_clr_variant(item, arg)) {
    Py_DECREF(item);
    return -1;
  }
  // A wrapper passes its handle, not itself: .NET gets no reference to drop.
  if (arg->kind == 1 || arg->kind == 2) release_item_after_read(item);
  return 0;
}

namespace {

// The item at `i` compared with `value`: 1 equal, 0 not, -1 error.
int compare_item(PyObject* seq, Py_ssize_t i, PyObject* value) {
  PyObject* item = PySequence_GetItem(seq, i);
  if (!item) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_IndexError, "item is null");
    return -1;
  }
  // Identical objects count as equal without calling __eq__, so a NaN object finds itself.
  int r = PyObject_RichCompareBool(item, value, Py_EQ);
  Py_DECREF(item);
  return r;
}

}  // namespace

int32_t fn_clbk_oseq_contains(PyObject* seq, PyObject* value) {
  int32_t result = 0;
  for (Py_ssize_t i = 0;; ++i) {
    // The size is read again each round because a comparison can run Python code that resizes the
    // sequence.
    Py_ssize_t size = PySequence_Size(seq);
    if (size < 0) {
      result = -1;
      break;
    }
    if (i >= size) break;
    int r = compare_item(seq, i, value);
    if (r != 0) {
      result = r;
      break;
    }
  }
  Py_XDECREF(value);
  return result;
}

int32_t fn_clbk_oseq_index_of(PyObject* seq, PyObject* value) {
  int32_t result = -1;
  // Read once, unlike in the contains callback: if the sequence shrinks meanwhile, the item fetch
  // fails and gives -2. A negative size also skips the loop.
  Py_ssize_t size = PySequence_Size(seq);
  if (size < 0) result = -2;
  for (Py_ssize_t i = 0; i < size; ++i) {
    int r = compare_item(seq, i, value);
    if (r < 0) {
      result = -2;
      break;
    }
    if (r > 0) {
      if (i > INT32_MAX) {
        PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", i);
        result = -2;
      } else {
        result = static_cast<int32_t>(i);
      }
      break;
    }
  }
  // The reference to `value` is consumed on every path, errors included.
  Py_XDECREF(value);
  return result;
}

}  // namespace zorvik
