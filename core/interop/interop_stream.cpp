// _StreamWrapper: a byte-oriented Python file-like object over a .NET System.IO.Stream, and the
// argument converter of .NET Stream parameters.
#include <Python.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "core/convert/conversions.h"
#include "core/families/casts.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/interop/interop_hosts.h"
#include "core/object/interop_types.h"
#include "core/object/object_model.h"
#include "core/py/errors.h"
#include "core/py/identifiers.h"
#include "core/py/ref.h"
#include "host/object_host.h"

namespace zorvik {
namespace {

// Presents a .NET stream to Python as a binary file object. Methods usually validate their
// arguments, reject an unusable instance through is_unusable, then call the shared host with the
// instance's .NET handle. A failing delegate reports through the Python error state, so
// PyErr_Occurred is consulted before its result is used. Reads of one chunk go to read_once, while
// unbounded, very large and line reads go to read_growing; writes share write_one. The wrapper's
// own `closed` flag is set by close and __exit__ and tested by most methods. The argument
// converter and the type object at the end serve callers from outside.
constexpr Py_ssize_t kMaxChunk = INT32_MAX;
// Starting capacity when the final length is unknown; a line read with a smaller limit starts at
// that limit instead.
constexpr Py_ssize_t kFirstChunk = 1024;

inline PyShStreamObject* as_stream(PyObject* self) { return reinterpret_cast<PyShStreamObject*>(self); }
inline void* handle_of(PyObject* self) { return fn_clr_handle_of(self); }
inline const PyHost_ph_Stream* stream() { return PyHost_ph_Stream::get_instance(); }

// True, with TypeError for an instance without a .NET object or ValueError for a closed stream,
// when a method cannot use the stream.
bool is_unusable(PyObject* self) {
  // Tested before the flag, so an instance without a .NET object gets TypeError and not the
  // closed-stream error.
  if (fn_clr_self_handle(self) == nullptr) return true;
  if (!as_stream(self)->closed) return false;
  PyErr_SetString(PyExc_ValueError, "I/O operation on closed stream");
  return true;
}

// CanSeek must answer true for line reads and iteration.
bool require_seekable(PyObject* self) {
  const bool seekable = stream()->can_seek(handle_of(self));
  // The answer means nothing when the delegate raised, so the error is handled first and chained
  // under a TypeError that names the check.
  if (PyErr_Occurred()) {
    PyShlErr_ChainFormat(PyExc_TypeError,
                         "the operation supported only for seekable inner streams. an exception was thrown during "
                         "'CanSeek' check");
    return false;
  }
  if (!seekable) {
    PyErr_SetString(PyExc_TypeError,
                    "the operation supported only for seekable inner streams. the inner stream is not seekable");
    return false;
  }
  return true;
}

// The optional size argument of read, readline, readlines: -1 when absent or None.
bool optional_size(PyObject* args, const char* name, int64_t* size) {
  const Py_ssize_t count = PyTuple_GET_SIZE(args);
  // The helper returns true when the count is out of range, so true is the failure case here.
  if (fn_check_args_count_out_of_range(count, name, 0, 1)) return false;
  *size = -1;
  // Without an argument the converter is not run and the -1 set above stands.
  return count == 0 || fn_conv_py_optional_to_ssize_t(args, size);
}

// The next buffer size of a growing read of `fill` bytes; 0 with OverflowError at the limit.
Py_ssize_t grown_size(Py_ssize_t fill) {
  // Nothing larger can be allocated. Zero can serve as the failure mark because a successful
  // result is greater than `fill`.
  if (fill == PY_SSIZE_T_MAX) {
    PyErr_SetString(PyExc_OverflowError, "unbounded read returned more bytes than a Python bytes buffer can hold");
    return 0;
  }
  // Growth is steep at first and then slows. From 1024 the capacities are 5120, 9216, 27648, 82944
  // and 148480: two steps of 4096, two triplings, then at least 65536 more each time.
  if (fill < 8193) return fill + 4096;
  if (fill <= 65536) return fill * 3;
  const Py_ssize_t add = std::max<Py_ssize_t>(fill / 8, 65536);
  // Compares by subtraction because `fill + add` could itself overflow; near the top the size is
  // capped at PY_SSIZE_T_MAX.
  return fill > PY_SSIZE_T_MAX - add ? PY_SSIZE_T_MAX : fill + add;
}

// Resizes the bytes object `buffer` owns; false, with the object released and the error set, when
// that fails.
bool resize_bytes(PyRef& buffer, Py_ssize_t size) {
  // Ownership has to leave the PyRef first: _PyBytes_Resize may move the object, and on failure it
  // frees it and nulls the pointer. The reset then stores either the new address or null, so no
  // stale pointer remains. The bytes object must not be shared at this point.
  PyObject* bytes = buffer.release();
  const bool resized = _PyBytes_Resize(&bytes, size) == 0;
  buffer.reset(bytes);
  return resized;
}

// Reads into a bytes buffer that grows as needed, up to `limit` bytes (negative: to the end). When
// `line` is set the read stops after the first 0x0A and the stream is moved back to just after it.
PyObject* read_growing(PyObject* self, Py_ssize_t limit, bool line) {
  const bool limited = limit >= 0;
  // A limited read that is not a line read allocates its whole limit at once. A line is usually
  // far shorter than its limit, so readline(100000) starts with 1024 bytes and readline(100) with
  // 100.
  Py_ssize_t capacity = limited ? (line ? std::min(limit, kFirstChunk) : limit) : kFirstChunk;
  PyRef buffer = PyRef::steal(PyBytes_FromStringAndSize(nullptr, capacity));
  if (!buffer) return nullptr;
  void* handle = handle_of(self);
  Py_ssize_t fill = 0;
  Py_ssize_t line_end = -1;
  for (;;) {
    // Also ends a read with limit 0 before the stream is touched, giving empty bytes.
    if (limited && fill >= limit) break;
    // Growing before the read keeps the request at one byte or more, so a result of 0 means the
    // end of the stream and not an empty request.
    if (fill == capacity) {
      Py_ssize_t next = grown_size(fill);
      if (next == 0) return nullptr;
      if (limited && next > limit) next = limit;
      if (!resize_bytes(buffer, next)) return nullptr;
      capacity = next;
    }
    // The delegate takes a 32-bit count, so a larger gap is filled over several rounds.
    const Py_ssize_t want = std::min(capacity - fill, kMaxChunk);
    uint8_t* at = reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(buffer.get())) + fill;
    const int32_t got = stream()->read(handle, at, static_cast<int32_t>(want));
    if (PyErr_Occurred()) return nullptr;
    if (got <= 0) break;
    // Capped at what was asked for, so `fill` cannot pass the capacity whatever count comes back.
    fill += std::min<Py_ssize_t>(got, want);
    if (line) {
      // Only the new bytes are searched; a newline in an earlier chunk would have ended the loop
      // already.
      const void* newline = std::memchr(at, 0x0A, static_cast<size_t>(std::min<Py_ssize_t>(got, want)));
      if (newline != nullptr) {
        const uint8_t* start = reinterpret_cast<const uint8_t*>(PyBytes_AS_STRING(buffer.get()));
        line_end = static_cast<const uint8_t*>(newline) - start + 1;
        break;
      }
    }
  }
  Py_ssize_t size = line_end >= 0 ? line_end : fill;
  // The read may have gone past the newline. With 1024 bytes read and the newline at index 9, the
  // line is 10 bytes long and the stream moves by -1014 from its current position, so the next
  // read starts right after the line. This is why line reads need a seekable stream.
  if (line && fill > size) {
    stream()->seek(handle, -static_cast<int64_t>(fill - size), 1);
    if (PyErr_Occurred()) return nullptr;
  }
  // Cuts off the tail that was never filled or that belongs to the following lines; otherwise it
  // would be part of the result.
  if (size != capacity && !resize_bytes(buffer, size)) return nullptr;
  return buffer.release();
}

// Makes a single read call, so the result can be shorter than `size` before the end of the stream:
// a request for 100 bytes may give 30. `size` must lie between 0 and kMaxChunk, because it is
// narrowed to 32 bits.
PyObject* read_once(PyObject* self, Py_ssize_t size) {
  PyRef buffer = PyRef::steal(PyBytes_FromStringAndSize(nullptr, size));
  if (!buffer) return nullptr;
  const int32_t got = stream()->read(handle_of(self), reinterpret_cast<uint8_t*>(PyBytes_AS_STRING(buffer.get())),
                                     static_cast<int32_t>(size));
  if (PyErr_Occurred()) return nullptr;
  // A negative count becomes 0 and gives empty bytes, which Python callers take as the end of the
  // stream.
  const Py_ssize_t fill = std::clamp<Py_ssize_t>(got, 0, size);
  if (fill != size && !resize_bytes(buffer, fill)) return nullptr;
  return buffer.release();
}

PyObject* write_one(PyObject* self, PyObject* data) {
  Py_buffer view;
  // Whatever error the object raised is replaced by one TypeError that names its type.
  if (PyObject_GetBuffer(data, &view, PyBUF_SIMPLE) < 0) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "write argument must be bytes-like object, not '%s'", Py_TYPE(data)->tp_name);
    return nullptr;
  }
  if (!PyBuffer_IsContiguous(&view, 'C')) {
    PyBuffer_Release(&view);
    PyErr_Format(PyExc_TypeError, "write argument must be contiguous buffer, not '%s'", Py_TYPE(data)->tp_name);
    return nullptr;
  }
  void* handle = handle_of(self);
  const uint8_t* at = static_cast<const uint8_t*>(view.buf);
  Py_ssize_t left = view.len;
  // The body runs once even for an empty buffer, so the stream still sees a write of zero bytes
  // and can raise, for example when it is not writable.
  do {
    const Py_ssize_t chunk = std::min(left, kMaxChunk);
    stream()->write(handle, at, static_cast<int32_t>(chunk));
    // Chunks written before the failure stay in the stream. The view has to be released on this
    // path too, or the exporter would stay locked.
    if (PyErr_Occurred()) {
      PyBuffer_Release(&view);
      return nullptr;
    }
    at += chunk;
    left -= chunk;
  } while (left > 0);
  const Py_ssize_t total = view.len;
  PyBuffer_Release(&view);
  return PyLong_FromSsize_t(total);
}

