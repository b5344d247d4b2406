/*
 * Records facts about wrapper types in their own type dictionaries and answers later questions
 * from them. The setters end in set_mark, so a type must be readied first; the queries read
 * through get_mark, or from the type's PyWrpTypeFactsTable record where one is consulted and
 * found. Queries look at the exact type, not its bases, and treat a failed lookup as a missing
 * mark.
 */
#include "core/object/mark_attrs.h"

#include "core/object/clr_object.h"
#include "core/object/type_facts.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

bool set_mark(PyTypeObject* type, PyObject* key, PyObject* value) {
  if (type->tp_dict == nullptr) {
    PyErr_Format(PyExc_SystemError, "type '%s' is not ready", type->tp_name);
    return false;
  }
  // The dictionary takes its own reference, so callers keep theirs; an earlier value under the key
  // is replaced.
  if (PyDict_SetItem(type->tp_dict, key, value) < 0) return false;
  // Writing to tp_dict directly bypasses the type's setattr, so its attribute caches must be
  // invalidated here, or a cached lookup could still give the old value.
  PyType_Modified(type);
  return true;
}

// Borrowed entry of the type's own dictionary, or null (no error left set).
PyObject* get_mark(PyTypeObject* type, PyObject* key) {
  if (type->tp_dict == nullptr) return nullptr;
  PyObject* value = PyDict_GetItemWithError(type->tp_dict, key);
  if (value == nullptr && PyErr_Occurred()) PyErr_Clear();
  return value;
}

}  // namespace

bool fn_set_obj_type_host_markattr(PyTypeObject* type) {
  return set_mark(type, PyWrpIdMarkattr_ZorvikClrHost, Py_None);
}

bool fn_set_stc_type_host_markattr(PyTypeObject* type) {
  return set_mark(type, PyWrpIdMarkattr_ZorvikClrHost, Py_Ellipsis);
}

int fn_get_type_host_markattr_kind(PyTypeObject* type) {
  // The size test ensures that the handle field lies inside the object, which lets callers cast to
  // PyClrObject on a result of 0 or 1.
  if ((type->tp_flags & Py_TPFLAGS_BASETYPE) != 0 || type->tp_basicsize < static_cast<Py_ssize_t>(sizeof(PyClrObject)))
    return -1;
  if (const PyWrpTypeFacts* facts = PyWrpTypeFactsTable::find(type)) return facts->host_kind;
  PyObject* mark = get_mark(type, PyWrpIdMarkattr_ZorvikClrHost);
  if (mark == Py_None) return 0;
  if (mark == Py_Ellipsis) return 1;
  return -1;
}

bool fn_is_refobj_has_host_markattr(PyObject* obj) { return fn_get_type_host_markattr_kind(Py_TYPE(obj)) == 0; }

bool fn_is_instance_has_host_markattr(PyObject* obj, int* kind) {
  const int k = fn_get_type_host_markattr_kind(Py_TYPE(obj));
  if (k < 0) return false;
  *kind = k;
  return true;
}

// The caller owns va_start and va_end, and `count` must match the pointers passed, as nothing
// marks the end of the list. Duplicates collapse: count 3 with A, B, A stores two members.
bool fn_set_any_ifcs_markattr(PyTypeObject* type, PyObject* key, int count, va_list types) {
  PyRef set = PyRef::steal(PySet_New(nullptr));
  if (!set) return false;
  for (int i = 0; i < count; ++i) {
    PyObject* item = reinterpret_cast<PyObject*>(va_arg(types, PyTypeObject*));
    // A failure here drops the half-built set and leaves the type's former mark in place.
    if (PySet_Add(set.get(), item) < 0) return false;
  }
  return set_mark(type, key, set.get());
}

bool fn_set_additional_ifcs_markattr(PyTypeObject* type, int count, ...) {
  va_list types;
  va_start(types, count);
  const bool ok = fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_AdditionalInterfaces, count, types);
  va_end(types);
  return ok;
}

bool fn_set_implicit_ifcs_markattr(PyTypeObject* type, int count, ...) {
  va_list types;
  va_start(types, count);
  const bool ok = fn_set_any_ifcs_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, count, types);
  va_end(types);
  return ok;
}

bool fn_set_ifcs_markattr_array(PyTypeObject* type, PyObject* key, PyTypeObject* const* types, int count) {
  PyRef set = PyRef::steal(PySet_New(nullptr));
  if (!set) return false;
  // With count 0 `types` is not read, and an empty set is stored.
  for (int i = 0; i < count; ++i)
    if (PySet_Add(set.get(), reinterpret_cast<PyObject*>(types[i])) < 0) return false;
  return set_mark(type, key, set.get());
}

bool fn_set_additional_ifcs_markattr_array(PyTypeObject* type, PyTypeObject* const* types, int count) {
  return fn_set_ifcs_markattr_array(type, PyWrpIdMarkattr_AdditionalInterfaces, types, count);
}

bool fn_set_implicit_ifcs_markattr_array(PyTypeObject* type, PyTypeObject* const* types, int count) {
  return fn_set_ifcs_markattr_array(type, PyWrpIdMarkattr_ImplicitInterfaces, types, count);
}

// Membership is by the exact type object: a base or subclass of a recorded interface does not
// match.
bool fn_contains_any_ifc_markattr(PyTypeObject* type, PyObject* key, PyTypeObject* interface_type) {
  PyObject* set = get_mark(type, key);
  if (set == nullptr || !PySet_Check(set)) return false;
  const int found = PySet_Contains(set, reinterpret_cast<PyObject*>(interface_type));
  if (found < 0) {
    PyErr_Clear();
    return false;
  }
  return found == 1;
}

bool fn_contains_additional_ifc_markattr(PyObject* obj, PyTypeObject* interface_type) {
  // The own types of the namespace modules: the set their init recorded, without the dict lookup.
  if (const PyWrpTypeFacts* facts = PyWrpTypeFactsTable::find(Py_TYPE(obj))) {
    // A null set in the record means no; the dictionary is not tried as a second source.
    PyObject* set = facts->additional;
    if (set == nullptr || !PySet_Check(set)) return false;
    const int found = PySet_Contains(set, reinterpret_cast<PyObject*>(interface_type));
    if (found < 0) PyErr_Clear();
    return found == 1;
  }
  return fn_contains_any_ifc_markattr(Py_TYPE(obj), PyWrpIdMarkattr_AdditionalInterfaces, interface_type);
}

bool fn_contains_implicit_ifc_markattr(PyTypeObject* type, PyTypeObject* interface_type) {
  return fn_contains_any_ifc_markattr(type, PyWrpIdMarkattr_ImplicitInterfaces, interface_type);
}

bool fn_set_castable_type_markattr(PyTypeObject* type, PyObject* value) {
  return set_mark(type, PyWrpIdMarkattr_ZorvikClrCastableObj, value);
}

bool fn_set_external_ancestor_markattr(PyTypeObject* type, PyTypeObject* ancestor) {
  return set_mark(type, PyWrpIdMarkattr_ExternalAncestor, reinterpret_cast<PyObject*>(ancestor));
}

bool fn_has_external_ancestor_markattr(PyObject* obj, PyTypeObject* ancestor) {
  // An absent mark reads as null, so `ancestor` has to be a real type.
  return get_mark(Py_TYPE(obj), PyWrpIdMarkattr_ExternalAncestor) == reinterpret_cast<PyObject*>(ancestor);
}

}  // namespace zorvik
