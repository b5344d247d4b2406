// Test-only functions and types of zorvik.gis._testtypes for the benchmarks in bench/. They need
// the stand-in's benchmark mode (the benchmark build of the stand-in, or ZORVIK_STANDIN_BENCH=1),
// whose minimal delegates they call.
//
//   bench_list(kind, count)   the module's generic list wrapper over a new bench list of `count`
//                             elements: kind "int32" (_ListWrapper_A4A29720, element i is i),
//                             "VectorLayer" (_ListWrapper_19CE0548) or "LineString"
//                             (_ListWrapper_D2951F4F), each read a new wrapper of the element type;
//                             kind "arrlist": the _interop ArrListWrapper, element i the int i
//   bench_seq(kind, count)    a BenchSeq over a new bench list of the same kind (not "arrlist")
//   bench_feature()           a Feature over the stand-in's static bench Feature
//   bench_grow_single()       the second overload of Extent.grow, (x, y), as a method of its own
//                             through the same family templates (a method descriptor of Extent):
//                             what the group costs beyond one overload of the same signature
//   bench_str_build(units, n, decoder)   seconds to build (and drop) the str of the UTF-16 `units`
//                             (bytes, little-endian) n times, through the module's str builder or,
//                             `decoder` true, through PyUnicode_DecodeUTF16
//
// BenchSeq is a sequence written directly against the C API: len(), x[i], x[a:b:c] and iteration
// call the same delegates as the module's list wrapper (resolved once, through the module's own
// delegate lookup) and build the same results (PyLong_FromLong; for handles the element type's
// result converter, which the wrapper's reads use too). It checks only what the delegates' contract
// asks for.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <string>
#include <type_traits>

#include "abi/clr_records.h"
#include "core/convert/string_builders.h"
#include "core/families/class_family.h"
#include "core/families/generic_host.h"
#include "core/object/interop_types.h"
#include "core/object/object_model.h"
#include "generated/generic/generic.h"
#include "generated/geometries/geometries.h"
#include "generated/gis/gis.h"
#include "host/exchange_host.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

constexpr const char* kBenchType = "Zorvik.WrpGen.Generic.StandinBench";

// One element kind: its list wrapper type, its result converter (null for int32) and its
// delegates once resolved.
struct Kind {
  const char* name;
  const char* hash;
  PyTypeObject* list_type;
  PyObject* (*wrap)(void*);
  bool resolved = false;
  int32_t (*length)(void*) = nullptr;
  int32_t (*get_enumerator)(void*, PyObjectOutArg*) = nullptr;
  int32_t (*get_int)(void*, int32_t, int32_t*) = nullptr;
  int32_t (*get_int_nc)(void*, int32_t) = nullptr;
  int32_t (*next_int)(void*, int32_t*) = nullptr;
  int32_t (*get_handle)(void*, int32_t, void**) = nullptr;
  void* (*get_handle_nc)(void*, int32_t) = nullptr;
  int32_t (*next_handle)(void*, void**) = nullptr;
};

Kind g_kinds[] = {
    {"int32", "A4A29720", &wrpPygn_tyds_A4A29720_ListWrapper, nullptr},
    {"VectorLayer", "19CE0548", &wrpPygn_tyds_19CE0548_ListWrapper, &wrpPy_conv_clr_to_py_19649352_VectorLayer},
    {"LineString", "D2951F4F", &wrpPygn_tyds_D2951F4F_ListWrapper, &wrpPy_conv_clr_to_py_B2A79E72_LineString},
};

template <typename Fn>
bool resolve(Fn* slot, const std::string& type, const char* member) {
  *slot = testing::support_delegate<Fn>(type.c_str(), member);
  return *slot != nullptr;
}

Kind* find_kind(const char* name) {
  for (Kind& k : g_kinds)
    if (std::strcmp(k.name, name) == 0) return &k;
  PyErr_Format(PyExc_ValueError, "unknown bench kind '%s'", name);
  return nullptr;
}

constexpr char kArrListKind[] = "arrlist";

