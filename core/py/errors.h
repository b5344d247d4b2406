// Import-time errors, exception chaining, type imports and the error bridge with .NET.
#pragma once

#include <Python.h>

#include "abi/clr_records.h"

namespace zorvik {

// Initialization error codes.
namespace init_code {
constexpr int add_version = -1001;           // adding "VERSION" to zorvik.gis
constexpr int add_child_module = -1002;      // adding a child module to its parent
constexpr int create_module = -1003;         // creating a module
constexpr int add_version_type = -1004;      // adding _ModuleVersionType
constexpr int wrpgen_module = -1005;         // creating zorvik.gis._wrpgen
constexpr int root_module = -1006;           // the root module init
constexpr int clr_host = -1007;              // starting the CLR host
constexpr int mossik = -1008;                // zorvik.mossik or its capsule
constexpr int siblings = -1009;              // zorvik.quenby, zorvik.sendor, zorvik.ravlo or their capsules
constexpr int create_enum = -1013;           // creating an enumeration type
constexpr int add_type = -1014;              // adding a type to its module
constexpr int ready_type = -1015;            // readying a type
constexpr int host_mark = -1016;             // setting a type's host mark
constexpr int additional_ifcs_mark = -1017;  // setting a type's additional interfaces mark
constexpr int implicit_ifcs_mark = -1018;    // setting a type's implicit interfaces mark
constexpr int add_threshold = -1019;         // adding "_BACKWARD_COMPATIBILITY_THRESHOLD"
constexpr int static_member = -1020;         // creating a static member of a type
constexpr int castable_mark = -1021;         // setting a type's castable mark
constexpr int module_package = -1022;        // setting a module's "__package__" or "__path__"
}  // namespace init_code

// Pending exception as one normalised object with its traceback attached (null when none was
// pending); the pending state is clear afterwards. PyShErr_Restore raises it again (steals).
PyObject* PyShErr_Take();
void PyShErr_Restore(PyObject* exc);

// Releases what .NET returned together with an error by converting it and dropping the result,
// keeping the pending error.
template <class Value, class Convert>
void fn_discard_result(const Value& value, Convert convert) {
  PyObject* pending = PyShErr_Take();
  Py_XDECREF(convert(value));
  PyErr_Clear();
  PyShErr_Restore(pending);
}

// Every helper returns null with the new exception set. All but PyShlErr_ChainFormat and
// PyShlErr_EnumTypeInitialization chain onto a pending exception (cause and context).
PyObject* PyShlErr_ChainFormat(PyObject* exception_type, const char* format, ...);
// TypeError "can't build <name> value from '<type of obj>'" (the converters' refusal), built
// without the general formatter; with `chain` chained onto the pending error as above. Returns 0.
int PyShErr_CantBuild(const char* name, PyObject* obj, bool chain);
// Its message: a new str, or null with an exception.
PyObject* PyShErr_CantBuildText(const char* name, const char* type_name);

// A "can't build" refusal recorded instead of raised: what its message needs. A caller that arms a
// record (`armed`) around one converter call that runs no Python code lets that converter fill it
// and return 0 with no exception set; the caller formats the message only if it is ever needed.
struct PyShRefusal {
  const char* name;    // null while nothing is recorded
  PyTypeObject* type;  // held
  static inline PyShRefusal* armed = nullptr;
};
PyObject* PyShlErr_ChainFormatV(PyObject* exception_type, const char* format, va_list args);
PyObject* PyShlErr_ChainOrFormat(PyObject* exception_type, const char* message);
PyObject* PyShlErr_ModulePyInitError(const char* module_name, int code);
PyObject* PyShlErr_ModuleInitializationInternalError(int code);
PyObject* PyShlErr_ModuleInitializationInternalError(int code, const char* name);
PyObject* PyShlErr_ModuleInitializationInternalError(int code, const char* name, const char* name2);
PyObject* PyShlErr_TypeInitializationInternalError(int code, const char* name);
PyObject* PyShlErr_TypeInitializationInternalError(int code, const char* name, const char* name2);
PyObject* PyShlErr_DependencyImportError(const char* module_name);
PyObject* PyShlErr_UnableToImportModule(const char* module_name);
PyObject* PyShlErr_UnableToImportType(PyObject* type_name, const char* module_name);
PyObject* PyShlErr_UnableToImportNestedType(const char* outer_type_name, PyObject* name);
PyObject* PyShlErr_CapsuleImportError(const char* capsule_name);
PyObject* PyShlErr_EnumTypeInitialization(const char* message, const char* enum_name);

// Type imports from modules (new references, or null with an ImportError/TypeError set).
PyObject* PyShImport_ImportType(const char* module_name, PyObject* attr_name);
PyObject* PyShImport_ImportTypeEx(const char* module_name, PyObject* attr_name);
PyObject* PyShImport_ImportTypeExV(const char* module_name, int count, ...);

// Readies `type` (-1015) and adds it to `module` under `name` (-1014). 0, or -1 with ImportError.
int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name);

}  // namespace zorvik

// Error bridge, called by .NET during a delegate call.
extern "C" {
// Raises RuntimeError "Proxy error(type): message"; takes over both references (either may be null).
// A part that is null or not a str reads "<unknown>". An error pending on entry becomes the new
// exception's context (the texts come from the unraisable str builder, which builds whatever is pending).
void on_clr_exception(void* type_name, void* message);
// Hands the pending Python error to .NET as text and clears it: 0 with *text (new reference) and
// *arg (borrowing its characters) filled, or -1. Never leaves an error pending.
int32_t fn_catch_and_clear_py_error(void** text, zorvik::PyStringArg* arg);
}
