// The wrapper object model: shared slots of wrapper types, instances for .NET results, result
// typing through the type registry, and handle extraction for argument converters.
//
// A wrapper type is a static PyTypeObject with tp_basicsize sizeof(PyClrObject) (or a layout that
// starts with it), Py_TPFLAGS_DEFAULT only, the shared slots below, "get_type" in its methods, and a
// tp_new that consults the type's PyHostState (raise_if_not_valid) and then allocates an instance
// with a null handle. Its module init readies it, sets the interface marks, the host mark and the
// castable mark (mark_attrs.h), registers reference-type, value-type and interface types under
// their .NET full names (PyWrpTypesMap::add), and adds it with PyShModule_AddType.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/object/mark_attrs.h"

namespace zorvik {

// The run-time type key of core/object/types_map.h, declared here so that this header (which every
// generated source includes) does not pull in the registry's containers.
using PyWrpTypeKey = uint64_t;

inline void* fn_clr_handle_of(PyObject* obj) { return reinterpret_cast<PyClrObject*>(obj)->handle; }

// Sets TypeError "'<tp_name>' object is not initialized" for an instance without a .NET object.
void fn_raise_not_initialized(PyObject* self);

// The handle of `self` for a call that hands it to .NET as the object operated on (`this`). An
// instance made by T.__new__(T) holds none: null, with TypeError "'<tp_name>' object is not
// initialized". Every slot and method that hands self's handle to .NET takes it from here; a null
// handle as an argument (None) is not this function's business.
inline void* fn_clr_self_handle(PyObject* self) {
  void* handle = reinterpret_cast<PyClrObject*>(self)->handle;
  if (handle == nullptr) [[unlikely]]
    fn_raise_not_initialized(self);
  return handle;
}

// Releases a handle `self` held before it was given another (a value-type handle as a struct),
// keeping the caller's exception state.
void fn_release_replaced_handle(PyObject* self, void* handle);

// Shared slots. Reference-type wrapper types install wrapClrObject_*, value-type wrapper types
// wrapClrStruct_*; generic and common wrapper types the wrapClrObject_* slots without tp_repr.
void wrapClrObject_tp_dealloc(PyObject* self);
void wrapClrStruct_tp_dealloc(PyObject* self);
PyObject* wrapClrObject_str(PyObject* self);
PyObject* wrapClrStruct_str(PyObject* self);
Py_hash_t wrapClrObject_hash(PyObject* self);
Py_hash_t wrapClrStruct_hash(PyObject* self);
PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op);
PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op);
int wrapClrObject_tp_init_fault(PyObject* self, PyObject* args, PyObject* kwargs);
PyObject* wrapClrObject_get_type(PyObject* self, PyObject* unused);  // METH_NOARGS "get_type"
PyObject* wrapClrStruct_get_type(PyObject* self, PyObject* unused);

// The only way a handle becomes a Python object: the type's tp_new (which consults its host
// state) with null arguments, then the handle is stored. On failure, and when an error is already
// pending, the handle is released.
PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type);

// Result conversions (new reference or null with an error; a null handle gives None). Kind 2 of a
// collection record (list, stream and collection-interface results alike) is a Python object that
// .NET holds, borrowed in the record: the result is that very object, with a reference of its own.
PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* type);                     // declared type
PyObject* fn_conv_clr_btpobj_to_py_btpobj(const PyCollectionArg& arg, PyTypeObject* declared);   // generic list
PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& arg, PyTypeObject* declared);   // stream
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& arg, PyTypeObject* declared);  // interface
PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& arg, PyTypeObject* declared);
PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& arg, PyTypeObject* reference_type, PyTypeObject* value_type);

// Registered wrapper type of the handle's run-time type (cached by key only when found), or null
// (an error is set only when asking .NET for the type name failed).
PyTypeObject* get_py_type_object_by_obj(void* handle, PyWrpTypeKey type_key);

// Write-table entry 0 and type-object-table entry 0.
PyObject* fn_write_py_tpo(void* handle, PyWrpTypeKey type_key);
int fn_try_write_py_tpo(void* handle, PyWrpTypeKey type_key, PyObject** out);

PyObject* fn_py_return_none();

// Handle extraction (never raise). Host-marked objects are wrappers of this module or of a sibling.
bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* obj, void** out);    // host mark None
bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* obj, VariantArg* out);  // kind 0 or 1
bool fn_conv_py_obj_to_clr_gen_handle(PyObject* obj, VariantArg* out);           // also None (caller zeroes out)
int fn_py_unknown_to_clr_unknown(PyObject* obj, void** out);
bool fn_is_this_module_clr_instance(PyObject* obj, int* kind);  // by the deallocation slot
bool fn_is_this_module_clr_object(PyObject* obj);

}  // namespace zorvik
