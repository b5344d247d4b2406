/*
 * Turns the status and handle that a cast delegate returns into a Python cast result, and supplies
 * the fixed answers for refused and empty casts.
 */
#include "core/generic_type.h"

namespace zorvik {

PyObject* gn_cast_result(int32_t status, void* handle, PyTypeObject* type) {
  if (PyErr_Occurred()) {
    // .NET failed (status -1); a handle it gave anyway is released.
    if (handle != nullptr) PyTrPinHandle_Release(handle);
    return nullptr;
  }
  if (status == 0) return PyShCastOpResult_New(0, nullptr);
  PyObject* obj = fn_conv_clr_clsobj_to_py_clsobj(handle, type);
  // Null without an error stands for a null handle, so the status is still reported.
  if (obj == nullptr) {
    if (PyErr_Occurred()) return nullptr;
    return PyShCastOpResult_New(status, nullptr);
  }
  PyObject* result = PyShCastOpResult_New(status, obj);
  // The local reference is dropped even when creating the result failed.
  Py_DECREF(obj);
  return result;
}

PyObject* gn_reinterpret_refused(PyObject* value, PyTypeObject* type) {
  PyErr_Format(PyExc_TypeError, "cannot convert from  '%.100s' to '%.100s'", Py_TYPE(value)->tp_name, type->tp_name);
  return nullptr;
}

PyObject* gn_cast_from(PyObject*, PyObject*) { return PyShCastOpResult_New(0, nullptr); }

}  // namespace zorvik
