// Module definition of zorvik.gis and the module init entry points.
#pragma once

#include <Python.h>

namespace zorvik {

extern PyModuleDef wrpPy_mlds_45DC25F3_gis;

// Root module init: creates zorvik.gis from its definition (new reference), or null with ImportError.
PyObject* wrpPy_mlit_45DC25F3_gis();

// Set-up that the build linking the core adds to the root module init, or null. The testing build
// sets it from a static initializer (zorvik.gis._testtypes). Returns 0, or -1 with an exception set.
using RootModuleExtension = int (*)(PyObject* root);
extern RootModuleExtension root_module_extension;

// Creates zorvik.gis._wrpgen with _interop and _generic and adds it to `parent`, which owns it
// from then on (borrowed result), or null with ImportError.
PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* parent);

// The module zorvik.gis._wrpgen._interop (new reference), or null with ImportError.
PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers();
// The module zorvik.gis._wrpgen._generic (new reference), or null with ImportError.
PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers();

// The list of "__pyinstaller" folders beside the module and in the package folders `names`.
PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* definition, const char* const* names, int count,
                                       const char* folder_name);

}  // namespace zorvik
