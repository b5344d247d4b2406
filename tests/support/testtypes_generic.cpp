// Test-only functions of zorvik.gis._testtypes for the generic wrappers.
//
//   gn_new_collection(type_name, assignable, items)  a stand-in collection (items: handles or None)
//   gn_wrap(type, handle)                            a wrapper of `type` taking over the handle
//   gn_convert(kind, hash, obj)                      the record an argument converter fills:
//                                                    (kind, handle or None) or (kind, the object)
//   gn_read(hash, obj)                               what .NET reads of obj passed as IEnumerable<T>
//   gn_pyiter(index, iterable, form, steps)          the Python-iterator callback at `index` of the
//                                                    generic callback table, called `steps` times
//   gn_pylist(index, list, i, form, meanwhile=None, read=None, pending=None)
//                                                    (status, element, error)
//   gn_pyseq(index, seq, i, form, meanwhile=None, read=None, pending=None)
//                                                    (status, item, element, error)
//   gn_axis(op, index, obj, handle, position=0, pending=None)  (status, error)
//   gn_walk(levels, obj, repeat=False, read=None)    what .NET reads of obj, nested
//   gn_read_list(hash, kind, obj)                    the stand-in reader's text (ReadList)
//   gn_read_sequence(hash, kind, obj)                the stand-in reader's text (ReadSequence)
//
// `index` is a position in the generic callback table. Element forms: "handle"; "variant" (kinds
// 0 and 1 give (kind, handle), 2 and 3 (kind, the Python object)); "object" (kinds 1 and 2 give
// (kind, handle), 0 (0, None), the others (kind, the Python object)); "string" (the text, or None);
// "int32"; "double"; "float32". `meanwhile` is called after the callback returned and before the
// record is read, as other code that runs while .NET holds the record; `read(element)`, when
// given, gives the element returned, called while .NET still holds the record (handles are live
// only then); `pending` is the exception set when the callback is called. gn_walk reads obj by
// index through the table of levels[0] (an (index, form) pair), and a record that is a Python
// list, tuple or sequence through that of the next level (with `repeat`, the last level again),
// holding no reference of its own, as .NET does.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/callbacks/wrapper_callbacks.h"
#include "core/object/object_model.h"
#include "core/py/ref.h"
#include "core/startup/callback_tables.h"
#include "generated/generic/generic.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

using Converter = int (*)(PyObject*, void*);

// Keyed by "<kind>:<hash>", for example "list:62BB5C86", and built on first use. The entries share
// one signature, which is what lets gn_convert call any of them through a single pointer type.
const std::map<std::string, Converter>& converters() {
  static const std::map<std::string, Converter> table = {
      {"iterable:D47525FD", wrpPygn_conv_py_to_clr_iterable_D47525FD},
      {"iterable:673294FF", wrpPygn_conv_py_to_clr_iterable_673294FF},
      {"iterable:B9CAA82D", wrpPygn_conv_py_to_clr_iterable_B9CAA82D},
      {"iterable:458F1F42", wrpPygn_conv_py_to_clr_iterable_458F1F42},
      {"iterable:19CE0548", wrpPygn_conv_py_to_clr_iterable_19CE0548},
      {"iterable:0FAA222E", wrpPygn_conv_py_to_clr_iterable_0FAA222E},
      {"iterable:A2577A3F", wrpPygn_conv_py_to_clr_iterable_A2577A3F},
      {"iterable:62BB5C86", wrpPygn_conv_py_to_clr_iterable_62BB5C86},
      {"iterable:1BA766B5", wrpPygn_conv_py_to_clr_iterable_1BA766B5},
      {"iterable:D5792BD7", wrpPygn_conv_py_to_clr_iterable_D5792BD7},
      {"list:62BB5C86", wrpPygn_conv_py_to_clr_list_62BB5C86},
      {"list:A2577A3F", wrpPygn_conv_py_to_clr_list_A2577A3F},
      {"icol:5AAC0041", wrpPygn_conv_py_to_clr_icol_5AAC0041},
      {"list:4D0B07CE", wrpPygn_conv_py_to_clr_list_4D0B07CE},
      {"list:9DFEBCC6", wrpPygn_conv_py_to_clr_list_9DFEBCC6},
      {"list:A7B36481", wrpPygn_conv_py_to_clr_list_A7B36481},
      {"list:CBE911FC", wrpPygn_conv_py_to_clr_list_CBE911FC},
      {"list:7C72DEFA", wrpPygn_conv_py_to_clr_list_7C72DEFA},
      {"list:EF88FE1E", wrpPygn_conv_py_to_clr_list_EF88FE1E},
      {"array:1BA766B5", wrpPygn_conv_py_to_clr_array_1BA766B5},
      {"array:62BB5C86", wrpPygn_conv_py_to_clr_array_62BB5C86},
      {"array:A4A29720", wrpPygn_conv_py_to_clr_array_A4A29720},
      {"array:BAA65561", wrpPygn_conv_py_to_clr_array_BAA65561},
      {"array:C6417A95", wrpPygn_conv_py_to_clr_array_C6417A95},
      {"array:CE783AEB", wrpPygn_conv_py_to_clr_array_CE783AEB},
      {"array:F372CE9B", wrpPygn_conv_py_to_clr_array_F372CE9B},
      {"array:7781FAA9", wrpPygn_conv_py_to_clr_array_7781FAA9},
      {"array:89AB50BB", wrpPygn_conv_py_to_clr_array_89AB50BB},
      {"array:CBE911FC", wrpPygn_conv_py_to_clr_array_CBE911FC},
      {"array:D28651D3", wrpPygn_conv_py_to_clr_array_D28651D3},
      {"array:FCB07591", wrpPygn_conv_py_to_clr_array_FCB07591},
      {"irolist:62BB5C86", wrpPygn_conv_py_to_clr_irolist_62BB5C86},
      {"irolist:049D6E78", wrpPygn_conv_py_to_clr_irolist_049D6E78},
      {"irolist:353B2460", wrpPygn_conv_py_to_clr_irolist_353B2460},
      {"irolist:9DFEBCC6", wrpPygn_conv_py_to_clr_irolist_9DFEBCC6},
      {"irolist:EF4B6B6A", wrpPygn_conv_py_to_clr_irolist_EF4B6B6A},
  };
  return table;
}

