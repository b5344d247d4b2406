// _hostprobe: a test-only extension module with its own copy of the runtime host, standing for a
// second module of the maker in the same process.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <exception>

#include "host/host_environment.h"

namespace {

PyObject* probe_start(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* keywords[] = {"prefix", nullptr};
  const char* prefix = "zorvik";
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|s:start", const_cast<char**>(keywords), &prefix)) return nullptr;
  try {
    const zorvik::HostEnvironment& host =
        zorvik::HostEnvironment::instance("_hostprobe", false, prefix, "_hostprobe", nullptr, nullptr);
    return Py_BuildValue("{s:O,s:s,s:s,s:s}", "domain_ready", host.is_domain_ready() ? Py_True : Py_False, "exe_path",
                         host.exe_path().c_str(), "runtime_folder", host.runtime_folder().c_str(), "app_folders",
                         host.app_folders().c_str());
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_RuntimeError, e.what());
    return nullptr;
  }
}

PyMethodDef methods[] = {
    {"start", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&probe_start)), METH_VARARGS | METH_KEYWORDS,
     "start(prefix='zorvik') -> dict: starts or joins the runtime host of this module."},
    {nullptr, nullptr, 0, nullptr}};

PyModuleDef module = {PyModuleDef_HEAD_INIT, "_hostprobe", nullptr, -1, methods};

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__hostprobe();

PyMODINIT_FUNC PyInit__hostprobe() { return PyModule_Create(&module); }
