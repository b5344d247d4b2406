// bench_capi_peer: the hand-written C-API peer of the class-call benchmark (bench/bench_calls.py).
// Each function has the binding's shape: METH_VARARGS | METH_KEYWORDS with "O&" converters, one
// indirect call into the delegate, the same result builder (.NET's object as is, PyFloat_FromDouble,
// None), and a check for an error .NET reported; it checks nothing else.
//
//   new_feature()              a Feature over the stand-in's static bench Feature
//   Feature.get_value(attribute_name)
//   Extent()                   tp_new and tp_init (no arguments); the handle is released with it
//   Extent.x_min               a getter
//   Extent.grow(x, y)          the (x, y) overload alone
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include "bench/peers/peer_common.h"

namespace {

using bench_peer::Delegates;
using bench_peer::PyStringArg;

Delegates g_dlg;

struct Wrapper {
  PyObject_HEAD void* handle;
};

void* handle_of(PyObject* self) { return reinterpret_cast<Wrapper*>(self)->handle; }

void wrapper_dealloc(PyObject* self) {
  bench_peer::free_handle(g_dlg, handle_of(self));
  Py_TYPE(self)->tp_free(self);
}

// ---- Feature ----

PyObject* feature_get_value(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"attribute_name", nullptr};
  PyStringArg name{-1, 0, nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&", const_cast<char**>(kw), bench_peer::convert_string, &name))
    return nullptr;
  auto* result = static_cast<PyObject*>(g_dlg.get_value(handle_of(self), &name));
  if (PyErr_Occurred()) {
    Py_XDECREF(result);
    return nullptr;
  }
  if (result == nullptr) Py_RETURN_NONE;
  return result;
}

PyMethodDef feature_methods[] = {
    {"get_value", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&feature_get_value)),
     METH_VARARGS | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject Feature_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.Feature",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = feature_methods,
};

PyObject* new_feature(PyObject*, PyObject*) {
  void* h = g_dlg.new_feature();
  if (PyErr_Occurred()) return nullptr;
  Wrapper* w = PyObject_New(Wrapper, &Feature_Type);
  if (w == nullptr) {
    bench_peer::free_handle(g_dlg, h);
    return nullptr;
  }
  w->handle = h;
  return reinterpret_cast<PyObject*>(w);
}

// ---- Extent ----

int extent_init(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "", const_cast<char**>(kw))) return -1;
  void* h = g_dlg.new_extent();
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return -1;
  }
  Wrapper* w = reinterpret_cast<Wrapper*>(self);
  void* old = w->handle;
  w->handle = h;
  bench_peer::free_handle(g_dlg, old);
  return 0;
}

PyObject* extent_x_min(PyObject* self, void*) {
  const double v = g_dlg.get_x_min(handle_of(self));
  if (PyErr_Occurred()) return nullptr;
  return PyFloat_FromDouble(v);
}

PyObject* extent_grow(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"x", "y", nullptr};
  double x = 0, y = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&O&", const_cast<char**>(kw), bench_peer::convert_double, &x,
                                   bench_peer::convert_double, &y))
    return nullptr;
  g_dlg.grow_xy(handle_of(self), x, y);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef extent_methods[] = {
    {"grow", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&extent_grow)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef extent_getset[] = {
    {"x_min", extent_x_min, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject Extent_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.Extent",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = extent_methods,
    .tp_getset = extent_getset,
    .tp_init = extent_init,
    .tp_new = PyType_GenericNew,
};

PyMethodDef module_methods[] = {
    {"new_feature", new_feature, METH_NOARGS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "bench_capi_peer", nullptr, -1, module_methods};

}  // namespace

PyMODINIT_FUNC PyInit_bench_capi_peer() {
  if (bench_peer::resolve(g_dlg) < 0) return nullptr;
  PyObject* module = PyModule_Create(&module_def);
  if (module == nullptr) return nullptr;
  for (PyTypeObject* type : {&Feature_Type, &Extent_Type}) {
    if (PyType_Ready(type) < 0 || PyModule_AddObjectRef(module, type->tp_name + sizeof("bench_capi_peer"),
                                                        reinterpret_cast<PyObject*>(type)) < 0) {
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}
