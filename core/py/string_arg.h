// Filling a PyStringArg from a Python str: the characters are borrowed, no copy is made.
#pragma once

#include <Python.h>

#include "abi/clr_records.h"

namespace zorvik {

// Length in code points, width 1/2/4 (the str's storage kind) and a pointer to the str's own
// characters. `obj` must be a str (or subclass). Returns 1, or 0 with TypeError set.
int fn_conv_py_string_to_clr_string_value(PyObject* obj, PyStringArg* out);

}  // namespace zorvik
