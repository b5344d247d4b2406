/*
 * Implements an open-addressing hash table with linear probing over a power-of-two number of
 * slots. Growing keeps it at most half full, so a probe meets an empty slot and ends. forget
 * leaves the type in its slot, because emptying it would cut off entries stored further along the
 * same probe run.
 */
#include "core/object/type_facts.h"

namespace zorvik {

bool PyWrpTypeFactsTable::grow() {
  const size_t capacity = slots_ == nullptr ? 512 : 2 * (mask_ + 1);
  PyWrpTypeFacts* grown = static_cast<PyWrpTypeFacts*>(PyMem_RawCalloc(capacity, sizeof(PyWrpTypeFacts)));
  if (grown == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  PyWrpTypeFacts* old = slots_;
  const size_t old_capacity = slots_ == nullptr ? 0 : mask_ + 1;
  slots_ = grown;
  mask_ = capacity - 1;
  for (size_t i = 0; i < old_capacity; ++i) {
    if (old[i].type == nullptr) continue;
    size_t j = index_of(old[i].type);
    while (slots_[j].type != nullptr) j = (j + 1) & mask_;
    slots_[j] = old[i];
  }
  PyMem_RawFree(old);
  return true;
}

bool PyWrpTypeFactsTable::add(PyTypeObject* type, PyObject* additional, int host_kind) {
  // At first mask_ is 0, so 2 > 1 allocates 512 slots; with 256 used, 514 > 512 doubles them.
  if ((used_ + 1) * 2 > mask_ + 1 && !grow()) return false;
  size_t i = index_of(type);
  while (slots_[i].type != nullptr && slots_[i].type != type) i = (i + 1) & mask_;
  PyWrpTypeFacts& s = slots_[i];
  if (s.type == nullptr) ++used_;
  // Taken before the old set is released, as both may be the same object.
  Py_XINCREF(additional);
  Py_XDECREF(s.additional);
  s = PyWrpTypeFacts{type, additional, host_kind, true};
  return true;
}

void PyWrpTypeFactsTable::forget(PyTypeObject* type) {
  if (slots_ == nullptr) return;
  for (size_t i = index_of(type); slots_[i].type != nullptr; i = (i + 1) & mask_) {
    if (slots_[i].type != type) continue;
    PyObject* held = slots_[i].additional;
    slots_[i].additional = nullptr;
    slots_[i].host_kind = -1;
    slots_[i].recorded = false;
    Py_XDECREF(held);
    return;
  }
}

}  // namespace zorvik
