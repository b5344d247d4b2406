/*
 * Puts together the text that a host such as ObjectHost stores when a delegate cannot be bound.
 */
#include "host/utils.h"

namespace zorvik {

std::string missing_method_error_message(const char* assembly_name, const char* type_name, const char* member_name,
                                         int32_t code) {
  std::string msg = "While initializing the host for the '";
  // A null name becomes empty text, since appending a null char pointer to a std::string is
  // undefined.
  msg += type_name ? type_name : "";
  msg += " (Assembly=";
  msg += assembly_name ? assembly_name : "";
  msg += ")' type, an error occurred - Method '";
  msg += member_name ? member_name : "";
  msg += "' not found (error=";
  msg += std::to_string(code);
  msg += ")";
  return msg;
}

}  // namespace zorvik
