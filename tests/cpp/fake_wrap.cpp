// Fake runtime wrapper library for the host start tests; one source, several builds.
//
// Build switches:
//   FAKE_OMIT_INITIALIZE, FAKE_OMIT_CREATE_DELEGATE, FAKE_OMIT_SHUTDOWN,
//   FAKE_OMIT_IS_DOMAIN_INITIALIZED, FAKE_OMIT_LOAD   leave that export out
//   FAKE_LOAD_FAILS                                   coreclr_wrap_load returns 0
//
// Environment, read on each call:
//   FAKE_WRAP_LOG=<file>            appends one line per call (format below)
//   FAKE_WRAP_INIT_RESULT=<n>       result of coreclr_wrap_initialize (default 0: domain created)
//   FAKE_WRAP_FAIL=<m1,m2,...>      member names for which coreclr_wrap_create_delegate fails
//   FAKE_WRAP_FAIL_CODE=<n>         that failure's result (default -2146233069)
//   FAKE_WRAP_SHUTDOWN_RESULT=<n>   result of coreclr_wrap_shutdown (default 0)
//
// Log lines:
//   load <path> <rc>
//   initialize <exe> <domain> <count> <key>='<value>'... <rc>
//   create_delegate <assembly> <type> <member> <rc>
//   is_domain_initialized <rc>
//   shutdown <rc>
//
// Only trivially destructible state: the shutdown runs from the host's static destructor, after
// this library's own destructors may have run.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#define FAKE_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

int g_domain = 0;

void log_line(const std::string& line) {
  const char* path = std::getenv("FAKE_WRAP_LOG");
  if (!path || !*path) return;
  if (FILE* f = std::fopen(path, "a")) {
    std::fprintf(f, "%s\n", line.c_str());
    std::fclose(f);
  }
}

int32_t env_int(const char* name, int32_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? static_cast<int32_t>(std::strtoll(v, nullptr, 0)) : fallback;
}

std::string text(const char* s) { return s ? s : "(null)"; }

[[maybe_unused]] bool listed(const char* names, const char* member) {
  if (!names || !member) return false;
  const std::string list = std::string(",") + names + ",";
  return list.find(std::string(",") + member + ",") != std::string::npos;
}

[[maybe_unused]] void fake_delegate() {}

}  // namespace

#ifndef FAKE_OMIT_LOAD
FAKE_EXPORT int32_t coreclr_wrap_load(const char* libcoreclr_path) {
#ifdef FAKE_LOAD_FAILS
  const int32_t rc = 0;
#else
  const int32_t rc = 1;
#endif
  log_line("load " + text(libcoreclr_path) + " " + std::to_string(rc));
  return rc;
}
#endif

#ifndef FAKE_OMIT_INITIALIZE
FAKE_EXPORT int32_t coreclr_wrap_initialize(const char* exe_path, const char* domain_name, int32_t property_count,
                                            const char** keys, const char** values) {
  const int32_t rc = env_int("FAKE_WRAP_INIT_RESULT", 0);
  if (rc == 0) g_domain = 1;
  std::string line = "initialize " + text(exe_path) + " " + text(domain_name) + " " + std::to_string(property_count);
  for (int32_t i = 0; i < property_count; ++i) line += " " + text(keys[i]) + "='" + text(values[i]) + "'";
  log_line(line + " " + std::to_string(rc));
  return rc;
}
#endif

#ifndef FAKE_OMIT_CREATE_DELEGATE
FAKE_EXPORT int32_t coreclr_wrap_create_delegate(const char* assembly, const char* type, const char* member,
                                                 void** delegate) {
  int32_t rc = 0;
  if (listed(std::getenv("FAKE_WRAP_FAIL"), member)) {
    rc = env_int("FAKE_WRAP_FAIL_CODE", -2146233069);
    *delegate = nullptr;
  } else {
    *delegate = reinterpret_cast<void*>(&fake_delegate);
  }
  log_line("create_delegate " + text(assembly) + " " + text(type) + " " + text(member) + " " + std::to_string(rc));
  return rc;
}
#endif

#ifndef FAKE_OMIT_SHUTDOWN
FAKE_EXPORT int32_t coreclr_wrap_shutdown() {
  const int32_t rc = env_int("FAKE_WRAP_SHUTDOWN_RESULT", 0);
  g_domain = 0;
  log_line("shutdown " + std::to_string(rc));
  return rc;
}
#endif

#ifndef FAKE_OMIT_IS_DOMAIN_INITIALIZED
FAKE_EXPORT int32_t coreclr_wrap_is_domain_initialized() {
  log_line("is_domain_initialized " + std::to_string(g_domain));
  return g_domain;
}
#endif