// Joins kind and hash into the table key. Null means a ValueError is set, so callers only have to
// test the pointer.
Converter find_converter(const char* kind, const char* hash) {
  auto it = converters().find(std::string(kind) + ":" + hash);
  if (it == converters().end()) {
    PyErr_Format(PyExc_ValueError, "no %s converter for %s", kind, hash);
    return nullptr;
  }
  return it->second;
}

template <typename Fn>
Fn support(const std::string& type, const char* member) {
  void* fn = nullptr;
  const char* assembly = ExchangeHost::get_instance().get_assembly_name();
  const int32_t code = HostEnvironment::instance().try_create_delegate(assembly, type.c_str(), member, &fn);
  if (code != 0) {
    PyErr_SetString(PyExc_RuntimeError, missing_method_error_message(assembly, type.c_str(), member, code).c_str());
    return nullptr;
  }
  return reinterpret_cast<Fn>(fn);
}

// Follows the protocol of an "O&" argument converter, 1 for success and 0 with an exception set,
// so it serves both PyArg_ParseTuple and direct calls. None becomes a null handle.
int handle_arg(PyObject* obj, void** out) {
  if (obj == Py_None) {
    *out = nullptr;
    return 1;
  }
  void* h = PyLong_AsVoidPtr(obj);
  // PyLong_AsVoidPtr returns null for the integer 0 as well as for a failure; without a pending
  // exception, 0 is accepted as a null handle.
  if (h == nullptr && PyErr_Occurred()) return 0;
  *out = h;
  return 1;
}

// The inverse of handle_arg; returns a new reference.
PyObject* handle_or_none(void* h) {
  if (h == nullptr) Py_RETURN_NONE;
  return PyLong_FromVoidPtr(h);
}

