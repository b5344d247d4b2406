// The namespace module init: one table-driven builder for every module of the zorvik.gis tree.
//
// Per namespace the generator writes the definition, the rows and the init:
//
//   PyTypeObject* const kReadyFirst[] = {&wrpPye_tyds_IDisposableWrapper};   // foreign types of the marks
//   PyTypeObject* const kIfcs_MultiStreamPath[] = {&wrpPye_tyds_IDisposableWrapper};
//   const PyWrpModuleType kTypes[] = {                   // ordinal order of the .NET names
//       {&wrpPy_tyds_77C7B26D_Feature, u"Zorvik.Gis.Feature", "Feature"},
//       {&wrpPy_tyds_5B5C660D_MultiStreamPath, u"Zorvik.Gis.MultiStreamPath", "MultiStreamPath", false,
//        kIfcs_MultiStreamPath, 1, kIfcs_MultiStreamPath, 1},
//       {&wrpPy_tyds_0016C0D3_FeatureStyle, u"Zorvik.Gis.FeatureStyle", "FeatureStyle", false,
//        kIfcs_FeatureStyle, 1, kIfcs_FeatureStyle, 1, wrpPy_eypi_0016C0D3_FeatureStyle},
//   };
//   const PyWrpModuleEnum kEnums[] = {{wrpPy_eypi_92C1A108_AutoIds, "AutoIds", "zorvik.gis.AutoIds"}};
//   const PyWrpModuleTable kTable = {&wrpPy_mlds_45DC25F3_gis, true, "zorvik.gis", fn_root_module_prelude,
//                                    kChildren, 15, kReadyFirst, 1, kTypes, 3, kEnums, 1};
//   PyObject* wrpPy_mlit_45DC25F3_gis() { return fn_namespace_module_init(kTable); }
//
// Steps (first failure: ImportError chained onto the pending error, what is held released, null;
// earlier effects stay): create (-1003); prelude; children in order, each added (-1002; a child's
// own failure stands); ready the ready_first types (-1015), then every own type (-1015); build
// and add every enum (-1013 with its full name; add -1014); per own type: register its .NET name,
// interface marks (-1017, -1018; only when listed), host mark None or Ellipsis (-1016), castable
// mark None (-1021), the type's facts recorded (type_facts.h), add (-1014), extra init (its own
// -1020 stands); __package__ / __path__ (-1022).
#pragma once

#include <Python.h>

namespace zorvik {

// A child module: its init (new reference, or null with an exception set), the attribute it is
// added under (its last name component) and its full dotted name.
struct PyWrpModuleChild {
  PyObject* (*init)();
  const char* attr;
  const char* full_name;
};

// An own wrapper type (class, value type, interface, static class). An interface list with count
// 0 sets no mark.
struct PyWrpModuleType {
  PyTypeObject* type;
  const char16_t* registry_name;              // .NET full name in the type registry
  const char* attr;                           // the module attribute: the bare .NET name
  bool value_type = false;                    // host mark Ellipsis instead of None
  PyTypeObject* const* additional = nullptr;  // "_additional_interfaces", in listed order
  int additional_count = 0;
  PyTypeObject* const* implicit = nullptr;  // "_implicit_interfaces"
  int implicit_count = 0;
  int (*extra_init)() = nullptr;  // static members and mixed methods: 0, or -1 with its error set
};

// An enumeration: its builder (new reference, or null with an exception set), the attribute and
// the full dotted name.
struct PyWrpModuleEnum {
  PyObject* (*build)();
  const char* attr;
  const char* full_name;
};

struct PyWrpModuleTable {
  PyModuleDef* definition;           // m_name is the full dotted name
  bool package;                      // a package gets __path__ = []
  const char* package_name;          // __package__: its own name for a package, the parent's for a leaf
  int (*prelude)(PyObject* module);  // run before the children (null when none); 0, or -1 with an error
  const PyWrpModuleChild* children;  // in creation order
  int child_count;
  PyTypeObject* const* ready_first = nullptr;  // foreign types named in the marks, readied first
  int ready_first_count = 0;
  const PyWrpModuleType* types = nullptr;  // ordinal order
  int type_count = 0;
  const PyWrpModuleEnum* enums = nullptr;  // ordinal order
  int enum_count = 0;
};

// Runs the steps above. New reference, or null with ImportError (a child's, the prelude's or an
// extra init's error stands as raised).
PyObject* fn_namespace_module_init(const PyWrpModuleTable& table);

// Fault injection for the failure paths of the module tree, null in the product. Consulted at each
// failure step with its code and the full name of the module concerned (the child for an add or an
// entry into sys.modules), of the type (tp_name: -1015..-1018, -1021, -1014) or of the enumeration
// (-1013, -1014; the enum builder: -1021 "<module>.<name>", -1020 "<module>.<name>.<built-in>");
// `entering` is true for the sys.modules entry after the import. A hook
// that returns true has set an exception, and the step fails as if the CPython call had.
using PyWrpModuleInitFault = bool (*)(int code, const char* name, bool entering);
extern PyWrpModuleInitFault module_init_fault;

inline bool fn_module_init_fault(int code, const char* name, bool entering = false) {
  return module_init_fault != nullptr && module_init_fault(code, name, entering);
}

}  // namespace zorvik
