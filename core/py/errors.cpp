/*
 * Raises the Python errors of the wrappers and carries errors across the .NET boundary in both
 * directions. The chaining helpers set the pending exception aside with PyShErr_Take, raise the
 * new one and let chain_onto link the two. The import helpers build on them and pass failure on as
 * null with an error set. At the boundary, on_clr_exception makes a .NET failure the pending
 * error, and fn_catch_and_clear_py_error turns a pending error into text. Everything works on the
 * current thread's error indicator, so the GIL must be held.
 */
#include "core/py/errors.h"

#include <cstdarg>
#include <cstring>
#include <utility>

#include "core/py/identifiers.h"
#include "core/py/ref.h"
#include "core/py/string_arg.h"

namespace zorvik {

PyObject* PyShErr_Take() {
#if PY_VERSION_HEX >= 0x030C0000
  return PyErr_GetRaisedException();
#else
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  if (type == nullptr) return nullptr;
  // The fetched value may be missing or a bare argument; chaining needs a real exception instance.
  PyErr_NormalizeException(&type, &value, &tb);
  if (value == nullptr) {
    PyErr_Restore(type, value, tb);
    return nullptr;
  }
  // Only the value goes to the caller; the type and traceback references are dropped on return.
  PyRef owned_type = PyRef::steal(type);
  PyRef owned_tb = PyRef::steal(tb);
  if (tb != nullptr) PyException_SetTraceback(value, tb);
  return value;
#endif
}

void PyShErr_Restore(PyObject* exc) {
  // Null is accepted, so a result of PyShErr_Take can be passed back unchecked.
  if (exc == nullptr) return;
#if PY_VERSION_HEX >= 0x030C0000
  PyErr_SetRaisedException(exc);
#else
  // PyErr_Restore steals three references: the type is referenced for it, the traceback getter
  // returns a new one or null, and `exc` comes from the caller.
  PyObject* type = reinterpret_cast<PyObject*>(Py_TYPE(exc));
  Py_INCREF(type);
  PyErr_Restore(type, exc, PyException_GetTraceback(exc));
#endif
}

namespace {

// Chains the pending error onto `old` (its context, and with `as_cause` its cause), when both exist.
void chain_onto(PyRef old, bool as_cause = true) {
  if (!old) return;
  // Cause and context are set on the exception object itself, so the new error has to leave the
  // indicator for a moment.
  PyObject* raised = PyShErr_Take();
  if (raised == nullptr) return;
  if (as_cause) {
    Py_INCREF(old.get());  // both setters take a reference
    PyException_SetCause(raised, old.get());
  }
  // Gives away the reference still held by `old`, so the cause must be set before this.
  PyException_SetContext(raised, old.release());
  PyShErr_Restore(raised);
}

}  // namespace

PyObject* PyShlErr_ChainFormatV(PyObject* exception_type, const char* format, va_list args) {
  // Set aside first, because PyErr_FormatV overwrites the indicator and the earlier error would be
  // lost.
  PyRef old = PyRef::steal(PyShErr_Take());
  PyErr_FormatV(exception_type, format, args);
  chain_onto(std::move(old));
  return nullptr;
}

PyObject* PyShlErr_ChainFormat(PyObject* exception_type, const char* format, ...) {
  va_list args;
  va_start(args, format);
  PyShlErr_ChainFormatV(exception_type, format, args);
  va_end(args);
  return nullptr;
}

// Joins the parts in a stack buffer. For "Color" and "str" the lengths are 12 + 5 + 13 + 3 + 1 =
// 34 bytes, giving "can't build Color value from 'str'".
PyObject* PyShErr_CantBuildText(const char* name, const char* type_name) {
  const char* parts[] = {"can't build ", name, " value from '", type_name, "'"};
  char buffer[512];
  size_t length = 0;
  bool fits = true;
  for (const char* part : parts) {
    const size_t n = std::strlen(part);
    // Once one part does not fit, `fits` stays false, so a shorter later part is not copied after
    // a gap.
    fits = fits && length + n <= sizeof buffer;
    if (fits) std::memcpy(buffer + length, part, n);
    length += n;
  }
  // Text longer than 512 bytes is formatted again from the start by the slower call. "replace"
  // lets a type name that is not valid UTF-8 still give a message.
  return fits ? PyUnicode_DecodeUTF8(buffer, static_cast<Py_ssize_t>(length), "replace")
              : PyUnicode_FromFormat("can't build %s value from '%s'", name, type_name);
}

int PyShErr_CantBuild(const char* name, PyObject* obj, bool chain) {
  // Without `chain` the pending error stays in the indicator, and the next line discards it.
  PyRef old = PyRef::steal(chain ? PyShErr_Take() : nullptr);
  PyErr_Clear();
  PyRef text = PyRef::steal(PyShErr_CantBuildText(name, Py_TYPE(obj)->tp_name));
  // If building the text failed, that failure stays pending and receives the chain instead of the
  // TypeError.
  if (text) PyErr_SetObject(PyExc_TypeError, text.get());
  chain_onto(std::move(old));
  // Zero is how an "O&" converter reports failure, so a converter can return this result directly.
  return 0;
}

PyObject* PyShlErr_ChainOrFormat(PyObject* exception_type, const char* message) {
  // Passed as an argument, not as the format, so percent signs in the message stay literal.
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
  return PyShlErr_ChainFormat(PyExc_ImportError, "Type initialization internal error (%i) <%s,%s>", code, name, name2);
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
  // %U takes a str object and not a C string, so `type_name` must be a str.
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
  // Raised first so that the ImportError below finds it pending and takes it as its cause. Any
  // error pending before this call is replaced.
  PyErr_SetString(PyExc_TypeError, message);
  return PyShlErr_ChainFormat(PyExc_ImportError, "enum type '%s' is not initialized", enum_name);
}

namespace {

// `attr` when it is a type, else null with TypeError.
PyObject* require_type(PyRef attr) {
  // Classes made by a metaclass, such as enums, pass too. On success the reference moves to the
  // caller; on refusal `attr` drops it.
  if (PyType_Check(attr.get())) return attr.release();
  PyErr_Format(PyExc_TypeError, "Attribute must be %.200s object, not '%.200s'", PyType_Type.tp_name,
               Py_TYPE(attr.get())->tp_name);
  return nullptr;
}

}  // namespace

PyObject* PyShImport_ImportType(const char* module_name, PyObject* attr_name) {
  PyRef module = PyRef::steal(PyImport_ImportModule(module_name));
  if (!module) return PyShlErr_UnableToImportModule(module_name);
  // The attribute may be any object here; PyShImport_ImportTypeEx adds the type check.
  PyObject* attr = PyObject_GetAttr(module.get(), attr_name);
  if (attr == nullptr) return PyShlErr_UnableToImportType(attr_name, module_name);
  return attr;
}

PyObject* PyShImport_ImportTypeEx(const char* module_name, PyObject* attr_name) {
  PyRef attr = PyRef::steal(PyShImport_ImportType(module_name, attr_name));
  if (!attr) return nullptr;
  return require_type(std::move(attr));
}

// Follows nested names: a count of 2 with "Outer" and "Inner" imports Outer from the module and
// then reads Inner from it. Each step must give a type, or the walk stops with null.
PyObject* PyShImport_ImportTypeExV(const char* module_name, int count, ...) {
  // With no name passed, the first va_arg would read an argument that does not exist.
  if (count < 1) {
    PyErr_SetString(PyExc_SystemError, "PyShImport_ImportTypeExV: no type name given");
    return nullptr;
  }
  va_list args;
  va_start(args, count);
  PyRef current = PyRef::steal(PyShImport_ImportTypeEx(module_name, va_arg(args, PyObject*)));
  for (int i = 1; i < count && current; ++i) {
    PyObject* name = va_arg(args, PyObject*);
    PyRef next = PyRef::steal(PyObject_GetAttr(current.get(), name));
    if (!next) {
      // `current` has passed require_type, so the cast holds, and it is reset only after its name
      // has been used in the message.
      PyShlErr_UnableToImportNestedType(reinterpret_cast<PyTypeObject*>(current.get())->tp_name, name);
      current.reset();
      // Leaves the loop instead of returning, so that va_end still runs.
      break;
    }
    current = PyRef::steal(require_type(std::move(next)));
  }
  va_end(args);
  return current.release();
}

int PyShModule_AddType(PyObject* module, PyTypeObject* type, const char* name) {
  if (PyType_Ready(type) < 0) {
    PyShlErr_TypeInitializationInternalError(init_code::ready_type, type->tp_name);
    return -1;
  }
  // PyModule_AddObject steals a reference only when it succeeds, so the one taken here is dropped
  // by hand on failure.
  Py_INCREF(type);
  if (PyModule_AddObject(module, name, reinterpret_cast<PyObject*>(type)) < 0) {
    Py_DECREF(type);
    const char* module_name = PyModule_GetName(module);
    // PyModule_GetName can fail, and a null must not reach the %s of the message.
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
  // The formatter's %U needs a real str. The result is borrowed in both cases.
  return obj != nullptr && PyUnicode_Check(obj) ? obj : PyWrpIdTraceBack_Unknown;
}

}  // namespace

// A pending error (a callback that failed before .NET threw) becomes the new exception's context.
extern "C" void on_clr_exception(void* type_name, void* message) {
  // Both references are owned from the start, so they are released however the function ends.
  PyRef type_obj = PyRef::steal(static_cast<PyObject*>(type_name));
  PyRef message_obj = PyRef::steal(static_cast<PyObject*>(message));
  PyRef pending = PyRef::steal(PyShErr_Take());
  PyErr_Format(PyExc_RuntimeError, "Proxy error(%U): %U", exception_part(type_obj.get()),
               exception_part(message_obj.get()));
  chain_onto(std::move(pending), false);
}

namespace {

// Fetched and normalised exception, three parts.
struct FetchedError {
  // Before 3.12 a type can be present without a value, which is why format_short handles a null
  // value.
  PyRef type;
  PyRef value;
  PyRef tb;

