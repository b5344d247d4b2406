// Stand-in zorvik.tarnel: BytesAsStream, an in-memory byte stream that is neither an
// io.RawIOBase nor an io.BufferedIOBase.

#include "sibling_common.h"

#include <cstring>

using namespace standin_sib;

namespace {

// Keeps a Python-visible byte stream in one growable PyMem buffer owned by the object. Writes go
// through put, which calls reserve for room and then moves pos; reads take what available reports
// and hand out copies, so the buffer can be reallocated without leaving a Python object pointing
// into it. While open, size never exceeds capacity, but pos may lie beyond size after a seek or
// truncate. Closing frees the buffer and zeroes the counters, and from then on check_open makes
// the other methods raise ValueError; close itself and the closed attribute still work.
struct StreamObject {
  PyObject_HEAD char* data;  // PyMem buffer of `capacity` bytes
  Py_ssize_t size;
  Py_ssize_t capacity;
  Py_ssize_t pos;
  int closed;
};

StreamObject* as_stream(PyObject* self) { return reinterpret_cast<StreamObject*>(self); }

bool check_open(StreamObject* s) {
  if (s->closed) {
    PyErr_SetString(PyExc_ValueError, "I/O operation on closed file.");
    return false;
  }
  return true;
}

// Ensures room for `needed` bytes in total, not extra bytes. Contents, size and pos stay as they
// were, whether it succeeds or fails.
bool reserve(StreamObject* s, Py_ssize_t needed) {
  if (needed <= s->capacity) return true;
  // Capacity starts at 64 and doubles until it fits, so many small writes cause few reallocations:
  // with needed = 200 it goes 64, 128, 256. Above half of PY_SSIZE_T_MAX doubling would overflow,
  // so the exact need is used instead.
  Py_ssize_t cap = s->capacity > 0 ? s->capacity : 64;
  while (cap < needed) cap = cap > PY_SSIZE_T_MAX / 2 ? needed : cap * 2;
  // The result goes to a local first: when PyMem_Realloc fails, the old block is still allocated
  // and s->data must keep owning it.
  char* p = static_cast<char*>(PyMem_Realloc(s->data, static_cast<size_t>(cap)));
  if (p == nullptr) {
    PyErr_NoMemory();
    return false;
  }
  s->data = p;
  s->capacity = cap;
  return true;
}

// Copies `n` bytes to the current position (zero-filling any gap) and advances it.
bool put(StreamObject* s, const void* src, Py_ssize_t n) {
  // An empty write returns before the gap is filled, so seeking past the end and writing nothing
  // doesn't lengthen the stream.
  if (n == 0) return true;
  // Tested by subtraction because pos + n itself could overflow; seek allows positions up to
  // PY_SSIZE_T_MAX.
  if (s->pos > PY_SSIZE_T_MAX - n) {
    PyErr_SetString(PyExc_OverflowError, "stream too large");
    return false;
  }
  Py_ssize_t end = s->pos + n;
  if (!reserve(s, end)) return false;
  // The gap can hold bytes left behind by truncate or never initialised by the allocator, so it
  // must be cleared before it becomes part of the content. With 10 bytes and pos 10, truncate(4)
  // and a 2-byte write zero offsets 4 to 9 and end with size 12.
  if (s->pos > s->size) std::memset(s->data + s->size, 0, static_cast<size_t>(s->pos - s->size));
  std::memcpy(s->data + s->pos, src, static_cast<size_t>(n));
  s->pos = end;
  // Overwriting inside the content must not shorten it, so size only grows here.
  if (end > s->size) s->size = end;
  return true;
}

// Bytes left to read; a position at or past the end gives 0 rather than a negative count.
Py_ssize_t available(StreamObject* s) { return s->pos < s->size ? s->size - s->pos : 0; }

// None or a negative number: -1 (all); otherwise the size.
bool size_arg(PyObject* arg, Py_ssize_t& out) {
  out = -1;
  if (arg == nullptr || arg == Py_None) return true;
  // PyNumber_Index accepts objects with __index__ and refuses floats. It can run Python code,
  // which could even close the stream.
  PyObject* index = PyNumber_Index(arg);
  if (index == nullptr) return false;
  out = PyLong_AsSsize_t(index);
  Py_DECREF(index);
  // -1 is both a legal value and the error return of PyLong_AsSsize_t, so only a pending exception
  // tells them apart.
  return !(out == -1 && PyErr_Occurred());
}

PyObject* stream_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  static const char* kwlist[] = {"initial_bytes", nullptr};
  PyObject* initial = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "|O:BytesAsStream", const_cast<char**>(kwlist), &initial)) {
    return nullptr;
  }
  // tp_alloc zeroes the object, which is already a valid empty open stream: null data, zero
  // counters, closed = 0.
  PyObject* self = type->tp_alloc(type, 0);
  if (self == nullptr) return nullptr;
  StreamObject* s = as_stream(self);
  if (initial != nullptr && initial != Py_None) {
    Py_buffer view;
    if (PyObject_GetBuffer(initial, &view, PyBUF_SIMPLE) < 0) {
      // Dropping the only reference runs stream_dealloc, which copes with a buffer that was never
      // allocated.
      Py_DECREF(self);
      return nullptr;
    }
    bool ok = put(s, view.buf, view.len);
    PyBuffer_Release(&view);
    if (!ok) {
      Py_DECREF(self);
      return nullptr;
    }
    // put left the position behind the initial bytes; going back to 0 makes the first read start
    // at the beginning and the first write overwrite them.
    s->pos = 0;
  }
  return self;
}