// The delegate call is the argument, so it has finished before this body runs and an error it set
// is visible here.
PyObject* bool_result(bool value) {
  if (PyErr_Occurred()) return nullptr;
  return PyBool_FromLong(value);
}

// Works like bool_result for delegates that answer a 64-bit number.
PyObject* int64_result(int64_t value) {
  if (PyErr_Occurred()) return nullptr;
  return PyLong_FromLongLong(value);
}

using StreamCasts =
    PyWrpClassCasts<PyHost_ph_Stream, &wrpPye_uafn_stream_get_aggregate_host_state, &wrpPye_tyds_StreamWrapper, true>;

}  // namespace

// ---- construction ----

void wrpPye_init_fields_stream(PyObject* obj) { as_stream(obj)->closed = 0; }

PyObject* wrpPye_tpsb_stream_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* obj = fn_gated_tp_new<&wrpPye_uafn_stream_get_aggregate_host_state>(type, args, kwargs);
  // Runs only when the gated constructor produced an object; otherwise null is returned with its
  // error.
  if (obj != nullptr) wrpPye_init_fields_stream(obj);
  return obj;
}

// ---- methods ----

PyObject* wrpPye_bltp_stream_read(PyObject* self, PyObject* args) {
  int64_t size;
  // Arguments are checked first, so a bad size on a closed stream is reported as an argument
  // error.
  if (!optional_size(args, "read", &size) || is_unusable(self)) return nullptr;
  if (size < 0) return read_growing(self, -1, false);
  // Larger sizes do not fit one call and go to read_growing. For 3000000000 it first asks for
  // 2147483647 bytes and, if it gets them all, for the remaining 852516353. That path repeats
  // until the limit or the end, while read_once accepts a short read.
  if (size <= kMaxChunk) return read_once(self, static_cast<Py_ssize_t>(size));
  return read_growing(self, static_cast<Py_ssize_t>(size), false);
}

