#pragma once

#include <cstddef>
#include <string>

namespace zorvik {

// Characters from `position`, at most `count` of them, copied up to the first NUL.
std::string cxxaw_substr(const std::string& text, std::size_t position, std::size_t count = std::string::npos);

// True if `text` is not empty and holds the digits 0 to 9 only.
bool cxxaw_isdigitstr(const std::string& text);

}  // namespace zorvik
