// PyInit_gis: the start-up chain of zorvik.gis.
#include "core/startup/module_init.h"

#include "core/families/namespace_module.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"
#include "core/startup/clr_host_start.h"
#include "core/startup/siblings.h"
#include "core/startup/version_object.h"

namespace zorvik {
namespace {

constexpr const char* kModuleName = "zorvik.gis";
const char* const kHookPackages[] = {"gis", "quenby", "sendor", "ravlo", "mossik", "tarnel"};

PyObject* get_pyinstaller_hook_dirs(PyObject*, PyObject*) {
  // The 6 must match the length of kHookPackages, since the callee cannot see the array bound.
  return fn_get_pyinstaller_hook_dirs(&wrpPy_mlds_45DC25F3_gis, kHookPackages, 6, "__pyinstaller");
}

PyMethodDef gis_methods[] = {
    {"get_pyinstaller_hook_dirs", get_pyinstaller_hook_dirs, METH_NOARGS,
     "Function required by PyInstaller. Returns paths to module\nPyInstaller hooks. Not intended to be called "
     "explicitly.\n\n"},
    {nullptr, nullptr, 0, nullptr},
};

PyObject* fail(int code) { return PyShlErr_ModulePyInitError(kModuleName, code); }

// Adds a version attribute (taking over `value`); -1 when it could not be made or added.
int add_version_attr(PyObject* module, const char* name, PyObject* value) {
  // PyModule_AddObject takes the reference only on success, so a failure must release it here. A
  // null `value` fails as well, and Py_XDECREF accepts it.
  if (PyModule_AddObject(module, name, value) < 0) {
    Py_XDECREF(value);
    return -1;
  }
  return 0;
}

// The testing build's injected failure of entering `name` into sys.modules; false in the product.
bool entry_fault(PyObject* name) {
  if (module_init_fault == nullptr) return false;
  const char* text = PyUnicode_AsUTF8(name);
  return text == nullptr || module_init_fault(init_code::add_child_module, text, true);
}

// Enters the modules below `parent` (named `parent_name`) into `modules`, each name first appended
// to `entered`; -1 with ImportError -1002.
int enter_children(PyObject* modules, PyObject* parent, PyObject* parent_name, PyObject* entered) {
  PyObject* dict = PyModule_GetDict(parent);
  PyObject* key = nullptr;
  PyObject* value = nullptr;
  Py_ssize_t pos = 0;
  // Key and value are borrowed, and the body must not add or remove entries of `dict` while
  // PyDict_Next walks it.
  while (PyDict_Next(dict, &pos, &key, &value)) {
    if (!PyModule_Check(value) || !PyUnicode_Check(key)) continue;
    PyObject* name = PyDict_GetItemString(PyModule_GetDict(value), "__name__");
    if (name == nullptr || !PyUnicode_Check(name)) continue;
    // Key _wrpgen under zorvik.gis must hold a module named zorvik.gis._wrpgen. The name grows
    // with each level, so a reference back to a parent never matches and the recursion ends.
    PyRef expected = PyRef::steal(PyUnicode_FromFormat("%U.%U", parent_name, key));
    if (!expected) return -1;
    const int same = PyUnicode_Compare(name, expected.get());
    // -1 means both "less than" and "failed"; only a pending exception tells them apart.
    if (same == -1 && PyErr_Occurred()) return -1;
    if (same != 0) continue;  // a module held under another name: not part of the tree
    // Append before set: if setting fails, the name is already on the list for the rollback.
    if (entry_fault(name) || PyList_Append(entered, name) < 0 || PyObject_SetItem(modules, name, value) < 0) {
      const char* parent_text = PyUnicode_AsUTF8(parent_name);
      const char* child_text = parent_text != nullptr ? PyUnicode_AsUTF8(name) : nullptr;
      if (child_text != nullptr)
        PyShlErr_ModuleInitializationInternalError(init_code::add_child_module, parent_text, child_text);
      return -1;
    }
    if (enter_children(modules, value, name, entered) < 0) return -1;
  }
  return 0;
}

}  // namespace

int fn_register_module_tree(PyObject* root) {
  PyObject* modules = PyImport_GetModuleDict();
  PyRef entered = PyRef::steal(PyList_New(0));
  if (!entered) return -1;
  PyRef root_name = PyRef::steal(PyModule_GetNameObject(root));
  if (!root_name) return -1;
  if (enter_children(modules, root, root_name.get(), entered.get()) == 0) return 0;
  // Set aside first, because the PyErr_Clear in the loop would wipe the original error.
  PyObject* error = PyShErr_Take();
  // Newest first: three names are visited as 2, 1, 0, and an empty list is skipped.
  for (Py_ssize_t i = PyList_GET_SIZE(entered.get()); i-- > 0;) {
    // The last name may be listed without having been set, so a KeyError here is expected.
    if (PyObject_DelItem(modules, PyList_GET_ITEM(entered.get(), i)) < 0) PyErr_Clear();
  }
  PyShErr_Restore(error);
  return -1;
}

PyModuleDef wrpPy_mlds_45DC25F3_gis = {
    PyModuleDef_HEAD_INIT, kModuleName, nullptr, -1, gis_methods, nullptr, nullptr, nullptr, nullptr,
};

PyObject* fn_get_pyinstaller_hook_dirs(PyModuleDef* definition, const char* const* names, int count,
                                       const char* folder_name) {
  // Borrowed, and null without an exception when nothing is registered for the definition, hence
  // the SystemError.
  PyObject* module = PyState_FindModule(definition);
  if (module == nullptr) {
    if (!PyErr_Occurred()) PyErr_Format(PyExc_SystemError, "module '%s' is not registered", definition->m_name);
    return nullptr;
  }
  PyRef file = PyRef::steal(PyModule_GetFilenameObject(module));
  if (!file) return nullptr;
  PyRef os_path = PyRef::steal(PyImport_ImportModule("os.path"));
  if (!os_path) return PyShlErr_UnableToImportModule("os.path");
  PyRef directory = PyRef::steal(PyObject_CallMethodObjArgs(os_path.get(), PyWrpIdOsPath_DirName, file.get(), nullptr));
  if (!directory) return nullptr;
  PyRef join = PyRef::steal(PyObject_GetAttr(os_path.get(), PyWrpIdOsPath_Join));
  if (!join) return nullptr;
  PyRef list = PyRef::steal(PyList_New(count + 1));
  if (!list) return nullptr;
  for (int i = 0; i <= count; ++i) {
    // Item 0 is the folder beside the module, directory/__pyinstaller; item 1 is
    // directory/gis/__pyinstaller and, with six names, item 6 ends the list of seven.
    PyObject* item = i == 0 ? PyObject_CallFunction(join.get(), "Os", directory.get(), folder_name)
                            : PyObject_CallFunction(join.get(), "Oss", directory.get(), names[i - 1], folder_name);
    // The list can be freed with its unfilled slots still null; PyList_SET_ITEM takes over `item`,
    // so it needs no release.
    if (item == nullptr) return nullptr;
    PyList_SET_ITEM(list.get(), i, item);
  }
  return list.release();
}

}  // namespace zorvik

