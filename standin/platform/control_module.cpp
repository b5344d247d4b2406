// _zorvik_standin: Python access to the control API of the stand-in interop assembly. It links the
// assembly library itself, so it works on the very instance that the wrapper library loads.
#define PY_SSIZE_T_CLEAN
#include <Python.h>
#include <dlfcn.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "standin/platform/standin_control.h"

namespace {

// Deleter that lets a unique_ptr own a Python reference, so early returns drop it too. Py_XDECREF
// accepts null; the GIL has to be held when the pointer dies.
struct DecRef {
  void operator()(PyObject* obj) const { Py_XDECREF(obj); }
};

// State handed to append_text through its void* context. The list belongs to the function that
// made the sink; once failed is set, a Python exception is pending and the list must not be
// returned.
struct ListSink {
  PyObject* list;
  bool failed = false;
};

// Sink callback for the control API. It returns nothing, so a failure is remembered in the sink,
// and later entries are skipped to avoid calling into Python with an exception already pending.
void append_text(void* ctx, const char* text) {
  auto* sink = static_cast<ListSink*>(ctx);
  if (sink->failed) return;
  PyObject* s = PyUnicode_DecodeUTF8(text, static_cast<Py_ssize_t>(std::char_traits<char>::length(text)), "replace");
  // PyList_Append takes a reference of its own, so the one held here is dropped on success and
  // failure alike; the X form covers a failed decode, where s is null.
  if (!s || PyList_Append(sink->list, s) < 0) sink->failed = true;
  Py_XDECREF(s);
}

// Runs one of the log readers with a sink that lives on this stack frame and returns the filled
// list as a new reference. If one entry fails, the partial list is dropped and the pending
// exception is passed on.
PyObject* collect(void (*reader)(standin_text_sink, void*)) {
  ListSink sink{PyList_New(0)};
  if (!sink.list) return nullptr;
  reader(append_text, &sink);
  if (sink.failed) {
    Py_DECREF(sink.list);
    return nullptr;
  }
  return sink.list;
}

// Converts a Python int to a raw handle and reports failure with an exception set. It checks only
// the type and the range; whether the handle is live is a question for the control API.
bool handle_arg(PyObject* arg, void** out) {
  if (!PyLong_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "handle must be int, not %.200s", Py_TYPE(arg)->tp_name);
    return false;
  }
  *out = PyLong_AsVoidPtr(arg);
  // A null pointer is also the valid result for 0, so only the pending exception tells a failed
  // conversion apart.
  return !PyErr_Occurred();
}

PyObject* py_reset(PyObject*, PyObject*) {
  standin_reset();
  Py_RETURN_NONE;
}

PyObject* py_set_missing(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type", "member", "code", nullptr};
  const char* type;
  const char* member;
  // Parsing leaves the variable of an omitted optional argument alone, so this default survives
  // when code is not given.
  int code = STANDIN_MISSING_METHOD;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ss|i", const_cast<char**>(kw), &type, &member, &code)) return nullptr;
  standin_set_missing(type, member, code);
  Py_RETURN_NONE;
}

PyObject* py_clear_missing(PyObject*, PyObject* args) {
  const char* type;
  const char* member;
  if (!PyArg_ParseTuple(args, "ss", &type, &member)) return nullptr;
  standin_clear_missing(type, member);
  Py_RETURN_NONE;
}

// All four strings are required. They point into the caller's str objects, which the argument
// tuple and keyword dict keep alive until this function returns.
PyObject* py_set_throw(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type", "member", "exc_type", "message", nullptr};
  const char* type;
  const char* member;
  const char* exc_type;
  const char* message;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ssss", const_cast<char**>(kw), &type, &member, &exc_type, &message))
    return nullptr;
  standin_set_throw(type, member, exc_type, message);
  Py_RETURN_NONE;
}

PyObject* py_clear_throw(PyObject*, PyObject* args) {
  const char* type;
  const char* member;
  if (!PyArg_ParseTuple(args, "ss", &type, &member)) return nullptr;
  standin_clear_throw(type, member);
  Py_RETURN_NONE;
}

