// Test-only functions of zorvik.gis._testtypes for the _interop common wrapper types: stand-in .NET
// collections, enumerators, disposables and streams wrapped as their _interop types, their switches,
// the stand-in's argument log, and direct calls of the argument converters and validity queries.
#include <Python.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "core/convert/conversions.h"
#include "core/object/interop_types.h"
#include "core/object/object_model.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

constexpr const char* kSupportType = "Zorvik.StandIn.InteropSupport";

// Fn is the caller's claim about the signature; nothing here checks it against the member. Callers
// test the result for null and then return to Python without setting an error, so they count on
// the lookup to have set one.
template <typename Fn>
Fn support(const char* member) {
  return testing::support_delegate<Fn>(kSupportType, member);
}

struct Kind {
  const char* name;
  int32_t code;  // sample kind of the stand-in
  PyTypeObject* type;
};

// Rows are found by name, so their order is free, but each code must match what NewObject expects
// for that type. Streams have no row because they come from NewStream.
const Kind kKinds[] = {
    {"icol", 0, &wrpPye_tyds_IColWrapper},         {"ilist", 1, &wrpPye_tyds_IListWrapper},
    {"array", 2, &wrpPye_tyds_ArrayWrapper},       {"arrlist", 3, &wrpPye_tyds_ArrListWrapper},
    {"colbase", 4, &wrpPye_tyds_ColBaseWrapper},   {"rocolbase", 5, &wrpPye_tyds_RoColBaseWrapper},
    {"iterable", 6, &wrpPye_tyds_IterableWrapper}, {"disposable", 7, &wrpPye_tyds_IDisposableWrapper},
    {"iter", 8, &wrpPye_tyds_IterWrapper},
};

// The result points into the static table and must not be freed. An unknown name gives null with
// ValueError set.
const Kind* kind_of(const char* name) {
  for (const Kind& k : kKinds)
    if (std::strcmp(k.name, name) == 0) return &k;
  PyErr_Format(PyExc_ValueError, "unknown kind '%s'", name);
  return nullptr;
}

// Null alone does not mean failure: None gives null with no error, while a non-integer gives null
// with a TypeError pending. Callers must ask PyErr_Occurred to tell the two apart.
void* handle_arg(PyObject* obj) {
  if (obj == Py_None) return nullptr;
  return PyLong_AsVoidPtr(obj);
}

// make(kind, items=(), flags=0): a new stand-in object of the kind holding the items (as .NET
// object values), wrapped as the kind's _interop type.
PyObject* t_make(PyObject*, PyObject* args) {
  const char* name;
  PyObject* items = nullptr;
  long long flags = 0;
  if (!PyArg_ParseTuple(args, "s|OL", &name, &items, &flags)) return nullptr;
  const Kind* kind = kind_of(name);
  if (kind == nullptr) return nullptr;
  // Gives an owned list or tuple in either case, so the loop below can read borrowed items from
  // it, and a call without items takes the same path with n = 0.
  PyObject* fast = items != nullptr ? PySequence_Fast(items, "items must be a sequence") : PyTuple_New(0);
  if (fast == nullptr) return nullptr;
  const Py_ssize_t n = PySequence_Fast_GET_SIZE(fast);
  std::vector<VariantArg> records(static_cast<size_t>(n));
  for (Py_ssize_t i = 0; i < n; ++i) {
    if (!fn_conv_py_variant_to_clr_variant(PySequence_Fast_GET_ITEM(fast, i), &records[static_cast<size_t>(i)])) {
      Py_DECREF(fast);
      return nullptr;
    }
  }
  using NewObject = void* (*)(int32_t, const VariantArg*, int32_t, int64_t);
  auto make = support<NewObject>("NewObject");
  // With no items, data() may be null, and the count of 0 goes with it. The reference to the item
  // sequence is dropped only after this call, which keeps the items alive while the records are in
  // use.
  void* handle = make != nullptr ? make(kind->code, records.data(), static_cast<int32_t>(n), flags) : nullptr;
  Py_DECREF(fast);
  // Tests the pending error rather than the handle, since a call can return a handle and still
  // leave an error. Such a handle has no wrapper yet to own it and must be released here. A failed
  // lookup also ends here, with a null handle.
  if (PyErr_Occurred()) {
    if (handle != nullptr) PyTrPinHandle_Release(handle);
    return nullptr;
  }
  return fn_py_clr_type_generic_new(handle, kind->type);
}

