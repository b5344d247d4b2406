// Buffer, iterator, untyped collection, object list and object sequence callbacks.
#include "core/callbacks/wrapper_callbacks.h"

#include <cstddef>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "core/convert/conversions.h"
#include "core/object/interop_types.h"
#include "core/object/object_model.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {

namespace {

int32_t item_status() { return PyErr_ExceptionMatches(PyExc_IndexError) ? -2 : -1; }

int32_t checked_length(Py_ssize_t size) {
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

// ---- items handed out by the list and sequence read callbacks ----
//
// .NET reads a nested list by recursion: after an item record it reads that item's own items (a
// list or a tuple) before the next item of the outer one. An object-list record borrows its item
// (which the item's own code, or that of a later item, may remove from its list), and a sequence
// item that wraps a .NET object passes only its handle; such items are held here until .NET has
// read their records: until .NET asks for an item again at the same or an outer level of its
// recursion (from a frame no deeper than the one that handed the item out), or until the
// interpreter runs again outside the read (a pending call). Lists and tuples are noted as well:
// those noted above the current frame are the nesting depth of the read.
//
// Per thread, entries are in the order of their frames, outermost first. Guarded by the GIL. The
// generic list and sequence callbacks (core/families/generic_callbacks.h) use the same records.

constexpr const char kNestedReadWhere[] = " while .NET reads nested Python lists";

struct ReadItem {
  PyObject* held;         // the reference kept until the record is read, or null
  PyThreadState* thread;  // the thread of the read
  uintptr_t frame;        // the frame of the callback that handed the item out
  int depth;              // lists and tuples of this thread up to and including this entry
};

std::vector<ReadItem>& read_items() {
  static std::vector<ReadItem>* items = new std::vector<ReadItem>();
  return *items;
}
bool read_flush_scheduled = false;

void schedule_read_flush();

// Drops the last entry that `done` selects, releasing its reference after the entry is gone (a
// release may run code that reads lists again); false when there is none.
template <typename Done>
bool release_last_read_item(Done done) {
  std::vector<ReadItem>& items = read_items();
  for (size_t i = items.size(); i > 0; --i) {
    if (!done(items[i - 1])) continue;
    PyObject* held = items[i - 1].held;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i - 1));
    Py_XDECREF(held);
    return true;
  }
  return false;
}

// The items this thread handed out at `frame` or deeper have been read: they are released. The
// result is the nesting depth of the list or tuple being read (0 for the outermost).
int settle_read_items(PyThreadState* thread, uintptr_t frame) {
  std::vector<ReadItem>& items = read_items();
  for (;;) {
    size_t i = items.size();
    while (i > 0 && items[i - 1].thread != thread) --i;
    if (i == 0) return 0;
    if (items[i - 1].frame > frame) return items[i - 1].depth;
    PyObject* held = items[i - 1].held;
    items.erase(items.begin() + static_cast<std::ptrdiff_t>(i - 1));
    Py_XDECREF(held);
  }
}

// Runs when the interpreter runs again: this thread's items above its current frame belong to a
// read still going on (Python code run by one of its callbacks) and stay; the rest, and those of
// other threads, are released.
int flush_read_items(void*) {
  read_flush_scheduled = false;
  PyThreadState* thread = PyThreadState_Get();
  const uintptr_t frame = ZORVIK_FRAME_ADDRESS();
  while (release_last_read_item([&](const ReadItem& item) { return item.thread != thread || item.frame <= frame; })) {
  }
  for (const ReadItem& item : read_items()) {
    if (item.held != nullptr) {
      schedule_read_flush();
      break;
    }
  }
  return 0;
}

void schedule_read_flush() {
  if (!read_flush_scheduled && Py_AddPendingCall(flush_read_items, nullptr) == 0) read_flush_scheduled = true;
}

bool is_handle_kind(const VariantArg* arg) { return arg->kind == 1 || arg->kind == 2; }
bool is_nesting_kind(const VariantArg* arg) { return arg->kind == 15 || arg->kind == 16; }