PyObject* t_new_collection(PyObject*, PyObject* args) {
  const char* type_name;
  PyObject *assignable, *items;
  if (!PyArg_ParseTuple(args, "sO!O!", &type_name, &PyList_Type, &assignable, &PyList_Type, &items)) return nullptr;
  std::vector<std::string> names;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(assignable); ++i) {
    const char* n = PyUnicode_AsUTF8(PyList_GET_ITEM(assignable, i));
    if (n == nullptr) return nullptr;
    names.emplace_back(n);
  }
  // The pointers are collected only once the names are complete. While the vector of strings still
  // grows, a reallocation can move short strings together with their characters, and pointers
  // taken earlier would dangle.
  std::vector<const char*> name_ptrs;
  for (const auto& n : names) name_ptrs.push_back(n.c_str());
  std::vector<void*> handles;
  for (Py_ssize_t i = 0; i < PyList_GET_SIZE(items); ++i) {
    void* h = nullptr;
    if (!handle_arg(PyList_GET_ITEM(items, i), &h)) return nullptr;
    handles.push_back(h);
  }
  using Fn = void* (*)(const char*, const char* const*, int32_t, void* const*, int32_t);
  auto fn = support<Fn>("Zorvik.WrpGen.Generic.StandinSupport", "NewCollection");
  if (fn == nullptr) return nullptr;
  void* h = fn(type_name, name_ptrs.data(), static_cast<int32_t>(name_ptrs.size()), handles.data(),
               static_cast<int32_t>(handles.size()));
  // An exception takes precedence over the returned handle. A null handle without one is given as
  // None.
  if (PyErr_Occurred()) return nullptr;
  return handle_or_none(h);
}

PyObject* t_wrap(PyObject*, PyObject* args) {
  PyObject* type_obj;
  void* handle;
  if (!PyArg_ParseTuple(args, "O!O&", &PyType_Type, &type_obj, handle_arg, &handle)) return nullptr;
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(type_obj);
  // The deallocator identifies a wrapper type, since the wrapper's memory layout is assumed from
  // here on. A subclass written in Python has a deallocator of its own and is therefore refused
  // too.
  if (type->tp_dealloc != wrapClrObject_tp_dealloc && type->tp_dealloc != wrapClrStruct_tp_dealloc) {
    PyErr_Format(PyExc_TypeError, "not a wrapper type: %s", type->tp_name);
    return nullptr;
  }
  return fn_py_clr_type_generic_new(handle, type);
}

PyObject* t_convert(PyObject*, PyObject* args) {
  const char *kind, *hash;
  PyObject* obj;
  if (!PyArg_ParseTuple(args, "ssO", &kind, &hash, &obj)) return nullptr;
  Converter conv = find_converter(kind, hash);
  if (conv == nullptr) return nullptr;
  // The value starts as a non-null address, so a None handle in the result was written by the
  // converter and is not a leftover.
  VariantArg arg{-1, reinterpret_cast<void*>(1)};
  if (conv(obj, &arg) == 0) return nullptr;
  // "N" takes over the new reference from handle_or_none, and passes on the failure if that
  // returned null.
  if (arg.kind == 0 || arg.kind == 1) return Py_BuildValue("iN", arg.kind, handle_or_none(arg.value));
  // For the other kinds the value is a Python object; "O" adds a reference, so the returned tuple
  // keeps it alive on its own.
  return Py_BuildValue("iO", arg.kind, static_cast<PyObject*>(arg.value));
}

PyObject* t_read(PyObject*, PyObject* args) {
  const char* hash;
  PyObject* obj;
  if (!PyArg_ParseTuple(args, "sO", &hash, &obj)) return nullptr;
  Converter conv = find_converter("iterable", hash);
  if (conv == nullptr) return nullptr;
  // The record lives on this stack frame and is passed to the reader by address, so it only has to
  // last for that one call.
  VariantArg arg{0, nullptr};
  if (conv(obj, &arg) == 0) return nullptr;
  using Fn = void* (*)(const VariantArg*);
  auto fn = support<Fn>(std::string("Zorvik.WrpGen.Generic.StandinSupport_") + hash, "ReadEnumerable");
  if (fn == nullptr) return nullptr;
  PyObject* text = static_cast<PyObject*>(fn(&arg));
  // The reader may leave an exception behind together with a text; the exception wins and the text
  // is released.
  if (PyErr_Occurred()) {
    Py_XDECREF(text);
    return nullptr;
  }
  return text;
}

