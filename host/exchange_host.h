// Bridge host of "Zorvik.WrpGen.Interop.ExchangeHost": type names, callback registration,
// service initialisation, handle release and boxing.
#pragma once

#include <string>

#include "abi/bridge_abi.h"

namespace zorvik {

// A forward declaration is enough, since only a reference appears in this header.
class HostEnvironment;

// The forwarding methods call through their slot without a null test, so initialize must have
// returned true before any of them is used. They are const because they change only the managed
// side, not the table.
class ExchangeHost {
 public:
  static constexpr const char* kTypeName = "Zorvik.WrpGen.Interop.ExchangeHost";

  // Does not bind anything: before initialize the returned object has null slots.
  static ExchangeHost& get_instance() { return instance_; }

  // Binds the 15 delegates of the assembly; false at the first missing one.
  bool initialize(const char* assembly_name);
  // `slot` is the address of one of the pointers below, viewed as void**. A non-zero code from the
  // environment gives false and replaces error_msg_.
  bool set_method_ptr(const HostEnvironment& environment, const char* member_name, void** slot);

  const char* get_assembly_name() const { return assembly_name_; }
  // Empty after a successful initialize, which clears it first.
  const std::string& error_msg() const { return error_msg_; }

  std::u16string* get_type_name(ClrHandle handle) const { return get_type_name_(handle); }
  void set_exception_callback(ExceptionCallback cb) const { set_exception_callback_(cb); }
  void set_catch_and_clear_error_callback(CatchAndClearCallback cb) const { set_catch_and_clear_error_callback_(cb); }
  // Goes to the managed "SetU16StrBuilderCallback", despite the different name here.
  void set_u16_bytes_builder_callback(U16BufferBuilder cb) const { set_u16_str_builder_callback_(cb); }
  void set_py_str_builder_callback(PyStrBuilder cb) const { set_py_str_builder_callback_(cb); }
  // Takes the same callback type as set_py_str_builder_callback, so the compiler does not notice
  // if the two are swapped.
  void set_py_unraisable_str_builder(PyStrBuilder cb) const { set_py_unraisable_str_builder_callback_(cb); }
  void set_py_bytes_builder_callback(PyBytesBuilder cb) const { set_py_bytes_builder_callback_(cb); }
  void set_py_obj_api_callbacks(CallbackTable table) const { set_py_obj_api_callbacks_(table); }
  void set_py_static_callbacks(CallbackTableSet tables) const { set_py_static_callbacks_(tables); }
  void set_py_generic_callbacks(CallbackTableSet tables) const { set_py_generic_callbacks_(tables); }
  void free_pending_args(VariantArg* args, int32_t count) const { free_pending_args_(args, count); }
  void free_instance(ClrHandle handle) const { free_instance_(handle); }
  // Ends in the same managed method as free_instance, because initialize binds both slots to
  // "FreeInstance".
  void free_struct(ClrHandle handle) const { free_struct_(handle); }
  void init_services() const { init_services_(); }
  ClrHandle box_stc_target(ClrHandle handle) const { return box_stc_target_(handle); }

  ExchangeHost(const ExchangeHost&) = delete;
  ExchangeHost& operator=(const ExchangeHost&) = delete;

 private:
  // constexpr so that instance_ can be constant-initialised, and private so that no second table
  // can be made outside the class.
  constexpr ExchangeHost() = default;
  static ExchangeHost instance_;  // constant-initialised: no guard on the release path

  DlgGetTypeName get_type_name_ = nullptr;
  DlgSetExceptionCallback set_exception_callback_ = nullptr;
  DlgSetCatchAndClearErrorCallback set_catch_and_clear_error_callback_ = nullptr;
  DlgSetU16StrBuilderCallback set_u16_str_builder_callback_ = nullptr;
  DlgSetPyStrBuilderCallback set_py_str_builder_callback_ = nullptr;
  DlgSetPyUnraisableStrBuilderCallback set_py_unraisable_str_builder_callback_ = nullptr;
  DlgSetPyBytesBuilderCallback set_py_bytes_builder_callback_ = nullptr;
  DlgSetPyObjApiCallbacks set_py_obj_api_callbacks_ = nullptr;
  DlgSetPyStaticCallbacks set_py_static_callbacks_ = nullptr;
  DlgSetPyGenericCallbacks set_py_generic_callbacks_ = nullptr;
  DlgFreePendingArgs free_pending_args_ = nullptr;
  DlgFreeInstance free_instance_ = nullptr;
  DlgFreeInstance free_struct_ = nullptr;
  DlgInitServices init_services_ = nullptr;
  DlgBoxStcTarget box_stc_target_ = nullptr;
  // Borrowed from the caller of initialize, not copied.
  const char* assembly_name_ = nullptr;
  std::string error_msg_;
};

}  // namespace zorvik
