// Owner of one dlopen handle; moves, never copies.
#pragma once

#include <string>

namespace zorvik {

class DynamicLibrary {
 public:
  DynamicLibrary() = default;
  ~DynamicLibrary();
  DynamicLibrary(DynamicLibrary&& other) noexcept;
  DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;
  DynamicLibrary(const DynamicLibrary&) = delete;
  DynamicLibrary& operator=(const DynamicLibrary&) = delete;

  static bool try_load(const std::string& path, const std::string& name, DynamicLibrary& library);
  static DynamicLibrary load(const std::string& path, const std::string& name);

  // Unloads the library when it may; returns whether a handle was held.
  bool free();
  void set_can_free(bool can_free) { can_free_ = can_free; }
  bool is_first_load() const { return first_load_; }
  void* handle() const { return handle_; }
  void* get_symbol(const char* name) const;

 private:
  bool can_free_ = true;
  void* handle_ = nullptr;
  bool first_load_ = false;
};

}  // namespace zorvik
