// PyRef: owns one strong reference and releases it when it goes out of scope.
//
//   PyRef name = PyRef::steal(PyUnicode_FromString("quenby"));   // takes a new reference
//   if (!name) return nullptr;
//   PyRef mod = PyRef::steal(PyImport_Import(name.get()));
//   if (!mod) return nullptr;                                   // name released here
//   return mod.release();                                       // hands the reference on
//
// steal() adopts a new reference, borrow() adds one to a borrowed pointer. Move-only: a copy
// is written as PyRef::borrow(other.get()). Inline and without virtuals, it compiles to the
// same code as the matching Py_XDECREF calls on every path that runs (the unwind cleanup it
// adds is never taken: no C++ exception crosses the C API). Having a destructor, it is passed
// and returned through memory: steps called once per element take and return raw references
// and own them inside.
#pragma once

#include <Python.h>

namespace zorvik {

class PyRef {
 public:
  constexpr PyRef() noexcept = default;
  PyRef(const PyRef&) = delete;
  PyRef& operator=(const PyRef&) = delete;
  PyRef(PyRef&& other) noexcept : ptr_(other.ptr_) { other.ptr_ = nullptr; }
  PyRef& operator=(PyRef&& other) noexcept {
    if (this != &other) {
      PyObject* old = ptr_;
      ptr_ = other.ptr_;
      other.ptr_ = nullptr;
      Py_XDECREF(old);
    }
    return *this;
  }
  ~PyRef() { Py_XDECREF(ptr_); }

  // Adopts a new reference (may be null).
  [[nodiscard]] static PyRef steal(PyObject* obj) noexcept { return PyRef(obj); }
  // Takes a reference of its own to a borrowed pointer (may be null).
  [[nodiscard]] static PyRef borrow(PyObject* obj) noexcept {
    Py_XINCREF(obj);
    return PyRef(obj);
  }

  PyObject* get() const noexcept { return ptr_; }
  explicit operator bool() const noexcept { return ptr_ != nullptr; }

  // Gives up ownership and returns the pointer.
  [[nodiscard]] PyObject* release() noexcept {
    PyObject* obj = ptr_;
    ptr_ = nullptr;
    return obj;
  }
  // Releases the current reference and adopts `obj` (a new reference, may be null).
  void reset(PyObject* obj = nullptr) noexcept {
    PyObject* old = ptr_;
    ptr_ = obj;
    Py_XDECREF(old);
  }

 private:
  explicit PyRef(PyObject* obj) noexcept : ptr_(obj) {}
  PyObject* ptr_ = nullptr;
};

}  // namespace zorvik
