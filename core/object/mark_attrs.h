// Mark attributes in wrapper type dictionaries.
#pragma once

#include <Python.h>

#include <cstdarg>

namespace zorvik {

// Host mark "_zorvik_clr_host": None on reference-type, interface, generic and common wrapper
// types, Ellipsis on value-type wrapper types.
bool fn_set_obj_type_host_markattr(PyTypeObject* type);
bool fn_set_stc_type_host_markattr(PyTypeObject* type);

// The host mark of a type that can hold a .NET handle: 0 for None, 1 for Ellipsis, -1 otherwise.
// Only types that a class statement cannot make count (not subclassable, at least the size of a
// PyClrObject); the mark on any other type is ignored. Never raises.
int fn_get_type_host_markattr_kind(PyTypeObject* type);
bool fn_is_refobj_has_host_markattr(PyObject* obj);
bool fn_is_instance_has_host_markattr(PyObject* obj, int* kind);

// "_additional_interfaces" / "_implicit_interfaces": a new set of `count` wrapper type objects.
bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* key, int count, va_list types);
bool fn_set_additional_ifcs_markattr(PyTypeObject* type, int count, ...);
bool fn_set_implicit_ifcs_markattr(PyTypeObject* type, int count, ...);
// The same from an array of `count` types (any count; passed in array order).
bool fn_set_ifcs_markattr_array(PyTypeObject* type, PyObject* key, PyTypeObject* const* types, int count);
bool fn_set_additional_ifcs_markattr_array(PyTypeObject* type, PyTypeObject* const* types, int count);
bool fn_set_implicit_ifcs_markattr_array(PyTypeObject* type, PyTypeObject* const* types, int count);
bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* key, PyTypeObject* interface_type);
bool fn_contains_additional_ifc_markattr(PyObject* obj, PyTypeObject* interface_type);
bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface_type);

// Castable mark "_zorvik_clr_castable_obj": None for wrapper types, Ellipsis for enumerations.
bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value);

bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor);
bool fn_has_external_ancestor_markattr(PyObject* obj, PyTypeObject* ancestor);

}  // namespace zorvik
