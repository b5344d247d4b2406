// The arguments of a call in the vectorcall layout, and their conversion from a tuple and a dict.
#pragma once

#include <Python.h>

#include <cstddef>

#include "core/py/ref.h"

#if PY_VERSION_HEX < 0x03080000
typedef PyObject* (*vectorcallfunc)(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames);
#define PyVectorcall_NARGS(n) (static_cast<Py_ssize_t>(n))
#endif

namespace zorvik {

// Positional arguments, then the values of the keywords named by `kwnames` (null: none). The
// caller keeps every item referenced for the call.
struct PyWrpArgs {
  PyObject* const* items;
  Py_ssize_t nargs;
  PyObject* kwnames;

  Py_ssize_t keyword_count() const { return kwnames == nullptr ? 0 : PyTuple_GET_SIZE(kwnames); }
};

// The arguments of a tuple and a dict as a PyWrpArgs. The keywords and their values are copied
// and referenced here, so that Python code run during the call (a key's __eq__, a converter) cannot
// free what the call still reads.
class PyWrpTupleArgs {
 public:
  PyWrpTupleArgs() = default;
  PyWrpTupleArgs(const PyWrpTupleArgs&) = delete;
  PyWrpTupleArgs& operator=(const PyWrpTupleArgs&) = delete;
  ~PyWrpTupleArgs();

  // False with MemoryError (or the error of the dict's iteration).
  bool init(PyObject* args, PyObject* kwargs);
  const PyWrpArgs& get() const { return view_; }

 private:
  static constexpr Py_ssize_t kInline = 8;
  PyWrpArgs view_{nullptr, 0, nullptr};  // with keywords, their values are owned references
  PyObject* inline_[kInline] = {};
  PyObject** heap_ = nullptr;
};

// A tuple and a dict (none without keywords) made from a PyWrpArgs, for the general argument
// parser; false with an error.
bool fn_args_to_tuple_and_dict(const PyWrpArgs& args, PyRef& tuple, PyRef& dict);

using PyWrpFastFn = PyObject* (*)(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames);

// Calls a METH_FASTCALL | METH_KEYWORDS function with a tuple and a dict.
PyObject* fn_call_fast_with_tuple(PyWrpFastFn fn, PyObject* self, PyObject* args, PyObject* kwargs);

}  // namespace zorvik
