// Code shared by the stand-in sibling modules: version objects, handle-backed objects,
// capsules and the environment switches (listed in sibling_common.cpp).
#pragma once

#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstdint>

#include "sibling_records.h"

namespace standin_sib {

// Instance layout of a sibling's version objects.
struct VersionObject {
  PyObject_HEAD int32_t major;
  int32_t minor;
  int32_t patch;
  int32_t sub;
  PyObject* view;  // owned str
};

// Adds "VERSION" and "_BACKWARD_COMPATIBILITY_THRESHOLD" to `module`, defaults 24.5.3.0, as told
// by ZORVIK_STANDIN_<env_name>_VERSION / _THRESHOLD. The version type is named
// "<module name>._ModuleVersionType". Returns 0, or -1 with an exception set.
int add_version_attrs(PyObject* module, const char* module_name, const char* env_name);

// A .NET handle held by a Python object. Objects made by a slot-1 converter own the handle and
// release it on deallocation; objects made by from_handle() only borrow it.
struct HandleObject {
  PyObject_HEAD void* handle;
  int owns;
};

// One handle-backed type. `type` is filled by ready_handle_type().
struct HandleKind {
  const char* tp_name;  // e.g. "zorvik.quenby.Brush"
  const char* name;     // e.g. "Brush", used in error messages and as module attribute
  bool show_type_name;  // repr and .name show the .NET type name of the handle
  PyTypeObject* type;
};

// Creates and readies kind.type and adds it to `module` under kind.name. 0, or -1 with an error.
int add_handle_type(PyObject* module, HandleKind& kind);

// Slot 1: new object owning `handle` (None for a null handle). When the object cannot be made
// the handle is released at once.
PyObject* handle_to_py(HandleKind& kind, void* handle);
// Slot 0 / 2: writes the handle of an instance of kind.type to *(void**)out. 1 on success,
// 0 with TypeError "can't build <Name> value from '<type>'".
int py_to_handle(HandleKind& kind, PyObject* obj, void* out);

template <HandleKind& K>
void* handle_slot_to_py(void* handle) {
  return handle_to_py(K, handle);
}
template <HandleKind& K>
int handle_slot_to_clr(void* obj, void* out) {
  return py_to_handle(K, static_cast<PyObject*>(obj), out);
}

// Releases a handle through standin_release_handle when the stand-in .NET side is loaded.
void release_handle(void* handle);
// The .NET type name of a handle through standin_type_name_of, or null.
const char* type_name_of(void* handle);

// Sets TypeError "can't build <name> value from '<type of obj>'".
void raise_cant_build(const char* name, PyObject* obj);

// Adds a capsule named `full_name` over `table` as attribute `attr`, unless the capsule is
// listed in ZORVIK_STANDIN_HIDE_CAPSULES. `table` and `full_name` must outlive the process.
int add_capsule(PyObject* module, const char* attr, const char* full_name, void** table);

// PyModule_AddObject that always takes over `obj` (null obj: returns -1, error already set).
int add_object(PyObject* module, const char* name, PyObject* obj);
// Readies `type` and adds it under `name`.
int add_type(PyObject* module, const char* name, PyTypeObject* type);

// A new, zeroed static (not heap) type object that lives for the rest of the process; the caller
// fills its slots and readies it.
PyTypeObject* new_static_type(const char* tp_name, Py_ssize_t basicsize);

template <typename F>
inline void* slot(F fn) {
  return reinterpret_cast<void*>(fn);
}

}  // namespace standin_sib