using namespace zorvik;

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_gis();

PyMODINIT_FUNC PyInit_gis() {
  // First, because the version checks in the next two calls read the interned names; a failure
  // keeps its own exception and gets no init code.
  if (fn_intern_identifiers() < 0) return nullptr;
  // Ahead of the CLR host, so a missing or incompatible sibling stops the import before a runtime
  // is started.
  if (wrpPyl_ciap_45DC25F3_gis() < 0) return fail(init_code::siblings);
  if (fn_import_mossik_cast_result() < 0) return fail(init_code::mossik);
  if (initialize_clr_host("", "WrpInterop.Zorvik.Gis", false, "zorvik", "gis") < 0) return fail(init_code::clr_host);

  // From here the PyRef drops the half-built module on a failed step; only release() at the end
  // hands it to the interpreter.
  PyRef module = PyRef::steal(wrpPy_mlit_45DC25F3_gis());
  if (!module) return fail(init_code::root_module);
  if (wrpPye_mlit_FFFFFFFF_common_wrappers(module.get()) == nullptr) return fail(init_code::wrpgen_module);
  if (PyShModule_AddType(module.get(), &PyShVersionType, "_ModuleVersionType") < 0)
    return fail(init_code::add_version_type);
  if (add_version_attr(module.get(), "VERSION", PyShVersionAttr_Create(26, 2, 0, 0, "26.2.0.0")) < 0)
    return fail(init_code::add_version);
  if (add_version_attr(module.get(), "_BACKWARD_COMPATIBILITY_THRESHOLD",
                       PyShVersionAttr_Create(22, 6, 0, 0, "22.6.0.0")) < 0)
    return fail(init_code::add_threshold);
  // Only a fully built tree is entered into sys.modules, so a failed import leaves no entry.
  if (fn_register_module_tree(module.get()) < 0) return fail(init_code::root_module);
  return module.release();
}
