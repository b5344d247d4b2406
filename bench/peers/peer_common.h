// What the benchmark peers share: the delegates they call, resolved as the binding resolves its
// own (coreclr_wrap_create_delegate of the runtime wrapper library that `import zorvik.gis` loaded,
// assembly "WrpInterop.Zorvik.Gis"), and the "O&" converters a hand-written binding would use.
// The peers answer for the same stand-in objects as the binding: the bench build's static Feature,
// Extent and NumericFormat, and its pooled layers and enumerators (standin/platform/delegates_bench.cpp).
#pragma once

#include <Python.h>
#include <dlfcn.h>

#include <cstdint>

#include "abi/bridge_abi.h"
#include "abi/clr_records.h"

namespace bench_peer {

using zorvik::PyStringArg;

struct Delegates {
  void* (*new_feature)() = nullptr;
  void* (*get_value)(void* self, const PyStringArg* attribute_name) = nullptr;  // a new reference
  void* (*new_extent)() = nullptr;
  double (*get_x_min)(void* self) = nullptr;
  void (*grow_extent)(void* self, void* extent) = nullptr;
  void (*grow_xy)(void* self, double x, double y) = nullptr;
  uint8_t (*contains_xy)(void* self, double x, double y) = nullptr;
  uint8_t (*contains_extent)(void* self, void* extent) = nullptr;
  uint8_t (*contains_geometry)(void* self, zorvik::VariantArg* geometry) = nullptr;
  int32_t (*extent_is_assignable)(void* handle) = nullptr;  // whether .NET takes the object as an Extent
  void* (*numeric_format_general)(int32_t precision) = nullptr;
  void* (*open_layer)(const PyStringArg* path, void* driver) = nullptr;
  // A layer's enumerator (a status < 0: failed); its steps (0 a feature, 1 the end, else failed).
  int32_t (*layer_get_enumerator)(void* layer, zorvik::PyObjectOutArg* out) = nullptr;
  int32_t (*layer_move_next)(void* enumerator, void** feature) = nullptr;
  void (*free_instance)(void* handle) = nullptr;
};

constexpr const char kAssembly[] = "WrpInterop.Zorvik.Gis";
constexpr const char kFeature[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941";
constexpr const char kExtent[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Extent_FD1D736E";
constexpr const char kNumericFormat[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_NumericF_03D66649";
constexpr const char kVectorLayer[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_VectorLa_19CE0548";

template <typename Fn>
bool resolve_one(zorvik::CoreClrWrapCreateDelegate create, const char* type, const char* member, Fn* out) {
  void* fn = nullptr;
  const int32_t code = create(kAssembly, type, member, &fn);
  if (code != 0 || fn == nullptr) {
    PyErr_Format(PyExc_ImportError, "cannot create delegate %s.%s (%d)", type, member, code);
    return false;
  }
  *out = reinterpret_cast<Fn>(fn);
  return true;
}

// Imports zorvik.gis, which starts the runtime, and resolves every delegate: 0, or -1 with an error.
inline int resolve(Delegates& d) {
  PyObject* gis = PyImport_ImportModule("zorvik.gis");
  if (gis == nullptr) return -1;
  Py_DECREF(gis);
  auto create =
      reinterpret_cast<zorvik::CoreClrWrapCreateDelegate>(dlsym(RTLD_DEFAULT, "coreclr_wrap_create_delegate"));
  if (create == nullptr) {
    PyErr_SetString(PyExc_ImportError, "the runtime wrapper library is not loaded");
    return -1;
  }
  const bool ok =
      resolve_one(create, "Zorvik.WrpGen.Generic.StandinBench", "NewFeature", &d.new_feature) &&
      resolve_one(create, kFeature, "call_000_GetValue", &d.get_value) &&
      resolve_one(create, kExtent, "ctor_000_Extent", &d.new_extent) &&
      resolve_one(create, kExtent, "get_XMin", &d.get_x_min) &&
      resolve_one(create, kExtent, "call_000_Grow", &d.grow_extent) &&
      resolve_one(create, kExtent, "call_001_Grow", &d.grow_xy) &&
      resolve_one(create, kExtent, "call_000_Contains", &d.contains_xy) &&
      resolve_one(create, kExtent, "call_001_Contains", &d.contains_extent) &&
      resolve_one(create, kExtent, "call_002_Contains", &d.contains_geometry) &&
      resolve_one(create, kExtent, "btp_IsAssignable", &d.extent_is_assignable) &&
      resolve_one(create, kNumericFormat, "call_000_General", &d.numeric_format_general) &&
      resolve_one(create, kVectorLayer, "call_000_Open", &d.open_layer) &&
      resolve_one(create, "Zorvik.WrpGen.Generic.SiApiEnumerable_77F1A941", "GetEnumerator", &d.layer_get_enumerator) &&
      resolve_one(create, "Zorvik.WrpGen.Generic.SiApiEnumerator_77F1A941", "MoveNext", &d.layer_move_next) &&
      resolve_one(create, "Zorvik.WrpGen.Interop.ExchangeHost", "FreeInstance", &d.free_instance);
  return ok ? 0 : -1;
}

// "O&" converters: a str (None: a null string) lent as its own code units, and a double.
inline int convert_string(PyObject* obj, void* target) {
  auto* out = static_cast<PyStringArg*>(target);
  if (obj == Py_None) {
    *out = PyStringArg{-1, 0, nullptr};
    return 1;
  }
  if (!PyUnicode_Check(obj)) {
    PyErr_Format(PyExc_TypeError, "a str is required, not '%.200s'", Py_TYPE(obj)->tp_name);
    return 0;
  }
#if PY_VERSION_HEX < 0x030C0000
  if (PyUnicode_READY(obj) < 0) return 0;
#endif
  const Py_ssize_t length = PyUnicode_GET_LENGTH(obj);
  if (length > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "str too long");
    return 0;
  }
  *out = PyStringArg{static_cast<int32_t>(length), static_cast<int32_t>(PyUnicode_KIND(obj)), PyUnicode_DATA(obj)};
  return 1;
}

inline int convert_double(PyObject* obj, void* target) {
  const double v = PyFloat_AsDouble(obj);
  if (v == -1.0 && PyErr_Occurred()) return 0;
  *static_cast<double*>(target) = v;
  return 1;
}

// A handle .NET released: an error it reports is written as unraisable, the caller's stays. The
// caller's error is fetched only when one is set (the usual case has none).
inline void free_handle(const Delegates& d, void* handle) {
  if (handle == nullptr) return;
  if (!PyErr_Occurred()) {
    d.free_instance(handle);
    if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
    return;
  }
  PyObject *type, *value, *traceback;
  PyErr_Fetch(&type, &value, &traceback);
  d.free_instance(handle);
  if (PyErr_Occurred()) PyErr_WriteUnraisable(nullptr);
  PyErr_Restore(type, value, traceback);
}

}  // namespace bench_peer
