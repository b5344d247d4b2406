// Stand-in zorvik.mossik: version objects and the cast-result constructor capsule.

#include "sibling_common.h"

using namespace standin_sib;

namespace {

// Takes part in cyclic garbage collection because value can be an arbitrary object, including one
// that leads back to this result.
struct CastResultObject {
  PyObject_HEAD int32_t status;
  PyObject* value;  // owned, never null (None when there is no object)
};

PyTypeObject* g_cast_result_type = nullptr;

int cast_result_traverse(PyObject* self, visitproc visit, void* arg) {
  Py_VISIT(reinterpret_cast<CastResultObject*>(self)->value);
  return 0;
}

// Py_CLEAR nulls the field before dropping the reference, so code run by that release cannot reach
// a dying value. After the collector has called this, value is null, which is why the repr and the
// getter fall back to None.
int cast_result_clear(PyObject* self) {
  Py_CLEAR(reinterpret_cast<CastResultObject*>(self)->value);
  return 0;
}

void cast_result_dealloc(PyObject* self) {
  // Untracking comes first so that a collection triggered while value is released does not
  // traverse a half-destroyed object.
  PyObject_GC_UnTrack(self);
  cast_result_clear(self);
  Py_TYPE(self)->tp_free(self);
}

PyObject* cast_result_repr(PyObject* self) {
  CastResultObject* r = reinterpret_cast<CastResultObject*>(self);
  PyObject* value = r->value != nullptr ? r->value : Py_None;
  return PyUnicode_FromFormat("<%s status=%d value=%R>", Py_TYPE(self)->tp_name, static_cast<int>(r->status), value);
}

PyObject* cast_result_get_status(PyObject* self, void*) {
  return PyLong_FromLong(reinterpret_cast<CastResultObject*>(self)->status);
}

PyObject* cast_result_get_value(PyObject* self, void*) {
  PyObject* value = reinterpret_cast<CastResultObject*>(self)->value;
  if (value == nullptr) value = Py_None;
  // A getter must return a new reference; the object keeps its own.
  Py_INCREF(value);
  return value;
}

PyGetSetDef cast_result_getset[] = {
    {const_cast<char*>("status"), cast_result_get_status, nullptr, const_cast<char*>("Cast status (0: no cast)."),
     nullptr},
    {const_cast<char*>("value"), cast_result_get_value, nullptr, const_cast<char*>("The cast object or None."),
     nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// PyShCastOpResult_New(status, obj or NULL): new reference; obj is not taken over.
void* cast_result_new(int32_t status, void* obj) {
  // Needs g_cast_result_type to have been through PyType_Ready, which PyInit_mossik does through
  // add_type before it publishes the capsule.
  CastResultObject* r = PyObject_GC_New(CastResultObject, g_cast_result_type);
  if (r == nullptr) return nullptr;
  PyObject* value = obj != nullptr ? static_cast<PyObject*>(obj) : Py_None;
  Py_INCREF(value);
  r->status = status;
  r->value = value;
  // Tracking waits until value is set, since the collector may traverse the object from here on.
  PyObject_GC_Track(reinterpret_cast<PyObject*>(r));
  return r;
}

// Callers find the constructor by position, at index 0. The capsule keeps only a pointer to this
// array, so it needs static storage.
void* g_apif_table[3] = {slot(cast_result_new), nullptr, nullptr};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, "zorvik.mossik", "Stand-in mossik module.", -1, nullptr};

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_mossik();

PyMODINIT_FUNC PyInit_mossik() {
  PyObject* m = PyModule_Create(&g_module_def);
  if (m == nullptr) return nullptr;
  PyTypeObject* t = new_static_type("zorvik.mossik.CastResult", sizeof(CastResultObject));
  // Replaces the flags from new_static_type. Without HAVE_GC, PyObject_GC_New and the traverse and
  // clear slots would not fit the type; with it, PyType_Ready also picks the matching GC tp_free.
  t->tp_flags = Py_TPFLAGS_DEFAULT | Py_TPFLAGS_HAVE_GC;
  t->tp_dealloc = cast_result_dealloc;
  t->tp_traverse = cast_result_traverse;
  t->tp_clear = cast_result_clear;
  t->tp_repr = cast_result_repr;
  t->tp_getset = cast_result_getset;
  t->tp_doc = "Result of a cast: .status and .value.";
  g_cast_result_type = t;
  // The chain stops at the first failure, with the Python error already set, and dropping the
  // module releases what was added so far.
  if (add_version_attrs(m, "zorvik.mossik", "MOSSIK") < 0 || add_type(m, "CastResult", t) < 0 ||
      add_capsule(m, "_C_APIF", "zorvik.mossik._C_APIF", g_apif_table) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
