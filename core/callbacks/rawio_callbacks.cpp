// Raw I/O callbacks: a Python file object driven as a .NET stream. Methods are called by name.
#include <utility>

#include "core/callbacks/buffer_view.h"
#include "core/callbacks/wrapper_callbacks.h"
#include "core/convert/conversions.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"

namespace zorvik {
namespace {

const char closed_check_message[] = "An error occurred while checking if the stream is closed";
const char length_message[] = "While calculating the length of the stream, an error occurred.";

PyRef call0(PyObject* file, PyObject* name) { return PyRef::steal(PyObject_CallMethodObjArgs(file, name, nullptr)); }

// The result of a file method that must be exactly a bool: 1, 0, or -1 with TypeError.
int take_bool(PyRef r) {
  if (!r) return -1;
  if (PyBool_Check(r.get())) return r.get() == Py_True;
  PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(r.get())->tp_name);
  return -1;
}

// 1 closed, 0 open, -1 with TypeError chained onto the failure.
int is_closed(PyObject* file) {
  int closed = take_bool(PyRef::steal(PyObject_GetAttr(file, PyWrpIdRawIo_Closed)));
  if (closed < 0) PyShlErr_ChainFormat(PyExc_TypeError, closed_check_message);
  return closed;
}

int32_t capability(PyObject* file, PyObject* name) {
  int closed = is_closed(file);
  if (closed != 0) return closed < 0 ? -1 : 0;
  return take_bool(call0(file, name));
}

// A file method's int result as int64: true, or false with an exception.
bool take_int64(PyRef r, int64_t& value) { return r && fn_conv_py_long_to_clr_int64(r.get(), &value) == 1; }

PyRef seek(PyObject* file, int64_t offset, int whence) {
  PyRef off = PyRef::steal(PyLong_FromLongLong(offset));
  if (!off) return PyRef();
  PyRef wh = PyRef::steal(PyLong_FromLong(whence));
  if (!wh) return PyRef();
  return PyRef::steal(PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, off.get(), wh.get(), nullptr));
}

// Calls `method` of the file with a view over the memory; the view is released when the call
// returns. The result is the method's result (None or a count), or null with an exception.
PyRef call_with_view(PyObject* file, PyObject* method, void* data, int32_t count, bool read_only) {
  PyRef view = PyRef::steal(fn_create_shlbuffer_view(data, count, read_only ? 1 : 0));
  if (!view) return PyRef();
  PyRef r = PyRef::steal(PyObject_CallMethodObjArgs(file, method, view.get(), nullptr));
  fn_release_shlbuffer_view(view.get());
  return r;
}

// None gives 0; an int32 count is returned; -1 with an exception otherwise.
int32_t take_count(PyRef r) {
  if (!r) return -1;
  if (r.get() == Py_None) return 0;
  int32_t n = 0;
  return fn_conv_py_long_to_clr_int32(r.get(), &n) == 1 ? n : -1;
}

bool call_seek_back(PyObject* file, PyObject* position) {
  return static_cast<bool>(PyRef::steal(PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, position, nullptr)));
}

int32_t read_into(PyObject* file, uint8_t* data, int32_t count, bool& none) {
  PyRef r = call_with_view(file, PyWrpIdRawIo_ReadInto, data, count, false);
  none = r.get() == Py_None;
  int32_t n = take_count(std::move(r));
  if (n < 0 && PyErr_Occurred()) return -1;
  if (n < 0 || n > count) {  // .NET would read past what was filled
    PyErr_Format(PyExc_OSError, "raw readinto() returned invalid length %d (should have been between 0 and %d)", n,
                 count);
    return -1;
  }
  return n;
}

}  // namespace

int32_t fn_clbk_rawio_write(PyObject* file, const uint8_t* data, int32_t count) {
  return take_count(call_with_view(file, PyWrpIdRawIo_Write, const_cast<uint8_t*>(data), count, true));
}

int32_t fn_clbk_rawio_write_byte(PyObject* file, int32_t value) {
  uint8_t byte = static_cast<uint8_t>(value & 0xFF);
  return take_count(call_with_view(file, PyWrpIdRawIo_Write, &byte, 1, true));
}

int32_t fn_clbk_rawio_read(PyObject* file, uint8_t* data, int32_t count) {
  bool none = false;
  return read_into(file, data, count, none);
}

int32_t fn_clbk_rawio_readbyte(PyObject* file) {
  uint8_t byte = 0;
  bool none = false;
  int32_t n = read_into(file, &byte, 1, none);
  if (n < 0) return -2;
  if (none) {
    PyErr_SetString(PyExc_OSError, "no bytes are available for reading");
    return -2;
  }
  return n == 0 ? -1 : byte;
}

int64_t fn_clbk_rawio_seek(PyObject* file, int64_t offset, int32_t whence) {
  int64_t pos = 0;
  return take_int64(seek(file, offset, whence), pos) ? pos : -1;
}

int64_t fn_clbk_rawio_tell(PyObject* file) {
  int64_t pos = 0;
  return take_int64(call0(file, PyWrpIdRawIo_Tell), pos) ? pos : -1;
}

int32_t fn_clbk_rawio_truncate(PyObject* file, int64_t length) {
  {
    PyRef len = PyRef::steal(PyLong_FromLongLong(length));
    if (!len) return -1;
    PyRef r = PyRef::steal(PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Truncate, len.get(), nullptr));
    if (!r) return -1;
  }
  int64_t pos = 0;
  if (!take_int64(call0(file, PyWrpIdRawIo_Tell), pos)) {
    PyErr_Clear();
    return 0;
  }
  if (pos >= 0 && length >= 0 && length < pos && !seek(file, length, 0)) PyErr_Clear();
  return 0;
}

int32_t fn_clbk_rawio_flush(PyObject* file) { return call0(file, PyWrpIdRawIo_Flush) ? 0 : -1; }

void fn_clbk_rawio_close(PyObject* file) {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  if (!call0(file, PyWrpIdRawIo_Close)) PyErr_WriteUnraisable(file);
  PyErr_Restore(type, value, traceback);
}

int32_t fn_clbk_rawio_readable(PyObject* file) { return capability(file, PyWrpIdRawIo_Readable); }
int32_t fn_clbk_rawio_writable(PyObject* file) { return capability(file, PyWrpIdRawIo_Writable); }
int32_t fn_clbk_rawio_seekable(PyObject* file) { return capability(file, PyWrpIdRawIo_Seekable); }

int64_t fn_clbk_rawio_length(PyObject* file) {
  int closed = is_closed(file);
  if (closed < 0) return -1;
  if (closed) return -3;
  int seekable = take_bool(call0(file, PyWrpIdRawIo_Seekable));
  if (seekable == 0) return -2;
  int64_t length = -1;
  bool ok = false;
  if (seekable > 0) {
    // The end position, then back to where the stream was.
    PyRef current = seek(file, 0, 1);
    PyRef end = current ? seek(file, 0, 2) : PyRef();
    ok = end && call_seek_back(file, current.get()) && take_int64(std::move(end), length);
  }
  if (!ok) {
    PyShlErr_ChainFormat(PyExc_TypeError, length_message);
    return -1;
  }
  return length;
}

}  // namespace zorvik
