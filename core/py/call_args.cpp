/*
 * Converts call arguments between a tuple with a dict and one flat array. The converted form lives
 * on the stack of fn_call_fast_with_tuple, so its array and references last until fn returns.
 * Positional items are borrowed from the tuple, which must outlive the view.
 */
#include "core/py/call_args.h"

namespace zorvik {

PyWrpTupleArgs::~PyWrpTupleArgs() {
  // Only keyword values are owned here; after a failed init the count is 0 and nothing is
  // released.
  for (Py_ssize_t j = 0; j < view_.keyword_count(); ++j) Py_DECREF(view_.items[view_.nargs + j]);
  Py_XDECREF(view_.kwnames);
  PyMem_Free(heap_);
}

bool PyWrpTupleArgs::init(PyObject* args, PyObject* kwargs) {
  const Py_ssize_t nargs = PyTuple_GET_SIZE(args);
  const Py_ssize_t nkw = kwargs == nullptr ? 0 : PyDict_GET_SIZE(kwargs);
  if (nkw == 0) {
    // Without keywords the tuple's own storage serves as the array and nothing is copied.
    view_ = PyWrpArgs{reinterpret_cast<PyTupleObject*>(args)->ob_item, nargs, nullptr};
    return true;
  }
  PyObject** items = inline_;
  // Five positional and three keyword arguments still fit inline; a ninth moves them all to the
  // heap.
  if (nargs + nkw > kInline) {
    heap_ = PyMem_New(PyObject*, nargs + nkw);
    if (heap_ == nullptr) {
      PyErr_NoMemory();
      return false;
    }
    items = heap_;
  }
  PyRef names = PyRef::steal(PyTuple_New(nkw));
  if (!names) return false;
  for (Py_ssize_t i = 0; i < nargs; ++i) items[i] = PyTuple_GET_ITEM(args, i);
  // No Python code runs here: the dict holds exactly nkw items throughout.
  Py_ssize_t pos = 0;
  PyObject *key = nullptr, *value = nullptr;
  for (Py_ssize_t j = 0; j < nkw && PyDict_Next(kwargs, &pos, &key, &value); ++j) {
    Py_INCREF(key);
    PyTuple_SET_ITEM(names.get(), j, key);
    Py_INCREF(value);
    items[nargs + j] = value;
  }
  // Set last, so a failure above leaves the destructor no values to release.
  view_ = PyWrpArgs{items, nargs, names.release()};
  return true;
}

bool fn_args_to_tuple_and_dict(const PyWrpArgs& args, PyRef& tuple, PyRef& dict) {
  tuple = PyRef::steal(PyTuple_New(args.nargs));
  if (!tuple) return false;
  for (Py_ssize_t i = 0; i < args.nargs; ++i) {
    Py_INCREF(args.items[i]);
    PyTuple_SET_ITEM(tuple.get(), i, args.items[i]);
  }
  const Py_ssize_t nkw = args.keyword_count();
  // Without keywords `dict` is left untouched.
  if (nkw == 0) return true;
  dict = PyRef::steal(PyDict_New());
  if (!dict) return false;
  for (Py_ssize_t j = 0; j < nkw; ++j)
    if (PyDict_SetItem(dict.get(), PyTuple_GET_ITEM(args.kwnames, j), args.items[args.nargs + j]) < 0) return false;
  return true;
}

PyObject* fn_call_fast_with_tuple(PyWrpFastFn fn, PyObject* self, PyObject* args, PyObject* kwargs) {
  PyWrpTupleArgs converted;
  if (!converted.init(args, kwargs)) return nullptr;
  const PyWrpArgs& a = converted.get();
  return fn(self, a.items, a.nargs, a.kwnames);
}

}  // namespace zorvik