// Each step: (status, item or None, element); the element is the handle (or None), the
// (kind, handle) pair, or the float, by `form` ("handle", "variant" or "double").
PyObject* t_pyiter(PyObject*, PyObject* args) {
  int index, steps;
  PyObject* iterable;
  const char* form;
  if (!PyArg_ParseTuple(args, "iOsi", &index, &iterable, &form, &steps)) return nullptr;
  // The table has 56 positions. Some may be null, which is a separate error below.
  if (index < 0 || index >= 56) {
    PyErr_SetString(PyExc_IndexError, "callback table index");
    return nullptr;
  }
  CallbackTable table = get_all_pygn_generic_callbacks()[index];
  if (table == nullptr) {
    PyErr_SetString(PyExc_LookupError, "no callback table at that index");
    return nullptr;
  }
  // Entry 0 of an iterator table is the step function: it takes the iterator, a slot for the item
  // and a slot for the element.
  auto next = reinterpret_cast<int32_t (*)(PyObject*, PyObject**, void*)>(table[0]);
  PyObject* iterator = PyObject_GetIter(iterable);
  if (iterator == nullptr) return nullptr;
  PyObject* out = PyList_New(0);
  // Neither the end of the iteration nor an error stops the loop, so extra steps show how the
  // callback behaves when it is called again afterwards.
  for (int i = 0; out != nullptr && i < steps; ++i) {
    PyObject* item = nullptr;
    void* handle = reinterpret_cast<void*>(1);
    VariantArg variant{-1, nullptr};
    double number = -1.0;
    // The callback sees an untyped address, so the form must match the table at that index. Any
    // form other than "handle" and "variant" is read as a double.
    void* element = std::strcmp(form, "handle") == 0    ? static_cast<void*>(&handle)
                    : std::strcmp(form, "variant") == 0 ? static_cast<void*>(&variant)
                                                        : static_cast<void*>(&number);
    const int32_t status = next(iterator, &item, element);
    PyObject* error = nullptr;
    // The exception is moved into the step's tuple, which also clears the error state before the
    // next step. Normalizing makes sure that value is an exception instance and not just its
    // arguments.
    if (PyErr_Occurred()) {
      PyObject *type, *value, *tb;
      PyErr_Fetch(&type, &value, &tb);
      PyErr_NormalizeException(&type, &value, &tb);
      Py_XDECREF(type);
      Py_XDECREF(tb);
      error = value;
    }
    PyObject* elem;
    // After a non-zero status the element slot is not read; an empty Py_BuildValue gives None.
    if (status != 0)
      elem = Py_BuildValue("");
    else if (std::strcmp(form, "handle") == 0)
      elem = handle_or_none(handle);
    else if (std::strcmp(form, "variant") == 0)
      elem = Py_BuildValue("iN", variant.kind, handle_or_none(variant.value));
    else
      elem = PyFloat_FromDouble(number);
    // "O" adds references of its own, so the ones held here are released right after, whether or
    // not the tuple could be built.
    PyObject* step =
        Py_BuildValue("iOOO", status, item ? item : Py_None, elem ? elem : Py_None, error ? error : Py_None);
    Py_XDECREF(item);
    Py_XDECREF(elem);
    Py_XDECREF(error);
    // Clearing the list ends the loop through its condition and makes the function return null
    // with the exception set.
    if (step == nullptr || PyList_Append(out, step) < 0) Py_CLEAR(out);
    Py_XDECREF(step);
  }
  Py_DECREF(iterator);
  return out;
}

testing::MethodRegistrar r1({"gn_new_collection", t_new_collection, METH_VARARGS, nullptr});
testing::MethodRegistrar r2({"gn_wrap", t_wrap, METH_VARARGS, nullptr});
testing::MethodRegistrar r3({"gn_convert", t_convert, METH_VARARGS, nullptr});
testing::MethodRegistrar r4({"gn_read", t_read, METH_VARARGS, nullptr});
testing::MethodRegistrar r5({"gn_pyiter", t_pyiter, METH_VARARGS, nullptr});

}  // namespace

// ---- the list, sequence and edit callbacks of the generic table ----