bool resolve_kind(Kind& k) {
  if (k.resolved) return true;
  const std::string prefix = "Zorvik.WrpGen.Generic.SiApi";
  const std::string list = prefix + "List_" + k.hash;
  const std::string enumerator = prefix + "Enumerator_" + k.hash;
  bool ok = resolve(&k.length, list, "SqLength") &&
            resolve(&k.get_enumerator, prefix + "Enumerable_" + k.hash, "GetEnumerator");
  if (ok && k.wrap == nullptr)
    ok = resolve(&k.get_int, list, "SqGetItem") && resolve(&k.get_int_nc, list, "SqGetItemNoCheck") &&
         resolve(&k.next_int, enumerator, "MoveNext");
  else if (ok)
    ok = resolve(&k.get_handle, list, "SqGetItem") && resolve(&k.get_handle_nc, list, "SqGetItemNoCheck") &&
         resolve(&k.next_handle, enumerator, "MoveNext");
  k.resolved = ok;
  return ok;
}

void* new_bench_list(Py_ssize_t count) {
  if (count < 0 || count > INT32_MAX) {
    PyErr_SetString(PyExc_ValueError, "count out of range");
    return nullptr;
  }
  auto fn = testing::support_delegate<void* (*)(int32_t)>(kBenchType, "NewList");
  if (fn == nullptr) return nullptr;
  void* h = fn(static_cast<int32_t>(count));
  if (PyErr_Occurred()) return nullptr;
  return h;
}

void free_handle(void* h) {
  if (h == nullptr) return;
  PyObject *type, *value, *tb;
  PyErr_Fetch(&type, &value, &tb);
  ExchangeHost::get_instance().free_instance(h);
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  PyErr_Restore(type, value, tb);
}

PyObject* failed() {
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "a .NET call reported a failure without an exception");
  return nullptr;
}

// ---- BenchSeq ----

struct BenchSeq {
  PyObject ob_base;
  void* handle;
  const Kind* kind;
};

struct BenchSeqIter {
  PyObject ob_base;
  void* handle;
  const Kind* kind;
};

BenchSeq* as_seq(PyObject* self) { return reinterpret_cast<BenchSeq*>(self); }

void seq_dealloc(PyObject* self) {
  free_handle(as_seq(self)->handle);
  Py_TYPE(self)->tp_free(self);
}

Py_ssize_t seq_length(PyObject* self) {
  const int32_t n = as_seq(self)->kind->length(as_seq(self)->handle);
  if (n < 0 && PyErr_Occurred()) return -1;
  return n;
}

// Element i, range-checked by .NET.
PyObject* seq_item(PyObject* self, Py_ssize_t i) {
  const BenchSeq* s = as_seq(self);
  if (i < INT32_MIN || i > INT32_MAX) {
    PyErr_SetString(PyExc_IndexError, "list index out of range");
    return nullptr;
  }
  int32_t status;
  if (s->kind->wrap == nullptr) {
    int32_t v = 0;
    status = s->kind->get_int(s->handle, static_cast<int32_t>(i), &v);
    if (status == 0) return PyLong_FromLong(v);
  } else {
    void* h = nullptr;
    status = s->kind->get_handle(s->handle, static_cast<int32_t>(i), &h);
    if (status == 0) return s->kind->wrap(h);
    free_handle(h);
  }
  if (status == 2 && !PyErr_Occurred()) {
    PyErr_SetString(PyExc_IndexError, "list index out of range");
    return nullptr;
  }
  return failed();
}

// Element i, known to be in range: failure only by a Python error.
PyObject* seq_item_no_check(const BenchSeq* s, Py_ssize_t i) {
  if (s->kind->wrap == nullptr) {
    const int32_t v = s->kind->get_int_nc(s->handle, static_cast<int32_t>(i));
    if (PyErr_Occurred()) return nullptr;
    return PyLong_FromLong(v);
  }
  void* h = s->kind->get_handle_nc(s->handle, static_cast<int32_t>(i));
  if (PyErr_Occurred()) {
    free_handle(h);
    return nullptr;
  }
  return s->kind->wrap(h);
}