PyObject* py_clear_injected(PyObject*, PyObject*) {
  standin_clear_injected();
  Py_RETURN_NONE;
}

PyObject* py_set_bulk(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type", "member", "accept", nullptr};
  const char* type;
  const char* member;
  int accept;
  // The p code takes any object and stores its truth value as 0 or 1.
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ssp", const_cast<char**>(kw), &type, &member, &accept))
    return nullptr;
  // Just these two members are accepted, so a misspelt name raises ValueError here before anything
  // reaches the control API.
  if (std::strcmp(member, "SqInplaceConcat") != 0 && std::strcmp(member, "MpSetItems") != 0) {
    PyErr_Format(PyExc_ValueError, "member must be 'SqInplaceConcat' or 'MpSetItems', not '%s'", member);
    return nullptr;
  }
  standin_set_bulk(type, member, accept);
  Py_RETURN_NONE;
}

PyObject* py_set_length_bias(PyObject*, PyObject* args) {
  const char* type;
  int delta;
  // delta is a signed int, so the reported length can be biased below the real count as well as
  // above it.
  if (!PyArg_ParseTuple(args, "si", &type, &delta)) return nullptr;
  standin_set_length_bias(type, delta);
  Py_RETURN_NONE;
}

PyObject* py_set_fail_index(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type", "index", "exc_type", "message", nullptr};
  const char* type;
  long long index;
  const char* exc_type = "System.InvalidOperationException";
  const char* message = nullptr;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "sL|ss", const_cast<char**>(kw), &type, &index, &exc_type, &message))
    return nullptr;
  // The default text names the index: for index 2 it reads "the element at 2 cannot be read". The
  // named string keeps the characters alive for the call that takes text.c_str().
  const std::string text =
      message ? std::string(message) : "the element at " + std::to_string(index) + " cannot be read";
  standin_set_fail_index(type, index, exc_type, text.c_str());
  Py_RETURN_NONE;
}

PyObject* py_clear_fail_index(PyObject*, PyObject* args) {
  const char* type;
  if (!PyArg_ParseTuple(args, "s", &type)) return nullptr;
  standin_clear_fail_index(type);
  Py_RETURN_NONE;
}

// The names of an `assignable` argument (None or an iterable of str, not a str itself).
bool assignable_names(PyObject* assignable, std::vector<std::string>& names) {
  // A null pointer means that the argument was omitted; it counts the same as None and adds no
  // names.
  if (!assignable || assignable == Py_None) return true;
  // A str is itself an iterable of str, so without this test "abc" would pass as the three names
  // a, b and c.
  if (PyUnicode_Check(assignable)) {
    PyErr_SetString(PyExc_TypeError, "assignable must be an iterable of str, not str");
    return false;
  }
  // Gives back a list or tuple as it is and copies other iterables into a list. Its items are
  // borrowed, so seq is released only after the last one has been read.
  PyObject* seq = PySequence_Fast(assignable, "assignable must be an iterable of str");
  if (!seq) return false;
  for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
    PyObject* item = PySequence_Fast_GET_ITEM(seq, i);
    const char* s = PyUnicode_Check(item) ? PyUnicode_AsUTF8(item) : nullptr;
    if (!s) {
      // PyUnicode_AsUTF8 sets its own exception, for a lone surrogate for instance. The TypeError
      // is meant for an item that is not a str, where nothing is pending yet.
      if (!PyErr_Occurred()) PyErr_SetString(PyExc_TypeError, "assignable must be an iterable of str");
      Py_DECREF(seq);
      return false;
    }
    // The copy makes the name independent of seq, which is released before the caller uses the
    // names.
    names.emplace_back(s);
  }
  Py_DECREF(seq);
  return true;
}

