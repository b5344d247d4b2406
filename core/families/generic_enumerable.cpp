/*
 * Makes an enumerator its own iterator, provided it has a .NET handle.
 */
#include "core/families/generic_enumerable.h"

namespace zorvik {

PyObject* gn_iter_iter(PyObject* self) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  // The caller owns the returned reference.
  Py_INCREF(self);
  return self;
}

}  // namespace zorvik
