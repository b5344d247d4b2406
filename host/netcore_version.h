#pragma once

#include <cstdint>
#include <string>

namespace zorvik {

struct NetcoreVersion {
  int32_t major;
  int32_t minor;

  NetcoreVersion() = default;  // left unset; filled by try_parse
  NetcoreVersion(int32_t major_, int32_t minor_) : major(major_), minor(minor_) {}

  bool operator<(const NetcoreVersion& other) const {
    return major < other.major || (major == other.major && minor < other.minor);
  }
};

// A runtime folder candidate: its version and its own name (not its path).
template <typename S>
struct NetcoreFolder {
  NetcoreVersion version;
  S name;

  bool operator<(const NetcoreFolder& other) const { return version < other.version; }
};

}  // namespace zorvik
