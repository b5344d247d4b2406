// Runtime folder names and the string helpers under them.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "host/netcore_version.h"
#include "host/netcore_version_parser.h"
#include "host/str_utils.h"

namespace {

using zorvik::NetcoreVersion;

// Folds the bool result and the output parameter into one optional, so a table row can state
// either the pair or nullopt, and a failed parse leaves version unread.
std::optional<std::pair<int32_t, int32_t>> parse(const std::string& name) {
  NetcoreVersion version;
  if (!zorvik::try_parse(name, version)) return std::nullopt;
  return std::make_pair(version.major, version.minor);
}

TEST(NetcoreVersionParser, FolderNames) {
  using V = std::pair<int32_t, int32_t>;
  // Leading zeros are dropped ("06.00" is 6 and 0), 2147483647 is the largest part accepted,
  // exactly two parts are required, and the prefix is case-sensitive. Signs and spaces are
  // refused.
  const std::pair<std::string, std::optional<V>> cases[] = {
      {"netcore6.0", V{6, 0}},
      {"netcore10.0", V{10, 0}},
      {"netcore3.1", V{3, 1}},
      {"netcore06.00", V{6, 0}},
      {"netcore2147483647.2147483647", V{2147483647, 2147483647}},
      {"netcore6", std::nullopt},
      {"netcore6.0.1", std::nullopt},
      {"netcore.0", std::nullopt},
      {"netcore6.", std::nullopt},
      {"netcoreX.1", std::nullopt},
      {"netcore7.x", std::nullopt},
      {"netcore99999999999.0", std::nullopt},
      {"netcore6.2147483648", std::nullopt},
      {"netcore", std::nullopt},
      {"netcor", std::nullopt},
      {"", std::nullopt},
      {"NETCORE6.0", std::nullopt},
      {"net6.0", std::nullopt},
      {"netcore+6.0", std::nullopt},
      {"netcore6.-1", std::nullopt},
      {"netcore 6.0", std::nullopt},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(parse(name), expected) << name;
}

TEST(NetcoreVersionParser, Split) {
  std::string parts[2];
  ASSERT_TRUE(zorvik::split("6.0", parts));
  EXPECT_EQ(parts[0], "6");
  EXPECT_EQ(parts[1], "0");
  // A lone dot splits into two empty strings: split looks at the number of parts and leaves their
  // content to try_parse_int, which refuses "".
  ASSERT_TRUE(zorvik::split(".", parts));
  EXPECT_EQ(parts[0], "");
  EXPECT_EQ(parts[1], "");
  EXPECT_FALSE(zorvik::split("6", parts));
  EXPECT_FALSE(zorvik::split("6.0.1", parts));
  EXPECT_FALSE(zorvik::split("..", parts));
}

TEST(NetcoreVersionParser, ParseIntFitsInt32) {
  // The value decides, not the digit count: 0002147483647 has 13 digits and passes, 2147483648 has
  // 10 and fails. 4294967296 is 2^32, which would read as 0 if cut to 32 bits.
  const std::pair<std::string, std::optional<int32_t>> cases[] = {
      {"0", 0},
      {"7", 7},
      {"007", 7},
      {"2147483647", 2147483647},
      {"0002147483647", 2147483647},
      {"2147483648", std::nullopt},
      {"4294967296", std::nullopt},
      {"99999999999", std::nullopt},
      {"99999999999999999999999", std::nullopt},
      {"", std::nullopt},
      {"-1", std::nullopt},
      {"+1", std::nullopt},
      {" 1", std::nullopt},
      {"1a", std::nullopt},
  };
  for (const auto& [text, expected] : cases) {
    // -99 is none of the expected values, so a success that leaves value unwritten fails the
    // comparison.
    int32_t value = -99;
    const bool ok = zorvik::try_parse_int(text, value);
    EXPECT_EQ(ok ? std::optional<int32_t>(value) : std::nullopt, expected) << '"' << text << '"';
  }
}

TEST(NetcoreVersion, OrdersByMajorThenMinor) {
  EXPECT_TRUE(NetcoreVersion(6, 0) < NetcoreVersion(10, 0));
  // Compared as numbers: as text, "10" would sort before "9".
  EXPECT_TRUE(NetcoreVersion(6, 9) < NetcoreVersion(6, 10));
  EXPECT_TRUE(NetcoreVersion(6, 99) < NetcoreVersion(7, 0));
  EXPECT_FALSE(NetcoreVersion(6, 0) < NetcoreVersion(6, 0));
  EXPECT_FALSE(NetcoreVersion(7, 0) < NetcoreVersion(6, 5));
}

TEST(StrUtils, SubstrStopsAtNul) {
  // The explicit length 5 keeps the inner NUL. Start 3 lies behind it and gives "cd"; start 2 is
  // the NUL itself and gives "".
  const std::string text("ab\0cd", 5);
  EXPECT_EQ(zorvik::cxxaw_substr(text, 0), "ab");
  EXPECT_EQ(zorvik::cxxaw_substr(text, 3), "cd");
  EXPECT_EQ(zorvik::cxxaw_substr(text, 2), "");
  EXPECT_EQ(zorvik::cxxaw_substr(text, 5), "");
  EXPECT_EQ(zorvik::cxxaw_substr("netcore6.0", 7), "6.0");
  EXPECT_EQ(zorvik::cxxaw_substr("netcore6.0", 0, 7), "netcore");
  EXPECT_EQ(zorvik::cxxaw_substr("abc", 1, 1), "b");
  EXPECT_EQ(zorvik::cxxaw_substr("abc", 1, 100), "bc");
  EXPECT_EQ(zorvik::cxxaw_substr("abc", 1, std::string::npos), "bc");
}

TEST(StrUtils, IsDigitStr) {
  EXPECT_TRUE(zorvik::cxxaw_isdigitstr("0123456789"));
  EXPECT_FALSE(zorvik::cxxaw_isdigitstr(""));
  EXPECT_FALSE(zorvik::cxxaw_isdigitstr("12a"));
  EXPECT_FALSE(zorvik::cxxaw_isdigitstr("-1"));
  EXPECT_FALSE(zorvik::cxxaw_isdigitstr("1 "));
  // The literal is split because "\02" would be read as one octal escape; the length 3 keeps the
  // NUL in the string.
  EXPECT_FALSE(
      zorvik::cxxaw_isdigitstr(std::string("1\0"
                                           "2",
                                           3)));
}

}  // namespace
