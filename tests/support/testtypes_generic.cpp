// Test-only functions of zorvik.gis._testtypes for the generic wrappers.
//
//   gn_new_collection(type_name, assignable, items)  a stand-in collection (items: handles or None)
//   gn_wrap(type, handle)                            a wrapper of `type` taking over the handle
//   gn_convert(kind, hash, obj)                      the record an argument converter fills:
//                                                    (kind, handle or None) or (kind, the object)
//   gn_read(hash, obj)                               what .NET reads of obj passed as IEnumerable<T>
//   gn_pyiter(index, iterable, form, steps)          the Python-iterator callback at `index` of the
//                                                    generic callback table, called `steps` times
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "core/callbacks/callback_tables.h"
#include "core/object/object_model.h"
#include "generated/generic/generic.h"
#include "host/exchange_host.h"
#include "host/host_environment.h"
#include "host/utils.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

using Converter = int (*)(PyObject*, void*);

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
  };
  return table;
}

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

int handle_arg(PyObject* obj, void** out) {
  if (obj == Py_None) {
    *out = nullptr;
    return 1;
  }
  void* h = PyLong_AsVoidPtr(obj);
  if (h == nullptr && PyErr_Occurred()) return 0;
  *out = h;
  return 1;
}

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
  if (PyErr_Occurred()) return nullptr;
  return handle_or_none(h);
}

PyObject* t_wrap(PyObject*, PyObject* args) {
  PyObject* type_obj;
  void* handle;
  if (!PyArg_ParseTuple(args, "O!O&", &PyType_Type, &type_obj, handle_arg, &handle)) return nullptr;
  PyTypeObject* type = reinterpret_cast<PyTypeObject*>(type_obj);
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
  VariantArg arg{-1, reinterpret_cast<void*>(1)};
  if (conv(obj, &arg) == 0) return nullptr;
  if (arg.kind == 0 || arg.kind == 1) return Py_BuildValue("iN", arg.kind, handle_or_none(arg.value));
  return Py_BuildValue("iO", arg.kind, static_cast<PyObject*>(arg.value));
}

PyObject* t_read(PyObject*, PyObject* args) {
  const char* hash;
  PyObject* obj;
  if (!PyArg_ParseTuple(args, "sO", &hash, &obj)) return nullptr;
  Converter conv = find_converter("iterable", hash);
  if (conv == nullptr) return nullptr;
  VariantArg arg{0, nullptr};
  if (conv(obj, &arg) == 0) return nullptr;
  using Fn = void* (*)(const VariantArg*);
  auto fn = support<Fn>(std::string("Zorvik.WrpGen.Generic.StandinSupport_") + hash, "ReadEnumerable");
  if (fn == nullptr) return nullptr;
  PyObject* text = static_cast<PyObject*>(fn(&arg));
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
  if (index < 0 || index >= 56) {
    PyErr_SetString(PyExc_IndexError, "callback table index");
    return nullptr;
  }
  CallbackTable table = get_all_pygn_generic_callbacks()[index];
  if (table == nullptr) {
    PyErr_SetString(PyExc_LookupError, "no callback table at that index");
    return nullptr;
  }
  auto next = reinterpret_cast<int32_t (*)(PyObject*, PyObject**, void*)>(table[0]);
  PyObject* iterator = PyObject_GetIter(iterable);
  if (iterator == nullptr) return nullptr;
  PyObject* out = PyList_New(0);
  for (int i = 0; out != nullptr && i < steps; ++i) {
    PyObject* item = nullptr;
    void* handle = reinterpret_cast<void*>(1);
    VariantArg variant{-1, nullptr};
    double number = -1.0;
    void* element = std::strcmp(form, "handle") == 0    ? static_cast<void*>(&handle)
                    : std::strcmp(form, "variant") == 0 ? static_cast<void*>(&variant)
                                                        : static_cast<void*>(&number);
    const int32_t status = next(iterator, &item, element);
    PyObject* error = nullptr;
    if (PyErr_Occurred()) {
      PyObject *type, *value, *tb;
      PyErr_Fetch(&type, &value, &tb);
      PyErr_NormalizeException(&type, &value, &tb);
      Py_XDECREF(type);
      Py_XDECREF(tb);
      error = value;
    }
    PyObject* elem;
    if (status != 0)
      elem = Py_BuildValue("");
    else if (std::strcmp(form, "handle") == 0)
      elem = handle_or_none(handle);
    else if (std::strcmp(form, "variant") == 0)
      elem = Py_BuildValue("iN", variant.kind, handle_or_none(variant.value));
    else
      elem = PyFloat_FromDouble(number);
    PyObject* step =
        Py_BuildValue("iOOO", status, item ? item : Py_None, elem ? elem : Py_None, error ? error : Py_None);
    Py_XDECREF(item);
    Py_XDECREF(elem);
    Py_XDECREF(error);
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
