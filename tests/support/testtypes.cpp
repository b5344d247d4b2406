/*
 * Collects method definitions and init functions from registrars, then builds one module from them
 * when the root module is initialized. The module gets its method table first, and the init
 * functions run on it before it is added to the root, so a failing one keeps it out. A delegate
 * lookup for the test sources turns a failed resolution into a Python TypeError.
 */
#include "tests/support/testtypes.h"

#include <cstdint>
#include <vector>

#include "core/startup/module_init.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"

namespace zorvik::testing {
namespace {

// Function-local, so the vector exists whichever source file's registrar runs first.
std::vector<PyMethodDef>& methods() {
  static std::vector<PyMethodDef> defs;
  return defs;
}

std::vector<int (*)(PyObject*)>& inits() {
  static std::vector<int (*)(PyObject*)> fns;
  return fns;
}

PyModuleDef testtypes_def = {PyModuleDef_HEAD_INIT, "zorvik.gis._testtypes", nullptr, -1, nullptr};

// Adds _testtypes to the root module; hooked into the root module init of the testing build.
int add_module(PyObject* root) {
  auto& defs = methods();
  // Adds the end marker once, even when run again. data() is taken afterwards because push_back
  // may move the array.
  if (defs.empty() || defs.back().ml_name != nullptr) defs.push_back(PyMethodDef{nullptr, nullptr, 0, nullptr});
  testtypes_def.m_methods = defs.data();
  PyObject* module = PyModule_Create(&testtypes_def);
  if (!module) return -1;
  for (auto init : inits()) {
    if (init(module) < 0) {
      Py_DECREF(module);
      return -1;
    }
  }
  // Entered into sys.modules with the rest of the tree once the import has succeeded.
  if (PyModule_AddObject(root, "_testtypes", module) < 0) {
    // PyModule_AddObject takes over the reference only on success.
    Py_DECREF(module);
    return -1;
  }
  return 0;
}

[[maybe_unused]] const bool hooked = (root_module_extension = add_module, true);

}  // namespace

MethodRegistrar::MethodRegistrar(PyMethodDef def) { methods().push_back(def); }
InitRegistrar::InitRegistrar(int (*init)(PyObject*)) { inits().push_back(init); }

void* fn_support_delegate(const char* type_name, const char* member) {
  void* fn = nullptr;
  const char* assembly = ExchangeHost::get_instance().get_assembly_name();
  const int32_t code = HostEnvironment::instance().try_create_delegate(assembly, type_name, member, &fn);
  if (code != 0) {
    PyErr_SetString(PyExc_TypeError, missing_method_error_message(assembly, type_name, member, code).c_str());
    return nullptr;
  }
  return fn;
}

}  // namespace zorvik::testing
