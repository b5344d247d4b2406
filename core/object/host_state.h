// Aggregate host state of a wrapper type and the result holders of generated wrappers.
#pragma once

#include <Python.h>

#include <cstddef>
#include <string>

namespace zorvik {

// Computed once by the type's validity function, consulted at every entry point reachable
// without an instance (tp_new, static members, casts, argument converter).
struct PyHostState {
  bool not_valid = false;
  bool referenced_not_initialized = false;  // the broken host is a referenced type's
  std::string message;

  // When not valid: TypeError with the message (chained with TypeError "one or more refereced
  // type is not initialized" for a referenced type) and true. Otherwise false.
  bool raise_if_not_valid() const { return not_valid && raise(); }

 private:
  bool raise() const;
};

// A type's state function: its aggregate host state, built at the first call.
using PyHostStateFn = const PyHostState& (*)();

// The state State built (null before its first call), which State keeps here: read inline on the
// hot entry points, where the call would cost more than the test.
template <PyHostStateFn State>
inline constinit const PyHostState* py_built_host_state = nullptr;

template <PyHostStateFn State>
inline const PyHostState& fn_host_state_of() {
  const PyHostState* built = py_built_host_state<State>;
  return built != nullptr ? *built : State();
}

// Releases a pinned handle through ExchangeHost::free_instance.
void PyTrPinHandle_Release(void* handle);

// N result objects of one call, in hand-over order; the slots from count() on are released.
template <size_t N>
class PyTrPyObjStack {
 public:
  PyTrPyObjStack() = default;
  PyTrPyObjStack(const PyTrPyObjStack&) = delete;
  PyTrPyObjStack& operator=(const PyTrPyObjStack&) = delete;
  ~PyTrPyObjStack() {
    for (size_t i = count_; i < N; ++i) Py_XDECREF(slots_[i]);
  }
  PyObject*& operator[](size_t i) { return slots_[i]; }
  PyTrPyObjStack& operator++() {
    ++count_;
    return *this;
  }
  PyTrPyObjStack& operator+=(size_t n) {
    count_ += n;
    return *this;
  }
  PyObject** get_buffer() { return slots_; }
  size_t count() const { return count_; }

 private:
  PyObject* slots_[N] = {};
  size_t count_ = 0;
};

// Handles returned through out parameters, released unless handed over to their wrappers.
template <size_t N>
class PyTrPinHandleStack {
 public:
  PyTrPinHandleStack() = default;
  PyTrPinHandleStack(const PyTrPinHandleStack&) = delete;
  PyTrPinHandleStack& operator=(const PyTrPinHandleStack&) = delete;
  ~PyTrPinHandleStack() {
    for (size_t i = count_; i < N; ++i)
      if (handles_[i] != nullptr) PyTrPinHandle_Release(handles_[i]);
  }
  void*& operator[](size_t i) { return handles_[i]; }
  PyTrPinHandleStack& operator++() {
    ++count_;
    return *this;
  }
  void** get_buffer() { return handles_; }
  size_t count() const { return count_; }

 private:
  void* handles_[N] = {};
  size_t count_ = 0;
};

}  // namespace zorvik
