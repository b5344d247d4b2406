// Cast members shared by every generic wrapper type (core/families/casts.h). Each generated type
// lists them with its host, its aggregate host state and its own type object.
//
// Class kinds (List, Array) stand for .NET classes: `_cast_as` and `_is_assignable` take a bare
// handle of a reference-type wrapper (PyWrpRefHandleArg) and `_reinterpret_obj` asks .NET
// (fn_cast_reinterpret_obj); interface kinds take any host-marked wrapper as a VariantArg
// (PyWrpRecordArg) and always refuse `_reinterpret_obj` (fn_cast_reinterpret_refused).
#pragma once

#include <Python.h>

#include "core/object/clr_object.h"
#include "core/families/casts.h"
#include "core/object/object_model.h"

namespace zorvik {

// The seven entries that open the method table of every generic type.
#define ZORVIK_GN_CAST_METHODS(HOST, STATE, TYPE, ARGKIND, REINTERPRET)                                            \
  {"_type_of", reinterpret_cast<PyCFunction>(::zorvik::fn_cast_type_of<HOST, STATE>), METH_NOARGS | METH_STATIC,    \
   nullptr},                                                                                                      \
      {"_cast_to", reinterpret_cast<PyCFunction>(::zorvik::fn_cast_to<HOST, STATE, TYPE>), METH_O | METH_STATIC,    \
       nullptr},                                                                                                  \
      {"_cast_from", reinterpret_cast<PyCFunction>(::zorvik::fn_cast_from), METH_O, nullptr},                     \
      {"_reinterpret_obj", reinterpret_cast<PyCFunction>(REINTERPRET), METH_O | METH_STATIC, nullptr},            \
      {"_cast_as", reinterpret_cast<PyCFunction>(::zorvik::fn_cast_as<HOST, STATE, TYPE, ARGKIND>),               \
       METH_O | METH_STATIC, nullptr},                                                                            \
      {"_is_assignable", reinterpret_cast<PyCFunction>(::zorvik::fn_cast_is_assignable<HOST, STATE, ARGKIND>),    \
       METH_O | METH_STATIC, nullptr},                                                                            \
      {"get_type", reinterpret_cast<PyCFunction>(::zorvik::wrapClrObject_get_type), METH_NOARGS, nullptr}

}  // namespace zorvik
