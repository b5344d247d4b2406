/*
 * Owns one library handle. Loading first looks for a module already present in the process, then
 * tries the path, and records which of the two succeeded. The handle is released on destruction,
 * reassignment or a new load, provided freeing is allowed.
 */
#include "host/dynamic_library.h"

#include <stdexcept>
#include <utility>

#include "host/host_trace.h"
#include "host/pal.nix.h"

namespace zorvik {

DynamicLibrary::~DynamicLibrary() { free(); }

// can_free_ does not travel with a move, so set_can_free has to be called on the target
// afterwards.
DynamicLibrary::DynamicLibrary(DynamicLibrary&& other) noexcept
    : handle_(std::exchange(other.handle_, nullptr)), first_load_(other.first_load_) {}

DynamicLibrary& DynamicLibrary::operator=(DynamicLibrary&& other) noexcept {
  if (this != &other) {
    free();
    handle_ = std::exchange(other.handle_, nullptr);
    first_load_ = other.first_load_;
  }
  return *this;
}

bool DynamicLibrary::try_load(const std::string& path, const std::string& /*name*/, DynamicLibrary& library) {
  library.free();
  library.handle_ = nullptr;
  trace::info("Try get module...");
  void* handle = nullptr;
  if (pal::get_module(path, handle)) {
    trace::info("Using existed module...");
    library.handle_ = handle;
    // HostEnvironment reads this flag to decide whether it must create the domain itself.
    library.first_load_ = false;
    return true;
  }
  trace::info("No existed module...");
  handle = pal::load_library(path);
  if (handle) {
    library.handle_ = handle;
    library.first_load_ = true;
    return true;
  }
  trace::info("No module...");
  trace::verbose("No: '%s'", path.c_str());
  return false;
}

DynamicLibrary DynamicLibrary::load(const std::string& path, const std::string& name) {
  DynamicLibrary library;
  if (!try_load(path, name, library)) throw std::runtime_error("DynamicLibrary::load");
  return library;
}

bool DynamicLibrary::free() {
  if (!handle_) return false;
  // When unloading is disallowed the handle is kept, and the result is still true.
  if (can_free_) {
    pal::free_library(handle_);
    handle_ = nullptr;
  }
  return true;
}

void* DynamicLibrary::get_symbol(const char* name) const { return pal::get_symbol(handle_, name); }

}  // namespace zorvik
