/*
 * Defines a read-only Python object that carries four version integers and their text, with native
 * helpers to build one, compare plain integers against one, and recognise foreign objects of the
 * same layout. The static type is readied on the first creation. The Python operators and the
 * native comparison share one component-wise routine, and the hash covers the same four integers,
 * so objects with equal numbers are equal and hash alike even when their texts differ.
 */
#include "core/startup/version_object.h"

#include <cstddef>

#include "core/py/ref.h"

#if PY_VERSION_HEX < 0x030C0000
#include <structmember.h>
#define ZORVIK_T_INT T_INT
#define ZORVIK_T_OBJECT_EX T_OBJECT_EX
#define ZORVIK_READONLY READONLY
#else
#define ZORVIK_T_INT Py_T_INT
#define ZORVIK_T_OBJECT_EX Py_T_OBJECT_EX
#define ZORVIK_READONLY Py_READONLY
#endif

namespace zorvik {
namespace {

PyShVersionObject* as_version(PyObject* obj) { return reinterpret_cast<PyShVersionObject*>(obj); }

void version_dealloc(PyObject* self) {
  Py_XDECREF(as_version(self)->view);
  Py_TYPE(self)->tp_free(self);
}

PyObject* version_repr(PyObject* self) {
  return PyUnicode_FromFormat("<%s: %U>", Py_TYPE(self)->tp_name, as_version(self)->view);
}

PyObject* version_str(PyObject* self) {
  PyObject* view = as_version(self)->view;
  Py_INCREF(view);
  return view;
}

Py_hash_t version_hash(PyObject* self) {
  const PyShVersionObject* v = as_version(self);
  const int32_t parts[4] = {v->major, v->minor, v->patch, v->sub};
  uint32_t h = 0x811C9DC5u;
  for (int32_t part : parts) {
    const uint32_t bits = static_cast<uint32_t>(part);
    for (int shift = 0; shift < 32; shift += 8) {
      h ^= (bits >> shift) & 0xFFu;
      h *= 16777619u;
    }
  }
  Py_hash_t result = static_cast<Py_hash_t>(static_cast<int32_t>(h));
  // CPython reserves -1 from a hash slot for errors. The sign extension above turns 0xFFFFFFFF
  // into -1, so that value is mapped to -2.
  return result == -1 ? -2 : result;
}

int compare_parts(const int32_t* a, const PyShVersionObject* b) {
  const int32_t rhs[4] = {b->major, b->minor, b->patch, b->sub};
  for (int i = 0; i < 4; ++i) {
    if (a[i] < rhs[i]) return -1;
    if (a[i] > rhs[i]) return 1;
  }
  return 0;
}

PyObject* version_richcompare(PyObject* self, PyObject* other, int op) {
  // Exact type match only. A sibling's version object passes PyShVersionAttr_HasLayout but still
  // gets NotImplemented here.
  if (Py_TYPE(self) != &PyShVersionType || Py_TYPE(other) != &PyShVersionType) Py_RETURN_NOTIMPLEMENTED;
  const PyShVersionObject* a = as_version(self);
  const int32_t lhs[4] = {a->major, a->minor, a->patch, a->sub};
  const int c = compare_parts(lhs, as_version(other));
  bool r = false;
  switch (op) {
    case Py_LT:
      r = c < 0;
      break;
    case Py_LE:
      r = c <= 0;
      break;
    case Py_EQ:
      r = c == 0;
      break;
    case Py_NE:
      r = c != 0;
      break;
    case Py_GT:
      r = c > 0;
      break;
    case Py_GE:
      r = c >= 0;
      break;
    default:
      Py_RETURN_NOTIMPLEMENTED;
  }
  if (r) Py_RETURN_TRUE;
  Py_RETURN_FALSE;
}

PyMemberDef version_members[] = {
    {const_cast<char*>("major"), ZORVIK_T_INT, offsetof(PyShVersionObject, major), ZORVIK_READONLY, nullptr},
    {const_cast<char*>("minor"), ZORVIK_T_INT, offsetof(PyShVersionObject, minor), ZORVIK_READONLY, nullptr},
    {const_cast<char*>("patch"), ZORVIK_T_INT, offsetof(PyShVersionObject, patch), ZORVIK_READONLY, nullptr},
    {const_cast<char*>("sub"), ZORVIK_T_INT, offsetof(PyShVersionObject, sub), ZORVIK_READONLY, nullptr},
    {const_cast<char*>("view"), ZORVIK_T_OBJECT_EX, offsetof(PyShVersionObject, view), ZORVIK_READONLY, nullptr},
    {nullptr, 0, 0, 0, nullptr},
};

}  // namespace

PyTypeObject PyShVersionType = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._ModuleVersionType",
    .tp_basicsize = sizeof(PyShVersionObject),
    .tp_itemsize = 0,
    .tp_dealloc = version_dealloc,
    .tp_repr = version_repr,
    .tp_hash = version_hash,
    .tp_str = version_str,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_richcompare = version_richcompare,
    .tp_members = version_members,
};

PyObject* PyShVersionAttr_Create(int32_t major, int32_t minor, int32_t patch, int32_t sub, const char* text) {
  // Must come before PyObject_New: readying also fills inherited slots such as tp_free, which
  // version_dealloc calls.
  if (!(PyShVersionType.tp_flags & Py_TPFLAGS_READY) && PyType_Ready(&PyShVersionType) < 0) return nullptr;
  // The text is made first because PyObject_New leaves the fields unset; a failure here then
  // leaves no half-built object to destroy.
  PyRef view = PyRef::steal(PyUnicode_FromString(text));
  if (!view) return nullptr;
  PyShVersionObject* v = PyObject_New(PyShVersionObject, &PyShVersionType);
  if (v == nullptr) return nullptr;
  v->major = major;
  v->minor = minor;
  v->patch = patch;
  v->sub = sub;
  v->view = view.release();
  return reinterpret_cast<PyObject*>(v);
}

// Casts without a check, so `version` must come from PyShVersionAttr_Create or have passed
// PyShVersionAttr_HasLayout.
int PyShVersionAttr_Compare(const int32_t* referenced, PyObject* version) {
  return compare_parts(referenced, as_version(version));
}

PyObject* PyShVersionAttr_GetView(PyObject* version) { return as_version(version)->view; }

bool PyShVersionAttr_HasLayout(PyObject* obj) {
  PyTypeObject* type = Py_TYPE(obj);
  if (type == &PyShVersionType) return true;
  // The size test has to precede the cast below: in a smaller object, the view offset would lie
  // outside its memory.
  if (type->tp_basicsize != static_cast<Py_ssize_t>(sizeof(PyShVersionObject)) || type->tp_itemsize != 0 ||
      (type->tp_flags & Py_TPFLAGS_BASETYPE) != 0)
    return false;
  PyObject* view = as_version(obj)->view;
  return view != nullptr && PyUnicode_Check(view);
}

}  // namespace zorvik