PyObject* wrpPye_bltp_stream_readall(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  return read_growing(self, -1, false);
}

PyObject* wrpPye_bltp_stream_readline(PyObject* self, PyObject* args) {
  int64_t size;
  if (!optional_size(args, "readline", &size) || is_unusable(self) || !require_seekable(self)) return nullptr;
  // Any negative size means no limit; 0 gives empty bytes.
  return read_growing(self, size < 0 ? -1 : static_cast<Py_ssize_t>(size), true);
}

PyObject* wrpPye_bltp_stream_readlines(PyObject* self, PyObject* args) {
  int64_t hint;
  if (!optional_size(args, "readlines", &hint) || is_unusable(self) || !require_seekable(self)) return nullptr;
  // With no positive hint all lines are wanted, so the list is built through the type's own
  // iteration slots.
  if (hint < 1) return PySequence_List(self);
  PyRef lines = PyRef::steal(PyList_New(0));
  if (!lines) return nullptr;
  Py_ssize_t total = 0;
  for (;;) {
    PyRef line = PyRef::steal(read_growing(self, -1, true));
    if (!line) return nullptr;
    const Py_ssize_t size = PyBytes_GET_SIZE(line.get());
    // A line keeps its newline, so even a blank line has one byte; empty bytes can only mean the
    // end.
    if (size == 0) break;
    if (PyList_Append(lines.get(), line.get()) < 0) return nullptr;
    // The hint counts bytes, not lines, and is tested after the append, so the line that reaches
    // it is kept. With a hint of 10 and lines of 6 bytes, two lines (12 bytes) are returned.
    total += size;
    if (total >= hint) break;
  }
  return lines.release();
}