void stream_dealloc(PyObject* self) {
  // data is null for a closed or never written stream, and PyMem_Free accepts null.
  PyMem_Free(as_stream(self)->data);
  Py_TYPE(self)->tp_free(self);
}

PyObject* stream_read(PyObject* self, PyObject* args) {
  StreamObject* s = as_stream(self);
  PyObject* arg = nullptr;
  Py_ssize_t n;
  // The open check comes last because converting the size may run Python code that closes the
  // stream; the state is read only after that.
  if (!PyArg_ParseTuple(args, "|O:read", &arg) || !size_arg(arg, n) || !check_open(s)) return nullptr;
  Py_ssize_t avail = available(s);
  if (n < 0 || n > avail) n = avail;
  PyObject* r = PyBytes_FromStringAndSize(n > 0 ? s->data + s->pos : "", n);
  // The position moves only once the bytes object exists, so a failed allocation loses no data for
  // the next read.
  if (r != nullptr) s->pos += n;
  return r;
}

PyObject* stream_readinto(PyObject* self, PyObject* arg) {
  StreamObject* s = as_stream(self);
  if (!check_open(s)) return nullptr;
  Py_buffer view;
  if (!PyArg_Parse(arg, "w*:readinto", &view)) return nullptr;
  Py_ssize_t n = available(s);
  // Copies the smaller of the remaining content and the caller's buffer; a result of 0 means the
  // end was reached or the buffer is empty.
  if (n > view.len) n = view.len;
  if (n > 0) std::memcpy(view.buf, s->data + s->pos, static_cast<size_t>(n));
  PyBuffer_Release(&view);
  s->pos += n;
  return PyLong_FromSsize_t(n);
}

PyObject* stream_write(PyObject* self, PyObject* arg) {
  StreamObject* s = as_stream(self);
  if (!check_open(s)) return nullptr;
  Py_buffer view;
  if (!PyArg_Parse(arg, "y*:write", &view)) return nullptr;
  bool ok = put(s, view.buf, view.len);
  Py_ssize_t n = view.len;
  PyBuffer_Release(&view);
  return ok ? PyLong_FromSsize_t(n) : nullptr;
}

PyObject* stream_seek(PyObject* self, PyObject* args) {
  StreamObject* s = as_stream(self);
  Py_ssize_t offset;
  int whence = 0;
  if (!PyArg_ParseTuple(args, "n|i:seek", &offset, &whence) || !check_open(s)) return nullptr;
  Py_ssize_t base;
  switch (whence) {
    case 0:
      // Only an absolute seek refuses a negative offset. Relative seeks that land before the start
      // are clamped to 0 below: pos 3 with offset -10 and whence 1 gives 0.
      if (offset < 0) {
        PyErr_Format(PyExc_ValueError, "negative seek value %zd", offset);
        return nullptr;
      }
      base = 0;
      break;
    case 1:
      base = s->pos;
      break;
    case 2:
      base = s->size;
      break;
    default:
      PyErr_Format(PyExc_ValueError, "invalid whence (%d, should be 0, 1 or 2)", whence);
      return nullptr;
  }
  // base is never negative, so only a positive offset can overflow the sum.
  if (offset > 0 && base > PY_SSIZE_T_MAX - offset) {
    PyErr_SetString(PyExc_OverflowError, "new position too large");
    return nullptr;
  }
  Py_ssize_t pos = base + offset;
  s->pos = pos < 0 ? 0 : pos;
  return PyLong_FromSsize_t(s->pos);
}