// Translates the Python arguments into one standin_script and installs it for a member. The steps
// are: parse, read keep, choose the form from object_type or the type of value, check kind and
// throw_after, then hand over. The script mostly holds borrowed pointers, so the owners declared
// along the way have to live until standin_set_script has returned.
PyObject* py_script(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type", "member", "value", "object_type", "assignable", "struct",
                             "text", "items",  "kind",  "throw_after", "keep",  "kept", nullptr};
  const char* type;
  const char* member;
  PyObject* value = nullptr;
  const char* object_type = nullptr;
  PyObject* assignable = nullptr;
  int is_struct = 0;
  const char* text = nullptr;
  PyObject* items = nullptr;
  int kind = 0;
  PyObject* throw_after = Py_None;
  PyObject* keep = Py_None;
  const char* kept = nullptr;
  // Arguments after the $ are keyword-only, so just type, member and value may be positional. The
  // z codes turn None into a null pointer, which makes None and an omitted argument the same for
  // object_type, text and kept.
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "ss|O$zOpzOiOOz", const_cast<char**>(kw), &type, &member, &value,
                                   &object_type, &assignable, &is_struct, &text, &items, &kind, &throw_after, &keep,
                                   &kept))
    return nullptr;
  // Starts zeroed, so the fields that the chosen form does not use reach the control API as 0 or
  // null.
  standin_script script{};
  // keep: "Slot" (the first argument holding a Python object) or ("Slot", position in the log).
  script.keep_arg = -1;
  if (keep != Py_None) {
    if (PyUnicode_Check(keep)) {
      // The UTF-8 buffer belongs to the str object, which the caller's arguments hold for the
      // whole call, so nothing has to be freed here.
      script.keep_slot = PyUnicode_AsUTF8(keep);
    } else if (!PyArg_ParseTuple(keep, "si;keep must be a name or (name, argument position)", &script.keep_slot,
                                 &script.keep_arg)) {
      return nullptr;
    }
    // Null here means that the UTF-8 conversion failed with its exception already set; a failed
    // tuple parse has returned above.
    if (!script.keep_slot) return nullptr;
  }
  script.kept_slot = kept;
  std::vector<std::string> names;
  std::vector<void*> handles;
  Py_buffer view{};
  // Records that view holds an exported buffer. Each exit after the bytes branch has to release
  // it, or a bytearray argument would stay locked against resizing.
  bool have_view = false;
  std::unique_ptr<PyObject, DecRef> text_bytes;  // holds a text value's UTF-8 until the script is set
  if (object_type) {
    // value is null only when omitted, so an explicit None next to object_type is refused as well.
    if (value) {
      PyErr_SetString(PyExc_TypeError, "give either a value or object_type");
      return nullptr;
    }
    if (!assignable_names(assignable, names)) return nullptr;
    if (items && items != Py_None) {
      PyObject* seq = PySequence_Fast(items, "items must be an iterable of handles or None");
      if (!seq) return nullptr;
      for (Py_ssize_t i = 0; i < PySequence_Fast_GET_SIZE(seq); ++i) {
        PyObject* item = PySequence_Fast_GET_ITEM(seq, i);
        // Stays null for a None item, which is how a null element is passed on.
        void* h = nullptr;
        if (item != Py_None && !handle_arg(item, &h)) {
          // seq is a new reference and has to be dropped on this early exit as well as after the
          // loop.
          Py_DECREF(seq);
          return nullptr;
        }
        handles.push_back(h);
      }
      Py_DECREF(seq);
    }
    // Object form: the names and handles collected above are attached near the end, once their
    // vectors have stopped growing.
    script.form = STANDIN_SCRIPT_OBJECT;
    script.type_name = object_type;
    script.is_struct = is_struct;
    script.text = text;
  } else if ((assignable && assignable != Py_None) || is_struct || text || (items && items != Py_None)) {
    // Without object_type these arguments have nothing to describe. An empty assignable or items
    // counts as given too, since the test looks only for null and None.
    PyErr_SetString(PyExc_TypeError, "assignable, struct, text and items describe an object_type");
    return nullptr;
  } else if (!value) {
    // An omitted value and an explicit None are two different forms; this one is for the omitted
    // value.
    script.form = STANDIN_SCRIPT_DEFAULT;
  } else if (value == Py_None) {
    script.form = STANDIN_SCRIPT_NONE;
  } else if (PyBool_Check(value)) {
    // bool is a subclass of int in Python, so it is tested before the int branch; in the other
    // order True would be scripted as the integer 1.
    script.form = STANDIN_SCRIPT_BOOL;
    script.integer = value == Py_True;
  } else if (PyLong_Check(value)) {
    int overflow = 0;
    // Out-of-range values set overflow to 1 or -1 without raising, which lets the branches below
    // sort three cases: above the signed range, below it, or inside it.
    long long v = PyLong_AsLongLongAndOverflow(value, &overflow);
    // -1 is also an ordinary value, so it means an error only together with a pending exception.
    if (v == -1 && PyErr_Occurred()) return nullptr;
    if (overflow > 0) {
      // Second try for values from 2**63 to 2**64 - 1. From 2**64 on this raises OverflowError,
      // and because 2**64 - 1 equals the error marker, the pending exception decides again.
      unsigned long long u = PyLong_AsUnsignedLongLong(value);
      if (u == static_cast<unsigned long long>(-1) && PyErr_Occurred()) return nullptr;
      script.form = STANDIN_SCRIPT_UINT;
      // Keeps the 64 bits in the signed field: 2**64 - 1 is stored as -1, and the UINT form tells
      // it apart from a real -1.
      script.integer = static_cast<int64_t>(u);
    } else if (overflow < 0) {
      // Reached for values below -2**63, which have no unsigned form to fall back on.
      PyErr_SetString(PyExc_OverflowError, "value must fit in 64 bits");
      return nullptr;
    } else {
      script.form = STANDIN_SCRIPT_INT;
      script.integer = v;
    }
  } else if (PyFloat_Check(value)) {
    script.form = STANDIN_SCRIPT_DOUBLE;
    script.real = PyFloat_AS_DOUBLE(value);
  } else if (PyUnicode_Check(value)) {
    // A lone surrogate passes as .NET strings hold them.
    text_bytes.reset(PyUnicode_AsEncodedString(value, "utf-8", "surrogatepass"));
    if (!text_bytes) return nullptr;
    script.form = STANDIN_SCRIPT_TEXT;
    script.data = PyBytes_AS_STRING(text_bytes.get());
    // The length travels with the pointer, so a text with an embedded NUL keeps its tail: "a\0b"
    // has size 3.
    script.size = PyBytes_GET_SIZE(text_bytes.get());
  } else if (PyBytes_Check(value) || PyByteArray_Check(value)) {
    // Exposes the object's own memory without a copy. While the buffer is held, a bytearray cannot
    // be resized, so the pointer stays good until the release.
    if (PyObject_GetBuffer(value, &view, PyBUF_SIMPLE) < 0) return nullptr;
    have_view = true;
    script.form = STANDIN_SCRIPT_BYTES;
    script.data = static_cast<const char*>(view.buf);
    script.size = view.len;
  } else {
    // The precision limits the type name to 200 bytes of the message.
    PyErr_Format(PyExc_TypeError, "value must be None, bool, int, float, str or bytes, not %.200s",
                 Py_TYPE(value)->tp_name);
    return nullptr;
  }
  // Checked after the value has been read, so this exit may already hold a buffer and has to
  // release it.
  if (kind != 0 && kind != 1) {
    if (have_view) PyBuffer_Release(&view);
    PyErr_SetString(PyExc_ValueError, "kind must be 0 (the declared type) or 1 (the run-time type)");
    return nullptr;
  }
  script.out_kind = kind;
  const char* throw_type = nullptr;
  const char* throw_message = nullptr;
  // On success both pointers refer to strings inside the throw_after tuple, which the caller keeps
  // alive. When it is None they stay null and the script carries no exception.
  if (throw_after != Py_None &&
      !PyArg_ParseTuple(throw_after, "ss;throw_after must be (exc_type, message)", &throw_type, &throw_message)) {
    if (have_view) PyBuffer_Release(&view);
    return nullptr;
  }
  script.throw_type = throw_type;
  script.throw_message = throw_message;
  std::vector<const char*> ptrs;
  // Collected only now that names is complete: adding to names could move its strings, and a short
  // string keeps its characters inside the object, so earlier pointers would dangle.
  for (const auto& n : names) ptrs.push_back(n.c_str());
  script.assignable = ptrs.data();
  script.assignable_count = static_cast<int32_t>(ptrs.size());
  script.items = handles.data();
  script.item_count = static_cast<int32_t>(handles.size());
  // Last use of the borrowed pointers. names, ptrs, handles, text_bytes and view all have to be
  // alive here, which is why the buffer is released only afterwards.
  standin_set_script(type, member, &script);
  if (have_view) PyBuffer_Release(&view);
  Py_RETURN_NONE;
}

