// Internal API of the stand-in .NET side (the library that stands for the interop assembly).
// Delegate sources include this header and register their delegates with STANDIN_DELEGATE.
//
// ZORVIK_STANDIN_BENCH_BUILD (the benchmark build, standin/bench/): the same sources without the
// handle ledger, call log, injected faults and locks; a handle is a plain heap Object, released by
// deleting it, and the minimal delegates of delegates_bench.cpp answer before the registered ones.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "abi/bridge_abi.h"
#include "abi/clr_records.h"

namespace standin {

// One .NET object or struct value behind a handle.
struct Object {
  std::string type_name;                // run-time .NET full name, e.g. "Zorvik.Gis.Feature"
  uint64_t type_key = 0;                // stable per type name
  std::vector<std::string> assignable;  // base class and interface full names
  bool is_struct = false;
  std::string text;  // ToString() result; empty gives the type name
  bool has_hash = false;
  int32_t hash = 0;            // GetHashCode() when has_hash, else derived from the handle
  int64_t value = 0;           // scalar payload, free for delegates to use
  std::vector<uint8_t> bytes;  // byte payload (streams, buffers)
  std::vector<void*> items;    // owned child handles (collections), released with the parent
};

// Object store and handle ledger. A handle is the Object's address; every handle is released once.
void* new_handle(Object obj);
Object* lookup(void* handle);  // null and a ledger fault when the handle is not live
void release(void* handle);    // unknown or already released: a ledger fault, no crash
uint64_t type_key_of(const std::string& type_name);
bool is_assignable(const Object& obj, std::string_view type_name);

// Python objects .NET keeps beyond a call (a path's stream, the list a property was set to): the
// object behind `owner` holds a reference taken with fn_xinc_ref under the name `slot`, dropped
// with fn_xdec_ref when the slot is kept again (a null `obj` only drops) and when the owner's
// handle is released. Call with the interpreter's lock held, as every delegate call holds it.
void keep_python(const void* owner, const std::string& slot, void* obj);
// The object kept under `slot` of `owner`, borrowed (the owner keeps its reference), or null.
void* kept_python(const void* owner, const std::string& slot);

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
std::string utf8_of(const zorvik::PyStringArg& arg);  // widths 1, 2 and 4; a null string gives ""

// Call log and injected faults. Every delegate starts with STANDIN_ENTER(type, member, failure
// value): the call is logged and, when a throw is injected for it, the exception is reported and
// the macro returns the failure value (which the guard below also returns after a C++ exception).
bool enter(const char* type, const char* member);  // true: an injected exception was reported
// Reports an injected exception for (type, member) without logging a call: for delegates that
// fail after writing their outputs (member names such as "MoveNext.afterwrite").
bool injected_throw(const char* type, const char* member);
#ifdef ZORVIK_STANDIN_BENCH_BUILD
#define STANDIN_ENTER(type, member, ...)  \
  do {                                    \
    static_cast<void>(type);              \
    static_cast<void>(member);            \
    ::standin::note_failure(__VA_ARGS__); \
  } while (0)
#else
#define STANDIN_ENTER(type, member, ...)                    \
  do {                                                      \
    ::standin::note_failure(__VA_ARGS__);                   \
    if (::standin::enter(type, member)) return __VA_ARGS__; \
  } while (0)
#endif

// The failure value of the running delegate, as its STANDIN_ENTER gives it, kept per thread so
// that the guard returns it when a C++ exception ends the delegate.
struct FailureValue {
  bool set = false;
  int64_t value = 0;
};
inline thread_local FailureValue current_failure;
inline void note_failure() noexcept {}
inline void note_failure(std::nullptr_t) noexcept {}
template <typename T>
requires std::is_arithmetic_v<T>
inline void note_failure(T value) noexcept { current_failure = {true, static_cast<int64_t>(value)}; }

// Switches of the generic collection delegates, set through the control API and cleared by
// standin_reset. Each answers quickly while no switch is set.
// "SqInplaceConcat" / "MpSetItems" of `type` do the work (answer 1) instead of declining (0).
bool bulk_accepted(const char* type, const char* member);
// What "SqLength" of `type` adds to the true count.
int32_t length_bias(const char* type);
// Reports the exception set for reads of element `index` through `type`; true when one was set.
bool injected_index_failure(const char* type, int64_t index);
// Argument log of the generic data delegates, one "Type.Member(args)" entry per call. Off when
// ZORVIK_STANDIN_CALL_LOG=0 was set at load.
bool arg_logging();
void append_arg_log(std::string entry);

// Reports the C++ exception being handled as the .NET exception .NET would throw instead
// (std::bad_alloc and std::length_error as OutOfMemoryException). Call only from a catch block.
void report_cpp_exception() noexcept;

// Every registered delegate runs inside Guard<fn>::call: no C++ exception leaves the stand-in; it
// becomes a .NET exception and the delegate returns its failure value.
template <auto Fn, typename Sig = decltype(Fn)>
struct Guard;
template <auto Fn, typename R, typename... A>
struct Guard<Fn, R (*)(A...)> {
  static R call(A... args) noexcept {
    const FailureValue outer = current_failure;
    current_failure = {};
    try {
      if constexpr (std::is_void_v<R>) {
        Fn(args...);
        current_failure = outer;
        return;
      } else {
        R result = Fn(args...);
        current_failure = outer;
        return result;
      }
    } catch (...) {
      report_cpp_exception();
      const FailureValue own = current_failure;
      current_failure = outer;
      if constexpr (std::is_arithmetic_v<R>) {
        return own.set ? static_cast<R>(own.value) : R{};
      } else if constexpr (!std::is_void_v<R>) {
        return R{};
      }
    }
  }
};
template <auto Fn>
void* guarded() {
  return reinterpret_cast<void*>(&Guard<Fn>::call);
}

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

// Delegate registry: (interop type name, member name) -> native function pointer. The
// registration macros register the delegate's Guard, never the bare function.
struct Registrar {
  Registrar(const char* type, const char* member, void* fn);
};
#define STANDIN_CAT2(a, b) a##b
#define STANDIN_CAT(a, b) STANDIN_CAT2(a, b)
#define STANDIN_DELEGATE(type, member, fn) \
  static ::standin::Registrar STANDIN_CAT(standin_reg_, __LINE__)(type, member, ::standin::guarded<fn>())
// The delegate registered for (type, member), or null.
void* registered_delegate(const char* type, const char* member);
// Benchmark mode (always on in the benchmark build; in the default build ZORVIK_STANDIN_BENCH=1 at
// load, delegates_bench.cpp): the minimal delegate that answers first for (type, member), or null
// (always null outside benchmark mode).
void* bench_delegate(const char* type, const char* member);

}  // namespace standin

// Exported entry points: resolution (used by the stand-in wrapper library) and the control API
// (used by the test control module). Visible despite the hidden default.
#define STANDIN_EXPORT extern "C" __attribute__((visibility("default")))
STANDIN_EXPORT int32_t standin_resolve_delegate(const char* type, const char* member, void** out);
