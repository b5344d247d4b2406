// Registry from .NET full type names to wrapper types, with caches keyed by the run-time type key.
#pragma once

#include <Python.h>

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

namespace zorvik {

using PyWrpTypeKey = uint64_t;  // opaque run-time type key that .NET returns beside a handle

class PyWrpTypesMap {
 public:
  static PyWrpTypesMap* get_instance();

  // Name map: written by module inits during import, read without a lock afterwards.
  void add(std::u16string name, PyTypeObject* type);
  bool find(const std::u16string& name, PyTypeObject*& type) const;

  // Type-key map: keys whose type was found.
  void add(PyWrpTypeKey key, PyTypeObject* type);
  bool find(PyWrpTypeKey key, PyTypeObject*& type);

  // Weak type-key map: every key looked up by a result conversion; null entries cache misses.
  void add_weak(PyWrpTypeKey key, PyTypeObject* type);
  bool find_weak(PyWrpTypeKey key, PyTypeObject*& type);

  void reserve(int count);

  std::unordered_map<std::u16string, PyTypeObject*> names;
  std::unordered_map<PyWrpTypeKey, PyTypeObject*> keys;
  std::unordered_map<PyWrpTypeKey, PyTypeObject*> weak_keys;
  std::mutex keys_mutex;
  std::mutex weak_keys_mutex;
};

}  // namespace zorvik
