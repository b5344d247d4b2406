// Internal API of the stand-in .NET side (the library that stands for the interop assembly).
// Delegate sources include this header and register their delegates with STANDIN_DELEGATE.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/bridge_abi.h"
#include "core/clr_records.h"

namespace standin {

// One .NET object or struct value behind a handle.
struct Object {
  std::string type_name;                 // run-time .NET full name, e.g. "Zorvik.Gis.Feature"
  uint64_t type_key = 0;                 // stable per type name
  std::vector<std::string> assignable;   // base class and interface full names
  bool is_struct = false;
  std::string text;                      // ToString() result; empty gives the type name
  bool has_hash = false;
  int32_t hash = 0;                      // GetHashCode() when has_hash, else derived from the handle
  int64_t value = 0;                     // scalar payload, free for delegates to use
  std::vector<uint8_t> bytes;            // byte payload (streams, buffers)
  std::vector<void*> items;              // owned child handles (collections), released with the parent
};

// Object store and handle ledger. A handle is the Object's address; every handle is released once.
void* new_handle(Object obj);
Object* lookup(void* handle);            // null and a ledger fault when the handle is not live
void release(void* handle);              // unknown or already released: a ledger fault, no crash
uint64_t type_key_of(const std::string& type_name);
bool is_assignable(const Object& obj, const std::string& type_name);

// lookup() that also reports a .NET exception when the handle is not live (NullReferenceException
// for null, ObjectDisposedException otherwise); for delegates that take a handle argument.
Object* require(void* handle);
// A new handle holding a deep copy of the object (owned child handles are copied too).
void* clone_handle(const Object& obj);
// Marks a live handle disposed (Dispose was called); the mark goes with the release.
void mark_disposed(void* handle);
// Appends a ledger fault (also used by delegates for misuse they detect).
void record_fault(const std::string& text);

// Text helpers for delegates.
std::u16string utf16_of(const std::string& utf8);
std::string utf8_of(const char16_t* units, size_t count);
std::string utf8_of(const zorvik::PyStringArg& arg);   // widths 1, 2 and 4; a null string gives ""

// Call log and injected faults. Every delegate starts with STANDIN_ENTER(type, member): the call is
// logged and, when a throw is injected for it, the exception is reported and the macro returns.
bool enter(const char* type, const char* member);   // true: an injected exception was reported
// Reports an injected exception for (type, member) without logging a call: for delegates that
// fail after writing their outputs (member names such as "MoveNext.afterwrite").
bool injected_throw(const char* type, const char* member);
#define STANDIN_ENTER(type, member, ...) \
  do { if (::standin::enter(type, member)) return __VA_ARGS__; } while (0)

// Reports a .NET exception through the registered exception callback.
void raise_clr(const std::string& exception_type, const std::string& message);

// Callbacks registered by the module through the ExchangeHost setters.
struct Callbacks {
  zorvik::ExceptionCallback exception = nullptr;
  zorvik::CatchAndClearCallback catch_and_clear = nullptr;
  zorvik::U16BufferBuilder u16_builder = nullptr;
  zorvik::PyStrBuilder str_builder = nullptr;
  zorvik::PyStrBuilder unraisable_str_builder = nullptr;
  zorvik::PyBytesBuilder bytes_builder = nullptr;
  zorvik::CallbackTable obj_api = nullptr;
  zorvik::CallbackTableSet statics = nullptr;
  zorvik::CallbackTableSet generics = nullptr;
  bool services_initialized = false;
};
Callbacks& callbacks();

// Builds a Python str through the registered str builder (new reference or null).
zorvik::PyObjectPtr make_py_str(const std::string& utf8);
// Builds a UTF-16 string object through the registered UTF-16 builder (null when none is set).
std::u16string* make_u16(const std::string& utf8);

// Delegate registry: (interop type name, member name) -> native function pointer.
struct Registrar {
  Registrar(const char* type, const char* member, void* fn);
};
#define STANDIN_CAT2(a, b) a##b
#define STANDIN_CAT(a, b) STANDIN_CAT2(a, b)
#define STANDIN_DELEGATE(type, member, fn) \
  static ::standin::Registrar STANDIN_CAT(standin_reg_, __LINE__)(type, member, reinterpret_cast<void*>(fn))

}  // namespace standin

// Exported entry points: resolution (used by the stand-in wrapper library) and the control API
// (used by the test control module). Visible despite the hidden default.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
STANDIN_EXPORT int32_t standin_resolve_delegate(const char* type, const char* member, void** out);
