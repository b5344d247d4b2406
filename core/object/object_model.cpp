/*
 * Gives Python wrappers their behaviour and turns .NET handles into wrappers and back. A result
 * conversion picks a wrapper type, from the declared one or from the types map, and
 * fn_py_clr_type_generic_new makes the instance and stores the handle, which the deallocation slot
 * later releases. Until a wrapper owns it, a handle belongs to the conversion, so failure paths
 * release it. The slots for reference and value types share templates and differ in the host call
 * passed in. Host errors are detected through the Python error indicator, so code that may run
 * with an exception pending sets it aside first.
 */
#include "core/object/object_model.h"

#include <memory>
#include <string>

#include "core/object/sibling_converters.h"
#include "core/object/types_map.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "host/exchange_host.h"
#include "host/object_host.h"

namespace zorvik {
namespace {

const ExchangeHost& exchange() { return ExchangeHost::get_instance(); }
const ObjectHost& objects() { return ObjectHost::get_instance(); }

PyClrObject* as_clr(PyObject* obj) { return reinterpret_cast<PyClrObject*>(obj); }

// Releases a handle that could not be wrapped. An error already set (the reason for the release)
// stays set; an error reported by the release itself is then written as unraisable.
void release_unwrapped(void* handle, bool is_struct = false) {
  if (handle == nullptr) return;
  // The pending error is taken out so that whatever is set after the release can only come from
  // the release.
  PyObject* pending = PyErr_Occurred() ? PyShErr_Take() : nullptr;
  if (is_struct)
    exchange().free_struct(handle);
  else
    exchange().free_instance(handle);
  if (pending != nullptr) {
    // Reported before the restore, which needs the error indicator free again.
    if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
    PyShErr_Restore(pending);
  }
}

// Releases the handle without touching the exception state of the caller: an error reported by
// the release is written as unraisable.
template <typename Release>
void dealloc_clr(PyObject* self, Release release) {
  // Null for an instance that tp_new made and nobody gave a handle; then only the memory is freed.
  void* handle = as_clr(self)->handle;
  if (handle != nullptr) {
    PyObject* pending = PyErr_Occurred() ? PyShErr_Take() : nullptr;  // nothing to keep: the usual case
    release(handle);
    as_clr(self)->handle = nullptr;
    // The type is named as the context because `self` is being destroyed and must not gain new
    // references.
    if (PyErr_Occurred()) PyErr_WriteUnraisable(reinterpret_cast<PyObject*>(Py_TYPE(self)));
    if (pending != nullptr) PyShErr_Restore(pending);
  }
  Py_TYPE(self)->tp_free(self);
}

PyObject* default_repr(PyObject* self) {
  return PyUnicode_FromFormat("<%s object at %p>", Py_TYPE(self)->tp_name, self);
}

// An instance without a .NET object answers repr, hash and == on the Python side.
template <typename ToString>
PyObject* repr_clr(PyObject* self, ToString to_string) {
  if (as_clr(self)->handle == nullptr) return default_repr(self);
  PyObject* pending = PyErr_Occurred() ? PyShErr_Take() : nullptr;
  void* out = nullptr;
  PyObject* result = nullptr;
  // On success `out` carries a Python object whose reference passes to the caller. A failure
  // without an exception falls back to the default text, while one with an exception gives null.
  if (to_string(as_clr(self)->handle, &out) == 1 && out != nullptr) {
    result = static_cast<PyObject*>(out);
  } else if (!PyErr_Occurred()) {
    result = default_repr(self);
  }
  if (pending != nullptr) {
    if (PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
    PyShErr_Restore(pending);
  }
  return result;
}

template <typename HashOf>
Py_hash_t hash_clr(PyObject* self, HashOf hash_of) {
  if (as_clr(self)->handle == nullptr) return PyBaseObject_Type.tp_hash(self);  // by identity
  const int32_t code = hash_of(as_clr(self)->handle);
  // The error indicator has to be asked, since any 32-bit code may be a genuine hash.
  if (PyErr_Occurred()) return -1;
  const Py_hash_t hash = code;
  // Python reserves -1 for a failed hash, so code -1 becomes -2, while 7 stays 7.
  return hash == -1 ? -2 : hash;
}

template <typename EqualsOf>
PyObject* richcompare_clr(PyObject* self, PyObject* other, int op, EqualsOf equals_of) {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  // Identity is settled without calling .NET, which also makes an instance without a handle equal
  // to itself.
  if (other == self) return PyBool_FromLong(op == Py_EQ);
  // Zeroed because the conversion writes only the value for None, leaving `kind` as it was.
  VariantArg arg{0, nullptr};
  if (!fn_conv_py_obj_to_clr_gen_handle(other, &arg)) Py_RETURN_NOTIMPLEMENTED;
  // Comes after the conversion, so a foreign operand still gets NotImplemented. Compared with
  // None, an instance without a handle gives False for == and True for !=.
  if (as_clr(self)->handle == nullptr) return PyBool_FromLong(op == Py_NE);  // equal to itself only
  const bool equal = equals_of(as_clr(self)->handle, &arg);
  if (PyErr_Occurred()) return nullptr;
  return PyBool_FromLong(op == Py_EQ ? equal : !equal);
}

template <typename GetType>
PyObject* get_type_clr(PyObject* self, GetType get_type) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  void* type_handle = nullptr;
  // A zero return counts as failure only together with an exception.
  if (get_type(handle, &type_handle) == 0 && PyErr_Occurred()) return nullptr;
  return wrpPyl_convcaps_clr_to_py_C08ECFAB_Type(type_handle);
}

// Weak lookup of a run-time type: asks .NET for the type name once per key and caches misses.
// Sets `failed` (with the error set) when asking .NET for the name raised.
PyTypeObject* lookup_weak(PyWrpTypeKey key, void* handle, bool& failed) {
  PyWrpTypesMap* map = PyWrpTypesMap::get_instance();
  PyTypeObject* type = nullptr;
  // A hit may carry a null type, the cached miss; null with `failed` unset therefore means that no
  // wrapper type is registered.
  if (map->find_weak(key, type)) return type;
  std::unique_ptr<std::u16string> name(exchange().get_type_name(handle));
  if (PyErr_Occurred()) {
    failed = true;
    return nullptr;
  }
  // Without a name the type stays null, and the next line caches that as a miss too.
  if (name) map->find(*name, type);
  map->add_weak(key, type);
  return type;
}

// Kind 2 of a collection record: the Python object .NET holds. The record's reference is .NET's
// (borrowed here), so the result is a new reference of our own; .NET drops its own with fn_xdec_ref.
PyObject* held_object(void* value) {
  PyObject* obj = static_cast<PyObject*>(value);
  Py_INCREF(obj);
  return obj;
}

}  // namespace

void fn_raise_not_initialized(PyObject* self) {
  PyErr_Format(PyExc_TypeError, "'%.200s' object is not initialized", Py_TYPE(self)->tp_name);
}

void fn_release_replaced_handle(PyObject* self, void* handle) {
  // The deallocation slot tells which kind of handle the type holds, so no dictionary lookup is
  // needed.
  release_unwrapped(handle, Py_TYPE(self)->tp_dealloc == wrapClrStruct_tp_dealloc);
}

void wrapClrObject_tp_dealloc(PyObject* self) {
  dealloc_clr(self, [](void* h) { exchange().free_instance(h); });
}

void wrapClrStruct_tp_dealloc(PyObject* self) {
  dealloc_clr(self, [](void* h) { exchange().free_struct(h); });
}

PyObject* wrapClrObject_str(PyObject* self) {
  return repr_clr(self, [](void* h, void** out) { return objects().to_string_of_obj(h, out); });
}

PyObject* wrapClrStruct_str(PyObject* self) {
  return repr_clr(self, [](void* h, void** out) { return objects().to_string_of_stc(h, out); });
}

Py_hash_t wrapClrObject_hash(PyObject* self) {
  return hash_clr(self, [](void* h) { return objects().get_hash_code_of_obj(h); });
}

Py_hash_t wrapClrStruct_hash(PyObject* self) {
  return hash_clr(self, [](void* h) { return objects().get_hash_code_of_stc(h); });
}

PyObject* wrapClrObject_tp_richcompare(PyObject* self, PyObject* other, int op) {
  return richcompare_clr(self, other, op, [](void* h, const VariantArg* a) { return objects().equals_of_obj(h, a); });
}

PyObject* wrapClrStruct_tp_richcompare(PyObject* self, PyObject* other, int op) {
  return richcompare_clr(self, other, op, [](void* h, const VariantArg* a) { return objects().equals_of_stc(h, a); });
}

int wrapClrObject_tp_init_fault(PyObject*, PyObject*, PyObject*) {
  // Reached through a normal call of the type. Wrapping a .NET result calls tp_new directly and
  // skips tp_init, so types with this slot can still be returned from .NET.
  PyErr_SetString(PyExc_TypeError, "type has no available constructor");
  return -1;
}

PyObject* wrapClrObject_get_type(PyObject* self, PyObject*) {
  return get_type_clr(self, [](void* h, void** out) { return objects().get_obj_type(h, out); });
}

PyObject* wrapClrStruct_get_type(PyObject* self, PyObject*) {
  return get_type_clr(self, [](void* h, void** out) { return objects().get_stc_type(h, out); });
}

PyObject* fn_py_clr_type_generic_new(void* handle, PyTypeObject* type) {
  // An error already pending stays the one reported: no wrapper is made with it set.
  PyObject* obj = PyErr_Occurred() ? nullptr : type->tp_new(type, nullptr, nullptr);
  if (obj == nullptr) {
    release_unwrapped(handle);
    return nullptr;
  }
  // From here on the wrapper owns the handle, and its deallocation releases it.
  as_clr(obj)->handle = handle;
  return obj;
}

PyObject* fn_conv_clr_clsobj_to_py_clsobj(void* handle, PyTypeObject* type) {
  if (handle == nullptr) return fn_py_return_none();
  return fn_py_clr_type_generic_new(handle, type);
}

PyObject* fn_conv_clr_btpobj_to_py_btpobj(const PyCollectionArg& arg, PyTypeObject* declared) {
  if (arg.handle == nullptr) return fn_py_return_none();
  if (arg.kind == 2) return held_object(arg.handle);
  PyTypeObject* type = declared;
  // Kind 0 takes the declared type without a lookup; kind 1 asks for the run-time type and keeps
  // the declared one on a miss.
  if (arg.kind == 1) {
    bool failed = false;
    PyTypeObject* found = lookup_weak(arg.type_key, arg.handle, failed);
    if (failed) {
      release_unwrapped(arg.handle);
      return nullptr;
    }
    if (found != nullptr) type = found;
  }
  return fn_py_clr_type_generic_new(arg.handle, type);
}

PyObject* fn_conv_clr_absobj_to_py_absobj(const PyCollectionArg& arg, PyTypeObject* declared) {
  if (arg.handle == nullptr) return fn_py_return_none();
  if (arg.kind == 2) return held_object(arg.handle);
  // Unlike the list conversion, kinds 0 and 1 both look up the run-time type here.
  bool failed = false;
  PyTypeObject* found = lookup_weak(arg.type_key, arg.handle, failed);
  if (failed) {
    release_unwrapped(arg.handle);
    return nullptr;
  }
  return fn_py_clr_type_generic_new(arg.handle, found != nullptr ? found : declared);
}

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl(const PyObjectOutArg& arg, PyTypeObject* declared) {
  if (arg.handle == nullptr) return fn_py_return_none();
  bool failed = false;
  PyTypeObject* found = lookup_weak(arg.type_key, arg.handle, failed);
  if (failed) {
    release_unwrapped(arg.handle);
    return nullptr;
  }
  // The run-time type is used only if it lists the declared interface among its implicit ones. If
  // the set of `found` lacks IListWrapper and that is declared, the result is an IListWrapper.
  const bool use_found = found != nullptr && fn_contains_implicit_ifc_markattr(found, declared);
  return fn_py_clr_type_generic_new(arg.handle, use_found ? found : declared);
}

PyObject* fn_conv_clr_ifcimpl_to_py_ifcimpl_wps(const PyCollectionArg& arg, PyTypeObject* declared) {
  if (arg.handle == nullptr) return fn_py_return_none();
  if (arg.kind == 2) return held_object(arg.handle);
  bool failed = false;
  PyTypeObject* found = lookup_weak(arg.type_key, arg.handle, failed);
  if (failed) {
    // In this conversion kind 1 means a struct handle, which must go back through free_struct.
    release_unwrapped(arg.handle, arg.kind == 1);
    return nullptr;
  }
  // A matching value type wraps the struct handle as it is, so boxing is needed only below.
  if (found != nullptr && fn_contains_implicit_ifc_markattr(found, declared))
    return fn_py_clr_type_generic_new(arg.handle, found);
  void* handle = arg.handle;
  if (arg.kind == 1) {
    // A value behind an interface: the declared wrapper holds the boxed object; the struct
    // handle itself is ours and released here.
    void* boxed = exchange().box_stc_target(handle);
    // The box is made while the struct handle is still alive; the release keeps a boxing error,
    // which is then tested.
    release_unwrapped(handle, true);
    if (PyErr_Occurred()) {
      release_unwrapped(boxed);
      return nullptr;
    }
    if (boxed == nullptr) return fn_py_return_none();
    handle = boxed;
  }
  return fn_py_clr_type_generic_new(handle, declared);
}

PyObject* fn_conv_clr_vlarr_to_py_vlarr(const VariantArg& arg, PyTypeObject* reference_type, PyTypeObject* value_type) {
  if (arg.value == nullptr) return fn_py_return_none();
  // Kind 0 selects the reference-type array wrapper, and any other kind the value-type one.
  return fn_py_clr_type_generic_new(arg.value, arg.kind != 0 ? value_type : reference_type);
}

PyTypeObject* get_py_type_object_by_obj(void* handle, PyWrpTypeKey type_key) {
  PyWrpTypesMap* map = PyWrpTypesMap::get_instance();
  PyTypeObject* type = nullptr;
  if (map->find(type_key, type)) return type;
  std::unique_ptr<std::u16string> name(exchange().get_type_name(handle));
  // Null comes back both for a failed call and for a missing name; callers tell them apart by the
  // error indicator.
  if (PyErr_Occurred() || !name) return nullptr;
  // This miss is not cached, so a type registered later can still be found under the same key.
  if (!map->find(*name, type)) return nullptr;
  map->add(type_key, type);
  return type;
}

// The write callbacks take over the handle; with an error already pending they release it and fail.
PyObject* fn_write_py_tpo(void* handle, PyWrpTypeKey type_key) {
  // Tested before the lookup, which would otherwise take the old error for a failure to get the
  // type name.
  if (PyErr_Occurred()) {
    release_unwrapped(handle);
    return nullptr;
  }
  PyTypeObject* type = get_py_type_object_by_obj(handle, type_key);
  if (type == nullptr) {
    release_unwrapped(handle);
    // An error from the name lookup is kept; the general TypeError is set only when there is none.
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "unknown wrapper type");
    return nullptr;
  }
  return fn_py_clr_type_generic_new(handle, type);
}

