// Type objects and method tables of the generic wrapper types (core/families/type_object.h). Each
// generated type names its casts with its host, its aggregate host state and its own type object:
//
// Class kinds (List, Array) stand for .NET classes: `_cast_as` and `_is_assignable` take a bare
// handle of a reference-type wrapper and `_reinterpret_obj` asks .NET (PyWrpGnClassCasts);
// interface kinds take any host-marked wrapper as a VariantArg and always refuse
// `_reinterpret_obj` (PyWrpGnInterfaceCasts).
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>

#include "core/families/casts.h"
#include "core/families/type_object.h"
#include "core/object/interop_types.h"

namespace zorvik {

// The method table of a generic type: its casts in the generic order, get_type, then `more`.
template <class Casts, size_t... N>
constexpr auto fn_gn_method_table(const std::array<PyMethodDef, N>&... more) {
  return fn_method_table(fn_cast_methods<Casts>(kPyWrpGenericCastOrder), std::array{kPyWrpGetTypeMethod}, more...);
}

// The enumerator kinds are context managers, as their .NET enumerators are IDisposable.
inline constexpr std::array kPyWrpGnIterMethods{
    PyMethodDef{"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
    PyMethodDef{"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
};

}  // namespace zorvik
