#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

// The binding message of a host whose delegate could not be created.
std::string missing_method_error_message(const char* assembly_name, const char* type_name, const char* member_name,
                                         int32_t code);

}  // namespace zorvik