PyObject* seq_subscript(PyObject* self, PyObject* key) {
  if (PyIndex_Check(key)) {
    Py_ssize_t i = PyNumber_AsSsize_t(key, PyExc_IndexError);
    if (i == -1 && PyErr_Occurred()) return nullptr;
    if (i < 0) {
      const Py_ssize_t n = seq_length(self);
      if (n < 0) return nullptr;
      i += n;
    }
    return seq_item(self, i);
  }
  if (!PySlice_Check(key)) {
    PyErr_Format(PyExc_TypeError, "list indices must be integers or slices, not %.200s", Py_TYPE(key)->tp_name);
    return nullptr;
  }
  Py_ssize_t start, stop, step;
  if (PySlice_Unpack(key, &start, &stop, &step) < 0) return nullptr;
  const Py_ssize_t n = seq_length(self);
  if (n < 0) return nullptr;
  const Py_ssize_t count = PySlice_AdjustIndices(n, &start, &stop, step);
  PyObject* list = PyList_New(count);
  if (list == nullptr) return nullptr;
  for (Py_ssize_t k = 0; k < count; ++k) {
    PyObject* item = seq_item_no_check(as_seq(self), start + k * step);
    if (item == nullptr) {
      Py_DECREF(list);
      return nullptr;
    }
    PyList_SET_ITEM(list, k, item);
  }
  return list;
}

void iter_dealloc(PyObject* self) {
  free_handle(reinterpret_cast<BenchSeqIter*>(self)->handle);
  PyObject_Free(self);
}

// 0 gives the element, 1 the end (no exception), anything else the error .NET set.
PyObject* iter_next(PyObject* self) {
  const BenchSeqIter* it = reinterpret_cast<BenchSeqIter*>(self);
  int32_t status;
  if (it->kind->wrap == nullptr) {
    int32_t v = 0;
    status = it->kind->next_int(it->handle, &v);
    if (status == 0) return PyLong_FromLong(v);
  } else {
    void* h = nullptr;
    status = it->kind->next_handle(it->handle, &h);
    if (status == 0) return it->kind->wrap(h);
    free_handle(h);
  }
  if (status == 1 && !PyErr_Occurred()) return nullptr;
  return failed();
}

PyTypeObject BenchSeqIter_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.BenchSeqIter",
    .tp_basicsize = sizeof(BenchSeqIter),
    .tp_dealloc = iter_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = iter_next,
};

PyObject* seq_iter(PyObject* self) {
  const BenchSeq* s = as_seq(self);
  PyObjectOutArg out{nullptr, 0};
  const int32_t status = s->kind->get_enumerator(s->handle, &out);
  if (status < 0 || PyErr_Occurred()) {
    if (status >= 0) free_handle(out.handle);
    return failed();
  }
  BenchSeqIter* it = PyObject_New(BenchSeqIter, &BenchSeqIter_Type);
  if (it == nullptr) {
    free_handle(out.handle);
    return nullptr;
  }
  it->handle = out.handle;
  it->kind = s->kind;
  return reinterpret_cast<PyObject*>(it);
}

PySequenceMethods seq_sequence = {
    .sq_length = seq_length,
    .sq_item = seq_item,
};

PyMappingMethods seq_mapping = {
    .mp_length = seq_length,
    .mp_subscript = seq_subscript,
};

PyTypeObject BenchSeq_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "zorvik.gis._testtypes.BenchSeq",
    .tp_basicsize = sizeof(BenchSeq),
    .tp_dealloc = seq_dealloc,
    .tp_as_sequence = &seq_sequence,
    .tp_as_mapping = &seq_mapping,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_iter = seq_iter,
};

// ---- module functions ----

PyObject* t_bench_list(PyObject*, PyObject* args) {
  const char* name;
  Py_ssize_t count;
  if (!PyArg_ParseTuple(args, "sn", &name, &count)) return nullptr;
  PyTypeObject* type = &wrpPye_tyds_ArrListWrapper;
  if (std::strcmp(name, kArrListKind) != 0) {
    Kind* k = find_kind(name);
    if (k == nullptr) return nullptr;
    type = k->list_type;
  }
  void* h = new_bench_list(count);
  if (h == nullptr) return nullptr;
  return fn_py_clr_type_generic_new(h, type);
}