PyObject* wrpPye_bltp_stream_readinto(PyObject* self, PyObject* target) {
  if (is_unusable(self)) return nullptr;
  Py_buffer view;
  // Asking for strides lets a writable but non-contiguous buffer through here, so that the next
  // check can reject it with a message of its own.
  if (PyObject_GetBuffer(target, &view, PyBUF_STRIDES | PyBUF_WRITABLE) < 0) {
    PyErr_Clear();
    PyErr_Format(PyExc_TypeError, "readinto argument must be read-write bytes-like object, not '%s'",
                 target == Py_None ? "None" : Py_TYPE(target)->tp_name);
    return nullptr;
  }
  if (!PyBuffer_IsContiguous(&view, 'C')) {
    PyBuffer_Release(&view);
    PyErr_Format(PyExc_TypeError, "readinto argument must be read-write contiguous buffer, not '%s'",
                 Py_TYPE(target)->tp_name);
    return nullptr;
  }
  void* handle = handle_of(self);
  uint8_t* at = static_cast<uint8_t*>(view.buf);
  Py_ssize_t left = view.len;
  Py_ssize_t total = 0;
  // An empty buffer gives 0 without a read. A further round follows only a completely filled
  // chunk, which happens only for buffers above INT32_MAX bytes.
  while (left > 0) {
    const Py_ssize_t want = std::min(left, kMaxChunk);
    const int32_t got = stream()->read(handle, at + total, static_cast<int32_t>(want));
    if (PyErr_Occurred()) {
      PyBuffer_Release(&view);
      return nullptr;
    }
    // Keeps a negative or oversized count from moving the write position outside the buffer.
    const Py_ssize_t n = std::clamp<Py_ssize_t>(got, 0, want);
    total += n;
    left -= n;
    if (n < want) break;
  }
  PyBuffer_Release(&view);
  return PyLong_FromSsize_t(total);
}

PyObject* wrpPye_bltp_stream_write(PyObject* self, PyObject* data) {
  if (is_unusable(self)) return nullptr;
  return write_one(self, data);
}

