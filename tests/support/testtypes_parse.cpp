// A sibling's converter in CPython's argument parser, as the class families place it:
//   capsule_parse(access, count)   "O&O!" over the FileAccess capsule converter of the families
//                                  (PyWrpPCapsule) and an int: the access value, or the error
// The parser calls back a converter that answered Py_CLEANUP_SUPPORTED when a later argument fails.

#include <Python.h>

#include <cstdint>

#include "core/families/class_family.h"
#include "tests/support/testtypes.h"

namespace {

using zorvik::testing::MethodRegistrar;
using Access = zorvik::PyWrpPCapsule<int32_t, &zorvik::wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess>;

PyObject* t_capsule_parse(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"access", "count", nullptr};
  int32_t access = 0;
  PyObject* count = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&O!:capsule_parse", const_cast<char**>(kw), Access::convert,
                                   &access, &PyLong_Type, &count))
    return nullptr;
  return PyLong_FromLong(access);
}

const MethodRegistrar registrars[] = {
    MethodRegistrar({"capsule_parse", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(t_capsule_parse)),
                     METH_VARARGS | METH_KEYWORDS, "capsule_parse(access, count)"}),
};

}  // namespace
