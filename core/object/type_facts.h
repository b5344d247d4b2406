// What the namespace module inits record of each own wrapper type for the converters' local tests,
// found without a dict lookup: its host mark and its "_additional_interfaces" set. A flat table
// keyed by the type object, written during import and read without a lock afterwards (under the
// GIL).
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

namespace zorvik {

struct PyWrpTypeFacts {
  PyTypeObject* type = nullptr;
  PyObject* additional = nullptr;  // the type's "_additional_interfaces" set (held), or null
  int host_kind = -1;              // its host mark: 0 None, 1 Ellipsis
  bool recorded = false;           // false once forgotten: the type's dict decides again
};

class PyWrpTypeFactsTable {
 public:
  // Records (or replaces) the facts of `type`, holding `additional`; false with MemoryError.
  static bool add(PyTypeObject* type, PyObject* additional, int host_kind);
  // Drops what was recorded of `type` (a module init that marks it again).
  static void forget(PyTypeObject* type);

  // The facts of `type`, or null when no module init recorded it.
  static const PyWrpTypeFacts* find(PyTypeObject* type) {
    if (slots_ == nullptr) return nullptr;
    for (size_t i = index_of(type);; i = (i + 1) & mask_) {
      const PyWrpTypeFacts& s = slots_[i];
      if (s.type == type) return s.recorded ? &s : nullptr;
      if (s.type == nullptr) return nullptr;
    }
  }

 private:
  static size_t index_of(PyTypeObject* type) {
    return static_cast<size_t>((reinterpret_cast<uintptr_t>(type) >> 3) * 0x9E3779B97F4A7C15ull >> 32) & mask_;
  }
  static bool grow();

  static inline PyWrpTypeFacts* slots_ = nullptr;
  static inline size_t mask_ = 0;
  static inline size_t used_ = 0;
};

}  // namespace zorvik
