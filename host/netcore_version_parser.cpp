/*
 * Turns a folder name such as netcore3.1 into a version. try_parse checks the prefix, split cuts
 * the rest at its single dot, and try_parse_int converts both halves; a refusal at any step leaves
 * the caller's version as it was.
 */
#include "host/netcore_version_parser.h"

#include <limits>

#include "host/str_utils.h"

namespace zorvik {

namespace {
constexpr const char kPrefix[] = "netcore";
constexpr std::size_t kPrefixLength = sizeof(kPrefix) - 1;
}  // namespace

bool split(const std::string& text, std::string (&parts)[2]) {
  std::size_t dot = text.find('.');
  if (dot == std::string::npos) return false;
  if (text.find('.', dot + 1) != std::string::npos) return false;
  parts[0] = cxxaw_substr(text, 0, dot);
  parts[1] = cxxaw_substr(text, dot + 1);
  return true;
}

bool try_parse_int(const std::string& text, int32_t& value) {
  if (!cxxaw_isdigitstr(text)) return false;
  int64_t result = 0;
  for (char c : text) {
    result = result * 10 + (c - '0');
    // Checked after each digit, so the 64-bit total never passes 21474836479 and cannot overflow
    // itself.
    if (result > std::numeric_limits<int32_t>::max()) return false;
  }
  value = static_cast<int32_t>(result);
  return true;
}

bool try_parse(const std::string& name, NetcoreVersion& version) {
  if (name.compare(0, kPrefixLength, kPrefix) != 0) return false;
  std::string parts[2];
  // The name "netcore3." gets through here with an empty second part, which try_parse_int then
  // refuses.
  if (!split(cxxaw_substr(name, kPrefixLength), parts)) return false;
  int32_t major = 0;
  int32_t minor = 0;
  if (!try_parse_int(parts[0], major) || !try_parse_int(parts[1], minor)) return false;
  version = NetcoreVersion(major, minor);
  return true;
}

}  // namespace zorvik
