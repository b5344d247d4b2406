#pragma once

#include <cstdint>
#include <string>

#include "host/netcore_version.h"

namespace zorvik {

// "a.b" into {"a", "b"}; false unless there is exactly one ".".
bool split(const std::string& text, std::string (&parts)[2]);

// Decimal digits only, fitting a 32-bit signed integer.
bool try_parse_int(const std::string& text, int32_t& value);

// "netcore<major>.<minor>" into a version.
bool try_parse(const std::string& name, NetcoreVersion& version);

}  // namespace zorvik
