// Texts of the host's failures: the binding message and the domain creation failure.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "host/core_clr_init_exception.h"
#include "host/utils.h"

namespace {

// Pins the exact wording of two host failure texts by comparing whole strings. The missing-method
// message shows its error code as signed decimal, while the domain creation exception shows it as
// unsigned hexadecimal, followed by the startup properties.
TEST(MissingMethodMessage, Pattern) {
  const std::pair<int32_t, std::string> cases[] = {
      {-2146233069, "-2146233069"}, {-1, "-1"}, {5, "5"}, {0, "0"}, {INT32_MIN, "-2147483648"},
  };
  for (const auto& [code, text] : cases) {
    EXPECT_EQ(
        zorvik::missing_method_error_message("WrpInterop.Zorvik.Gis", "Zorvik.WrpGen.Interop.ExchangeHost",
                                             "FreePendingArgs", code),
        "While initializing the host for the 'Zorvik.WrpGen.Interop.ExchangeHost (Assembly=WrpInterop.Zorvik.Gis)' "
        "type, an error occurred - Method 'FreePendingArgs' not found (error=" +
            text + ")");
  }
}

// Parallel to kValues: entry i of one belongs to entry i of the other, and the count of 5 passed
// below must match both.
const char* const kKeys[] = {"TRUSTED_PLATFORM_ASSEMBLIES", "APP_PATHS", "APP_NI_PATHS",
                             "NATIVE_DLL_SEARCH_DIRECTORIES", "AppDomainCompatSwitch"};
const char* const kValues[] = {"", "/a:/rt", "/a:/rt", "/a:/rt", "UseLatestBehaviorWhenTFMNotSpecified"};

TEST(CoreClrInitException, Text) {
  const zorvik::CoreClrInitException e(-2147024894, "/usr/bin/python3", "ZorvikCLRHostDomain", 5, kKeys, kValues);
  // what() is called through the base class, as a handler catching std::exception would do.
  const std::exception& base = e;
  // Domain name and executable path come first, then the properties in array order; an empty value
  // is still printed as ''. The code -2147024894 is 0x80070002 as 32 unsigned bits.
  EXPECT_STREQ(base.what(),
               "coreclr_initialize failed (0x80070002) [<APP_DOMAIN_NAME>='ZorvikCLRHostDomain',"
               "<HOST_EXE_PATH>='/usr/bin/python3',<TRUSTED_PLATFORM_ASSEMBLIES>='',<APP_PATHS>='/a:/rt',"
               "<APP_NI_PATHS>='/a:/rt',<NATIVE_DLL_SEARCH_DIRECTORIES>='/a:/rt',"
               "<AppDomainCompatSwitch>='UseLatestBehaviorWhenTFMNotSpecified']");
}

TEST(CoreClrInitException, CodeInLowerCaseHexWithoutLeadingZeros) {
  const std::pair<int32_t, std::string> cases[] = {
      {0x1a, "1a"}, {1, "1"}, {-1, "ffffffff"}, {INT32_MIN, "80000000"}, {0x7fffffff, "7fffffff"}, {0xABC, "abc"},
  };
  for (const auto& [code, hex] : cases) {
    // With a count of 0 the arrays may be null, and the list ends after the two fixed entries.
    const zorvik::CoreClrInitException e(code, "", "D", 0, nullptr, nullptr);
    EXPECT_EQ(std::string(e.what()),
              "coreclr_initialize failed (0x" + hex + ") [<APP_DOMAIN_NAME>='D',<HOST_EXE_PATH>='']");
  }
}

}  // namespace