PyObject* t_bench_seq(PyObject*, PyObject* args) {
  const char* name;
  Py_ssize_t count;
  if (!PyArg_ParseTuple(args, "sn", &name, &count)) return nullptr;
  Kind* k = find_kind(name);
  if (k == nullptr || !resolve_kind(*k)) return nullptr;
  void* h = new_bench_list(count);
  if (h == nullptr) return nullptr;
  BenchSeq* s = PyObject_New(BenchSeq, &BenchSeq_Type);
  if (s == nullptr) {
    free_handle(h);
    return nullptr;
  }
  s->handle = h;
  s->kind = k;
  return reinterpret_cast<PyObject*>(s);
}

int add_bench_types(PyObject* module) {
  for (PyTypeObject* type : {&BenchSeq_Type, &BenchSeqIter_Type}) {
    if (PyType_Ready(type) < 0) return -1;
    if (PyModule_AddObjectRef(module, std::strrchr(type->tp_name, '.') + 1, reinterpret_cast<PyObject*>(type)) < 0)
      return -1;
  }
  return 0;
}

PyObject* t_bench_str_build(PyObject*, PyObject* args) {
  Py_buffer units;
  Py_ssize_t n;
  int decoder;
  if (!PyArg_ParseTuple(args, "y*np", &units, &n, &decoder)) return nullptr;
  const auto* data = static_cast<const char16_t*>(units.buf);
  const auto count = static_cast<int32_t>(units.len / 2);
  const auto start = std::chrono::steady_clock::now();
  for (Py_ssize_t i = 0; i < n; ++i) {
    int byteorder = -1;
    PyObject* str = decoder ? PyUnicode_DecodeUTF16(static_cast<const char*>(units.buf), units.len, nullptr, &byteorder)
                            : fn_conv_clr_string_to_py_string(data, count);
    if (str == nullptr) {
      PyBuffer_Release(&units);
      return nullptr;
    }
    Py_DECREF(str);
  }
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  PyBuffer_Release(&units);
  return PyFloat_FromDouble(elapsed.count());
}

// ---- class members ----

PyObject* t_bench_feature(PyObject*, PyObject*) {
  auto fn = testing::support_delegate<void* (*)()>(kBenchType, "NewFeature");
  if (fn == nullptr) return nullptr;
  void* h = fn();
  if (PyErr_Occurred()) return nullptr;
  return wrpPy_conv_clr_to_py_77C7B26D_Feature(h);
}

struct GrowSingleDsc {
  static constexpr const char* interop = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Extent_FD1D736E";
  static constexpr const char* names[] = {"call_001_Grow"};
};
using GrowSingleHost = PyWrpNamedHost<GrowSingleDsc>;
constexpr const char* kw_grow_single[] = {"x", "y", nullptr};
using ov_grow_single = PyWrpOverload<GrowSingleHost, GrowSingleHost::slot_of("call_001_Grow"), PyWrpInstance,
                                     PyWrpRVoid, kw_grow_single, PyWrpPFloat<double, &fn_conv_py_float_to_clr_double>,
                                     PyWrpPFloat<double, &fn_conv_py_float_to_clr_double>>;
static_assert(std::is_same_v<ov_grow_single::Sig, void(void*, double, double)>);
PyMethodDef grow_single_def = {"grow", fn_kw_method(&fn_method<ov_grow_single>), METH_FASTCALL | METH_KEYWORDS, nullptr};

PyObject* t_bench_grow_single(PyObject*, PyObject*) {
  return PyDescr_NewMethod(&wrpPy_tyds_FD833EDD_Extent, &grow_single_def);
}

testing::MethodRegistrar r1({"bench_list", t_bench_list, METH_VARARGS, nullptr});
testing::MethodRegistrar r2({"bench_seq", t_bench_seq, METH_VARARGS, nullptr});
testing::MethodRegistrar r3({"bench_str_build", t_bench_str_build, METH_VARARGS, nullptr});
testing::MethodRegistrar r4({"bench_feature", t_bench_feature, METH_NOARGS, nullptr});
testing::MethodRegistrar r5({"bench_grow_single", t_bench_grow_single, METH_NOARGS, nullptr});
testing::InitRegistrar registrar(add_bench_types);

}  // namespace
