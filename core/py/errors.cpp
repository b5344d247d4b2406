#include "core/py/errors.h"

#include <cstdarg>

#include "core/py/identifiers.h"
#include "core/convert/string_arg.h"

namespace zorvik {

PyObject* PyShErr_Take() {
#if PY_VERSION_HEX >= 0x030C0000
  return PyErr_GetRaisedException();
#else
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  if (type == nullptr) return nullptr;
  PyErr_NormalizeException(&type, &value, &tb);
  if (value == nullptr) {
    PyErr_Restore(type, value, tb);
    return nullptr;
  }
  if (tb != nullptr) {
    PyException_SetTraceback(value, tb);
    Py_DECREF(tb);
  }
  Py_DECREF(type);
  return value;
#endif
}

void PyShErr_Restore(PyObject* exc) {
  if (exc == nullptr) return;
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exc);
#else
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc));
  Py_INCREF(type);
  PyErr_Restore(type, exc, PyException_GetTraceback(exc));
#endif
}

PyObject* PyShlErr_ChainFormatV(PyObject* exception_type, const char* format, va_list args) {
  PyObject* old = PyShErr_Take();
  PyErr_FormatV(exception_type, format, args);
  if (old != nullptr) {
    PyObject* raised = PyShErr_Take();
    if (raised != nullptr) {
      Py_INCREF(old);
      PyException_SetCause(raised, old);
      PyException_SetContext(raised, old);
      PyShErr_Restore(raised);
    } else {
      Py_DECREF(old);
    }
  }
  return nullptr;
}

PyObject* PyShlErr_ChainFormat(PyObject* exception_type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PyShlErr_ChainFormatV(exception_type, format, args);
  va_end(args);
  return nullptr;
}

PyObject* PyShlErr_ChainOrFormat(PyObject* exception_type, const char* message) {
  return PyShlErr_ChainFormat(exception_type, "%s", message);
}

PyObject* PyShlErr_ModulePyInitError(const char* module_name, int code) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "One or more errors occurred while loading the module '%s' (%i)",
                              module_name, code);
}

PyObject* PyShlErr_ModuleInitializationInternalError(int code) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i)", code);
}

PyObject* PyShlErr_ModuleInitializationInternalError(int code, const char* name) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i) <%s>", code, name);
}

PyObject* PyShlErr_ModuleInitializationInternalError(int code, const char* name, const char* name2) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "Module initialization internal error (%i) <%s,%s>", code, name,
                              name2);
}

PyObject* PyShlErr_TypeInitializationInternalError(int code, const char* name) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "Type initialization internal error (%i) <%s>", code, name);
}

PyObject* PyShlErr_TypeInitializationInternalError(int code, const char* name, const char* name2) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "Type initialization internal error (%i) <%s,%s>", code, name,
                              name2);
}

PyObject* PyShlErr_DependencyImportError(const char* module_name) {
  return PyShlErr_ChainFormat(PyExc_ImportError,
                              "Unable to import module dependencies. Cannot import the %s module. The module not "
                              "found or errors occurred while initializing it.",
                              module_name);
}

PyObject* PyShlErr_UnableToImportModule(const char* module_name) {
  return PyShlErr_ChainFormat(PyExc_ImportError,
                              "Unable to import the specified module %s. The module not found or errors occurred "
                              "while initializing it.",
                              module_name);
}

PyObject* PyShlErr_UnableToImportType(PyObject* type_name, const char* module_name) {
  return PyShlErr_ChainFormat(PyExc_ImportError,
                              "Unable to import the specified type %U from the module %s. The type not found or "
                              "errors occurred while initializing it.",
                              type_name, module_name);
}

PyObject* PyShlErr_UnableToImportNestedType(const char* outer_type_name, PyObject* name) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "%s does not contain nested type %U", outer_type_name, name);
}

PyObject* PyShlErr_CapsuleImportError(const char* capsule_name) {
  return PyShlErr_ChainFormat(PyExc_ImportError, "can't import capsule '%s'", capsule_name);
}

PyObject* PyShlErr_EnumTypeInitialization(const char* message, const char* enum_name) {
  PyErr_SetString(PyExc_TypeError, message);
  return PyShlErr_ChainFormat(PyExc_ImportError, "enum type '%s' is not initialized", enum_name);
}

namespace {

PyObject* require_type(PyObject* attr) {
  if (PyType_Check(attr)) return attr;
  PyErr_Format(PyExc_TypeError, "Attribute must be %.200s object, not '%.200s'", PyType_Type.tp_name,
               Py_TYPE(attr)->tp_name);
  Py_DECREF(attr);
  return nullptr;
}

}  // namespace

PyObject* PyShImport_ImportType(const char* module_name, PyObject* attr_name) {
  PyObject* module = PyImport_ImportModule(module_name);
  if (module == nullptr) return PyShlErr_UnableToImportModule(module_name);
  PyObject* attr = PyObject_GetAttr(module, attr_name);
  Py_DECREF(module);
  if (attr == nullptr) return PyShlErr_UnableToImportType(attr_name, module_name);
  return attr;
}

PyObject* PyShImport_ImportTypeEx(const char* module_name, PyObject* attr_name) {
  PyObject* attr = PyShImport_ImportType(module_name, attr_name);
  if (attr == nullptr) return nullptr;
  return require_type(attr);
}

