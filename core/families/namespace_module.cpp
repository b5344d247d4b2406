// The namespace module init over the generated module tables.
#include "core/families/namespace_module.h"

#include <string>

#include "core/object/mark_attrs.h"
#include "core/object/type_facts.h"
#include "core/object/types_map.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {

// While this is null, fn_module_init_fault answers false without calling anything, so every step
// runs its real operation.
PyWrpModuleInitFault module_init_fault = nullptr;

namespace {

// Adds `value` to `module` under `name` without taking over the caller's reference.
int add_object(PyObject* module, const char* name, PyObject* value) {
#if PY_VERSION_HEX >= 0x030A0000
  return PyModule_AddObjectRef(module, name, value);
#else
  // PyModule_AddObject takes over a reference on success only. This extra one is for the module,
  // and the failure branch drops it again, so the caller's count is unchanged either way.
  Py_INCREF(value);
  if (PyModule_AddObject(module, name, value) < 0) {
    Py_DECREF(value);
    return -1;
  }
  return 0;
#endif
}

// __package__, then __path__ for a package; -1 with ImportError -1022.
int set_package_attrs(PyObject* module, const PyWrpModuleTable& table) {
  const char* name = table.definition->m_name;
  PyRef package = PyRef::steal(PyUnicode_FromString(table.package_name));
  // The string, the hook and the add are tried in that order, and all three failures end in the
  // same error code.
  if (!package || fn_module_init_fault(init_code::module_package, name) ||
      add_object(module, "__package__", package.get()) < 0) {
    PyShlErr_ModuleInitializationInternalError(init_code::module_package, name);
    return -1;
  }
  // A leaf module stops here; having no __path__ is what tells the import system that it is not a
  // package.
  if (!table.package) return 0;
  PyRef path = PyRef::steal(PyList_New(0));
  if (!path || add_object(module, "__path__", path.get()) < 0) {
    PyShlErr_ModuleInitializationInternalError(init_code::module_package, name);
    return -1;
  }
  return 0;
}

PyObject* as_obj(PyTypeObject* type) { return reinterpret_cast<PyObject*>(type); }

// A step on `type` that the fault hook may fail: true when it failed, with ImportError `code`
// naming the type.
template <class Op>
bool type_step_fails(int code, PyTypeObject* type, Op op) {
  // The hook is asked first, so `op` does not run when a fault is injected. `op` returns true on
  // success, the reverse of this function's own result.
  if (!fn_module_init_fault(code, type->tp_name) && op()) return false;
  PyShlErr_TypeInitializationInternalError(code, type->tp_name);
  return true;
}

bool ready_fails(PyTypeObject* type) {
  return type_step_fails(init_code::ready_type, type, [type] { return PyType_Ready(type) == 0; });
}

// Readies the foreign types of the marks, then every own type: 0, or -1 with ImportError.
int ready_types(const PyWrpModuleTable& table) {
  // Foreign types come first, and add_type runs only after both loops, so no mark is set while a
  // type in these lists is unready. PyType_Ready returns 0 at once for a type that is already
  // ready, so a type may be listed by several modules.
  for (int i = 0; i < table.ready_first_count; ++i)
    if (ready_fails(table.ready_first[i])) return -1;
  for (int i = 0; i < table.type_count; ++i)
    if (ready_fails(table.types[i].type)) return -1;
  return 0;
}

// Builds and adds every enumeration: 0, or -1 with ImportError.
int add_enums(PyObject* module, const PyWrpModuleTable& table) {
  const char* name = table.definition->m_name;
  for (int i = 0; i < table.enum_count; ++i) {
    const PyWrpModuleEnum& e = table.enums[i];
    // An injected fault becomes a null builder result and so takes the same path as a real build
    // failure.
    PyRef type = PyRef::steal(fn_module_init_fault(init_code::create_enum, e.full_name) ? nullptr : e.build());
    if (!type) {
      PyShlErr_TypeInitializationInternalError(init_code::create_enum, e.full_name);
      return -1;
    }
    // The module gets its own reference; the one from the builder is dropped when `type` goes out
    // of scope at the end of the pass.
    if (fn_module_init_fault(init_code::add_type, e.full_name) || add_object(module, e.attr, type.get()) < 0) {
      PyShlErr_TypeInitializationInternalError(init_code::add_type, name, e.full_name);
      return -1;
    }
  }
  return 0;
}

// Registers, marks and adds one own type, then runs its extra init: 0, or -1 with ImportError
// (or the extra init's own error).
int add_type(PyObject* module, const char* module_name, const PyWrpModuleType& row) {
  PyTypeObject* type = row.type;
  // This comes before the marks are touched; the facts are added again below, once the marks they
  // are taken from are in place.
  PyWrpTypeFactsTable::forget(type);
  // A row with a null registry name skips the registration. The entry is not taken back if a later
  // step fails.
  if (row.registry_name != nullptr) PyWrpTypesMap::get_instance()->add(std::u16string(row.registry_name), type);
  if (row.additional_count > 0 && type_step_fails(init_code::additional_ifcs_mark, type, [&] {
        return fn_set_additional_ifcs_markattr_array(type, row.additional, row.additional_count);
      }))
    return -1;
  if (row.implicit_count > 0 && type_step_fails(init_code::implicit_ifcs_mark, type, [&] {
        return fn_set_implicit_ifcs_markattr_array(type, row.implicit, row.implicit_count);
      }))
    return -1;
  if (type_step_fails(init_code::host_mark, type, [&] {
        return row.value_type ? fn_set_stc_type_host_markattr(type) : fn_set_obj_type_host_markattr(type);
      }))
    return -1;
  if (type_step_fails(init_code::castable_mark, type, [&] { return fn_set_castable_type_markattr(type, Py_None); }))
    return -1;
  // Looks only in the type's own dict, so a mark inherited from a base is not found. The result is
  // a borrowed reference. Null without an error means that there is no such mark, as for a row
  // with no additional interfaces and no earlier entry, and the facts are then recorded with null.
  PyObject* additional = PyDict_GetItemWithError(type->tp_dict, PyWrpIdMarkattr_AdditionalInterfaces);
  if (additional == nullptr && PyErr_Occurred()) return -1;
  if (!PyWrpTypeFactsTable::add(type, additional, row.value_type ? 1 : 0)) return -1;
  if (fn_module_init_fault(init_code::add_type, type->tp_name) || add_object(module, row.attr, as_obj(type)) < 0) {
    PyShlErr_TypeInitializationInternalError(init_code::add_type, module_name, type->tp_name);
    return -1;
  }
  // Runs last, when the type is marked, recorded and already an attribute of the module.
  if (row.extra_init != nullptr && row.extra_init() < 0) {
    // Keeps the rule that -1 comes with an exception set, even if the extra init broke it; an
    // error it did set passes unchanged.
    if (!PyErr_Occurred())
      PyErr_Format(PyExc_SystemError, "the extra init of '%s' failed without an error", type->tp_name);
    return -1;
  }
  return 0;
}

}  // namespace