PyObject* py_clear_script(PyObject*, PyObject* args) {
  const char* type;
  const char* member;
  if (!PyArg_ParseTuple(args, "ss", &type, &member)) return nullptr;
  standin_clear_script(type, member);
  Py_RETURN_NONE;
}

PyObject* py_clear_scripts(PyObject*, PyObject*) {
  standin_clear_scripts();
  Py_RETURN_NONE;
}

PyObject* py_new_object(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"type_name", "assignable", "struct", "text", "hash", "value", nullptr};
  const char* type_name;
  PyObject* assignable = nullptr;
  int is_struct = 0;
  PyObject* text = Py_None;
  PyObject* hash = Py_None;
  long long value = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "s|OpOOL", const_cast<char**>(kw), &type_name, &assignable, &is_struct,
                                   &text, &hash, &value))
    return nullptr;
  std::vector<std::string> names;
  if (!assignable_names(assignable, names)) return nullptr;
  const char* text_utf8 = nullptr;
  if (text != Py_None) {
    if (!PyUnicode_Check(text)) {
      PyErr_SetString(PyExc_TypeError, "text must be str or None");
      return nullptr;
    }
    // Points into the str object's cached UTF-8, which lives as long as the caller's argument
    // does.
    text_utf8 = PyUnicode_AsUTF8(text);
    if (!text_utf8) return nullptr;
  }
  int has_hash = 0;
  long hash_value = 0;
  if (hash != Py_None) {
    hash_value = PyLong_AsLong(hash);
    // -1 is a legal hash, so only a pending exception marks a failure; it covers a non-integer and
    // a value too large for long.
    if (hash_value == -1 && PyErr_Occurred()) return nullptr;
    // long has 64 bits on 64-bit Linux, so the 32-bit range needs its own test before the cast
    // below: 2147483647 passes and 2147483648 is refused.
    if (hash_value < INT32_MIN || hash_value > INT32_MAX) {
      PyErr_SetString(PyExc_OverflowError, "hash must fit in 32 bits");
      return nullptr;
    }
    // A separate flag, because 0 is a valid hash and could not stand for "no hash".
    has_hash = 1;
  }
  std::vector<const char*> ptrs;
  for (const auto& n : names) ptrs.push_back(n.c_str());
  void* h = standin_new_object(type_name, ptrs.data(), static_cast<int32_t>(ptrs.size()), is_struct, text_utf8,
                               has_hash, static_cast<int32_t>(hash_value), value);
  // The result is a plain int and owns nothing: letting go of it in Python does not release the
  // handle, which takes an explicit release() call.
  return PyLong_FromVoidPtr(h);
}

