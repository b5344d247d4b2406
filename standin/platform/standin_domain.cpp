// The domain as recorded by the stand-in wrapper library, found among the loaded objects.
#include "standin/platform/standin_control.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace {

using DomainInfo = int32_t (*)(const char** domain_name, const char** exe_path);
using DomainProperties = void (*)(standin_pair_sink sink, void* ctx);

// Both pointers stay null until visit() resolves them, so a null info tells the callers that no
// wrapper answered.
struct Found {
  DomainInfo info = nullptr;
  DomainProperties properties = nullptr;
};

// Compares only the part after the last slash, so the directory does not matter but the file name
// must match exactly.
bool is_wrapper_file(const char* path) {
  const char* base = std::strrchr(path, '/');
  base = base ? base + 1 : path;
  return std::strcmp(base, "libzorvik.embed.coreclrwrap.so") == 0 ||
         std::strcmp(base, "libzorvik.embed.coreclrwrap.debug.so") == 0;
}

// Callback for dl_iterate_phdr: zero moves on to the next loaded object, and non-zero ends the
// walk once one wrapper file supplies both functions.
int visit(struct dl_phdr_info* info, size_t, void* data) {
  auto* found = static_cast<Found*>(data);
  // The main program is usually listed with an empty name, which must not reach dlopen.
  if (!info->dlpi_name || !*info->dlpi_name || !is_wrapper_file(info->dlpi_name)) return 0;
  // RTLD_NOLOAD yields a handle only for a library already in the process, so the lookup cannot
  // load a second wrapper with no recorded domain.
  void* lib = dlopen(info->dlpi_name, RTLD_NOW | RTLD_NOLOAD);
  if (!lib) return 0;
  found->info = reinterpret_cast<DomainInfo>(dlsym(lib, "standin_wrap_domain_info"));
  found->properties = reinterpret_cast<DomainProperties>(dlsym(lib, "standin_wrap_domain_properties"));
  dlclose(lib);  // only drops the reference taken above; the library stays loaded
  return found->info && found->properties ? 1 : 0;
}

Found find_wrapper() {
  Found found;
  dl_iterate_phdr(visit, &found);
  return found;
}

}  // namespace

extern "C" {

int32_t standin_domain_properties(standin_pair_sink sink, void* ctx) {
  Found w = find_wrapper();
  const char* name = nullptr;
  const char* exe = nullptr;
  if (!w.info || !w.info(&name, &exe)) return 0;
  w.properties(sink, ctx);
  return 1;
}

// Hands on the wrapper's own pointer without copying it. Null means no wrapper was found or its
// info function answered zero.
const char* standin_domain_name(void) {
  Found w = find_wrapper();
  const char* name = nullptr;
  const char* exe = nullptr;
  if (!w.info || !w.info(&name, &exe)) return nullptr;
  return name;
}

}  // extern "C"