// A wrapper item passes its handle, not itself: a wrapper that someone else keeps alive (and so
// its handle) needs no holding.
PyObject* held_wrapper(PyObject* item) {
  if (Py_REFCNT(item) > 1) {
    Py_DECREF(item);
    return nullptr;
  }
  return item;
}

}  // namespace

// ---- items handed out by the list and sequence read callbacks ----

int fn_enter_nested_read(PyThreadState* thread, uintptr_t frame) {
  const int depth = settle_read_items(thread, frame);
  if (depth >= Py_GetRecursionLimit()) {
    PyErr_Format(PyExc_RecursionError, "maximum recursion depth exceeded%s", kNestedReadWhere);
    return -1;
  }
  if (Py_EnterRecursiveCall(kNestedReadWhere)) return -1;
  return depth;
}

void fn_note_read_item(PyThreadState* thread, uintptr_t frame, int depth, PyObject* held, bool nests) {
  if (held == nullptr && !nests) return;
  read_items().push_back(ReadItem{held, thread, frame, nests ? depth + 1 : depth});
  if (held != nullptr) schedule_read_flush();
}

// ---- buffers ----

int32_t fn_get_sizeof_py_byffer() { return static_cast<int32_t>(sizeof(Py_buffer)); }

int32_t fn_create_py_byffer(Py_buffer* view) {
  std::memset(view, 0, sizeof(Py_buffer));
  return 0;
}

void fn_release_py_buffer(Py_buffer* view) { PyBuffer_Release(view); }

// ---- iterator ----

namespace {

// One-shot iterators that get_enumerator handed out, by address, each with a weak reference whose
// callback drops the entry when the object goes (so no address is ever taken for another object);
// `ended` once .NET read the end. An object without weak references is not tracked. Guarded by
// the GIL.
struct OneShot {
  PyObject* weak;
  bool ended;
};

std::unordered_map<PyObject*, OneShot>& one_shots() {
  static auto* map = new std::unordered_map<PyObject*, OneShot>();
  return *map;
}

PyObject* forget_one_shot(PyObject*, PyObject* weak) {
  auto& map = one_shots();
  for (auto it = map.begin(); it != map.end(); ++it) {
    if (it->second.weak == weak) {
      map.erase(it);
      Py_DECREF(weak);  // the caller of the callback holds the weak reference for the call
      break;
    }
  }
  Py_RETURN_NONE;
}

PyMethodDef forget_one_shot_def = {"_forget_one_shot", forget_one_shot, METH_O, nullptr};

// Notes `obj` as handed out; false with an error set when the weak reference cannot be made.
bool track_one_shot(PyObject* obj) {
  auto& map = one_shots();
  if (map.count(obj) != 0 || !PyType_SUPPORTS_WEAKREFS(Py_TYPE(obj))) return true;
  static PyObject* callback = PyCFunction_New(&forget_one_shot_def, nullptr);
  if (callback == nullptr) return false;
  PyObject* weak = PyWeakref_NewRef(obj, callback);
  if (weak == nullptr) return false;
  map.emplace(obj, OneShot{weak, false});
  return true;
}

}  // namespace

void fn_note_iterator_end(PyObject* iterator) {
  auto& map = one_shots();
  if (map.empty()) return;
  auto it = map.find(iterator);
  if (it != map.end()) it->second.ended = true;
}

int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** item, VariantArg* arg) {
  PyRef next = PyRef::steal(PyIter_Next(iterator));
  if (!next && !PyErr_Occurred()) fn_note_iterator_end(iterator);
  if (!next) return PyErr_Occurred() ? 2 : 1;
  if (!fn_conv_py_variant_to_clr_variant(next.get(), arg)) return 2;
  *item = next.release();
  return 0;
}

// ---- untyped collections ----

