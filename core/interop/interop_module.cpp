// zorvik.gis._wrpgen._interop: the module object, then its eleven types readied, marked and added.
#include "core/interop/interop_module.h"

#include "core/callbacks/buffer_view.h"
#include "core/object/interop_types.h"
#include "core/object/mark_attrs.h"
#include "core/py/errors.h"

namespace zorvik {
namespace {

// Builds the interop extension module in two steps: one function creates the module object, the
// other fills it with the wrapper types. Filling takes the types one at a time and stops at the
// first failure, leaving the types already handled in their readied state. The types are static
// objects shared by the process, which fits the module state size of -1: the module keeps its
// state in globals.
PyModuleDef wrpPye_mlds_FFFFFF_interop_wrappers = {
    PyModuleDef_HEAD_INIT, "zorvik.gis._wrpgen._interop", nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr,
};

// Returns -1 so that a failing step can report and leave in one statement; the code tells which
// step failed for the named type.
int type_error(int code, PyTypeObject* type) {
  PyShlErr_TypeInitializationInternalError(code, type->tp_name);
  return -1;
}

// One type: ready, interface marks (when `count` > 0), host and castable marks, added to the module.
int add_marked_type(PyObject* module, PyTypeObject* type, const char* name, int count, PyTypeObject* a = nullptr,
                    PyTypeObject* b = nullptr, PyTypeObject* c = nullptr) {
  // Comes first because the later steps set marks on the type, and PyType_Ready is what builds its
  // dictionary and inherited slots.
  if (PyType_Ready(type) < 0) return type_error(init_code::ready_type, type);
  if (count > 0) {
    // `count` must equal the number of types passed after it; the rest stay null. For
    // _IListWrapper it is 2, with the iterable and collection wrappers.
    if (!fn_set_additional_ifcs_markattr(type, count, a, b, c))
      return type_error(init_code::additional_ifcs_mark, type);
    if (!fn_set_implicit_ifcs_markattr(type, count, a, b, c)) return type_error(init_code::implicit_ifcs_mark, type);
  }
  if (!fn_set_obj_type_host_markattr(type)) return type_error(init_code::host_mark, type);
  if (!fn_set_castable_type_markattr(type, Py_None)) return type_error(init_code::castable_mark, type);
  return PyShModule_AddType(module, type, name);
}

}  // namespace

PyObject* wrpPye_mlit_FFFFFFFF_interop_wrappers() {
  PyObject* module = PyModule_Create(&wrpPye_mlds_FFFFFF_interop_wrappers);
  if (module == nullptr)
    return PyShlErr_ModuleInitializationInternalError(init_code::create_module,
                                                      wrpPye_mlds_FFFFFF_interop_wrappers.m_name);
  return module;
}

int wrpPye_mlfl_FFFFFFFF_interop_wrappers(PyObject* module) {
  PyTypeObject* const iterable = &wrpPye_tyds_IterableWrapper;
  PyTypeObject* const icol = &wrpPye_tyds_IColWrapper;
  PyTypeObject* const ilist = &wrpPye_tyds_IListWrapper;
  // The || chain stops at the first negative result. Interface wrappers come before the types
  // marked with them, so each mark refers to a type that is already ready. _ShlBufferView is added
  // without marks.
  if (add_marked_type(module, &wrpPye_tyds_IDisposableWrapper, "_IDisposableWrapper", 0) < 0 ||
      add_marked_type(module, &wrpPye_tyds_IterWrapper, "_IterWrapper", 0) < 0 ||
      add_marked_type(module, iterable, "_IterableWrapper", 0) < 0 ||
      add_marked_type(module, icol, "_IColWrapper", 1, iterable) < 0 ||
      add_marked_type(module, ilist, "_IListWrapper", 2, iterable, icol) < 0 ||
      add_marked_type(module, &wrpPye_tyds_RoColBaseWrapper, "_RoColBaseWrapper", 2, iterable, icol) < 0 ||
      add_marked_type(module, &wrpPye_tyds_ColBaseWrapper, "_ColBaseWrapper", 3, iterable, icol, ilist) < 0 ||
      add_marked_type(module, &wrpPye_tyds_ArrayWrapper, "_ArrayWrapper", 3, iterable, icol, ilist) < 0 ||
      add_marked_type(module, &wrpPye_tyds_ArrListWrapper, "_ArrListWrapper", 3, iterable, icol, ilist) < 0 ||
      PyShModule_AddType(module, &wrpPye_tyds_FFFFFFFF_ShlBufferView, "_ShlBufferView") < 0 ||
      add_marked_type(module, &wrpPye_tyds_StreamWrapper, "_StreamWrapper", 1, &wrpPye_tyds_IDisposableWrapper) < 0)
    return -1;
  return 0;
}

}  // namespace zorvik
