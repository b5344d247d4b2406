// Delegate hosts: process-wide singletons that bind, once and in a fixed order, the delegates of one
// interop type, and the aggregate host states built from their validity queries.
//
// Every host is a PyWrpNamedHost<D> (core/families/generic_host.h): a PyWrpDelegateHost<N> whose
// descriptor D gives the interop type name and the N delegate names, with a static get_instance()
// and one const forwarding member per well-known delegate:
//
//   struct gn_dsc_List_62BB5C86 {
//     static constexpr const char* interop = "Zorvik.WrpGen.Generic.SiApiList_62BB5C86";
//     static constexpr const char* names[] = {"SqLength", "Add", ...};
//   };
//   using PyHost_gn_List_62BB5C86 = PyWrpNamedHost<gn_dsc_List_62BB5C86>;
//   ... PyHost_gn_List_62BB5C86::get_instance()->sq_length(handle) ...
//
// Binding stops at the first delegate that cannot be created: the host is then not valid and holds
// the binding message; the later slots stay null. A host is never bound again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "core/object/host_state.h"

namespace zorvik {

class HostEnvironment;

// Shared binding code of every delegate host.
class PyWrpHostBinder {
 public:
  bool is_not_valid() const { return not_valid_; }
  const std::string& error_msg() const { return error_msg_; }
  const char* type_name() const { return type_name_; }

  // Binds `member` of the host's interop type into `slot`; false (host not valid) when it fails.
  bool set_method_ptr(const HostEnvironment& environment, const char* member, void** slot);

 protected:
  explicit PyWrpHostBinder(const char* type_name);
  // Binds names[i] into slots[i] in order, stopping at the first failure.
  void bind(void** slots, const char* const* names, size_t count);

 private:
  const char* type_name_;
  const char* assembly_name_;  // borrowed from ExchangeHost
  bool not_valid_ = false;
  std::string error_msg_;
};

template <size_t N>
class PyWrpDelegateHost : public PyWrpHostBinder {
 public:
  PyWrpDelegateHost(const PyWrpDelegateHost&) = delete;
  PyWrpDelegateHost& operator=(const PyWrpDelegateHost&) = delete;

 protected:
  PyWrpDelegateHost(const char* type_name, const char* const (&names)[N]) : PyWrpHostBinder(type_name) {
    bind(slots_, names, N);
  }
  // The delegate of slot i as the function pointer type Fn.
  template <typename Fn>
  Fn fn(size_t i) const {
    return reinterpret_cast<Fn>(slots_[i]);
  }

 private:
  void* slots_[N] = {};
};

// The validity query of a host or type: true, with the binding message copied, when not valid.
using PyWrpValidityQuery = bool (*)(std::string& message);

// The query of one host type (Host::get_instance() returns a pointer to the singleton).
bool fn_binder_is_not_valid(const PyWrpHostBinder& host, std::string& message);
template <typename Host>
bool fn_host_is_not_valid(std::string& message) {
  return fn_binder_is_not_valid(*Host::get_instance(), message);
}

// An aggregate host state from the type's validity chain: the first failing query decides; a
// failure of any query but the first also sets the referenced-type flag.
PyHostState fn_build_aggregate_host_state(std::initializer_list<PyWrpValidityQuery> chain);

// A type's aggregate host state, built from its validity chain at the first call and kept for the
// life of the process (*built then points to it): later calls read one pointer. Its state
// function keeps the chain, and the pointer where fn_host_state_of finds it:
//   static constexpr auto chain = std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<Host>, ...});
//   return fn_host_state(py_built_host_state<&wrpPy_uafn_<H>_<Name>_get_aggregate_host_state>, chain);
const PyHostState& fn_build_host_state(const PyHostState*& built, const PyWrpValidityQuery* chain, size_t count);
template <size_t N>
inline const PyHostState& fn_host_state(const PyHostState*& built, const std::array<PyWrpValidityQuery, N>& chain) {
  if (built != nullptr) [[likely]]
    return *built;
  return fn_build_host_state(built, chain.data(), N);
}

// A state's validity query: true, with the message copied, when the state is not valid.
inline bool fn_host_state_is_not_valid(const PyHostState& state, std::string& message) {
  if (!state.not_valid) return false;
  message = state.message;
  return true;
}

}  // namespace zorvik
