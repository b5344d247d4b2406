// Stand-in runtime wrapper library libzorvik.embed.coreclrwrap.so.
//
// coreclr_wrap_create_delegate finds "<assembly>.so" in the APP_PATHS folders given to
// coreclr_wrap_initialize, loads it once (RTLD_NOW | RTLD_GLOBAL) and asks its
// standin_resolve_delegate(type, member, &out). Unknown assemblies, types and members give
// -2146233069 (0x80131513) and a null pointer; before the domain exists or after shutdown the
// result is -2147467259 (0x80004005), as is a second coreclr_wrap_initialize.
//
// Build variants (one runtime root each, same source):
//   STANDIN_NO_LOAD                   coreclr_wrap_load is not exported (coreclr_wrap_initialize
//                                     then needs no loaded runtime)
//   STANDIN_NO_INITIALIZE, STANDIN_NO_CREATE_DELEGATE, STANDIN_NO_SHUTDOWN,
//   STANDIN_NO_IS_DOMAIN_INITIALIZED  that function is not exported
//   STANDIN_LOAD_FAILS                coreclr_wrap_load returns 0
//   STANDIN_INIT_FAILS                coreclr_wrap_initialize returns ZORVIK_STANDIN_INIT_RESULT
//                                     (default -2147024894) and creates no domain
//
// Environment:
//   ZORVIK_STANDIN_LOG=<file>         appends one line per call of the five functions:
//                                     "load <path> <rc>",
//                                     "initialize <exe> <domain> <count> <key>='<value>'... <rc>",
//                                     "is_domain_initialized <rc>", "shutdown <rc>",
//                                     "create_delegate <assembly> <type> <member> <rc>".
//   ZORVIK_STANDIN_INIT_RESULT        the failure code of the init_fails variant.
//   ZORVIK_STANDIN_SHUTDOWN_RESULT    the result of shutting a live domain down (default 0).
#include "abi/bridge_abi.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#define WRAP_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr int32_t kMissingMethod = -2146233069;  // 0x80131513
constexpr int32_t kFail = -2147467259;           // 0x80004005
constexpr int32_t kDefaultInitFailure = -2147024894;
constexpr int32_t kOutOfMemory = -2147024882;  // 0x8007000E

using Resolve = int32_t (*)(const char* type, const char* member, void** out);

struct Wrap {
  std::mutex mu;
  void* coreclr = nullptr;
  bool initialized = false;  // the domain is up
  bool recorded = false;     // initialize succeeded once: the fields below are set
  std::string exe_path;
  std::string domain_name;
  std::vector<std::pair<std::string, std::string>> properties;
  std::map<std::string, Resolve> assemblies;  // assembly name -> resolver (null: not found)
};

Wrap& wrap() {
  static Wrap* w = new Wrap();  // never destroyed: shutdown runs from static destructors
  return *w;
}

// Logging never fails a call: a line that cannot be built is dropped. `make` gives the line.
template <typename F>
void log_line(F&& make) noexcept {
  const char* path = std::getenv("ZORVIK_STANDIN_LOG");
  if (!path || !*path) return;
  try {
    const std::string line = make();
    if (FILE* f = std::fopen(path, "a")) {
      std::fprintf(f, "%s\n", line.c_str());
      std::fclose(f);
    }
  } catch (...) {
  }
}

std::string text(const char* s) { return s ? s : "(null)"; }

[[maybe_unused]] int32_t env_code(const char* name, int32_t fallback) {
  const char* code = std::getenv(name);
  return code && *code ? static_cast<int32_t>(std::strtoll(code, nullptr, 0)) : fallback;
}

[[maybe_unused]] std::string initialize_line(const char* exe_path, const char* domain_name, int32_t property_count,
                                             const char** keys, const char** values, int32_t rc) {
  std::string line = "initialize " + text(exe_path) + " " + text(domain_name) + " " + std::to_string(property_count);
  for (int32_t i = 0; i < property_count; ++i)
    line += " " + text(keys ? keys[i] : nullptr) + "='" + text(values ? values[i] : nullptr) + "'";
  return line + " " + std::to_string(rc);
}

// No C++ exception leaves the library: an allocation failure gives `on_failure`.
template <typename F>
int32_t guarded(int32_t on_failure, F&& body) noexcept {
  try {
    return body();
  } catch (...) {
    return on_failure;
  }
}

[[maybe_unused]] std::string property(const Wrap& w, const std::string& key) {
  for (const auto& [k, v] : w.properties)
    if (k == key) return v;
  return {};
}

[[maybe_unused]] Resolve find_assembly(Wrap& w, const std::string& assembly) {
  auto it = w.assemblies.find(assembly);
  if (it != w.assemblies.end()) return it->second;
  Resolve resolve = nullptr;
  std::string folders = property(w, "APP_PATHS");
  size_t pos = 0;
  while (pos <= folders.size()) {
    size_t end = folders.find(':', pos);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(pos, end - pos);
    pos = end + 1;
    if (folder.empty()) continue;
    std::string path = folder + "/" + assembly + ".so";
    if (access(path.c_str(), R_OK) != 0) continue;
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
    if (!lib) {
      const char* err = dlerror();
      std::fprintf(stderr, "standin: cannot load %s: %s\n", path.c_str(), err ? err : "?");
      log_line([&] { return "dlopen-failed " + path + " " + (err ? err : "?"); });
      break;
    }
    resolve = reinterpret_cast<Resolve>(dlsym(lib, "standin_resolve_delegate"));
    break;
  }
  w.assemblies[assembly] = resolve;
  return resolve;
}

}  // namespace

