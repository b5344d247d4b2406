/*
 * Builds the whole message in the constructor from the status code, executable path, domain name
 * and property pairs.
 */
#include "host/core_clr_init_exception.h"

#include <cstdio>

namespace zorvik {

CoreClrInitException::CoreClrInitException(int32_t code, const std::string& exe_path, const char* domain_name,
                                           int property_count, const char* const* keys, const char* const* values) {
  char hex[16];
  // The cast prints a negative code by its bits: -1 becomes ffffffff, whose eight digits and
  // terminator fit the buffer.
  std::snprintf(hex, sizeof(hex), "%x", static_cast<uint32_t>(code));
  message_ = "coreclr_initialize failed (0x";
  message_ += hex;
  message_ += ") [<APP_DOMAIN_NAME>='";
  message_ += domain_name;
  message_ += "',<HOST_EXE_PATH>='";
  message_ += exe_path;
  message_ += "'";
  for (int i = 0; i < property_count; ++i) {
    message_ += ",<";
    message_ += keys[i];
    message_ += ">='";
    message_ += values[i];
    message_ += "'";
  }
  message_ += "]";
}

}  // namespace zorvik
