/*
 * Allocates wrapper instances with a null handle, sending types that are heap-allocated,
 * garbage-collected or not exactly handle-sized to a slower helper.
 */
#include "core/families/type_object.h"

#include <cstring>

namespace zorvik {

namespace {

// Python subclasses (through the generic allocator) and wrapper types with more than a handle.
[[gnu::noinline]] PyObject* new_other_wrapper(PyTypeObject* type) {
  // PyObject_New reserves no GC header, which a collected type needs in front of the object.
  if (type->tp_flags & (Py_TPFLAGS_HEAPTYPE | Py_TPFLAGS_HAVE_GC)) {
    PyObject* obj = PyType_GenericAlloc(type, 0);
    if (obj != nullptr) reinterpret_cast<PyClrObject*>(obj)->handle = nullptr;
    return obj;
  }
  PyObject* obj = PyObject_New(PyObject, type);
  if (obj == nullptr) return nullptr;
  reinterpret_cast<PyClrObject*>(obj)->handle = nullptr;
  constexpr size_t head = sizeof(PyClrObject);
  // PyObject_New leaves this memory uninitialised; a tp_basicsize of head + 8 gets its last 8
  // bytes cleared.
  if (static_cast<size_t>(type->tp_basicsize) > head)
    std::memset(reinterpret_cast<char*>(obj) + head, 0, static_cast<size_t>(type->tp_basicsize) - head);
  return obj;
}

}  // namespace

PyObject* fn_new_wrapper(PyTypeObject* type) {
  // The flags are tested too because a subclass can keep the base's size.
  if ((type->tp_flags & (Py_TPFLAGS_HEAPTYPE | Py_TPFLAGS_HAVE_GC)) != 0 ||
      type->tp_basicsize != static_cast<Py_ssize_t>(sizeof(PyClrObject))) [[unlikely]]
    return new_other_wrapper(type);
  PyClrObject* obj = PyObject_New(PyClrObject, type);
  if (obj != nullptr) obj->handle = nullptr;
  return reinterpret_cast<PyObject*>(obj);
}

}  // namespace zorvik