int fn_try_write_py_tpo(void* handle, PyWrpTypeKey type_key, PyObject** out) {
  if (PyErr_Occurred()) {
    release_unwrapped(handle);
    *out = nullptr;
    return -1;
  }
  PyTypeObject* type = get_py_type_object_by_obj(handle, type_key);
  if (type == nullptr) {
    release_unwrapped(handle);
    // An unregistered type gives 0 with no exception and `out` unwritten, yet the handle has been
    // released, so the caller must not use it again.
    if (!PyErr_Occurred()) return 0;
    *out = nullptr;
    return -1;
  }
  PyObject* obj = fn_py_clr_type_generic_new(handle, type);
  *out = obj;
  return obj != nullptr ? 1 : -1;
}

PyObject* fn_py_return_none() {
  Py_INCREF(Py_None);
  return Py_None;
}

// Value-type wrappers are refused because a bare pointer could not tell the caller that it is a
// struct handle. A wrapper without a .NET object succeeds with a null handle.
bool fn_conv_py_obj_to_clr_refobj_not_null_handle(PyObject* obj, void** out) {
  if (fn_get_type_host_markattr_kind(Py_TYPE(obj)) != 0) return false;
  *out = as_clr(obj)->handle;
  return true;
}

bool fn_conv_py_obj_to_clr_gen_not_null_handle(PyObject* obj, VariantArg* out) {
  const int kind = fn_get_type_host_markattr_kind(Py_TYPE(obj));
  // On refusal `out` is left untouched.
  if (kind < 0) return false;
  out->kind = kind;
  out->value = as_clr(obj)->handle;
  return true;
}