namespace {

using ListGetItem = int32_t (*)(PyObject*, int32_t, void*);
using SeqGetItem = int32_t (*)(PyObject*, int32_t, PyObject**, void*);

// The order matters: table_at uses the enumerator as an index into its names "list", "sequence"
// and "edit".
enum class TableKind { List, Seq, Axis };

bool is_seq_index(int index) { return index >= 34 && index < 56; }

// The two edit positions are tested first because they lie inside the other ranges: 47 also
// satisfies is_seq_index, and 20 would otherwise count as a list.
TableKind kind_at(int index) {
  if (index == 20 || index == 47) return TableKind::Axis;
  return is_seq_index(index) ? TableKind::Seq : TableKind::List;
}

// The module's table at `index` when it is of kind `kind`.
CallbackTable table_at(int index, TableKind kind) {
  // The positions below 34 that may be asked for. 20 is among them although it is an edit table;
  // the kind check sorts that out.
  static const int kListIndices[] = {0, 2, 4, 5, 6, 9, 14, 15, 16, 18, 20, 23, 25, 28, 29, 30, 31, 32, 33};
  bool known = is_seq_index(index);
  for (int i : kListIndices) known = known || i == index;
  // Index 1 fails as unknown, and 47 asked for as a sequence fails on its kind; both give an
  // IndexError before the table is touched.
  if (!known || kind_at(index) != kind) {
    static const char* const kNames[] = {"list", "sequence", "edit"};
    PyErr_Format(PyExc_IndexError, "no %s table at %d", kNames[static_cast<int>(kind)], index);
    return nullptr;
  }
  CallbackTable table = get_all_pygn_generic_callbacks()[index];
  // A null entry sets LookupError and is returned as it is, so for callers null means an exception
  // is set.
  if (table == nullptr) PyErr_Format(PyExc_LookupError, "no callback table at %d", index);
  return table;
}

// The layout of the element that a callback writes, and how Record reads it back. The caller
// chooses it, since the table does not tell.
enum class Form { Handle, Variant, Object, String, Int32, Double, Float32 };

bool parse_form(const char* name, Form* form) {
  static const std::pair<const char*, Form> forms[] = {
      {"handle", Form::Handle}, {"variant", Form::Variant}, {"object", Form::Object},   {"string", Form::String},
      {"int32", Form::Int32},   {"double", Form::Double},   {"float32", Form::Float32},
  };
  for (const auto& [n, f] : forms) {
    if (std::strcmp(name, n) == 0) {
      *form = f;
      return true;
    }
  }
  PyErr_Format(PyExc_ValueError, "no element form '%s'", name);
  return false;
}

// The element record, filled with values no callback writes.
struct Record {
  void* handle = reinterpret_cast<void*>(1);
  VariantArg variant{-1, nullptr};
  // The length starts at -2 because -1 already has a meaning: element() reads it as a null string.
  PyStringArg str{-2, 0, nullptr};
  int32_t int32 = -7;
  double number = -7.5;
  float float32 = -7.5f;

  // The address handed to the callback. Variant and Object share one record and differ only in how
  // the kinds are interpreted afterwards.
  void* slot(Form form) {
    switch (form) {
      case Form::Handle:
        return &handle;
      case Form::Variant:
      case Form::Object:
        return &variant;
      case Form::String:
        return &str;
      case Form::Int32:
        return &int32;
      case Form::Double:
        return &number;
      case Form::Float32:
        return &float32;
    }
    return nullptr;
  }

  // The Python object the record refers to, for the kinds that hold one.
  PyObject* python_object(Form form) const {
    if (form == Form::Variant && (variant.kind == 2 || variant.kind == 3)) return static_cast<PyObject*>(variant.value);
    // For Object the kinds below 3 hold no Python object: 0 is None, 1 and 2 carry handles.
    if (form == Form::Object && variant.kind >= 3) return static_cast<PyObject*>(variant.value);
    return nullptr;
  }

  // A Python list, tuple or sequence whose items .NET reads next.
  PyObject* nested(Form form) const {
    // Narrower than python_object for the Object form: of the kinds from 3 up, only 15 and 16 are
    // containers to descend into. For Variant both functions accept the same kinds, 2 and 3.
    if (form == Form::Variant && (variant.kind == 2 || variant.kind == 3)) return static_cast<PyObject*>(variant.value);
    if (form == Form::Object && (variant.kind == 15 || variant.kind == 16))
      return static_cast<PyObject*>(variant.value);
    return nullptr;
  }

