// Bridge host of "Zorvik.WrpGen.Interop.ObjectHost": string form, hash, equality, type and
// disposal of the object behind a handle.
#pragma once

#include <string>

#include "abi/bridge_abi.h"

namespace zorvik {

class HostEnvironment;

// The calls below go straight through the delegate slots, so is_not_valid() has to be false before
// they are used: after a failed binding the slots behind the failed one are still null.
class ObjectHost {
 public:
  static constexpr const char* kTypeName = "Zorvik.WrpGen.Interop.ObjectHost";

  // The singleton; the first call binds the 11 delegates.
  static ObjectHost& get_instance();

  // Asks the environment for one member of kTypeName and passes slot on to receive its address. A
  // nonzero code marks the host invalid, stores the message and gives false.
  bool set_method_ptr(const HostEnvironment& environment, const char* member_name, void** slot);
  bool is_not_valid() const { return not_valid_; }
  const std::string& error_msg() const { return error_msg_; }

  int32_t to_string_of_obj(ClrHandle handle, PyObjectPtr* result) const { return to_string_of_obj_(handle, result); }
  int32_t to_string_of_stc(ClrHandle handle, PyObjectPtr* result) const { return to_string_of_stc_(handle, result); }
  int32_t get_hash_code_of_obj(ClrHandle handle) const { return get_hash_of_obj_(handle); }
  int32_t get_hash_code_of_stc(ClrHandle handle) const { return get_hash_of_stc_(handle); }
  bool equals_of_obj(ClrHandle handle, const VariantArg* other) const { return is_equals_of_obj_(handle, other); }
  bool equals_of_stc(ClrHandle handle, const VariantArg* other) const { return is_equals_of_stc_(handle, other); }
  bool is_type_of(ClrHandle handle, const VariantArg* type) const { return is_type_of_(handle, type); }
  int32_t get_type_name(const VariantArg* value, std::u16string** result) const {
    return get_type_name_(value, result);
  }
  int32_t get_obj_type(ClrHandle handle, ClrHandle* result) const { return get_obj_type_(handle, result); }
  int32_t get_stc_type(ClrHandle handle, ClrHandle* result) const { return get_stc_type_(handle, result); }
  void dispose(ClrHandle handle) const { dispose_(handle); }

  ObjectHost(const ObjectHost&) = delete;
  ObjectHost& operator=(const ObjectHost&) = delete;

 private:
  ObjectHost();

  // The constructor fills these through slot_of; they are null until then.
  DlgToStringOf to_string_of_obj_ = nullptr;
  DlgToStringOf to_string_of_stc_ = nullptr;
  DlgGetHashOf get_hash_of_obj_ = nullptr;
  DlgGetHashOf get_hash_of_stc_ = nullptr;
  DlgIsEqualsOf is_equals_of_obj_ = nullptr;
  DlgIsEqualsOf is_equals_of_stc_ = nullptr;
  DlgIsTypeOf is_type_of_ = nullptr;
  DlgObjGetTypeName get_type_name_ = nullptr;
  DlgGetType get_obj_type_ = nullptr;
  DlgGetType get_stc_type_ = nullptr;
  DlgDispose dispose_ = nullptr;
  // Borrowed from ExchangeHost, not copied, so the text has to outlive this host.
  const char* assembly_name_ = nullptr;
  // Nothing sets this back to false, so one failed binding spoils the host for the rest of the
  // process.
  bool not_valid_ = false;
  // Message of the latest failed binding, empty while there is none.
  std::string error_msg_;
};

}  // namespace zorvik