int32_t fn_clbk_ucol_list_length(PyObject* list) { return checked_length(PyList_Size(list)); }
int64_t fn_clbk_ucol_list_longlength(PyObject* list) { return PyList_Size(list); }
int32_t fn_clbk_ucol_sequence_length(PyObject* seq) { return checked_length(PySequence_Size(seq)); }
int64_t fn_clbk_ucol_sequence_longlength(PyObject* seq) { return PySequence_Size(seq); }
int32_t fn_clbk_ucol_object_length(PyObject* obj) { return checked_length(PyObject_Size(obj)); }

int32_t fn_clbk_ucol_remove_at(PyObject* obj, int32_t index) {
  PyRef pos = PyRef::steal(PyLong_FromLong(index));
  if (!pos) return -1;
  PyRef r = PyRef::steal(call_method_one(obj, PyWrpIdList_Pop, pos.get()));
  return r ? 0 : item_status();
}

int32_t fn_clbk_ucol_clear(PyObject* obj) {
  PyRef r = PyRef::steal(PyObject_CallMethodObjArgs(obj, PyWrpIdList_Clear, nullptr));
  return r ? 0 : -1;
}

PyObject* fn_clbk_ucol_get_enumerator(PyObject* obj) {
  PyObject* it = PyObject_GetIter(obj);
  if (it && it == obj && PyIter_Check(it)) {
    // A one-shot iterator: a second enumeration after the end would read as empty.
    auto found = one_shots().find(it);
    if (found != one_shots().end() && found->second.ended) {
      Py_DECREF(it);
      PyErr_Format(PyExc_RuntimeError,
                   "the '%.200s' iterator was already enumerated to its end: an iterator is read only once, "
                   "give a list or another object that can be iterated again",
                   Py_TYPE(obj)->tp_name);
      return nullptr;
    }
    if (!track_one_shot(it)) {
      Py_DECREF(it);
      return nullptr;
    }
    return it;
  }
  if (it && PyIter_Check(it)) return it;
  Py_XDECREF(it);
  if (!it && PyErr_Occurred()) return nullptr;
  PyErr_Format(PyExc_TypeError, "No iterator in '%s'", Py_TYPE(obj)->tp_name);
  return nullptr;
}

PyObject** fn_clbk_ucol_create_fast_longlist(int64_t count, PyObject** list) {
  if (PyErr_Occurred()) {  // the error of an earlier callback stays the one reported
    *list = nullptr;
    return nullptr;
  }
  PyObject* l = PyList_New(static_cast<Py_ssize_t>(count));
  *list = l;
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
  PyRef encoded = PyRef::steal(fn_utf16_bytes_of(str));
  if (!encoded) return 0;
  Py_ssize_t size = PyBytes_GET_SIZE(encoded.get());
  if ((size - 2) / 2 > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the value of 'length' (%zi) is out of the INT32 range", (size - 2) / 2);
    return 0;
  }
  *count = static_cast<int32_t>((size - 2) / 2);
  *units = reinterpret_cast<const uint16_t*>(PyBytes_AS_STRING(encoded.get()) + 2);
  *holder = encoded.release();
  return 1;
}

// ---- object lists ----

int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* arg) {
  PyThreadState* thread = PyThreadState_Get();
  const uintptr_t frame = ZORVIK_FRAME_ADDRESS();
  const int depth = fn_enter_nested_read(thread, frame);
  if (depth < 0) return -1;
  int32_t status = 0;
  // The record borrows the item, and the conversion may run code that changes the list.
  PyObject* borrowed = PyList_GetItem(list, index);
  if (!borrowed) {
    status = item_status();
  } else {
    PyRef item = PyRef::borrow(borrowed);
    if (!fn_conv_py_variant_to_clr_variant(item.get(), arg)) {
      status = -1;
    } else {
      PyObject* held = is_handle_kind(arg) ? held_wrapper(item.release()) : item.release();
      fn_note_read_item(thread, frame, depth, held, is_nesting_kind(arg));
    }
  }
  Py_LeaveRecursiveCall();
  return status;
}