PyObject* py_release(PyObject*, PyObject* arg) {
  void* h;
  if (!handle_arg(arg, &h)) return nullptr;
  standin_release_handle(h);
  Py_RETURN_NONE;
}

PyObject* py_is_live(PyObject*, PyObject* arg) {
  void* h;
  if (!handle_arg(arg, &h)) return nullptr;
  return PyBool_FromLong(standin_is_live(h));
}

PyObject* py_is_disposed(PyObject*, PyObject* arg) {
  void* h;
  if (!handle_arg(arg, &h)) return nullptr;
  return PyBool_FromLong(standin_is_disposed(h));
}

// Sink for the assignable names in py_object_info; its context is a ListSink, as append_text
// expects.
void append_name(void* ctx, const char* text) { append_text(ctx, text); }

// Reads one object's view and builds a dict from it. The names arrive through the sink during the
// same call, so both outcomes are checked before the dict is built.
PyObject* py_object_info(PyObject*, PyObject* arg) {
  void* h;
  if (!handle_arg(arg, &h)) return nullptr;
  ListSink names{PyList_New(0)};
  if (!names.list) return nullptr;
  standin_object_view v{};
  if (!standin_object_info(h, &v, append_name, &names)) {
    // No view for this handle: the list made in advance is dropped and the answer is None rather
    // than an exception.
    Py_DECREF(names.list);
    Py_RETURN_NONE;
  }
  if (names.failed) {
    Py_DECREF(names.list);
    return nullptr;
  }
  // Both branches yield a reference owned here, hence the increment on None, because the N code
  // below takes that reference away.
  PyObject* hash = v.has_hash ? PyLong_FromLong(v.hash) : (Py_INCREF(Py_None), Py_None);
  // N hands over the references to hash and names.list, so neither is released here afterwards,
  // while O adds its own reference to True or False. A null string under the s code becomes None.
  PyObject* d = Py_BuildValue("{s:s,s:K,s:O,s:s,s:N,s:L,s:N,s:i,s:L,s:O}", "type_name", v.type_name, "type_key",
                              static_cast<unsigned long long>(v.type_key), "struct", v.is_struct ? Py_True : Py_False,
                              "text", v.text, "hash", hash, "value", static_cast<long long>(v.value), "assignable",
                              names.list, "items", v.item_count, "bytes", static_cast<long long>(v.byte_count),
                              "disposed", standin_is_disposed(h) ? Py_True : Py_False);
  return d;
}