// wrap(kind, handle): the handle (taken over) as the kind's _interop type.
PyObject* t_wrap_interop(PyObject*, PyObject* args) {
  const char* name;
  PyObject* handle_obj;
  if (!PyArg_ParseTuple(args, "sO", &name, &handle_obj)) return nullptr;
  // kind_of would set ValueError for "stream", so that name skips it. A null kind can then mean a
  // stream or an unknown name; the next test separates them, and after it null means stream only.
  const Kind* kind = std::strcmp(name, "stream") == 0 ? nullptr : kind_of(name);
  if (kind == nullptr && std::strcmp(name, "stream") != 0) return nullptr;
  void* handle = handle_arg(handle_obj);
  // Needed because handle_arg also returns null for None, which is a permitted handle here.
  if (PyErr_Occurred()) return nullptr;
  return fn_py_clr_type_generic_new(handle, kind != nullptr ? kind->type : &wrpPye_tyds_StreamWrapper);
}

// make_stream(data=b"", flags=0): a stand-in memory stream over a copy of the bytes.
PyObject* t_make_stream(PyObject*, PyObject* args) {
  // Zeroed so that a call without data passes a null pointer and length 0, and data.obj stays
  // null, which later skips the release.
  Py_buffer data{};
  int flags = 0;
  if (!PyArg_ParseTuple(args, "|y*i", &data, &flags)) return nullptr;
  using NewStream = void* (*)(const uint8_t*, int32_t, int32_t);
  auto make = support<NewStream>("NewStream");
  void* handle = nullptr;
  // No early return on a failed lookup: the buffer taken by "y*" must first be released below, or
  // its exporter would stay locked.
  if (make != nullptr)
    handle = make(static_cast<const uint8_t*>(data.buf), static_cast<int32_t>(data.len), static_cast<int32_t>(flags));
  if (data.obj != nullptr) PyBuffer_Release(&data);
  // Same rule as in t_make: a handle that arrives together with an error is released here.
  if (PyErr_Occurred()) {
    if (handle != nullptr) PyTrPinHandle_Release(handle);
    return nullptr;
  }
  return fn_py_clr_type_generic_new(handle, &wrpPye_tyds_StreamWrapper);
}

// stream_bytes(stream) -> (content as bytes, position)
PyObject* t_stream_bytes(PyObject*, PyObject* obj) {
  using StreamBytes = void* (*)(void*, int64_t*);
  auto get = support<StreamBytes>("StreamBytes");
  if (get == nullptr) return nullptr;
  int64_t position = 0;
  // The call returns an owned Python object and writes the position through the pointer.
  PyObject* content = static_cast<PyObject*>(get(fn_clr_handle_of(obj), &position));
  if (content == nullptr) return nullptr;
  PyObject* bytes = PyBytes_FromObject(content);
  Py_DECREF(content);
  if (bytes == nullptr) return nullptr;
  // "N" hands the bytes reference over to the tuple, so there is no Py_DECREF after it.
  return Py_BuildValue("(NL)", bytes, static_cast<long long>(position));
}

