/*
 * Supplies the substring and digit checks that the version parser is built on.
 */
#include "host/str_utils.h"

#include <cstring>

namespace zorvik {

std::string cxxaw_substr(const std::string& text, std::size_t position, std::size_t count) {
  // substr throws std::out_of_range when position lies past the end of text.
  std::string part = text.substr(position, count);
  return std::string(part.c_str());  // cut at the first NUL
}

bool cxxaw_isdigitstr(const std::string& text) {
  if (text.empty()) return false;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

}  // namespace zorvik