PyObject* py_type_key_of(PyObject*, PyObject* args) {
  const char* name;
  if (!PyArg_ParseTuple(args, "s", &name)) return nullptr;
  // Converted as unsigned, so a key with its top bit set does not show up as a negative int in
  // Python.
  return PyLong_FromUnsignedLongLong(standin_type_key_of(name));
}

PyObject* py_live_handles(PyObject*, PyObject*) { return PyLong_FromLongLong(standin_live_handles()); }

PyObject* py_faults(PyObject*, PyObject*) { return collect(standin_ledger_faults); }

PyObject* py_clear_faults(PyObject*, PyObject*) {
  standin_clear_ledger_faults();
  Py_RETURN_NONE;
}

PyObject* py_call_log(PyObject*, PyObject*) { return collect(standin_call_log); }

PyObject* py_clear_log(PyObject*, PyObject*) {
  standin_clear_call_log();
  Py_RETURN_NONE;
}

PyObject* py_arg_log(PyObject*, PyObject*) { return collect(standin_arg_log); }

PyObject* py_clear_arg_log(PyObject*, PyObject*) {
  standin_clear_arg_log();
  Py_RETURN_NONE;
}

PyObject* py_set_call_logging(PyObject*, PyObject* arg) {
  // Accepts any object by its truth value; a negative result means that the truth test itself
  // raised, and the switch is then left as it was.
  int on = PyObject_IsTrue(arg);
  if (on < 0) return nullptr;
  standin_set_call_logging(on);
  Py_RETURN_NONE;
}

// Counterpart of ListSink for the dict-building callbacks: the same sticky failed flag, with the
// dict owned by the function that creates the sink.
struct DictSink {
  PyObject* dict;
  bool failed = false;
};

// Sink for string pairs. Invalid UTF-8 in a value is replaced rather than refused, and if a key
// comes twice the later value wins.
void put_pair(void* ctx, const char* key, const char* value) {
  auto* sink = static_cast<DictSink*>(ctx);
  if (sink->failed) return;
  PyObject* v = PyUnicode_DecodeUTF8(value, static_cast<Py_ssize_t>(std::char_traits<char>::length(value)), "replace");
  if (!v || PyDict_SetItemString(sink->dict, key, v) < 0) sink->failed = true;
  // The dict holds its own reference to the value, so this one is dropped in either case; v is
  // null if the decode failed.
  Py_XDECREF(v);
}

void put_flag(void* ctx, const char* name, int32_t set) {
  auto* sink = static_cast<DictSink*>(ctx);
  // True and False are borrowed here and the dict adds its own reference, so there is nothing to
  // release afterwards.
  if (!sink->failed && PyDict_SetItemString(sink->dict, name, set ? Py_True : Py_False) < 0) sink->failed = true;
}