// Until the final release, `module` owns the new module, so each early return drops it along with
// the references it holds to children, enumerations and types. Registrations, marks and recorded
// facts live outside the module and are not undone.
PyObject* fn_namespace_module_init(const PyWrpModuleTable& table) {
  const char* name = table.definition->m_name;
  PyRef module = PyRef::steal(
      fn_module_init_fault(init_code::create_module, name) ? nullptr : PyModule_Create2(table.definition, 1013));
  if (!module) return PyShlErr_ModuleInitializationInternalError(init_code::create_module, name);
  if (table.prelude != nullptr && table.prelude(module.get()) < 0) return nullptr;
  for (int i = 0; i < table.child_count; ++i) {
    const PyWrpModuleChild& child = table.children[i];
    // add_object gives the module its own reference, so `built` drops the one returned by the
    // child's init after each pass.
    PyRef built = PyRef::steal(child.init());
    if (!built) return nullptr;  // the child's own error
    if (fn_module_init_fault(init_code::add_child_module, child.full_name) ||
        add_object(module.get(), child.attr, built.get()) < 0)
      return PyShlErr_ModuleInitializationInternalError(init_code::add_child_module, name, child.full_name);
  }
  // The || keeps the order: enumerations are built only after all types are ready, and the types
  // are marked and added after that.
  if (ready_types(table) < 0 || add_enums(module.get(), table) < 0) return nullptr;
  for (int i = 0; i < table.type_count; ++i)
    if (add_type(module.get(), name, table.types[i]) < 0) return nullptr;
  if (set_package_attrs(module.get(), table) < 0) return nullptr;
  return module.release();
}

}  // namespace zorvik