bool fn_conv_py_obj_to_clr_gen_handle(PyObject* obj, VariantArg* out) {
  if (obj == Py_None) {
    out->value = nullptr;
    return true;
  }
  return fn_conv_py_obj_to_clr_gen_not_null_handle(obj, out);
}

// Does no type check: the caller must already know that `obj` has the PyClrObject layout.
int fn_py_unknown_to_clr_unknown(PyObject* obj, void** out) {
  *out = as_clr(obj)->handle;
  return 1;
}

// Only types using this module's own deallocation functions match, so a sibling's wrapper is
// refused even when it carries the host mark.
bool fn_is_this_module_clr_instance(PyObject* obj, int* kind) {
  const destructor dealloc = Py_TYPE(obj)->tp_dealloc;
  if (dealloc == wrapClrObject_tp_dealloc) {
    *kind = 0;
    return true;
  }
  if (dealloc == wrapClrStruct_tp_dealloc) {
    *kind = 1;
    return true;
  }
  return false;
}

bool fn_is_this_module_clr_object(PyObject* obj) { return Py_TYPE(obj)->tp_dealloc == wrapClrObject_tp_dealloc; }

// Frees as an instance handle, never as a struct, and accepts null.
void PyTrPinHandle_Release(void* handle) { release_unwrapped(handle); }

}  // namespace zorvik
