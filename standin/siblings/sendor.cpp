// Stand-in zorvik.sendor: version objects and the reflection objects Object, Type and Enum with
// their converter capsules.

#include "sibling_common.h"

using namespace standin_sib;

namespace {

// The type pointer is null until PyInit_sendor passes the kind to add_handle_type().
HandleKind g_object{"zorvik.sendor.Object", "Object", false, nullptr};
// The true flag gives this type the name getter and a repr that shows the type name behind the
// handle when it can be looked up.
HandleKind g_type{"zorvik.sendor.Type", "Type", true, nullptr};
HandleKind g_enum{"zorvik.sendor.Enum", "Enum", false, nullptr};

// Here the converter toward .NET sits at index 2 and index 0 is empty, while the quenby tables use
// index 0, so callers must not mix up the two layouts.
void* g_object_table[3] = {nullptr, slot(handle_slot_to_py<g_object>), slot(handle_slot_to_clr<g_object>)};
void* g_type_table[3] = {nullptr, slot(handle_slot_to_py<g_type>), slot(handle_slot_to_clr<g_type>)};
// Enum offers only the direction toward Python.
void* g_enum_table[3] = {nullptr, slot(handle_slot_to_py<g_enum>), nullptr};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, "zorvik.sendor", "Stand-in sendor module.", -1, nullptr};

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_sendor();

PyMODINIT_FUNC PyInit_sendor() {
  PyObject* m = PyModule_Create(&g_module_def);
  if (m == nullptr) return nullptr;
  // All three types are readied before the first capsule is published, so a converter cannot meet
  // a kind without its type.
  if (add_version_attrs(m, "zorvik.sendor", "SENDOR") < 0 || add_handle_type(m, g_object) < 0 ||
      add_handle_type(m, g_type) < 0 || add_handle_type(m, g_enum) < 0 ||
      add_capsule(m, "_C_APIT_Object", "zorvik.sendor._C_APIT_Object", g_object_table) < 0 ||
      add_capsule(m, "_C_APIT_Type", "zorvik.sendor._C_APIT_Type", g_type_table) < 0 ||
      add_capsule(m, "_C_APIT_Enum", "zorvik.sendor._C_APIT_Enum", g_enum_table) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