  void fetch() {
#if PY_VERSION_HEX >= 0x030C0000
    value = PyRef::steal(PyErr_GetRaisedException());
    if (value) {
      // The newer call returns only the exception, so its type and traceback are read back from
      // it.
      type = PyRef::borrow(reinterpret_cast<PyObject*>(Py_TYPE(value.get())));
      tb = PyRef::steal(PyException_GetTraceback(value.get()));
    }
#else
    PyObject *t, *v, *b;
    PyErr_Fetch(&t, &v, &b);
    if (t != nullptr) PyErr_NormalizeException(&t, &v, &b);
    type = PyRef::steal(t);
    value = PyRef::steal(v);
    tb = PyRef::steal(b);
#endif
  }
};

// The text of traceback.format_exception (or format_exception_only without a traceback), or null
// with the error of the failed step set (none when the formatter is not callable).
PyObject* format_with_traceback(const FetchedError& err) {
  PyRef traceback = PyRef::steal(PyImport_ImportModule("traceback"));
  if (!traceback) {
    if (!PyErr_Occurred()) PyShlErr_UnableToImportModule("traceback");
    return nullptr;
  }
  // An error raised from C without any Python frame has no traceback and takes the shorter
  // formatter, which gets two arguments instead of three.
  PyRef formatter = PyRef::steal(PyObject_GetAttr(
      traceback.get(), err.tb ? PyWrpIdTraceBack_FormatException : PyWrpIdTraceBack_FormatExceptionOnly));
  if (!formatter || !PyCallable_Check(formatter.get())) return nullptr;
  PyRef lines = PyRef::steal(
      err.tb ? PyObject_CallFunctionObjArgs(formatter.get(), err.type.get(), err.value.get(), err.tb.get(), nullptr)
             : PyObject_CallFunctionObjArgs(formatter.get(), err.type.get(), err.value.get(), nullptr));
  if (!lines) return nullptr;
  // The formatter returns a list of strings; an element that is not a str makes the join fail with
  // null.
  return PyUnicode_Join(PyWrpIdStr_Empty, lines.get());
}

// "<qualname>: <str(value)>" or "<qualname>:"; null when the name or the value's text fails
// (that error stays set).
PyObject* format_short(const FetchedError& err) {
  PyRef name = PyRef::steal(PyObject_GetAttr(err.type.get(), PyWrpIdType_Qualname));
  if (!name) {
    // A missing name is not fatal: the error is cleared and str() of the type is used below.
    PyErr_Clear();
  } else if (!PyUnicode_Check(name.get())) {
    name.reset();
  }
  if (!name) {
    name = PyRef::steal(PyObject_Str(err.type.get()));
    if (!name) return nullptr;
  }
  if (!err.value) return PyUnicode_FromFormat("%U:", name.get());
  PyRef value_text = PyRef::steal(PyObject_Str(err.value.get()));
  if (!value_text) return nullptr;
  // ValueError("bad") gives "ValueError: bad"; with the fallback name it reads "<class
  // 'ValueError'>: bad".
  return PyUnicode_FromFormat("%U: %U", name.get(), value_text.get());
}

}  // namespace

extern "C" int32_t fn_catch_and_clear_py_error(void** text_out, PyStringArg* arg) {
  if (!PyErr_Occurred()) return -1;
  PyRef text;
  PyRef kept;
  {
    // The inner scope releases the fetched exception before the conversion and the final error
    // checks.
    FetchedError err;
    err.fetch();
    if (err.value) {
      text = PyRef::steal(format_with_traceback(err));
      // The formatter's own failure is set aside so that format_short starts with a clear
      // indicator.
      if (!text) kept = PyRef::steal(PyShErr_Take());
    }
    if (!text && err.type) text = PyRef::steal(format_short(err));
  }
  int32_t result = -1;
  if (text && fn_conv_py_string_to_clr_string_value(text.get(), arg)) {
    *text_out = text.release();
    // Reached only when the conversion succeeded; otherwise the text is dropped here and
    // `text_out` is not written.
    result = 0;
  }
  // The formatter's failure goes back only if nothing failed after it; a newer error takes
  // precedence. The result can therefore be 0 while an error is still reported below.
  if (kept) {
    if (PyErr_Occurred())
      kept.reset();
    else
      PyShErr_Restore(kept.release());
  }
  // Reports the leftover error as unraisable and clears it, so .NET is not returned to with an
  // error pending.
  if (PyErr_Occurred()) PyErr_WriteUnraisable(PyWrpIdTraceBack_FormatExceptionWarning);
  return result;
}
