// Raw I/O callbacks: a Python file object driven as a .NET stream. Methods are called by name.
#include "core/callbacks/buffer_view.h"
#include "core/convert/conversions.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/callbacks/wrapper_callbacks.h"

namespace zorvik {
namespace {

const char closed_check_message[] = "An error occurred while checking if the stream is closed";
const char length_message[] = "While calculating the length of the stream, an error occurred.";

PyObject* call0(PyObject* file, PyObject* name) { return PyObject_CallMethodObjArgs(file, name, nullptr); }

// The result of a file method that must be exactly a bool: 1, 0, or -1 with TypeError.
int take_bool(PyObject* r) {
  if (!r) return -1;
  int value = -1;
  if (PyBool_Check(r)) {
    value = r == Py_True;
  } else {
    PyErr_Format(PyExc_TypeError, "can't build bool from '%s'", Py_TYPE(r)->tp_name);
  }
  Py_DECREF(r);
  return value;
}

// 1 closed, 0 open, -1 with TypeError chained onto the failure.
int is_closed(PyObject* file) {
  int closed = take_bool(PyObject_GetAttr(file, PyWrpIdRawIo_Closed));
  if (closed < 0) PyShlErr_ChainFormat(PyExc_TypeError, closed_check_message);
  return closed;
}

int32_t capability(PyObject* file, PyObject* name) {
  int closed = is_closed(file);
  if (closed != 0) return closed < 0 ? -1 : 0;
  return take_bool(call0(file, name));
}

// A file method's int result as int64: true, or false with an exception.
bool take_int64(PyObject* r, int64_t& value) {
  if (!r) return false;
  int ok = fn_conv_py_long_to_clr_int64(r, &value);
  Py_DECREF(r);
  return ok == 1;
}

PyObject* seek(PyObject* file, int64_t offset, int whence) {
  PyObject* off = PyLong_FromLongLong(offset);
  PyObject* wh = off ? PyLong_FromLong(whence) : nullptr;
  PyObject* r = wh ? PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, off, wh, nullptr) : nullptr;
  Py_XDECREF(wh);
  Py_XDECREF(off);
  return r;
}

// Calls `method` of the file with a view over the memory; the view is released when the call
// returns. The result is the method's result (None or a count), or null with an exception.
PyObject* call_with_view(PyObject* file, PyObject* method, void* data, int32_t count, bool read_only) {
  PyObject* view = fn_create_shlbuffer_view(data, count, read_only ? 1 : 0);
  if (!view) return nullptr;
  PyObject* r = PyObject_CallMethodObjArgs(file, method, view, nullptr);
  fn_release_shlbuffer_view(view);
  Py_DECREF(view);
  return r;
}

// None gives 0; an int32 count is returned; -1 with an exception otherwise.
int32_t take_count(PyObject* r) {
  if (!r) return -1;
  int32_t n = 0;
  int ok = r == Py_None ? 1 : fn_conv_py_long_to_clr_int32(r, &n);
  Py_DECREF(r);
  return ok == 1 ? n : -1;
}

int32_t read_into(PyObject* file, uint8_t* data, int32_t count, bool& none) {
  PyObject* r = call_with_view(file, PyWrpIdRawIo_ReadInto, data, count, false);
  none = r == Py_None;
  int32_t n = take_count(r);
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
  PyObject* len = PyLong_FromLongLong(length);
  if (!len) return -1;
  PyObject* r = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Truncate, len, nullptr);
  Py_DECREF(len);
  if (!r) return -1;
  Py_DECREF(r);
  int64_t pos = 0;
  if (!take_int64(call0(file, PyWrpIdRawIo_Tell), pos)) {
    PyErr_Clear();
    return 0;
  }
  if (pos >= 0 && length >= 0 && length < pos) {
    PyObject* s = seek(file, length, 0);
    if (s) Py_DECREF(s);
    else PyErr_Clear();
  }
  return 0;
}

int32_t fn_clbk_rawio_flush(PyObject* file) {
  PyObject* r = call0(file, PyWrpIdRawIo_Flush);
  if (!r) return -1;
  Py_DECREF(r);
  return 0;
}

void fn_clbk_rawio_close(PyObject* file) {
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  PyObject* r = call0(file, PyWrpIdRawIo_Close);
  if (r) Py_DECREF(r);
  else PyErr_WriteUnraisable(file);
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
    PyObject* current = seek(file, 0, 1);
    if (current) {
      PyObject* end = seek(file, 0, 2);
      if (end) {
        PyObject* back = PyObject_CallMethodObjArgs(file, PyWrpIdRawIo_Seek, current, nullptr);
        if (back) {
          Py_DECREF(back);
          ok = take_int64(end, length);
          end = nullptr;
        }
        Py_XDECREF(end);
      }
      Py_DECREF(current);
    }
  }
  if (!ok) {
    PyShlErr_ChainFormat(PyExc_TypeError, length_message);
    return -1;
  }
  return length;
}

}  // namespace zorvik
