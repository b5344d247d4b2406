// The runtime host: finds the runtime and the application folders, loads the runtime wrapper
// library once per process, creates or joins the default application domain and creates delegates.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "abi/bridge_abi.h"
#include "host/dynamic_library.h"

namespace zorvik {

extern const char* const ZorvikDomainName;

class HostEnvironment {
 public:
  // The singleton, started on the first call that finds it not started. Every caller but the
  // start-up passes null strings and relies on the host being started already.
  static HostEnvironment& instance(const char* host_arg = nullptr, bool debug = false, const char* prefix = nullptr,
                                   const char* module_name = nullptr, const char* runtime_folder = nullptr,
                                   const char* assembly_folder = nullptr);

  void initialize(const char* host_arg, bool debug, const char* prefix, const char* module_name,
                  const char* runtime_folder, const char* assembly_folder);
  int create_default_app_domain();
  int try_shutdown_default_app_domain();
  int32_t try_create_delegate(const char* assembly_name, const char* type_name, const char* member_name,
                              void** delegate) const {
    return coreclr_wrap_create_delegate_(assembly_name, type_name, member_name, delegate);
  }

  const char* get_libcoreclr_wrap_name() const;
  static void complete_app_folders(std::vector<std::string>& folders, const std::string& runtime_folder);

  const std::string& exe_path() const { return exe_path_; }
  const std::string& runtime_folder() const { return runtime_folder_; }
  const std::string& app_folders() const { return app_folders_; }
  bool is_domain_ready() const { return domain_ready_; }

  HostEnvironment(const HostEnvironment&) = delete;
  HostEnvironment& operator=(const HostEnvironment&) = delete;

 private:
  HostEnvironment() = default;
  ~HostEnvironment();

  void start(const char* host_arg, bool debug, const char* prefix, const char* module_name, const char* runtime_folder,
             const char* assembly_folder);
  template <typename Fn>
  void resolve(Fn& field, const char* name);

  std::string exe_path_;
  std::string runtime_folder_;
  std::string app_folders_;
  DynamicLibrary library_;
  CoreClrWrapInitialize coreclr_wrap_initialize_ = nullptr;
  CoreClrWrapCreateDelegate coreclr_wrap_create_delegate_ = nullptr;
  CoreClrWrapShutdown coreclr_wrap_shutdown_ = nullptr;
  CoreClrWrapIsDomainInitialized coreclr_wrap_is_domain_initialized_ = nullptr;
  bool domain_ready_ = false;
  bool debug_ = false;
  bool started_ = false;
  // Text of a start that failed after the wrapper library was loaded; such a host never starts.
  std::string failure_;
};

}  // namespace zorvik
