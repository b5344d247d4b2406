// _ShlBufferView: the buffer through which a Python file object reads into or writes from .NET
// memory during one raw I/O callback.
#pragma once

#include <Python.h>

#include <cstdint>

namespace zorvik {

struct PyShlBufferView {
  PyObject_HEAD void* data;  // the caller's memory, for the duration of the callback
  int64_t length;
  int32_t read_only;
  int32_t released;  // set when the callback returns; later buffer requests raise
  void* staging;     // the memory exported to Python, owned by the view
};

extern PyTypeObject wrpPye_tyds_FFFFFFFF_ShlBufferView;

// A new view over `length` bytes at `data` (readied on first use), or null with an exception.
// The exported memory is the view's own copy, so nothing that Python keeps of it can reach
// `data` after fn_release_shlbuffer_view.
PyObject* fn_create_shlbuffer_view(void* data, int64_t length, int32_t read_only);
// Ends the callback: a writable view copies what Python wrote back to `data`; from now on
// buffer requests raise ValueError. The reference is not dropped.
void fn_release_shlbuffer_view(PyObject* view);

}  // namespace zorvik