PyObject* stream_tell(PyObject* self, PyObject*) {
  StreamObject* s = as_stream(self);
  if (!check_open(s)) return nullptr;
  return PyLong_FromSsize_t(s->pos);
}

PyObject* stream_truncate(PyObject* self, PyObject* args) {
  StreamObject* s = as_stream(self);
  PyObject* arg = nullptr;
  if (!PyArg_ParseTuple(args, "|O:truncate", &arg) || !check_open(s)) return nullptr;
  Py_ssize_t size = s->pos;
  if (arg != nullptr && arg != Py_None) {
    if (!size_arg(arg, size)) return nullptr;
    if (size < 0) {
      PyErr_Format(PyExc_ValueError, "negative size value %zd", size);
      return nullptr;
    }
  }
  // Truncation only lowers size; the position and capacity stay. A larger argument changes
  // nothing, yet is returned as given: truncate(100) on 10 bytes returns 100 and leaves 10.
  if (size < s->size) s->size = size;
  return PyLong_FromSsize_t(size);
}

PyObject* stream_flush(PyObject* self, PyObject*) {
  if (!check_open(as_stream(self))) return nullptr;
  Py_RETURN_NONE;
}

PyObject* stream_close(PyObject* self, PyObject*) {
  StreamObject* s = as_stream(self);
  // Repeated calls are harmless, since the pointer is nulled after the free; that also keeps
  // stream_dealloc from freeing it twice.
  s->closed = 1;
  PyMem_Free(s->data);
  s->data = nullptr;
  s->size = s->capacity = s->pos = 0;
  Py_RETURN_NONE;
}

PyObject* stream_true_if_open(PyObject* self, PyObject*) {
  if (!check_open(as_stream(self))) return nullptr;
  Py_RETURN_TRUE;
}

PyObject* stream_getvalue(PyObject* self, PyObject*) {
  StreamObject* s = as_stream(self);
  if (!check_open(s)) return nullptr;
  return PyBytes_FromStringAndSize(s->size > 0 ? s->data : "", s->size);
}

// Has no open check, so callers can ask a closed stream for its state without an exception.
PyObject* stream_get_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->closed); }

PyMethodDef stream_methods[] = {
    {"read", stream_read, METH_VARARGS, "read(size=-1) -> bytes"},
    {"readinto", stream_readinto, METH_O, "readinto(buffer) -> number of bytes read"},
    {"write", stream_write, METH_O, "write(bytes-like) -> number of bytes written"},
    {"seek", stream_seek, METH_VARARGS, "seek(offset, whence=0) -> new position"},
    {"tell", stream_tell, METH_NOARGS, "tell() -> current position"},
    {"truncate", stream_truncate, METH_VARARGS, "truncate(size=None) -> new size"},
    {"flush", stream_flush, METH_NOARGS, "flush() -> None"},
    {"close", stream_close, METH_NOARGS, "close() -> None; later operations raise ValueError"},
    {"readable", stream_true_if_open, METH_NOARGS, "readable() -> True"},
    {"writable", stream_true_if_open, METH_NOARGS, "writable() -> True"},
    {"seekable", stream_true_if_open, METH_NOARGS, "seekable() -> True"},
    {"getvalue", stream_getvalue, METH_NOARGS, "getvalue() -> the whole content as bytes"},
    {nullptr, nullptr, 0, nullptr},
};

PyGetSetDef stream_getset[] = {
    {const_cast<char*>("closed"), stream_get_closed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyModuleDef g_module_def = {PyModuleDef_HEAD_INIT, "zorvik.tarnel", "Stand-in tarnel module.", -1, nullptr};

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit_tarnel();

PyMODINIT_FUNC PyInit_tarnel() {
  PyObject* m = PyModule_Create(&g_module_def);
  if (m == nullptr) return nullptr;
  // The size passed here is what tp_alloc reserves per instance, so it must cover the whole
  // StreamObject. The slots have to be filled before add_type, which readies the type from them.
  PyTypeObject* t = new_static_type("zorvik.tarnel.BytesAsStream", sizeof(StreamObject));
  t->tp_new = stream_new;
  t->tp_dealloc = stream_dealloc;
  t->tp_methods = stream_methods;
  t->tp_getset = stream_getset;
  t->tp_doc = "BytesAsStream(initial_bytes=b''): an in-memory byte stream.";
  if (add_type(m, "BytesAsStream", t) < 0) {
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