int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* value) {
  return PyList_SetItem(list, index, value) == 0 ? 0 : item_status();
}

int32_t fn_clbk_olist_add(PyObject* list, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  if (PyList_Append(list, value) < 0) return -1;
  return static_cast<int32_t>(PyList_GET_SIZE(list));
}

int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  return PyList_Insert(list, index, value) == 0 ? 0 : item_status();
}

int32_t fn_clbk_olist_remove(PyObject* obj, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  PyRef r = PyRef::steal(call_method_one(obj, PyWrpIdList_Remove, value));
  return r ? 0 : -1;
}

int32_t fn_clbk_olist_contains(PyObject* obj, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  PyRef r = PyRef::steal(call_method_one(obj, PyWrpIdList_Index, value));
  if (r) return 1;
  if (PyErr_ExceptionMatches(PyExc_ValueError)) {
    PyErr_Clear();
    return 0;
  }
  return -1;
}

int32_t fn_clbk_olist_index_of(PyObject* obj, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  PyRef r = PyRef::steal(call_method_one(obj, PyWrpIdList_Index, value));
  if (!r) {
    if (PyErr_ExceptionMatches(PyExc_ValueError)) {
      PyErr_Clear();
      return -1;
    }
    return -2;
  }
  int64_t index = 0;
  if (!fn_conv_py_obj_to_ssize_t(r.get(), &index)) return -2;
  if (index < INT32_MIN || index > INT32_MAX) {
    PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", static_cast<Py_ssize_t>(index));
    return -2;
  }
  return static_cast<int32_t>(index);
}

void fn_clbk_olist_set_fast_item(PyObject** items, int32_t index, PyObject* value) { items[index] = value; }

// With an error already pending the wrapper builder releases the handle and fails.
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
  PyThreadState* thread = PyThreadState_Get();
  const uintptr_t frame = ZORVIK_FRAME_ADDRESS();
  const int depth = fn_enter_nested_read(thread, frame);
  if (depth < 0) return -1;
  int32_t status = 0;
  PyRef item = PyRef::steal(PySequence_GetItem(seq, index));
  if (!item) {
    status = item_status();
  } else if (!fn_conv_py_variant_to_clr_variant(item.get(), arg)) {
    status = -1;
  } else if (is_handle_kind(arg)) {
    fn_note_read_item(thread, frame, depth, held_wrapper(item.release()), false);
  } else {
    (void)item.release();  // .NET owns the item
    fn_note_read_item(thread, frame, depth, nullptr, is_nesting_kind(arg));
  }
  Py_LeaveRecursiveCall();
  return status;
}

namespace {

// The item at `i` compared with `value`: 1 equal, 0 not, -1 error.
int compare_item(PyObject* seq, Py_ssize_t i, PyObject* value) {
  PyRef item = PyRef::steal(PySequence_GetItem(seq, i));
  if (!item) {
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_IndexError, "item is null");
    return -1;
  }
  return PyObject_RichCompareBool(item.get(), value, Py_EQ);
}

}  // namespace

int32_t fn_clbk_oseq_contains(PyObject* seq, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  for (Py_ssize_t i = 0;; ++i) {
    Py_ssize_t size = PySequence_Size(seq);
    if (size < 0) return -1;
    if (i >= size) return 0;
    int r = compare_item(seq, i, value);
    if (r != 0) return r;
  }
}

int32_t fn_clbk_oseq_index_of(PyObject* seq, PyObject* value) {
  PyRef owned = PyRef::steal(value);
  Py_ssize_t size = PySequence_Size(seq);
  if (size < 0) return -2;
  for (Py_ssize_t i = 0; i < size; ++i) {
    int r = compare_item(seq, i, value);
    if (r < 0) return -2;
    if (r == 0) continue;
    if (i > INT32_MAX) {
      PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", i);
      return -2;
    }
    return static_cast<int32_t>(i);
  }
  return -1;
}

}  // namespace zorvik
