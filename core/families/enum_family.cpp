#include "core/families/enum_family.h"

#include <string>

#include "core/families/namespace_module.h"
#include "core/object/descriptors.h"
#include "core/object/mark_attrs.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

constexpr int kBuiltinCount = 8;

// The fault hook with "<module>.<name>" (and ".<member>"); the name is built only when hooked.
bool fault(int code, const PyWrpEnumSpec& spec, const char* member = nullptr) {
  if (module_init_fault == nullptr) return false;
  std::string name = std::string(spec.module) + "." + spec.name;
  if (member != nullptr) name += std::string(".") + member;
  return fn_module_init_fault(code, name.c_str());
}

PyObject* base_type(bool flags) {
#if PY_VERSION_HEX >= 0x03060000
  return PyShImport_ImportType("enum", flags ? PyWrpIdTypeName_IntFlag : PyWrpIdTypeName_IntEnum);
#else
  static_cast<void>(flags);
  return PyShImport_ImportType("enum", PyWrpIdTypeName_IntEnum);
#endif
}

// ((name, value), ...) in declaration order.
PyObject* member_pairs(const PyWrpEnumSpec& spec) {
  PyRef pairs = PyRef::steal(PyTuple_New(spec.count));
  if (!pairs) return nullptr;
  for (int i = 0; i < spec.count; ++i) {
    PyRef name = PyRef::steal(PyUnicode_FromString(spec.members[i].name));
    if (!name) return nullptr;
    PyRef value = PyRef::steal(PyLong_FromLongLong(spec.members[i].value));
    if (!value) return nullptr;
    PyObject* pair = PyTuple_Pack(2, name.get(), value.get());
    if (pair == nullptr) return nullptr;
    PyTuple_SET_ITEM(pairs.get(), i, pair);
  }
  return pairs.release();
}

// base(name, pairs, module=..., qualname=name).
PyObject* create(const PyWrpEnumSpec& spec) {
  PyRef base = PyRef::steal(base_type(spec.flags));
  if (!base) return nullptr;
  PyRef pairs = PyRef::steal(member_pairs(spec));
  if (!pairs) return nullptr;
  PyRef name = PyRef::steal(PyUnicode_FromString(spec.name));
  if (!name) return nullptr;
  PyRef args = PyRef::steal(PyTuple_Pack(2, name.get(), pairs.get()));
  if (!args) return nullptr;
  PyRef kwargs = PyRef::steal(PyDict_New());
  if (!kwargs) return nullptr;
  PyRef module = PyRef::steal(PyUnicode_FromString(spec.module));
  if (!module || PyDict_SetItemString(kwargs.get(), "module", module.get()) < 0 ||
      PyDict_SetItemString(kwargs.get(), "qualname", name.get()) < 0)
    return nullptr;
  PyObject* type = PyObject_Call(base.get(), args.get(), kwargs.get());
  if (type == nullptr && !PyErr_Occurred())
    PyErr_Format(PyExc_SystemError, "creating the enumeration '%s' failed without an error", spec.name);
  return type;
}

// The eight built-ins into the type's dictionary: 0, or -1 with an error.
int install_builtins(PyTypeObject* type, const PyWrpEnumSpec& spec) {
  for (int i = 0; i < kBuiltinCount; ++i) {
    PyMethodDef* def = &spec.builtins[i];
    PyRef descr = PyRef::steal((def->ml_flags & METH_STATIC) != 0 ? PyShDescr_NewStaticMethod(type, def)
                                                                  : PyShDescr_NewInstanceMethod(type, def));
    if (!descr) return -1;
    if (fault(init_code::static_member, spec, def->ml_name) ||
        PyDict_SetItemString(type->tp_dict, def->ml_name, descr.get()) < 0) {
      PyShlErr_TypeInitializationInternalError(init_code::static_member, spec.name, def->ml_name);
      return -1;
    }
  }
  PyType_Modified(type);
  return 0;
}

}  // namespace

PyObject* fn_enum_build(const PyWrpEnumSpec& spec) {
  PyRef created = PyRef::steal(create(spec));
  if (!created) return nullptr;
  if (!PyType_Check(created.get())) {
    PyErr_Format(PyExc_TypeError, "creating the enumeration '%s' gave a '%.100s' object, not a type", spec.name,
                 Py_TYPE(created.get())->tp_name);
    return nullptr;
  }
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(created.get());
  if (fault(init_code::castable_mark, spec) || !fn_set_castable_type_markattr(type, Py_Ellipsis))
    return PyShlErr_TypeInitializationInternalError(init_code::castable_mark, spec.name);
  if (install_builtins(type, spec) < 0) return nullptr;
  // Fully built: the pointer takes its own reference; a type of an earlier import is let go after.
  PyObject* previous = *spec.type;
  Py_INCREF(created.get());
  *spec.type = created.get();
  Py_XDECREF(previous);
  return created.release();
}

}  // namespace zorvik
