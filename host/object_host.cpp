/*
 * Builds the process-wide object that forwards to the managed object operations. The first
 * get_instance() runs the constructor, which takes the assembly name from ExchangeHost and then
 * asks HostEnvironment for one delegate after another, each written into its own slot. The
 * environment has to be started before that, since instance() is called here without start-up
 * arguments.
 */
#include "host/object_host.h"

#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"

namespace zorvik {

ObjectHost& ObjectHost::get_instance() {
  static ObjectHost host;
  return host;
}

bool ObjectHost::set_method_ptr(const HostEnvironment& environment, const char* member_name, void** slot) {
  const int32_t code = environment.try_create_delegate(assembly_name_, kTypeName, member_name, slot);
  if (code == 0) return true;
  error_msg_ = missing_method_error_message(assembly_name_, kTypeName, member_name, code);
  not_valid_ = true;
  return false;
}

ObjectHost::ObjectHost() : assembly_name_(ExchangeHost::get_instance().get_assembly_name()) {
  const HostEnvironment& env = HostEnvironment::instance();
  // The && chain stops at the first refusal, so error_msg_ names that member and the later slots
  // stay null.
  set_method_ptr(env, "ToStringOfObj", slot_of(to_string_of_obj_)) &&
      set_method_ptr(env, "ToStringOfStc", slot_of(to_string_of_stc_)) &&
      set_method_ptr(env, "GetHashOfObj", slot_of(get_hash_of_obj_)) &&
      set_method_ptr(env, "GetHashOfStc", slot_of(get_hash_of_stc_)) &&
      set_method_ptr(env, "IsEqualsOfObj", slot_of(is_equals_of_obj_)) &&
      set_method_ptr(env, "IsEqualsOfStc", slot_of(is_equals_of_stc_)) &&
      set_method_ptr(env, "IsTypeOf", slot_of(is_type_of_)) &&
      set_method_ptr(env, "GetTypeName", slot_of(get_type_name_)) &&
      set_method_ptr(env, "GetObjType", slot_of(get_obj_type_)) &&
      set_method_ptr(env, "GetStcType", slot_of(get_stc_type_)) && set_method_ptr(env, "Dispose", slot_of(dispose_));
}

}  // namespace zorvik
