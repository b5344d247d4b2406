// Failures injected into the module tree init, chosen by ZORVIK_TEST_INIT_FAULT:
//   "<code>:<full module name>"              a step of building the tree (-1003, -1002, -1022)
//   "<code>:<full module name>:sys.modules"  entering that module into sys.modules
// The variable is read at every step, so unsetting it lets the next import succeed.
#include <Python.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/families/namespace_module.h"

namespace zorvik::testing {
namespace {

constexpr const char* kFaultVariable = "ZORVIK_TEST_INIT_FAULT";
constexpr const char* kEntrySuffix = ":sys.modules";

bool inject(int code, const char* name, bool entering) {
  const char* spec = std::getenv(kFaultVariable);
  if (spec == nullptr) return false;
  std::string wanted = std::to_string(code) + ":" + name;
  if (entering) wanted += kEntrySuffix;
  if (std::strcmp(spec, wanted.c_str()) != 0) return false;
  PyErr_Format(PyExc_RuntimeError, "injected fault (%i) <%s>", code, name);
  return true;
}

[[maybe_unused]] const bool hooked = (module_init_fault = inject, true);

}  // namespace
}  // namespace zorvik::testing
