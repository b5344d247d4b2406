// The module zorvik.gis._wrpgen._interop.
#pragma once

#include <Python.h>

namespace zorvik {

// The module (new reference), or null with ImportError.
PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers();

// Readies, marks and adds the eleven types to the new module zorvik.gis._wrpgen._interop.
// 0, or -1 with ImportError set (the caller releases the module).
int wrpPye_mlfl_FFFFFFFF_interop_wrappers(PyObject* module);

}  // namespace zorvik
