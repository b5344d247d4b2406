/*
 * Builds a module from a table of rows in two passes. The first readies every type, so no mark is
 * set before the whole table is ready; the second marks each type and adds those whose row allows
 * it. A failure at any step raises through the error helpers and returns null, which drops the
 * module reference, while marks already set on the types stay.
 */
#include "core/families/generic_module.h"

#include "core/object/mark_attrs.h"
#include "core/py/errors.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

PyObject* fail(int code, const char* name) {
  PyShlErr_TypeInitializationInternalError(code, name);
  return nullptr;
}

}  // namespace

PyObject* fn_generic_module_init(PyModuleDef* definition, const GnModuleRow* rows, size_t count) {
  PyRef module = PyRef::steal(PyModule_Create2(definition, 1013));
  if (!module) return PyShlErr_ModuleInitializationInternalError(init_code::create_module, definition->m_name);
  for (size_t i = 0; i < count; ++i)
    if (PyType_Ready(rows[i].type) < 0) return fail(init_code::ready_type, rows[i].type->tp_name);
  for (size_t i = 0; i < count; ++i) {
    const GnModuleRow& row = rows[i];
    PyTypeObject* type = row.type;
    if (!fn_set_additional_ifcs_markattr_array(type, row.interfaces, row.interface_count))
      return fail(init_code::additional_ifcs_mark, type->tp_name);
    if (!fn_set_implicit_ifcs_markattr_array(type, row.interfaces, row.interface_count))
      return fail(init_code::implicit_ifcs_mark, type->tp_name);
    if (!fn_set_obj_type_host_markattr(type)) return fail(init_code::host_mark, type->tp_name);
    if (!fn_set_castable_type_markattr(type, Py_None)) return fail(init_code::castable_mark, type->tp_name);
    // The type is ready and marked by now; only the module attribute is left out.
    if (!row.added) continue;
    // PyModule_AddObject takes over a reference only when it succeeds, so on failure `added` still
    // owns this one and drops it.
    PyRef added = PyRef::borrow(reinterpret_cast<PyObject*>(type));
    if (PyModule_AddObject(module.get(), row.name, added.get()) < 0) {
      const PyModuleDef* def = PyModule_GetDef(module.get());
      PyShlErr_TypeInitializationInternalError(init_code::add_type, def != nullptr ? def->m_name : definition->m_name,
                                               type->tp_name);
      return nullptr;
    }
    static_cast<void>(added.release());  // the module holds it now
  }
  return module.release();
}

}  // namespace zorvik
