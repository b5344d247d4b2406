/*
 * Resolves the named .NET delegates of an interop type into a host's slot array and turns failures
 * into host states. A failed lookup is recorded in the binder rather than returned by bind, and
 * validity queries later copy its message out. A chain of such queries folds into one PyHostState,
 * returned by value or kept behind the caller's pointer.
 */
#include "core/families/delegate_host.h"

#include <deque>

#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"

namespace zorvik {

PyWrpHostBinder::PyWrpHostBinder(const char* type_name)
    : type_name_(type_name), assembly_name_(ExchangeHost::get_instance().get_assembly_name()) {}

bool PyWrpHostBinder::set_method_ptr(const HostEnvironment& environment, const char* member, void** slot) {
  const int32_t code = environment.try_create_delegate(assembly_name_, type_name_, member, slot);
  if (code == 0) return true;
  error_msg_ = missing_method_error_message(assembly_name_, type_name_, member, code);
  not_valid_ = true;
  return false;
}

void PyWrpHostBinder::bind(void** slots, const char* const* names, size_t count) {
  const HostEnvironment& environment = HostEnvironment::instance();
  for (size_t i = 0; i < count; ++i)
    if (!set_method_ptr(environment, names[i], &slots[i])) return;
}

bool fn_binder_is_not_valid(const PyWrpHostBinder& host, std::string& message) {
  if (!host.is_not_valid()) return false;
  message = host.error_msg();
  return true;
}

namespace {

// The first failing query decides; a failure of any query but the first also sets the
// referenced-type flag.
PyHostState build_state(const PyWrpValidityQuery* chain, size_t count) {
  PyHostState state;
  for (size_t i = 0; i < count; ++i) {
    if (chain[i](state.message)) {
      state.not_valid = true;
      // With three queries where chain[1] fails, i is 1, so the flag is set, the message is the
      // one chain[1] wrote, and chain[2] is not called.
      state.referenced_not_initialized = i != 0;
      break;
    }
  }
  return state;
}

}  // namespace

PyHostState fn_build_aggregate_host_state(std::initializer_list<PyWrpValidityQuery> chain) {
  return build_state(chain.begin(), chain.size());
}

const PyHostState& fn_build_host_state(const PyHostState*& built, const PyWrpValidityQuery* chain, size_t count) {
  // push_back on a deque leaves references to existing elements valid, so pointers stored by
  // earlier calls survive; a vector could reallocate and leave them dangling.
  static std::deque<PyHostState> states;  // stable addresses
  states.push_back(build_state(chain, count));
  built = &states.back();
  return *built;
}

}  // namespace zorvik
