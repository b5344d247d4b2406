// Module definition of zorvik.gis and the module init entry points.
#pragma once

#include <Python.h>

namespace zorvik {

extern PyModuleDef wrpPy_mlds_45DC25F3_gis;

// Root module init (generated): creates zorvik.gis from its definition with the namespace module
// tree below it (new reference), or null with ImportError.
PyObject* wrpPy_mlit_45DC25F3_gis();

// What the root holds before its children: the descriptor types, then the extension below.
// 0, or -1 with an exception set.
int fn_root_module_prelude(PyObject* module);

// Set-up that the build linking the core adds to the root module init, or null. The testing build
// sets it from a static initializer (zorvik.gis._testtypes). Returns 0, or -1 with an exception set.
using RootModuleExtension = int (*)(PyObject* root);
extern RootModuleExtension root_module_extension;

// Creates zorvik.gis._wrpgen with _interop and _generic and adds it to `parent`, which owns it
// from then on (borrowed result), or null with ImportError. Enters nothing into sys.modules.
PyObject* wrpPye_mlit_FFFFFFFF_common_wrappers(PyObject* parent);

// The module zorvik.gis._wrpgen._generic (new reference), or null with ImportError.
PyObject* wrpPygn_mlit_FFFFFFFF_generic_wrappers();

// Enters every module below `root` (an attribute that is a module named <parent>.<attribute>,
// recursively) into sys.modules under its name. 0; or -1 with ImportError -1002, having removed
// every name it entered.
int fn_register_module_tree(PyObject* root);

// The list of "__pyinstaller" folders beside the module and in the package folders `names`.
PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* definition, const char* const* names, int count,
                                       const char* folder_name);

}  // namespace zorvik