// set_flags(obj, flags) for collections; set_stream_flags(stream, flags) for streams.
PyObject* t_set_flags(PyObject*, PyObject* args) {
  PyObject* obj;
  long long flags;
  if (!PyArg_ParseTuple(args, "OL", &obj, &flags)) return nullptr;
  // The setter returns nothing, so a failure inside it shows only as a pending Python error,
  // checked after the call.
  auto set = support<void (*)(void*, int64_t)>("SetFlags");
  if (set == nullptr) return nullptr;
  set(fn_clr_handle_of(obj), flags);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyObject* t_set_stream_flags(PyObject*, PyObject* args) {
  PyObject* obj;
  int flags;
  if (!PyArg_ParseTuple(args, "Oi", &obj, &flags)) return nullptr;
  // Separate from SetFlags because streams take 32-bit flags with their own meanings: the value 1
  // is STREAM_NO_READ here but FLAG_BULK_CONCAT for a collection.
  auto set = support<void (*)(void*, int32_t)>("SetStreamFlags");
  if (set == nullptr) return nullptr;
  set(fn_clr_handle_of(obj), flags);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

// arg_log() -> ["Member(a,b)", ...]; clear_arg_log()
PyObject* t_arg_log(PyObject*, PyObject*) {
  auto get = support<void* (*)()>("ArgLog");
  if (get == nullptr) return nullptr;
  PyObject* text = static_cast<PyObject*>(get());
  if (text == nullptr) return nullptr;
  // The log arrives as a single str with one entry per line. The 0 drops the line breaks, so
  // "A(1)\nB(2)" becomes ["A(1)", "B(2)"].
  PyObject* lines = PyUnicode_GET_LENGTH(text) == 0 ? PyList_New(0) : PyUnicode_Splitlines(text, 0);
  Py_DECREF(text);
  return lines;
}

PyObject* t_clear_arg_log(PyObject*, PyObject*) {
  auto clear = support<void (*)()>("ClearArgLog");
  if (clear == nullptr) return nullptr;
  clear();
  Py_RETURN_NONE;
}

// handle(obj) -> the .NET handle of a wrapper as an int (None for null)
PyObject* t_handle(PyObject*, PyObject* obj) {
  // The int is only a copy of the pointer value; it doesn't keep the handle alive.
  void* h = fn_clr_handle_of(obj);
  if (h == nullptr) Py_RETURN_NONE;
  return PyLong_FromVoidPtr(h);
}

struct Converter {
  const char* name;
  int (*fn)(PyObject*, VariantArg*);
};

const Converter kConverters[] = {
    {"idisposable", wrpPye_conv_py_to_clr_idisposable},
    {"iter", wrpPye_conv_py_to_clr_iter},
    {"iterable", wrpPye_conv_py_to_clr_iterable},
    {"icollection", wrpPye_conv_py_to_clr_icollection},
    {"ilist", wrpPye_conv_py_to_clr_ilist},
    {"array", wrpPye_conv_py_to_clr_array},
    {"arrlist", wrpPye_conv_py_to_clr_arrlist},
    {"colbase", wrpPye_conv_py_to_clr_colbase},
    {"rocolbase", wrpPye_conv_py_to_clr_rocolbase},
    {"stream", wrpPye_conv_py_to_clr_stream},
};

// convert(name, obj) -> (kind, value): value is the object itself for Python-held kinds 2 and 3,
// else the handle as an int or None.
PyObject* t_convert(PyObject*, PyObject* args) {
  const char* name;
  PyObject* obj;
  if (!PyArg_ParseTuple(args, "sO", &name, &obj)) return nullptr;
  for (const Converter& c : kConverters) {
    if (std::strcmp(c.name, name) != 0) continue;
    // Kind -1 marks an untouched record: a converter that reports success without writing anything
    // shows up as (-1, None).
    VariantArg arg{-1, nullptr};
    if (!c.fn(obj, &arg)) return nullptr;
    // "O" adds a reference for the tuple and leaves the one in the record alone. The int built
    // further down is new, so "N" passes it on instead; if making it fails, Py_BuildValue returns
    // null with that error.
    if (arg.kind == 2 || arg.kind == 3) return Py_BuildValue("(iO)", arg.kind, static_cast<PyObject*>(arg.value));
    if (arg.value == nullptr) return Py_BuildValue("(iO)", arg.kind, Py_None);
    return Py_BuildValue("(iN)", arg.kind, PyLong_FromVoidPtr(arg.value));
  }
  PyErr_Format(PyExc_ValueError, "unknown converter '%s'", name);
  return nullptr;
}

// fn returns true when the type is not valid and gives the reason through the string.
struct Query {
  const char* name;
  bool (*fn)(std::string&);
};

const Query kQueries[] = {
    {"idisposable", wrpPye_bltp_idisposable_is_not_valid},
    {"iter", wrpPye_bltp_iter_is_not_valid},
    {"iterable", wrpPye_bltp_iterable_is_not_valid},
    {"icollection", wrpPye_bltp_icollection_is_not_valid},
    {"ilist", wrpPye_bltp_ilist_is_not_valid},
    {"array", wrpPye_bltp_array_is_not_valid},
    {"arrlist", wrpPye_bltp_arrlist_is_not_valid},
    {"colbase", wrpPye_bltp_colbase_is_not_valid},
    {"rocolbase", wrpPye_bltp_rocolbase_is_not_valid},
    {"stream", wrpPye_bltp_stream_is_not_valid},
};

// is_not_valid(name) -> None when valid, else the message
PyObject* t_is_not_valid(PyObject*, PyObject* arg) {
  // The text belongs to the str object and must not be freed. An argument that is not a str ends
  // here with a TypeError.
  const char* name = PyUnicode_AsUTF8(arg);
  if (name == nullptr) return nullptr;
  for (const Query& q : kQueries) {
    if (std::strcmp(q.name, name) != 0) continue;
    // A marker text, so that a query which answers valid but still writes to the string is caught
    // and reported as an AssertionError.
    std::string message = "unchanged";
    if (!q.fn(message)) {
      if (message != "unchanged") {
        PyErr_SetString(PyExc_AssertionError, "a valid query wrote its message");
        return nullptr;
      }
      Py_RETURN_NONE;
    }
    return PyUnicode_FromString(message.c_str());
  }
  PyErr_Format(PyExc_ValueError, "unknown query '%s'", name);
  return nullptr;
}

int add_flags(PyObject* module) {
  struct Flag {
    const char* name;
    long value;
  };
  // Each group is a set of bits to combine with |, for example FLAG_BULK_CONCAT | FLAG_FIXED_SIZE
  // = 5. The FLAG_ and STREAM_ values overlap, so they must not be mixed in one call.
  const Flag flags[] = {
      {"FLAG_BULK_CONCAT", 1}, {"FLAG_BULK_SET_ITEMS", 2}, {"FLAG_FIXED_SIZE", 4}, {"FLAG_ENUM_EXTRA", 8},
      {"FLAG_ENUM_SHORT", 16}, {"STREAM_NO_READ", 1},      {"STREAM_NO_WRITE", 2}, {"STREAM_NO_SEEK", 4},
  };
  for (const Flag& f : flags)
    if (PyModule_AddIntConstant(module, f.name, f.value) < 0) return -1;
  return 0;
}

const zorvik::testing::InitRegistrar init_registrar(add_flags);

// The METH_ flag decides what the second parameter holds: a tuple for METH_VARARGS, the bare
// argument for METH_O, null for METH_NOARGS. All these functions share one C signature, so the
// compiler can't notice a flag that doesn't fit its function.
const zorvik::testing::MethodRegistrar registrars[] = {
    zorvik::testing::MethodRegistrar({"make", t_make, METH_VARARGS, "make(kind, items=(), flags=0)"}),
    zorvik::testing::MethodRegistrar({"wrap_interop", t_wrap_interop, METH_VARARGS, "wrap_interop(kind, handle)"}),
    zorvik::testing::MethodRegistrar({"make_stream", t_make_stream, METH_VARARGS, "make_stream(data=b'', flags=0)"}),
    zorvik::testing::MethodRegistrar({"stream_bytes", t_stream_bytes, METH_O, "stream_bytes(stream)"}),
    zorvik::testing::MethodRegistrar({"set_flags", t_set_flags, METH_VARARGS, "set_flags(obj, flags)"}),
    zorvik::testing::MethodRegistrar(
        {"set_stream_flags", t_set_stream_flags, METH_VARARGS, "set_stream_flags(stream, flags)"}),
    zorvik::testing::MethodRegistrar({"arg_log", t_arg_log, METH_NOARGS, "arg_log()"}),
    zorvik::testing::MethodRegistrar({"clear_arg_log", t_clear_arg_log, METH_NOARGS, "clear_arg_log()"}),
    zorvik::testing::MethodRegistrar({"handle", t_handle, METH_O, "handle(obj)"}),
    zorvik::testing::MethodRegistrar({"convert", t_convert, METH_VARARGS, "convert(name, obj)"}),
    zorvik::testing::MethodRegistrar({"is_not_valid", t_is_not_valid, METH_O, "is_not_valid(name)"}),
};

}  // namespace