#ifndef STANDIN_NO_LOAD
WRAP_EXPORT int32_t coreclr_wrap_load(const char* libcoreclr_path) {
  Wrap& w = wrap();
  int32_t rc = 0;
  {
    std::lock_guard<std::mutex> lock(w.mu);
#ifndef STANDIN_LOAD_FAILS
    if (!w.coreclr && libcoreclr_path) w.coreclr = dlopen(libcoreclr_path, RTLD_NOW | RTLD_LOCAL);
    rc = w.coreclr ? 1 : 0;
#endif
  }
  log_line([&] { return "load " + text(libcoreclr_path) + " " + std::to_string(rc); });
  return rc;
}
#endif

#ifndef STANDIN_NO_INITIALIZE
WRAP_EXPORT int32_t coreclr_wrap_initialize(const char* exe_path, const char* domain_name, int32_t property_count,
                                            const char** keys, const char** values) {
  return guarded(kOutOfMemory, [&] {
    Wrap& w = wrap();
    int32_t rc = 0;
    {
      std::lock_guard<std::mutex> lock(w.mu);
#ifdef STANDIN_INIT_FAILS
      rc = env_code("ZORVIK_STANDIN_INIT_RESULT", kDefaultInitFailure);
#else
#ifdef STANDIN_NO_LOAD
      const bool runtime_loaded = true;   // nothing could have loaded it
#else
      const bool runtime_loaded = w.coreclr != nullptr;
#endif
      if (w.initialized || !runtime_loaded) {
        rc = kFail;
      } else {
        w.exe_path = text(exe_path);
        w.domain_name = text(domain_name);
        w.properties.clear();
        for (int32_t i = 0; i < property_count; ++i)
          w.properties.emplace_back(text(keys ? keys[i] : nullptr), text(values ? values[i] : nullptr));
        w.initialized = true;
        w.recorded = true;
      }
#endif
    }
    log_line([&] { return initialize_line(exe_path, domain_name, property_count, keys, values, rc); });
    return rc;
  });
}
#endif

#ifndef STANDIN_NO_CREATE_DELEGATE
WRAP_EXPORT int32_t coreclr_wrap_create_delegate(const char* assembly, const char* type, const char* member,
                                                 void** delegate) {
  return guarded(kOutOfMemory, [&] {
    Wrap& w = wrap();
    int32_t rc;
    if (delegate) *delegate = nullptr;
    Resolve resolve = nullptr;
    {
      std::lock_guard<std::mutex> lock(w.mu);
      if (!w.initialized)
        rc = kFail;
      else if (!assembly || !type || !member || !delegate)
        rc = kMissingMethod;
      else if (!(resolve = find_assembly(w, assembly)))
        rc = kMissingMethod;
      else
        rc = 0;
    }
    if (resolve) {
      rc = resolve(type, member, delegate);
      if (rc != 0) *delegate = nullptr;
    }
    log_line([&] {
      return "create_delegate " + text(assembly) + " " + text(type) + " " + text(member) + " " + std::to_string(rc);
    });
    return rc;
  });
}
#endif

#ifndef STANDIN_NO_SHUTDOWN
WRAP_EXPORT int32_t coreclr_wrap_shutdown() {
  Wrap& w = wrap();
  int32_t rc;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    rc = w.initialized ? env_code("ZORVIK_STANDIN_SHUTDOWN_RESULT", 0) : kFail;
    w.initialized = false;
  }
  log_line([&] { return "shutdown " + std::to_string(rc); });
  return rc;
}
#endif

#ifndef STANDIN_NO_IS_DOMAIN_INITIALIZED
WRAP_EXPORT int32_t coreclr_wrap_is_domain_initialized() {
  Wrap& w = wrap();
  int32_t rc;
  {
    std::lock_guard<std::mutex> lock(w.mu);
    rc = w.initialized ? 1 : 0;
  }
  log_line([&] { return "is_domain_initialized " + std::to_string(rc); });
  return rc;
}
#endif

// State for the control API of the interop assembly (not part of the wrapper's interface).
WRAP_EXPORT int32_t standin_wrap_domain_info(const char** domain_name, const char** exe_path) {
  Wrap& w = wrap();
  std::lock_guard<std::mutex> lock(w.mu);
  if (!w.recorded) return 0;
  if (domain_name) *domain_name = w.domain_name.c_str();
  if (exe_path) *exe_path = w.exe_path.c_str();
  return 1;
}

WRAP_EXPORT void standin_wrap_domain_properties(void (*sink)(void* ctx, const char* key, const char* value),
                                                void* ctx) {
  std::vector<std::pair<std::string, std::string>> copy;
  {
    Wrap& w = wrap();
    std::lock_guard<std::mutex> lock(w.mu);
    copy = w.properties;
  }
  for (const auto& [k, v] : copy) sink(ctx, k.c_str(), v.c_str());
}

#ifndef STANDIN_NO_INITIALIZE
static_assert(std::is_same_v<decltype(&coreclr_wrap_initialize), zorvik::CoreClrWrapInitialize>);
#endif
#ifndef STANDIN_NO_CREATE_DELEGATE
static_assert(std::is_same_v<decltype(&coreclr_wrap_create_delegate), zorvik::CoreClrWrapCreateDelegate>);
#endif
#ifndef STANDIN_NO_SHUTDOWN
static_assert(std::is_same_v<decltype(&coreclr_wrap_shutdown), zorvik::CoreClrWrapShutdown>);
#endif
#ifndef STANDIN_NO_LOAD
static_assert(std::is_same_v<decltype(&coreclr_wrap_load), zorvik::CoreClrWrapLoad>);
#endif
#ifndef STANDIN_NO_IS_DOMAIN_INITIALIZED
static_assert(std::is_same_v<decltype(&coreclr_wrap_is_domain_initialized), zorvik::CoreClrWrapIsDomainInitialized>);
#endif