  // Returns a new reference that no longer depends on the record, or null with an exception.
  PyObject* element(Form form) const {
    switch (form) {
      case Form::Handle:
        return handle_or_none(handle);
      case Form::Variant:
      case Form::Object: {
        if (PyObject* obj = python_object(form)) return Py_BuildValue("iO", variant.kind, obj);
        if (form == Form::Object && variant.kind == 0) return Py_BuildValue("iO", 0, Py_None);
        // A variant the callback did not write shows up here as (-1, None).
        return Py_BuildValue("iN", variant.kind, handle_or_none(variant.value));
      }
      case Form::String:
        if (str.length == -1) Py_RETURN_NONE;
        // Reached with the starting length of -2, so the test sees a plain marker text instead of
        // a read through the null data pointer.
        if (str.length < 0) return PyUnicode_FromString("<unwritten>");
        // Copies the characters. The width is the number of bytes per character, and the length
        // counts characters, not bytes.
        return PyUnicode_FromKindAndData(str.width, str.data, str.length);
      case Form::Int32:
        return PyLong_FromLong(int32);
      case Form::Double:
        return PyFloat_FromDouble(number);
      case Form::Float32:
        return PyFloat_FromDouble(float32);
    }
    Py_RETURN_NONE;
  }
};

// Has to come directly before the callback: anything else that ran in between would run with an
// exception pending.
void set_pending(PyObject* pending) {
  if (pending != nullptr && pending != Py_None) PyErr_SetObject(reinterpret_cast<PyObject*>(Py_TYPE(pending)), pending);
}

// The exception left pending (normalized, new reference) or None; the error state is clear after.
PyObject* take_error() {
  if (!PyErr_Occurred()) Py_RETURN_NONE;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  PyErr_NormalizeException(&type, &value, &tb);
  // The traceback reference is dropped below, so it is attached to the exception first; otherwise
  // the caller would lose it.
  if (value && tb) PyException_SetTraceback(value, tb);
  Py_XDECREF(type);
  Py_XDECREF(tb);
  return value ? value : Py_NewRef(Py_None);
}

// False means the called code raised, and its exception is left pending for the caller to return
// with.
bool run_meanwhile(PyObject* meanwhile) {
  if (meanwhile == nullptr || meanwhile == Py_None) return true;
  PyObject* r = PyObject_CallNoArgs(meanwhile);
  Py_XDECREF(r);
  return r != nullptr;
}

// `element` (taken over) as `read` gives it.
PyObject* read_element(PyObject* read, PyObject* element) {
  // A null element passes through, so a failure in Record::element needs no check at the call
  // site.
  if (element == nullptr || read == nullptr || read == Py_None) return element;
  PyObject* r = PyObject_CallOneArg(read, element);
  Py_DECREF(element);
  return r;
}

// Calls the callback once in the order .NET would: set the pending error, call, let other code
// run, read the record. Only a zero status makes the record worth reading.
PyObject* t_pylist(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"index", "list", "i", "form", "meanwhile", "read", "pending", nullptr};
  int index, i;
  PyObject *list, *meanwhile = nullptr, *read = nullptr, *pending = nullptr;
  const char* form_name;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iOis|OOO", const_cast<char**>(kw), &index, &list, &i, &form_name,
                                   &meanwhile, &read, &pending))
    return nullptr;
  Form form;
  if (!parse_form(form_name, &form)) return nullptr;
  CallbackTable table = table_at(index, TableKind::List);
  if (table == nullptr) return nullptr;
  Record record;
  set_pending(pending);
  const int32_t status = reinterpret_cast<ListGetItem>(table[0])(list, i, record.slot(form));
  // Taken before meanwhile runs, because Python code must not be called with an exception pending.
  // The result is None or an exception, not null, so it has to be released on each early exit.
  PyObject* error = take_error();
  if (!run_meanwhile(meanwhile)) {
    Py_DECREF(error);
    return nullptr;
  }
  PyObject* element = status == 0 ? read_element(read, record.element(form)) : Py_NewRef(Py_None);
  if (element == nullptr) {
    Py_DECREF(error);
    return nullptr;
  }
  // "N" hands both references over to the tuple.
  return Py_BuildValue("iNN", status, element, error);
}

PyObject* t_pyseq(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"index", "seq", "i", "form", "meanwhile", "read", "pending", nullptr};
  int index, i;
  PyObject *seq, *meanwhile = nullptr, *read = nullptr, *pending = nullptr;
  const char* form_name;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "iOis|OOO", const_cast<char**>(kw), &index, &seq, &i, &form_name,
                                   &meanwhile, &read, &pending))
    return nullptr;
  Form form;
  if (!parse_form(form_name, &form)) return nullptr;
  CallbackTable table = table_at(index, TableKind::Seq);
  if (table == nullptr) return nullptr;
  Record record;
  // Starts as a non-null dummy address, so a callback that fails without writing null to the slot
  // is caught below.
  PyObject* item = reinterpret_cast<PyObject*>(1);
  set_pending(pending);
  const int32_t status = reinterpret_cast<SeqGetItem>(table[0])(seq, i, &item, record.slot(form));
  // Returns without releasing the item, as it may still be the dummy address and not an object.
  // The callback's own error is replaced by the assertion.
  if (status != 0 && item != nullptr) {
    PyErr_Clear();
    PyErr_Format(PyExc_AssertionError, "the item slot is not null after status %d", status);
    return nullptr;
  }
  PyObject* error = take_error();
  PyObject* result = nullptr;
  if (run_meanwhile(meanwhile)) {
    // The item reference is still held while the record is read, since what the record points to
    // may live only as long as the item does.
    PyObject* element = status == 0 ? read_element(read, record.element(form)) : Py_NewRef(Py_None);
    if (element != nullptr) {
      result = Py_BuildValue("iONN", status, item ? item : Py_None, element, error);
      // The tuple has taken over the error, so the cleanup below must not release it again.
      error = nullptr;
    }
  }
  Py_XDECREF(error);
  Py_XDECREF(item);  // as .NET releases it
  return result;
}

