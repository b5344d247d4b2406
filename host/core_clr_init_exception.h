/*
 * Carries one prebuilt message out of a failed runtime start as a standard exception.
 */
#pragma once

#include <cstdint>
#include <exception>
#include <string>

namespace zorvik {

// A failed creation of the default application domain.
class CoreClrInitException : public std::exception {
 public:
  CoreClrInitException(int32_t code, const std::string& exe_path, const char* domain_name, int property_count,
                       const char* const* keys, const char* const* values);
  ~CoreClrInitException() override = default;
  // The pointer stays valid only as long as this exception object.
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

}  // namespace zorvik
