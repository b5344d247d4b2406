/*
 * Holds one process-wide registry of wrapper types, looked up by name or by type key. A failed
 * lookup returns false and leaves the caller's type as it was. No reference is taken on a stored
 * type, so the registry does not keep it alive.
 */
#include "core/object/types_map.h"

#include <utility>

namespace zorvik {

PyWrpTypesMap* PyWrpTypesMap::get_instance() {
  static PyWrpTypesMap instance;
  return &instance;
}

void PyWrpTypesMap::add(std::u16string name, PyTypeObject* type) { names.insert_or_assign(std::move(name), type); }

bool PyWrpTypesMap::find(const std::u16string& name, PyTypeObject*& type) const {
  auto it = names.find(name);
  if (it == names.end()) return false;
  type = it->second;
  return true;
}

void PyWrpTypesMap::add(PyWrpTypeKey key, PyTypeObject* type) {
  std::lock_guard<std::mutex> lock(keys_mutex);
  keys[key] = type;
}

bool PyWrpTypesMap::find(PyWrpTypeKey key, PyTypeObject*& type) {
  std::lock_guard<std::mutex> lock(keys_mutex);
  auto it = keys.find(key);
  if (it == keys.end()) return false;
  type = it->second;
  return true;
}

void PyWrpTypesMap::add_weak(PyWrpTypeKey key, PyTypeObject* type) {
  std::lock_guard<std::mutex> lock(weak_keys_mutex);
  weak_keys[key] = type;
}

// True may come with a null type, a cached miss, so test both.
bool PyWrpTypesMap::find_weak(PyWrpTypeKey key, PyTypeObject*& type) {
  std::lock_guard<std::mutex> lock(weak_keys_mutex);
  auto it = weak_keys.find(key);
  if (it == weak_keys.end()) return false;
  type = it->second;
  return true;
}

// A negative count cast to size_t would ask for a huge table, hence the early return.
void PyWrpTypesMap::reserve(int count) {
  if (count <= 0) return;
  names.reserve(static_cast<size_t>(count));
  std::lock_guard<std::mutex> lock(keys_mutex);
  keys.reserve(static_cast<size_t>(count));
}

}  // namespace zorvik