PyObject* PyShImport_ImportTypeExV(const char* module_name, int count, ...) {
  if (count < 1) {
    PyErr_SetString(PyExc_SystemError, "PyShImport_ImportTypeExV: no type name given");
    return nullptr;
  }
  va_list args;
  va_start(args, count);
  PyObject* current = PyShImport_ImportTypeEx(module_name, va_arg(args, PyObject*));
  for (int i = 1; i < count && current != nullptr; ++i) {
    PyObject* name = va_arg(args, PyObject*);
    PyObject* next = PyObject_GetAttr(current, name);
    if (next == nullptr) {
      PyShlErr_UnableToImportNestedType(reinterpret_cast<PyTypeObject*>(current)->tp_name, name);
      Py_DECREF(current);
      current = nullptr;
      break;
    }
    Py_DECREF(current);
    current = require_type(next);
  }
  va_end(args);
  return current;
}

int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name) {
  if (PyType_Ready(type) < 0) {
    PyShlErr_TypeInitializationInternalError(init_code::ready_type, type->tp_name);
    return -1;
  }
  Py_INCREF(type);
  if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
    Py_DECREF(type);
    const char* module_name = PyModule_GetName(module);
    if (module_name == nullptr) module_name = "<unknown>";
    PyShlErr_TypeInitializationInternalError(init_code::add_type, module_name, type->tp_name);
    return -1;
  }
  return 0;
}

}  // namespace zorvik

using namespace zorvik;

namespace {

// The text of one part of a .NET exception: the str itself, or "<unknown>" for anything else.
PyObject* exception_part(PyObject* obj) {
  return obj != nullptr && PyUnicode_Check(obj) ? obj : PyWrpIdTraceBack_Unknown;
}

}  // namespace

extern "C" void on_clr_exception(void* type_name, void* message) {
  PyObject* type_obj = static_cast<PyObject*>(type_name);
  PyObject* message_obj = static_cast<PyObject*>(message);
  PyErr_Format(PyExc_RuntimeError, "Proxy error(%U): %U", exception_part(type_obj), exception_part(message_obj));
  Py_XDECREF(type_obj);
  Py_XDECREF(message_obj);
}

namespace {

// Fetched and normalised exception, three parts.
struct FetchedError {
  PyObject* type = nullptr;
  PyObject* value = nullptr;
  PyObject* tb = nullptr;

  void fetch() {
#if PY_VERSION_HEX >= 0x030C0000
    value = PyErr_GetRaisedException();
    if (value != nullptr) {
      type = reinterpret_cast<PyObject*>(Py_TYPE(value));
      Py_INCREF(type);
      tb = PyException_GetTraceback(value);
    }
#else
    PyErr_Fetch(&type, &value, &tb);
    if (type != nullptr) PyErr_NormalizeException(&type, &value, &tb);
#endif
  }
  ~FetchedError() {
    Py_XDECREF(type);
    Py_XDECREF(value);
    Py_XDECREF(tb);
  }
};

// The text of traceback.format_exception (or format_exception_only without a traceback), or null
// with the error of the failed step set (none when the formatter is not callable).
PyObject* format_with_traceback(const FetchedError& err) {
  PyObject* traceback = PyImport_ImportModule("traceback");
  if (traceback == nullptr) {
    if (!PyErr_Occurred()) PyShlErr_UnableToImportModule("traceback");
    return nullptr;
  }
  PyObject* formatter = PyObject_GetAttr(
      traceback, err.tb != nullptr ? PyWrpIdTraceBack_FormatException : PyWrpIdTraceBack_FormatExceptionOnly);
  Py_DECREF(traceback);
  if (formatter == nullptr) return nullptr;
  if (!PyCallable_Check(formatter)) {
    Py_DECREF(formatter);
    return nullptr;
  }
  PyObject* lines = err.tb != nullptr ? PyObject_CallFunctionObjArgs(formatter, err.type, err.value, err.tb, nullptr)
                                      : PyObject_CallFunctionObjArgs(formatter, err.type, err.value, nullptr);
  Py_DECREF(formatter);
  if (lines == nullptr) return nullptr;
  PyObject* text = PyUnicode_Join(PyWrpIdStr_Empty, lines);
  Py_DECREF(lines);
  return text;
}

// "<qualname>: <str(value)>" or "<qualname>:"; null when the name or the value's text fails
// (that error stays set).
PyObject* format_short(const FetchedError& err) {
  PyObject* name = PyObject_GetAttr(err.type, PyWrpIdType_Qualname);
  if (name == nullptr) {
    PyErr_Clear();
  } else if (!PyUnicode_Check(name)) {
    Py_CLEAR(name);
  }
  if (name == nullptr) {
    name = PyObject_Str(err.type);
    if (name == nullptr) return nullptr;
  }
  PyObject* text = nullptr;
  if (err.value != nullptr) {
    PyObject* value_text = PyObject_Str(err.value);
    if (value_text != nullptr) {
      text = PyUnicode_FromFormat("%U: %U", name, value_text);
      Py_DECREF(value_text);
    }
  } else {
    text = PyUnicode_FromFormat("%U:", name);
  }
  Py_DECREF(name);
  return text;
}

}  // namespace

extern "C" int32_t fn_catch_and_clear_py_error(void** text_out, PyStringArg* arg) {
  if (!PyErr_Occurred()) return -1;
  PyObject* text = nullptr;
  PyObject* kept = nullptr;
  {
    FetchedError err;
    err.fetch();
    if (err.value != nullptr) {
      text = format_with_traceback(err);
      if (text == nullptr) kept = PyShErr_Take();
    }
    if (text == nullptr && err.type != nullptr) text = format_short(err);
  }
  int32_t result = -1;
  if (text != nullptr) {
    if (fn_conv_py_string_to_clr_string_value(text, arg)) {
      *text_out = text;
      result = 0;
    } else {
      Py_DECREF(text);
    }
  }
  if (kept != nullptr) {
    if (PyErr_Occurred())
      Py_DECREF(kept);
    else
      PyShErr_Restore(kept);
  }
  if (PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
  return result;
}
