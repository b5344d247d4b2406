// Runs host start commands in a fresh process; the runtime host is a process singleton.
//
//   host_start_runner COMMAND...
//
// Commands, run in order:
//   start[:PREFIX]        HostEnvironment::instance with real arguments (prefix default "zorvik")
//   start_debug           the same with the debug flag set
//   instance              HostEnvironment::instance() with null arguments
//   shutdown              try_shutdown_default_app_domain() on the started host
//   preload:PATH          dlopen PATH, as another module of the process would
//   other_domain:PATH|APPS  preload PATH and create the domain with the APP_PATHS APPS, through its
//                         coreclr_wrap_load (when exported, with the libcoreclr.so beside PATH) and
//                         coreclr_wrap_initialize
//   exchange              ExchangeHost::initialize("WrpInterop.Zorvik.Gis")
//   object                ObjectHost::get_instance()
//
// Every command prints "@ > COMMAND" before it runs and "@ ..." result lines after it; the host's
// trace lines come in between. "@ exit" is printed when main returns (the exit shutdown follows).
#include <dlfcn.h>

#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>

#include "host/core_clr_init_exception.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/object_host.h"

using zorvik::HostEnvironment;

namespace {

const char kAssembly[] = "WrpInterop.Zorvik.Gis";
const void* g_first_host = nullptr;
const void* g_first_object_host = nullptr;

void say(const std::string& line) {
  std::fputs(("@ " + line + "\n").c_str(), stdout);
  std::fflush(stdout);
}

template <typename Fn>
void guarded(const std::string& what, Fn&& fn) {
  try {
    fn();
  } catch (const zorvik::CoreClrInitException& e) {
    say(what + " threw CoreClrInitException: " + e.what());
  } catch (const std::logic_error& e) {
    say(what + " threw logic_error: " + e.what());
  } catch (const std::runtime_error& e) {
    say(what + " threw runtime_error: " + e.what());
  } catch (const std::exception& e) {
    say(what + " threw exception: " + e.what());
  }
}

void report_host(const std::string& what, const HostEnvironment& host) {
  if (!g_first_host) g_first_host = &host;
  say(what + " ok same=" + std::to_string(g_first_host == &host));
  say("exe " + host.exe_path());
  say("runtime " + host.runtime_folder());
  say("apps " + host.app_folders());
  say("domain_ready " + std::to_string(host.is_domain_ready()));
}

void* preload(const std::string& path) {
  void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_GLOBAL);
  say(std::string("preload ") + (handle ? "ok" : "failed"));
  return handle;
}

void run(const std::string& command) {
  const std::size_t colon = command.find(':');
  const std::string name = command.substr(0, colon);
  const std::string arg = colon == std::string::npos ? std::string() : command.substr(colon + 1);
  if (name == "start" || name == "start_debug") {
    const std::string prefix = arg.empty() ? "zorvik" : arg;
    guarded(name, [&] {
      report_host(name,
                  HostEnvironment::instance("runner", name == "start_debug", prefix.c_str(), "gis", nullptr, nullptr));
    });
  } else if (name == "instance") {
    guarded(name, [&] { report_host(name, HostEnvironment::instance()); });
  } else if (name == "shutdown") {
    guarded(name, [&] {
      HostEnvironment& host = HostEnvironment::instance();
      const int rc = host.try_shutdown_default_app_domain();
      say("shutdown " + std::to_string(rc) + " domain_ready " + std::to_string(host.is_domain_ready()));
    });
  } else if (name == "preload") {
    preload(arg);
  } else if (name == "other_domain") {
    const std::size_t bar = arg.find('|');
    const std::string path = arg.substr(0, bar);
    const std::string apps = bar == std::string::npos ? std::string() : arg.substr(bar + 1);
    void* handle = preload(path);
    auto load = handle ? reinterpret_cast<zorvik::CoreClrWrapLoad>(dlsym(handle, "coreclr_wrap_load")) : nullptr;
    auto init =
        handle ? reinterpret_cast<zorvik::CoreClrWrapInitialize>(dlsym(handle, "coreclr_wrap_initialize")) : nullptr;
    if (load) load((path.substr(0, path.rfind('/')) + "/libcoreclr.so").c_str());
    const char* keys[] = {"APP_PATHS"};
    const char* values[] = {apps.c_str()};
    if (init) say("other_domain " + std::to_string(init("/other/exe", "OtherDomain", 1, keys, values)));
  } else if (name == "exchange") {
    guarded(name, [&] {
      zorvik::ExchangeHost& exchange = zorvik::ExchangeHost::get_instance();
      const bool ok = exchange.initialize(kAssembly);
      say(std::string("exchange ") + (ok ? "true" : "false") +
          " assembly_same=" + std::to_string(exchange.get_assembly_name() == kAssembly));
      say("exchange_msg " + exchange.error_msg());
    });
  } else if (name == "object") {
    guarded(name, [&] {
      const zorvik::ObjectHost& objects = zorvik::ObjectHost::get_instance();
      if (!g_first_object_host) g_first_object_host = &objects;
      say(std::string("object ") + (objects.is_not_valid() ? "not_valid" : "valid") +
          " same=" + std::to_string(g_first_object_host == &objects));
      say("object_msg " + objects.error_msg());
    });
  } else {
    say("unknown command " + command);
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    say(std::string("> ") + argv[i]);
    run(argv[i]);
  }
  say("exit");
  return 0;
}
