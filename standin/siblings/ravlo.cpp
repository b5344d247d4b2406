// Stand-in zorvik.ravlo: version objects and the FileAccess enumeration with its converter capsule.

#include "sibling_common.h"

#include <climits>

using namespace standin_sib;

namespace {

// What the converter answers for success (set_success_answer: a sibling may answer any non-zero
// value), and how often it was called back without an object, as an argument parser calls a
// converter that answered Py_CLEANUP_SUPPORTED when the parse fails later.
int g_success_answer = 1;
long g_cleanup_calls = 0;

// FileAccess member or int -> int32 record.
int file_access_to_clr(void* obj, void* out) {
  PyObject* o = static_cast<PyObject*>(obj);
  if (o == nullptr) {
    ++g_cleanup_calls;
    return 0;
  }
  if (!PyLong_Check(o)) {
    raise_cant_build("FileAccess", o);
    return 0;
  }
  int overflow = 0;
  long long v = PyLong_AsLongLongAndOverflow(o, &overflow);
  if (v == -1 && PyErr_Occurred()) return 0;
  if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "FileAccess value out of the 32-bit range");
    return 0;
  }
  *static_cast<FileAccessValue*>(out) = static_cast<FileAccessValue>(v);
  return g_success_answer;
}

PyObject* set_success_answer(PyObject*, PyObject* arg) {
  const long v = PyLong_AsLong(arg);
  if (v == -1 && PyErr_Occurred()) return nullptr;
  g_success_answer = static_cast<int>(v);
  Py_RETURN_NONE;
}

PyObject* cleanup_calls(PyObject*, PyObject*) { return PyLong_FromLong(g_cleanup_calls); }

PyMethodDef g_methods[] = {
    {"_set_success_answer", set_success_answer, METH_O,
     "_set_success_answer(n): what the FileAccess converter answers for success (default 1)."},
    {"_cleanup_calls", cleanup_calls, METH_NOARGS,
     "_cleanup_calls() -> how often the FileAccess converter was called without an object."},
    {nullptr, nullptr, 0, nullptr}};

void* g_file_access_table[3] = {slot(file_access_to_clr), nullptr, nullptr};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, "zorvik.ravlo", "Stand-in ravlo module.", -1, g_methods};

// enum.IntEnum("FileAccess", [("Read", 1), ("Write", 2), ("ReadWrite", 3)], module="zorvik.ravlo")
PyObject* make_file_access() {
  PyObject* enum_mod = PyImport_ImportModule("enum");
  if (enum_mod == nullptr) return nullptr;
  PyObject* int_enum = PyObject_GetAttrString(enum_mod, "IntEnum");
  Py_DECREF(enum_mod);
  if (int_enum == nullptr) return nullptr;
  PyObject* result = nullptr;
  PyObject* args = Py_BuildValue("(s[(si)(si)(si)])", "FileAccess", "Read", 1, "Write", 2, "ReadWrite", 3);
  PyObject* kwargs = args != nullptr ? Py_BuildValue("{ss}", "module", "zorvik.ravlo") : nullptr;
  if (kwargs != nullptr) result = PyObject_Call(int_enum, args, kwargs);
  Py_XDECREF(kwargs);
  Py_XDECREF(args);
  Py_DECREF(int_enum);
  return result;
}

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_ravlo();

PyMODINIT_FUNC PyInit_ravlo() {
  PyObject* m = PyModule_Create(&g_module_def);
  if (m == nullptr) return nullptr;
  if (add_version_attrs(m, "zorvik.ravlo", "RAVLO") < 0 || add_object(m, "FileAccess", make_file_access()) < 0 ||
      add_capsule(m, "_C_APIT_FileAccess", "zorvik.ravlo._C_APIT_FileAccess", g_file_access_table) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
