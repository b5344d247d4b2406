/*
 * Turns a recorded host failure into a Python exception; the constant true lets raise_if_not_valid
 * return it directly.
 */
#include "core/object/host_state.h"

#include "core/py/errors.h"

namespace zorvik {

bool PyHostState::raise() const {
  PyErr_SetString(PyExc_TypeError, message.c_str());
  if (referenced_not_initialized)
    PyShlErr_ChainFormat(PyExc_TypeError, "one or more refereced type is not initialized");
  return true;
}

}  // namespace zorvik
