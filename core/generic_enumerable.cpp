/*
 * Makes an iterator its own iterable by returning itself as a new reference.
 */
#include "core/generic_enumerable.h"

namespace zorvik {

PyObject* gn_iter_iter(PyObject* self) {
  Py_INCREF(self);
  return self;
}

}  // namespace zorvik