PyObject* t_axis(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"op", "index", "obj", "handle", "position", "pending", nullptr};
  const char* op;
  int index, position = 0;
  PyObject *obj, *pending = nullptr;
  void* handle;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "siOO&|iO", const_cast<char**>(kw), &op, &index, &obj, handle_arg,
                                   &handle, &position, &pending))
    return nullptr;
  CallbackTable table = table_at(index, TableKind::Axis);
  if (table == nullptr) return nullptr;
  // The position of a name is the position of its callback in the table: "remove" is entry 2.
  static const char* const kListOps[] = {"add", "insert", "remove", "contains"};
  int entry = -1;
  // The table at 47 has a single operation known here, at entry 0. The list names are not accepted
  // for it, so the insert signature cannot be picked there.
  if (index == 47) {
    if (std::strcmp(op, "itercontains") == 0) entry = 0;
  } else {
    for (int e = 0; e < 4; ++e)
      if (std::strcmp(op, kListOps[e]) == 0) entry = e;
  }
  if (entry < 0) {
    PyErr_Format(PyExc_ValueError, "no edit callback '%s' at %d", op, index);
    return nullptr;
  }
  set_pending(pending);
  int32_t status;
  // Insert has a signature of its own, with the position between object and handle. The other
  // operations ignore the position argument.
  if (entry == 1)
    status = reinterpret_cast<int32_t (*)(PyObject*, int32_t, void*)>(table[1])(obj, position, handle);
  else
    status = reinterpret_cast<int32_t (*)(PyObject*, void*)>(table[entry])(obj, handle);
  return Py_BuildValue("iN", status, take_error());
}

// One nesting depth of a walk: the table to read with, already looked up, and the form its
// elements have.
struct Level {
  int index;
  Form form;
  CallbackTable table;
};

// What .NET reads of `obj` at `depth`: a list of elements (nested reads as lists), or null with
// the callback's error.
PyObject* walk(PyObject* obj, const std::vector<Level>& levels, size_t depth, bool repeat, PyObject* read) {
  // Depths beyond the last level stay on the last one. With a single level, depth 3 still reads
  // through levels[0]; only repeat lets the recursion get that far.
  const Level& level = levels[depth < levels.size() ? depth : levels.size() - 1];
  const bool seq = is_seq_index(level.index);
  // The length is asked once, before the loop; a negative count means the length callback failed
  // and has set the exception.
  const int32_t count = seq ? fn_clbk_ucol_sequence_length(obj) : fn_clbk_ucol_list_length(obj);
  if (count < 0) return nullptr;
  PyRef out = PyRef::steal(PyList_New(0));
  for (int32_t i = 0; out && i < count; ++i) {
    Record record;
    PyObject* item = nullptr;
    const int32_t status = seq ? reinterpret_cast<SeqGetItem>(level.table[0])(obj, i, &item, record.slot(level.form))
                               : reinterpret_cast<ListGetItem>(level.table[0])(obj, i, record.slot(level.form));
    if (status != 0) {
      // Makes sure that a null result comes with an exception even if the callback reported a
      // status alone.
      if (!PyErr_Occurred()) PyErr_Format(PyExc_SystemError, "status %d without an error", status);
      return nullptr;
    }
    PyObject* nested = record.nested(level.form);
    // A container is walked only if another level exists or repeat is set. Otherwise it is given
    // like any other element, as (kind, object), and passes through read.
    PyRef element =
        PyRef::steal(nested && (repeat || depth + 1 < levels.size()) ? walk(nested, levels, depth + 1, repeat, read)
                                                                     : read_element(read, record.element(level.form)));
    // Released only after the recursion: nested is a borrowed pointer out of the record, and the
    // item may be what keeps it alive.
    Py_XDECREF(item);  // as .NET releases it once read
    if (!element || PyList_Append(out.get(), element.get()) < 0) return nullptr;
  }
  return out.release();
}

