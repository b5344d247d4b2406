// Shared pieces of the stand-in common interop types (delegates_interop*.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/platform/standin_api.h"

namespace standin::interop {

// Collection switches in Object::value.
constexpr int64_t kFlagBulkConcat = 1;    // "SqInplaceConcat" does the whole job (answers 1)
constexpr int64_t kFlagBulkSetItems = 2;  // "MpSetItems" does the whole job (answers 1)
constexpr int64_t kFlagFixedSize = 4;     // adding and removing throw NotSupportedException
constexpr int64_t kFlagEnumExtra = 8;     // enumerators yield one element more than the length
constexpr int64_t kFlagEnumShort = 16;    // enumerators end one element early

// Stream switches in Object::hash (Object::has_hash stays false); Object::value is the position.
constexpr int32_t kStreamNoRead = 1;
constexpr int32_t kStreamNoWrite = 2;
constexpr int32_t kStreamNoSeek = 4;
constexpr int32_t kStreamClosed = 8;  // set by Close

// Arguments of delegate calls, "Member(a,b,...)", oldest first.
void log_args(const std::string& entry);
std::string arg_log_text();
void clear_arg_log();

// A new element handle from a Python value record (kinds 0 to 3 and 5 to 7, as the object
// converter writes them); *ok false with the error reported when it cannot be stored.
void* new_element_from(const zorvik::VariantArg* v, bool* ok);
// The Python object of an element: a new reference, or null for a null element (no error) and on
// failure (error set).
void* py_element(void* child);

void* new_enumerator(Object& collection);

}  // namespace standin::interop
