/*
 * Starts the .NET host for the module import and reports failure as a Python exception.
 * initialize_clr_host wraps start, which sets up the host environment, binds the ExchangeHost,
 * registers the callbacks, initialises the services and last checks the ObjectHost. The order
 * matters: the callbacks are in place before init_services runs.
 */
#include "core/startup/clr_host_start.h"

#include <Python.h>

#include <exception>

#include "core/convert/string_builders.h"
#include "core/py/errors.h"
#include "core/startup/callback_tables.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/object_host.h"

namespace zorvik {
namespace {

// To is named by the caller and From deduced; the cast hides a mismatch, so the function's real
// signature must agree with To.
template <typename To, typename From>
To callback(From fn) {
  return reinterpret_cast<To>(fn);
}

int start(const std::string& host_arg, const char* assembly_name, bool debug, const std::string& prefix,
          const std::string& module_name) {
  HostEnvironment::instance(host_arg.c_str(), debug, prefix.c_str(), module_name.c_str(), nullptr, nullptr);

  ExchangeHost& exchange = ExchangeHost::get_instance();
  if (!exchange.initialize(assembly_name)) {
    PyErr_SetString(PyExc_TypeError, exchange.error_msg().c_str());
    return -1;
  }
  exchange.set_exception_callback(&on_clr_exception);
  exchange.set_catch_and_clear_error_callback(&fn_catch_and_clear_py_error);
  exchange.set_u16_bytes_builder_callback(&fn_create_u16_buffer);
  exchange.set_py_str_builder_callback(callback<PyStrBuilder>(&fn_conv_clr_string_to_py_string));
  exchange.set_py_unraisable_str_builder(callback<PyStrBuilder>(&fn_conv_clr_string_to_py_unraisable));
  exchange.set_py_obj_api_callbacks(m_py_obj_api_callbacks);
  exchange.set_py_static_callbacks(get_all_py_wrapper_callbacks());
  exchange.set_py_generic_callbacks(get_all_pygn_generic_callbacks());
  exchange.set_py_bytes_builder_callback(callback<PyBytesBuilder>(&fn_conv_clr_bytes_to_py_bytes));
  exchange.init_services();
  // init_services gives no result that is used here, so a failure shows only as a pending Python
  // exception.
  if (PyErr_Occurred()) return -1;

  const ObjectHost& objects = ObjectHost::get_instance();
  if (objects.is_not_valid()) {
    PyErr_SetString(PyExc_TypeError, objects.error_msg().c_str());
    return -1;
  }
  return 0;
}

}  // namespace

int initialize_clr_host(std::string host_arg, const char* assembly_name, bool debug, std::string prefix,
                        std::string module_name) {
  // No C++ exception may unwind into the Python C API, so both handlers turn one into ImportError.
  try {
    return start(host_arg, assembly_name, debug, prefix, module_name);
  } catch (const std::exception& e) {
    PyErr_SetString(PyExc_ImportError, e.what());
  } catch (...) {
    PyErr_SetString(PyExc_ImportError, "unknown error while starting the CLR host");
  }
  return -1;
}

}  // namespace zorvik