PyObject* py_domain_properties(PyObject*, PyObject*) {
  DictSink sink{PyDict_New()};
  if (!sink.dict) return nullptr;
  // The callback runs while sink is on this stack frame; failed is read only after the reader has
  // returned.
  standin_domain_properties(put_pair, &sink);
  if (sink.failed) {
    Py_DECREF(sink.dict);
    return nullptr;
  }
  return sink.dict;
}

PyObject* py_domain_name(PyObject*, PyObject*) {
  const char* name = standin_domain_name();
  // A null name is answered with None, since PyUnicode_FromString must not be given null.
  if (!name) Py_RETURN_NONE;
  return PyUnicode_FromString(name);
}

PyObject* py_callbacks_registered(PyObject*, PyObject*) {
  DictSink sink{PyDict_New()};
  if (!sink.dict) return nullptr;
  // Same pattern as the properties, but with put_flag, so the values are bools instead of strings.
  standin_callbacks_registered(put_flag, &sink);
  if (sink.failed) {
    Py_DECREF(sink.dict);
    return nullptr;
  }
  return sink.dict;
}

PyObject* py_services_initialized(PyObject*, PyObject*) { return PyBool_FromLong(standin_services_initialized()); }

// Functions with keywords take three parameters where PyCFunction has two. Going through void
// (*)() avoids a compiler warning about the mismatch, and METH_KEYWORDS makes Python call them
// with all three, so the cast and the flag must stay together. The table has to live as long as
// the module, and the null entry ends it.
PyMethodDef methods[] = {
    {"reset", py_reset, METH_NOARGS,
     "Clear injected faults, collection switches, scripts, ledger faults, the call and argument logs and disposed "
     "marks."},
    {"script", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_script)), METH_VARARGS | METH_KEYWORDS,
     "script(type, member, value=<default>, *, object_type=None, assignable=(), struct=False, text=None, "
     "items=(), kind=0, throw_after=None, keep=None, kept=None): what the member delegate answers from now on: "
     "value (None, bool, int, float, str, bytes), or a new object of object_type each call (its children copies "
     "of the handles in items, None a null element; copied now); kind: of a collection out record; throw_after: "
     "(exc_type, message) reported after the answer is written; keep: 'Slot' or ('Slot', argument position): "
     "keep that Python argument (the first one holding a Python object) with a reference of .NET's own on the "
     "object made, else on its own object; kept: 'Slot': answer the object kept there as itself."},
    {"clear_script", py_clear_script, METH_VARARGS, "clear_script(type, member)"},
    {"clear_scripts", py_clear_scripts, METH_NOARGS, "Clear every script and the values setters stored."},
    {"set_missing", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_set_missing)),
     METH_VARARGS | METH_KEYWORDS, "set_missing(type, member, code=-2146233069): make a delegate unresolvable."},
    {"clear_missing", py_clear_missing, METH_VARARGS, "clear_missing(type, member)"},
    {"set_throw", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_set_throw)),
     METH_VARARGS | METH_KEYWORDS,
     "set_throw(type, member, exc_type, message): make a delegate report a .NET exception."},
    {"clear_throw", py_clear_throw, METH_VARARGS, "clear_throw(type, member)"},
    {"clear_injected", py_clear_injected, METH_NOARGS, "Clear every missing delegate and throw."},
    {"set_bulk", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_set_bulk)), METH_VARARGS | METH_KEYWORDS,
     "set_bulk(type, member, accept): 'SqInplaceConcat' / 'MpSetItems' of a generic collection type do the work "
     "(answer 1) when accepted, or decline (answer 0, the default)."},
    {"set_length_bias", py_set_length_bias, METH_VARARGS,
     "set_length_bias(type, delta): 'SqLength' of the type answers the count plus delta (0 clears)."},
    {"set_fail_index", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_set_fail_index)),
     METH_VARARGS | METH_KEYWORDS,
     "set_fail_index(type, index, exc_type='System.InvalidOperationException', message=None): reads of that "
     "element ('SqGetItem', 'SqGetItemNoCheck', 'Pop') write their result, then report the exception."},
    {"clear_fail_index", py_clear_fail_index, METH_VARARGS, "clear_fail_index(type)"},
    {"arg_log", py_arg_log, METH_NOARGS,
     "Calls of the generic data, indexer and member delegates as 'Type.Member(args)', oldest first."},
    {"clear_arg_log", py_clear_arg_log, METH_NOARGS, "Clear the argument log."},
    {"new_object", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(py_new_object)),
     METH_VARARGS | METH_KEYWORDS,
     "new_object(type_name, assignable=(), struct=False, text=None, hash=None, value=0) -> handle"},
    {"release", py_release, METH_O, "release(handle): release a handle (faults are recorded, never raised)."},
    {"is_live", py_is_live, METH_O, "is_live(handle) -> bool"},
    {"is_disposed", py_is_disposed, METH_O, "is_disposed(handle) -> bool"},
    {"object_info", py_object_info, METH_O, "object_info(handle) -> dict, or None when the handle is not live"},
    {"type_key_of", py_type_key_of, METH_VARARGS, "type_key_of(type_name) -> int"},
    {"live_handles", py_live_handles, METH_NOARGS, "Number of live handles."},
    {"faults", py_faults, METH_NOARGS, "Ledger faults, oldest first."},
    {"clear_faults", py_clear_faults, METH_NOARGS, "Clear the ledger faults."},
    {"call_log", py_call_log, METH_NOARGS, "Delegate calls as 'Type.Member', oldest first."},
    {"clear_log", py_clear_log, METH_NOARGS, "Clear the call log."},
    {"set_call_logging", py_set_call_logging, METH_O, "set_call_logging(on)"},
    {"domain_properties", py_domain_properties, METH_NOARGS, "Properties given to coreclr_wrap_initialize."},
    {"domain_name", py_domain_name, METH_NOARGS, "Domain name given to coreclr_wrap_initialize, or None."},
    {"callbacks_registered", py_callbacks_registered, METH_NOARGS, "Callback name -> registered."},
    {"services_initialized", py_services_initialized, METH_NOARGS, "InitServices ran with every callback in place."},
    {nullptr, nullptr, 0, nullptr},
};