PyObject* t_walk(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"levels", "obj", "repeat", "read", nullptr};
  PyObject *level_list, *obj, *read = nullptr;
  int repeat = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O!O|pO", const_cast<char**>(kw), &PyList_Type, &level_list, &obj,
                                   &repeat, &read))
    return nullptr;
  std::vector<Level> levels;
  for (Py_ssize_t k = 0; k < PyList_GET_SIZE(level_list); ++k) {
    int index;
    const char* form_name;
    Level level{};
    if (!PyArg_ParseTuple(PyList_GET_ITEM(level_list, k), "is", &index, &form_name) ||
        !parse_form(form_name, &level.form))
      return nullptr;
    level.index = index;
    // Edit tables are refused here: 20 is requested as a list and 47 as a sequence, and neither
    // matches its kind.
    level.table = table_at(index, is_seq_index(index) ? TableKind::Seq : TableKind::List);
    if (level.table == nullptr) return nullptr;
    levels.push_back(level);
  }
  // walk falls back to levels.size() - 1, which would wrap around for an empty list.
  if (levels.empty()) {
    PyErr_SetString(PyExc_ValueError, "no levels");
    return nullptr;
  }
  return walk(obj, levels, 0, repeat != 0, read);
}

// Shared by gn_read_list and gn_read_sequence, which differ only in the method name. It fills the
// record straight from the arguments, so no argument converter takes part.
PyObject* read_with(const char* member, PyObject* args) {
  const char* hash;
  int kind;
  PyObject* obj;
  if (!PyArg_ParseTuple(args, "siO", &hash, &kind, &obj)) return nullptr;
  VariantArg arg{kind, obj};
  // Kinds 0 and 1 carry a handle, so the integer or None is converted and replaces the object
  // pointer. For other kinds the record borrows obj, which the argument tuple keeps alive during
  // the call.
  if (kind == 0 || kind == 1) {
    if (!handle_arg(obj, &arg.value)) return nullptr;
  }
  using Fn = void* (*)(const VariantArg*);
  // The type name ends in the hash, for example StandinSupport_62BB5C86.
  auto fn = support<Fn>(std::string("Zorvik.WrpGen.Generic.StandinSupport_") + hash, member);
  if (fn == nullptr) return nullptr;
  PyObject* text = static_cast<PyObject*>(fn(&arg));
  if (PyErr_Occurred()) {
    Py_XDECREF(text);
    return nullptr;
  }
  // A null text without an exception would break the rule for C functions called from Python, so
  // it becomes a SystemError.
  if (text == nullptr) PyErr_Format(PyExc_SystemError, "%s returned null without an error", member);
  return text;
}

PyObject* t_read_list(PyObject*, PyObject* args) { return read_with("ReadList", args); }
PyObject* t_read_sequence(PyObject*, PyObject* args) { return read_with("ReadSequence", args); }

// The detour through a function pointer without parameters avoids the compiler's warning about
// incompatible function types. Python calls the function with three arguments only if
// METH_KEYWORDS is set, so the cast and that flag belong together.
PyCFunction with_keywords(PyCFunctionWithKeywords fn) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn));
}

testing::MethodRegistrar r6({"gn_pylist", with_keywords(t_pylist), METH_VARARGS | METH_KEYWORDS, nullptr});
testing::MethodRegistrar r7({"gn_pyseq", with_keywords(t_pyseq), METH_VARARGS | METH_KEYWORDS, nullptr});
testing::MethodRegistrar r8({"gn_axis", with_keywords(t_axis), METH_VARARGS | METH_KEYWORDS, nullptr});
testing::MethodRegistrar r9({"gn_walk", with_keywords(t_walk), METH_VARARGS | METH_KEYWORDS, nullptr});
testing::MethodRegistrar r10({"gn_read_list", t_read_list, METH_VARARGS, nullptr});
testing::MethodRegistrar r11({"gn_read_sequence", t_read_sequence, METH_VARARGS, nullptr});

}  // namespace
