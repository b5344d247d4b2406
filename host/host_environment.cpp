/*
 * Starts the .NET runtime through a wrapper library and hands out one shared host object. Starting
 * picks the runtime and assembly folders, loads the wrapper, binds its entry points and then, if
 * this host was the first to load it, creates the application domain; otherwise it adopts the
 * domain state that the wrapper reports. The order is fixed, since creating the domain needs both
 * the folders and the bound functions. Failures travel as exceptions, and shutdown happens when
 * the host object is destroyed.
 */
#include "host/host_environment.h"

#include <exception>
#include <stdexcept>

#include "host/core_clr_init_exception.h"
#include "host/host_trace.h"
#include "host/pal.nix.h"

namespace zorvik {

const char* const ZorvikDomainName = "ZorvikCLRHostDomain";

namespace {

constexpr const char kWrapName[] = "libzorvik.embed.coreclrwrap.so";
constexpr const char kWrapDebugName[] = "libzorvik.embed.coreclrwrap.debug.so";
constexpr const char kCoreClrName[] = "libcoreclr.so";
constexpr const char kNetcoreDirVar[] = "NETCORE_WRAPPER_NETCORE_DIR";
constexpr const char kAssemblyDirVar[] = "NETCORE_WRAPPER_ASSEMBLY_DIR";

// The underscore is added even without a prefix: "X" with "APP" gives "X_APP", and with null gives
// "X_".
std::string prefixed_variable(const char* stem, const char* prefix) {
  std::string name = stem;
  name += '_';
  name += prefix ? prefix : "";
  return name;
}

}  // namespace

HostEnvironment& HostEnvironment::instance(const char* host_arg, bool debug, const char* prefix,
                                           const char* module_name, const char* runtime_folder,
                                           const char* assembly_folder) {
  static HostEnvironment host;
  // Once started, the arguments of later calls are ignored.
  if (host.started_) return host;
  if (!host.failure_.empty()) throw std::runtime_error(host.failure_);
  try {
    host.start(host_arg, debug, prefix, module_name, runtime_folder, assembly_folder);
  } catch (const std::exception& e) {
    // A failure before the library is loaded can be retried with other arguments. Afterwards it is
    // final and rethrown by each later call: a second attempt would find the library already
    // present, take it for someone else's, and skip loading the runtime and creating the domain.
    if (host.library_.handle()) host.failure_ = e.what();
    throw;
  }
  return host;
}

void HostEnvironment::start(const char* host_arg, bool debug, const char* prefix, const char* module_name,
                            const char* runtime_folder, const char* assembly_folder) {
  trace::initialize();
  initialize(host_arg, debug, prefix, module_name, runtime_folder, assembly_folder);
  if (library_.is_first_load()) {
    create_default_app_domain();
  } else {
    domain_ready_ = coreclr_wrap_is_domain_initialized_() != 0;
  }
  started_ = true;
}

// Runs before the members are destroyed, so library_ and the bound shutdown function can still be
// used.
HostEnvironment::~HostEnvironment() { try_shutdown_default_app_domain(); }

template <typename Fn>
void HostEnvironment::resolve(Fn& field, const char* name) {
  // Both tests come before the assignment, so a failed lookup leaves `field` unchanged.
  if (!library_.handle()) throw std::logic_error("Library was not opened!");
  void* symbol = library_.get_symbol(name);
  if (!symbol) throw std::runtime_error(std::string("No such symbol: ") + name);
  field = reinterpret_cast<Fn>(symbol);
}

void HostEnvironment::initialize(const char* /*host_arg*/, bool debug, const char* prefix, const char* /*module_name*/,
                                 const char* runtime_folder, const char* assembly_folder) {
  trace::info("Initializing .NET Core host...");
  exe_path_ = pal::get_entry_point_exe();
  const std::string exe_folder = pal::path_get_directory(exe_path_);
  debug_ = debug;
  const std::string wrap_name = get_libcoreclr_wrap_name();

  std::string value;
  // An explicit folder wins over the environment variable, which wins over the executable's
  // folder. That last one also serves when the variable is set but yields no matching path.
  if (runtime_folder) {
    runtime_folder_ = runtime_folder;
  } else if (pal::getenv(prefixed_variable(kNetcoreDirVar, prefix).c_str(), value)) {
    if (!pal::get_major_netcore_path(value, kWrapName, runtime_folder_)) runtime_folder_ = exe_folder;
  } else {
    runtime_folder_ = exe_folder;
  }
  trace::info("NETCORE_DIR: '%s'", runtime_folder_.c_str());

  std::vector<std::string> folders;
  if (assembly_folder) {
    folders.push_back(assembly_folder);
  } else if (pal::getenv(prefixed_variable(kAssemblyDirVar, prefix).c_str(), value)) {
    pal::get_app_folders(value, debug, folders);
  } else {
    folders.push_back(exe_folder);
  }
  // The runtime folder always belongs to the search list, whichever source supplied the others.
  complete_app_folders(folders, runtime_folder_);
  app_folders_ = pal::join(folders, ':', false);
  trace::info("PRODUCT_ASSEMBLY_DIR: '%s'", app_folders_.c_str());

  const std::string path = pal::build_path(runtime_folder_, wrap_name);
  trace::verbose("Loading: '%s'", path.c_str());
  library_ = DynamicLibrary::load(path, wrap_name);
  trace::info("wrap dll loaded");
  // Has to follow the assignment above, which does not carry this setting over. It keeps the
  // library mapped, so the function pointers bound below stay valid.
  library_.set_can_free(false);

  resolve(coreclr_wrap_initialize_, "coreclr_wrap_initialize");
  resolve(coreclr_wrap_create_delegate_, "coreclr_wrap_create_delegate");
  resolve(coreclr_wrap_shutdown_, "coreclr_wrap_shutdown");
  resolve(coreclr_wrap_is_domain_initialized_, "coreclr_wrap_is_domain_initialized");

  // Only the first loader points the wrapper at the runtime library; a return of 0 means that this
  // failed.
  if (library_.is_first_load()) {
    CoreClrWrapLoad coreclr_wrap_load = nullptr;
    resolve(coreclr_wrap_load, "coreclr_wrap_load");
    const std::string path2 = pal::build_path(runtime_folder_, kCoreClrName);
    trace::verbose("Loading2: '%s'", path2.c_str());
    if (coreclr_wrap_load(path2.c_str()) == 0) throw std::runtime_error("init coreclr wap");
  }
  trace::info(".NET Core host ready.");
}

// Returns 1 when it created the domain and 0 when one was already there.
int HostEnvironment::create_default_app_domain() {
  if (domain_ready_) return 0;
  trace::info("Creating default AppDomain...");
  trace::verbose("APP_PATH: '%s'", app_folders_.c_str());
  trace::verbose("APP_NI_PATHS: '%s'", app_folders_.c_str());
  trace::verbose("NATIVE_DLL_SEARCH_DIRECTORIES: '%s'", app_folders_.c_str());
  trace::verbose("HOST_EXE_PATH: '%s'", exe_path_.c_str());
  // Keys and values pair up by index, and the count 5 passed below must match both arrays.
  const char* keys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS", "NATIVE_DLL_SEARCH_DIRECTORIES",
                        "AppDomainCompatSwitch"};
  const char* values[] = {"", app_folders_.c_str(), app_folders_.c_str(), app_folders_.c_str(),
                          "UseLatestBehaviorWhenTFMNotSpecified"};
  const int32_t rc = coreclr_wrap_initialize_(exe_path_.c_str(), ZorvikDomainName, 5, keys, values);
  if (rc != 0) throw CoreClrInitException(rc, exe_path_, ZorvikDomainName, 5, keys, values);
  domain_ready_ = true;
  trace::info("Default AppDomain ready.");
  return 1;
}

int HostEnvironment::try_shutdown_default_app_domain() {
  if (!coreclr_wrap_shutdown_ || !domain_ready_) return -1;
  // Cleared before the call, so a second shutdown returns -1 and does not reach the wrapper again.
  domain_ready_ = false;
  // Only the host that loaded the library first may stop the runtime; one that joined an existing
  // runtime leaves it running and returns -1. The wrapper's own result is traced, not returned.
  if (library_.handle() && library_.is_first_load()) {
    trace::info("Shutdowning .NET Core host...");
    const int32_t r = coreclr_wrap_shutdown_();
    trace::info(".NET Core host is down: %d", r);
    return 0;
  }
  return -1;
}

const char* HostEnvironment::get_libcoreclr_wrap_name() const { return debug_ ? kWrapDebugName : kWrapName; }

void HostEnvironment::complete_app_folders(std::vector<std::string>& folders, const std::string& runtime_folder) {
  for (const std::string& folder : folders) {
    // Compared as exact text. {"/app"} with runtime folder "/rt" becomes {"/app", "/rt"}, while a
    // list that already holds "/rt" stays as it is.
    if (folder == runtime_folder) return;
  }
  folders.push_back(runtime_folder);
}

}  // namespace zorvik