// The size -1 says that the module keeps its state in globals and so does not support
// sub-interpreters. Python keeps a pointer to this definition, which is why it is static.
PyModuleDef module_def = {
    PyModuleDef_HEAD_INIT, "_zorvik_standin", "Control of the stand-in .NET side.", -1, methods,
};

}  // namespace

// Exported explicitly: before 3.9, PyMODINIT_FUNC leaves visibility to the compiler flags.
extern "C" __attribute__((visibility("default"))) PyObject* PyInit__zorvik_standin();

PyMODINIT_FUNC PyInit__zorvik_standin() {
  // Python loads this module with RTLD_LOCAL, which keeps the interop library out of the global
  // scope; put it there, as the wrapper library's RTLD_GLOBAL load would, so that the stand-in
  // siblings find standin_release_handle with dlsym(RTLD_DEFAULT, ...) from now on.
  Dl_info info;
  // Looks up the file that the interop library was loaded from by the address of one of its
  // functions, so no path has to be known here.
  if (dladdr(reinterpret_cast<void*>(&standin_reset), &info) && info.dli_fname) {
    // RTLD_NOLOAD opens no second copy; it only adds RTLD_GLOBAL to the library already loaded.
    // dlclose gives back the extra reference, and the wider scope remains because this module
    // still links the library.
    if (void* self = dlopen(info.dli_fname, RTLD_NOW | RTLD_GLOBAL | RTLD_NOLOAD)) dlclose(self);
  }
  PyObject* m = PyModule_Create(&module_def);
  if (!m) return nullptr;
  if (PyModule_AddIntConstant(m, "MISSING_METHOD", STANDIN_MISSING_METHOD) < 0) {
    // The half-built module is released so that the import fails with the pending exception.
    Py_DECREF(m);
    return nullptr;
  }
  return m;
}