PyObject* wrpPye_bltp_stream_writelines(PyObject* self, PyObject* lines) {
  if (is_unusable(self)) return nullptr;
  PyRef it = PyRef::steal(PyObject_GetIter(lines));
  if (!it) return nullptr;
  for (;;) {
    PyRef line = PyRef::steal(PyIter_Next(it.get()));
    // A null item means either the end of the iterator or an error; the check after the loop tells
    // them apart.
    if (!line) break;
    // The byte count is only tested for null and released at once. Lines written before a failure
    // stay written.
    if (!PyRef::steal(write_one(self, line.get()))) break;
  }
  it.reset();
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_stream_seek(PyObject* self, PyObject* args) {
  int64_t offset = 0;
  int whence = 0;
  if (!PyArg_ParseTuple(args, "O&|i", fn_conv_py_long_to_clr_int64, &offset, &whence)) return nullptr;
  // The values 0, 1 and 2 mean start, current and end in Python and in .NET's SeekOrigin alike, so
  // `whence` is passed on unchanged.
  if (whence < 0 || whence > 2) {
    PyErr_Format(PyExc_ValueError, "invalid whence (%i, should be 0, 1 or 2)", whence);
    return nullptr;
  }
  // Only an offset from the start must not be negative; seek(-10, 2) is handed on to the stream.
  if (whence == 0 && offset < 0) {
    PyErr_Format(PyExc_ValueError, "negative seek value %zd", static_cast<Py_ssize_t>(offset));
    return nullptr;
  }
  if (is_unusable(self)) return nullptr;
  return int64_result(stream()->seek(handle_of(self), offset, whence));
}

PyObject* wrpPye_bltp_stream_tell(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  return int64_result(stream()->position(handle_of(self)));
}

PyObject* wrpPye_bltp_stream_truncate(PyObject* self, PyObject* args) {
  const Py_ssize_t count = PyTuple_GET_SIZE(args);
  if (fn_check_args_count_out_of_range(count, "truncate", 0, 1)) return nullptr;
  int32_t at_position = 1;
  int64_t size = 0;
  // truncate() and truncate(None) pass the flag 1 with size 0, which asks for a cut at the current
  // position; truncate(100) passes the flag 0 with size 100.
  if (count == 1 && PyTuple_GET_ITEM(args, 0) != Py_None) {
    if (!fn_conv_py_long_to_clr_int64(PyTuple_GET_ITEM(args, 0), &size)) return nullptr;
    at_position = 0;
  }
  if (is_unusable(self)) return nullptr;
  return int64_result(stream()->set_length(handle_of(self), at_position, size));
}

PyObject* wrpPye_bltp_stream_flush(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  stream()->flush(handle_of(self));
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_stream_close(PyObject* self, PyObject*) {
  // Uses the plain handle check because is_unusable would raise for a closed stream, while a
  // second close has to succeed quietly.
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  if (!as_stream(self)->closed) {
    stream()->close(handle_of(self));
    // Set before the error check, so a close that raised still leaves the wrapper closed and is
    // not tried again.
    as_stream(self)->closed = 1;
    if (PyErr_Occurred()) return nullptr;
  }
  Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_stream_readable(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  return bool_result(stream()->can_read(handle_of(self)));
}

PyObject* wrpPye_bltp_stream_writable(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  return bool_result(stream()->can_write(handle_of(self)));
}

PyObject* wrpPye_bltp_stream_seekable(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  return bool_result(stream()->can_seek(handle_of(self)));
}

PyObject* wrpPye_bltp_stream_fileno(PyObject*, PyObject*) {
  PyErr_SetString(PyExc_ValueError, "fileno method is not supported");
  return nullptr;
}

PyObject* wrpPye_bltp_stream_isatty(PyObject* self, PyObject*) {
  if (is_unusable(self)) return nullptr;
  Py_RETURN_FALSE;
}

PyObject* wrpPye_bltp_stream_exit(PyObject* self, PyObject*) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  // Disposes without looking at `closed`, so this also runs when the body of the with statement
  // has already called close. The None result lets an exception from that body propagate.
  ObjectHost::get_instance().dispose(handle_of(self));
  as_stream(self)->closed = 1;
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* wrpPye_bltp_stream_closed(PyObject* self, void*) { return PyBool_FromLong(as_stream(self)->closed != 0); }

PyObject* wrpPye_bltp_stream_iter(PyObject* self) {
  // Seekability is checked once here, so that iternext need not ask the stream again for each
  // line.
  if (is_unusable(self) || !require_seekable(self)) return nullptr;
  Py_INCREF(self);
  return self;
}

PyObject* wrpPye_bltp_stream_iternext(PyObject* self) {
  if (is_unusable(self)) return nullptr;
  PyRef line = PyRef::steal(read_growing(self, -1, true));
  // Null without an error set is how a tp_iternext slot signals the end of iteration.
  if (line && PyBytes_GET_SIZE(line.get()) == 0) return nullptr;
  return line.release();
}

// ---- argument converter ----

namespace {

// 1 when obj is an instance of the type `name` of `module` (imported now), 0 when not, -1 with an error.
int is_instance_of(PyObject* obj, const char* module, PyObject* name) {
  // A failed import gives -1, which the caller must keep apart from "not an instance".
  PyRef type = PyRef::steal(PyShImport_ImportType(module, name));
  if (!type) return -1;
  return PyObject_IsInstance(obj, type.get());
}

}  // namespace

int wrpPye_conv_py_to_clr_stream(PyObject* obj, VariantArg* arg) {
  if (obj == Py_None) {
    fn_set_variant(arg, 0, nullptr);
    return 1;
  }
  // The wrapper type already proves that the object is a stream, so no assignability call is made.
  if (PyObject_TypeCheck(obj, &wrpPye_tyds_StreamWrapper)) {
    fn_set_variant(arg, 0, fn_clr_handle_of(obj));
    return 1;
  }
  void* handle = nullptr;
  if (fn_conv_py_obj_to_clr_refobj_not_null_handle(obj, &handle)) {
    // The object can be any .NET object here, so nothing has yet shown that the stream host is
    // usable; its state is checked before the delegate is called.
    if (wrpPye_uafn_stream_get_aggregate_host_state().raise_if_not_valid()) return 0;
    const bool assignable = stream()->btp_is_assignable(handle);
    if (PyErr_Occurred()) {
      PyShlErr_ChainFormat(PyExc_TypeError, "can't build Stream from '%s'", Py_TYPE(obj)->tp_name);
      return 0;
    }
    // A .NET object that is not a stream skips the Python candidates and ends at the TypeError
    // below.
    if (assignable) {
      fn_set_variant(arg, 0, handle);
      return 1;
    }
  } else {
    struct Candidate {
      const char* module;
      PyObject* name;
    };
    const Candidate candidates[] = {
        {"io", PyWrpIdTypeName_RawIOBase},
        {"io", PyWrpIdTypeName_BufferedIOBase},
        {"zorvik.tarnel", PyWrpIdTypeName_BytesAsStream},
    };
    // The types are imported one by one in this order, so zorvik.tarnel is imported only when
    // neither io class matched.
    for (const Candidate& c : candidates) {
      const int rc = is_instance_of(obj, c.module, c.name);
      if (rc < 0) return 0;
      if (rc > 0) {
        fn_set_variant(arg, 2, obj);
        return 1;
      }
    }
  }
  PyErr_Format(PyExc_TypeError, "can't build Stream from '%s'", Py_TYPE(obj)->tp_name);
  return 0;
}

// ---- type object ----

namespace {

// constinit requires the table to be built at compile time, so the type object can point into it
// without depending on initialization order. __exit__ takes a tuple because Python passes it three
// arguments.
constinit auto stream_methods = fn_method_table(std::to_array<PyMethodDef>({
                                                    {"close", wrpPye_bltp_stream_close, METH_NOARGS, nullptr},
                                                    {"flush", wrpPye_bltp_stream_flush, METH_NOARGS, nullptr},
                                                    {"readable", wrpPye_bltp_stream_readable, METH_NOARGS, nullptr},
                                                    {"seekable", wrpPye_bltp_stream_seekable, METH_NOARGS, nullptr},
                                                    {"writable", wrpPye_bltp_stream_writable, METH_NOARGS, nullptr},
                                                    {"tell", wrpPye_bltp_stream_tell, METH_NOARGS, nullptr},
                                                    {"seek", wrpPye_bltp_stream_seek, METH_VARARGS, nullptr},
                                                    {"truncate", wrpPye_bltp_stream_truncate, METH_VARARGS, nullptr},
                                                    {"write", wrpPye_bltp_stream_write, METH_O, nullptr},
                                                    {"writelines", wrpPye_bltp_stream_writelines, METH_O, nullptr},
                                                    {"readline", wrpPye_bltp_stream_readline, METH_VARARGS, nullptr},
                                                    {"readlines", wrpPye_bltp_stream_readlines, METH_VARARGS, nullptr},
                                                    {"readinto", wrpPye_bltp_stream_readinto, METH_O, nullptr},
                                                    {"read", wrpPye_bltp_stream_read, METH_VARARGS, nullptr},
                                                    {"readall", wrpPye_bltp_stream_readall, METH_NOARGS, nullptr},
                                                    {"fileno", wrpPye_bltp_stream_fileno, METH_NOARGS, nullptr},
                                                    {"isatty", wrpPye_bltp_stream_isatty, METH_NOARGS, nullptr},
                                                    kPyWrpGetTypeMethod,
                                                    {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
                                                    {"__exit__", wrpPye_bltp_stream_exit, METH_VARARGS, nullptr},
                                                }),
                                                fn_cast_methods<StreamCasts>(kPyWrpInteropCastOrder));

// There is no setter, so assigning to `closed` from Python fails; the null entry ends the table.
PyGetSetDef stream_getset[] = {
    {const_cast<char*>("closed"), wrpPye_bltp_stream_closed, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

}  // namespace

// The basic size is that of PyShStreamObject, which reserves room for the `closed` flag that
// wrpPye_tpsb_stream_tp_new initializes.
constinit PyTypeObject wrpPye_tyds_StreamWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._StreamWrapper",
    .tp_basicsize = sizeof(PyShStreamObject),
    .tp_iter = wrpPye_bltp_stream_iter,
    .tp_iternext = wrpPye_bltp_stream_iternext,
    .tp_methods = stream_methods.data(),
    .tp_getset = stream_getset,
    .tp_new = wrpPye_tpsb_stream_tp_new,
});

}  // namespace zorvik
