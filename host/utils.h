#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

// The binding message of a host whose delegate could not be created.
std::string missing_method_error_message(const char* assembly_name, const char* type_name, const char* member_name,
                                         int32_t code);

// The address of a delegate slot, as the runtime wrapper library fills it.
template <typename Fn>
void** slot_of(Fn& field) {
  return reinterpret_cast<void**>(&field);
}

}  // namespace zorvik
