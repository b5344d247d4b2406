/*
 * Lends Python a staging copy of caller memory for one callback. Creation copies the caller's
 * bytes in, buffer requests export only that copy, and release copies a writable view back and
 * shuts off further requests. Release must come while the caller's memory is still valid; the
 * staging block lives on until the object is deallocated.
 */
#include "core/callbacks/buffer_view.h"

#include <cstring>

namespace zorvik {
namespace {

int shlbuffer_getbuffer(PyObject* self, Py_buffer* view, int flags) {
  PyShlBufferView* v = reinterpret_cast<PyShlBufferView*>(self);
  if (v->released) {
    view->obj = nullptr;
    PyErr_SetString(PyExc_ValueError, "operation forbidden on released buffer view");
    return -1;
  }
  // The filled view holds a reference to self, so an export that outlives the release still keeps
  // staging allocated.
  return PyBuffer_FillInfo(view, self, v->staging, static_cast<Py_ssize_t>(v->length), v->read_only, flags);
}

void shlbuffer_dealloc(PyObject* self) {
  PyShlBufferView* v = reinterpret_cast<PyShlBufferView*>(self);
  PyMem_Free(v->staging);
  Py_TYPE(self)->tp_free(self);
}

PyBufferProcs shlbuffer_as_buffer = {shlbuffer_getbuffer, nullptr};

}  // namespace

PyTypeObject wrpPye_tyds_FFFFFFFF_ShlBufferView = [] {
  PyTypeObject t = {PyVarObject_HEAD_INIT(nullptr, 0)};
  t.tp_name = "zorvik.gis._wrpgen._interop._ShlBufferView";
  t.tp_basicsize = sizeof(PyShlBufferView);
  t.tp_dealloc = shlbuffer_dealloc;
  t.tp_as_buffer = &shlbuffer_as_buffer;
  t.tp_flags = Py_TPFLAGS_DEFAULT;
  return t;
}();

PyObject* fn_create_shlbuffer_view(void* data, int64_t length, int32_t read_only) {
  PyTypeObject* type = &wrpPye_tyds_FFFFFFFF_ShlBufferView;
  if (!(type->tp_flags & Py_TPFLAGS_READY) && PyType_Ready(type) < 0) return nullptr;
  if (length < 0) length = 0;
  // Length 0 still asks for one byte, so null means only that allocation failed.
  void* staging = PyMem_Malloc(length > 0 ? static_cast<size_t>(length) : 1);
  if (!staging) return PyErr_NoMemory();
  if (length > 0) std::memcpy(staging, data, static_cast<size_t>(length));
  PyShlBufferView* v = reinterpret_cast<PyShlBufferView*>(PyType_GenericAlloc(type, 0));
  if (!v) {
    PyMem_Free(staging);
    return nullptr;
  }
  v->data = data;
  v->length = length;
  v->read_only = read_only ? 1 : 0;
  v->released = 0;
  v->staging = staging;
  return reinterpret_cast<PyObject*>(v);
}

void fn_release_shlbuffer_view(PyObject* view) {
  PyShlBufferView* v = reinterpret_cast<PyShlBufferView*>(view);
  if (v->released) return;
  v->released = 1;
  // The whole length goes back, not just what was written: with 3 of 8 bytes filled, the other 5
  // return as first copied.
  if (!v->read_only && v->length > 0) std::memcpy(v->data, v->staging, static_cast<size_t>(v->length));
  v->data = nullptr;
}

}  // namespace zorvik
