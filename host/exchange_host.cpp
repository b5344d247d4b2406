/*
 * Fills a table of function pointers into one managed type, so that later calls go straight
 * through them. Binding asks the shared HostEnvironment for each delegate by name and stops at the
 * first failure, leaving a message for the caller.
 */
#include "host/exchange_host.h"

#include "host/host_environment.h"
#include "host/utils.h"

namespace zorvik {

// constinit makes the compiler reject any run-time initialisation, so the object exists before
// dynamic initialisers run.
constinit ExchangeHost ExchangeHost::instance_;

bool ExchangeHost::set_method_ptr(const HostEnvironment& environment, const char* member_name, void** slot) {
  const int32_t code = environment.try_create_delegate(assembly_name_, kTypeName, member_name, slot);
  if (code == 0) return true;
  error_msg_ = missing_method_error_message(assembly_name_, kTypeName, member_name, code);
  return false;
}

bool ExchangeHost::initialize(const char* assembly_name) {
  // Only the pointer is kept, so the string must outlive its use here and in get_assembly_name.
  assembly_name_ = assembly_name;
  error_msg_.clear();
  const HostEnvironment& env = HostEnvironment::instance();
  // The chain short-circuits: after a failure, earlier slots are bound, later ones keep their
  // previous value, and error_msg_ describes the member that failed.
  return set_method_ptr(env, "GetTypeName", slot_of(get_type_name_)) &&
         set_method_ptr(env, "SetExceptionCallback", slot_of(set_exception_callback_)) &&
         set_method_ptr(env, "SetCatchAndClearErrorCallback", slot_of(set_catch_and_clear_error_callback_)) &&
         set_method_ptr(env, "SetU16StrBuilderCallback", slot_of(set_u16_str_builder_callback_)) &&
         set_method_ptr(env, "SetPyUnraisableStrBuilderCallback", slot_of(set_py_unraisable_str_builder_callback_)) &&
         set_method_ptr(env, "SetPyStrBuilderCallback", slot_of(set_py_str_builder_callback_)) &&
         set_method_ptr(env, "SetPyBytesBuilderCallback", slot_of(set_py_bytes_builder_callback_)) &&
         set_method_ptr(env, "SetPyObjApiCallbacks", slot_of(set_py_obj_api_callbacks_)) &&
         set_method_ptr(env, "SetPyStaticCallbacks", slot_of(set_py_static_callbacks_)) &&
         set_method_ptr(env, "SetPyGenericCallbacks", slot_of(set_py_generic_callbacks_)) &&
         set_method_ptr(env, "FreePendingArgs", slot_of(free_pending_args_)) &&
         set_method_ptr(env, "FreeInstance", slot_of(free_instance_)) &&
         set_method_ptr(env, "FreeInstance", slot_of(free_struct_)) &&
         set_method_ptr(env, "InitServices", slot_of(init_services_)) &&
         set_method_ptr(env, "BoxStcTarget", slot_of(box_stc_target_));
}

}  // namespace zorvik
