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

// base(name, ((name, value), ...), module=..., qualname=name): the functional API.
PyObject* create_functional(const PyWrpEnumSpec& spec, PyObject* base) {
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
  return PyObject_Call(base, args.get(), kwargs.get());
}

#if PY_VERSION_HEX >= 0x030B0000
// The first dictionary along the base's MRO holding `name` (borrowed), or null.
PyObject* base_lookup(PyTypeObject* base, PyObject* name) {
  PyObject* mro = base->tp_mro;
  if (mro == nullptr || !PyTuple_Check(mro)) return nullptr;
  for (Py_ssize_t i = 0; i < PyTuple_GET_SIZE(mro); ++i) {
    PyObject* dict = reinterpret_cast<PyTypeObject*>(PyTuple_GET_ITEM(mro, i))->tp_dict;
    PyObject* found = dict != nullptr ? PyDict_GetItemWithError(dict, name) : nullptr;
    if (found != nullptr || PyErr_Occurred()) return found;
  }
  return nullptr;
}

// The plain class `type(name, (), {"__module__": module, <member>: <value>, ...})`, or null
// without an error where the simple path would not give the functional API's type: a name with a
// leading underscore, a name twice, a name the base defines, no members.
PyObject* plain_class(const PyWrpEnumSpec& spec, PyTypeObject* base) {
  if (spec.count <= 0) return nullptr;
  PyRef body = PyRef::steal(PyDict_New());
  if (!body) return nullptr;
  PyRef module = PyRef::steal(PyUnicode_FromString(spec.module));
  if (!module || PyDict_SetItemString(body.get(), "__module__", module.get()) < 0) return nullptr;
  for (int i = 0; i < spec.count; ++i) {
    const char* text = spec.members[i].name;
    if (text[0] == '_') return nullptr;
    PyRef name = PyRef::steal(PyUnicode_FromString(text));
    if (!name) return nullptr;
    const int known = PyDict_Contains(body.get(), name.get());
    if (known != 0) return nullptr;  // also on an error, which is still set
    if (base_lookup(base, name.get()) != nullptr || PyErr_Occurred()) return nullptr;
    PyRef value = PyRef::steal(PyLong_FromLongLong(spec.members[i].value));
    if (!value || PyDict_SetItem(body.get(), name.get(), value.get()) < 0) return nullptr;
  }
  PyRef name = PyRef::steal(PyUnicode_FromString(spec.name));
  if (!name) return nullptr;
  PyRef bases = PyRef::steal(PyTuple_New(0));
  if (!bases) return nullptr;
  return PyObject_CallFunctionObjArgs(reinterpret_cast<PyObject*>(&PyType_Type), name.get(), bases.get(), body.get(),
                                      nullptr);
}

// What the functional API leaves that the simple path does not: each member itself in the class
// dictionary (not a redirect property), __doc__ None, and _generate_next_value_ of the base's kind
// (a staticmethod where the base holds one). 0, or -1 with an error.
int align_with_functional(PyTypeObject* type, PyTypeObject* base) {
  PyObject* dict = type->tp_dict;
  PyObject* members = PyDict_GetItemString(dict, "_member_map_");
  if (members == nullptr || !PyDict_Check(members)) {
    PyErr_Format(PyExc_SystemError, "the enumeration '%s' has no member map", type->tp_name);
    return -1;
  }
  Py_ssize_t pos = 0;
  PyObject* name = nullptr;
  PyObject* member = nullptr;
  while (PyDict_Next(members, &pos, &name, &member)) {
    PyObject* current = PyDict_GetItemWithError(dict, name);
    if (current == nullptr && PyErr_Occurred()) return -1;
    if (current != member && PyDict_SetItem(dict, name, member) < 0) return -1;
  }
  if (PyDict_SetItemString(dict, "__doc__", Py_None) < 0) return -1;
  PyObject* own = PyDict_GetItemString(dict, "_generate_next_value_");
  if (own != nullptr && PyFunction_Check(own)) {
    PyRef key = PyRef::steal(PyUnicode_FromString("_generate_next_value_"));
    if (!key) return -1;
    PyObject* inherited = base_lookup(base, key.get());
    if (inherited == nullptr && PyErr_Occurred()) return -1;
    if (inherited != nullptr && Py_IS_TYPE(inherited, &PyStaticMethod_Type)) {
      PyRef wrapped = PyRef::steal(PyStaticMethod_New(own));
      if (!wrapped || PyDict_SetItem(dict, key.get(), wrapped.get()) < 0) return -1;
    }
  }
  PyType_Modified(type);
  return 0;
}

// enum._simple_enum(base)(plain class), as the standard library builds its own enumerations; null
// without an error where the enum module has no simple path or the members do not suit it.
PyObject* create_simple(const PyWrpEnumSpec& spec, PyObject* base) {
  if (!PyType_Check(base)) return nullptr;
  PyTypeObject* base_cls = reinterpret_cast<PyTypeObject*>(base);
  PyRef module = PyRef::steal(PyImport_ImportModule("enum"));
  if (!module) return nullptr;
  PyRef simple = PyRef::steal(PyObject_GetAttrString(module.get(), "_simple_enum"));
  if (!simple) {
    if (PyErr_ExceptionMatches(PyExc_AttributeError)) PyErr_Clear();
    return nullptr;
  }
  PyRef cls = PyRef::steal(plain_class(spec, base_cls));
  if (!cls) return nullptr;
  PyRef decorator = PyRef::steal(PyObject_CallOneArg(simple.get(), base));
  if (!decorator) return nullptr;
  PyRef type = PyRef::steal(PyObject_CallOneArg(decorator.get(), cls.get()));
  if (!type) return nullptr;
  if (!PyType_Check(type.get())) return type.release();  // refused by the caller
  if (align_with_functional(reinterpret_cast<PyTypeObject*>(type.get()), base_cls) < 0) return nullptr;
  return type.release();
}
#endif

// The enumeration type through the simple path where it exists, else through the functional API.
PyObject* create(const PyWrpEnumSpec& spec) {
  PyRef base = PyRef::steal(base_type(spec.flags));
  if (!base) return nullptr;
  PyObject* type = nullptr;
#if PY_VERSION_HEX >= 0x030B0000
  type = create_simple(spec, base.get());
  if (type == nullptr && PyErr_Occurred()) return nullptr;
#endif
  if (type == nullptr) type = create_functional(spec, base.get());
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

PyObject* fn_enum_value_without_member(PyObject* number) {
  if (!PyErr_ExceptionMatches(PyExc_ValueError)) {
    Py_DECREF(number);
    return nullptr;
  }
  PyErr_Clear();
  return number;
}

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
