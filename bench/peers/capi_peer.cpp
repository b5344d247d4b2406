// bench_capi_peer: the hand-written C-API peers of the class-call and layer benchmarks
// (bench/bench_calls.py, bench/bench_layer.py). Every function makes one indirect call into the
// delegate the binding calls, builds the same result (.NET's object as is, PyFloat_FromDouble, a
// bool, a new wrapper owning the handle, None) and checks for an error .NET reported.
//
// The binding's shape, METH_VARARGS | METH_KEYWORDS with "O&" converters:
//   new_feature()              a Feature over the stand-in's static bench Feature
//   Feature.get_value(attribute_name)
//   Extent()                   tp_new and tp_init (no arguments); the handle is released with it
//   Extent.x_min               a getter
//   Extent.grow(x, y)          the (x, y) overload alone
//   NumericFormat.general_varargs(precision)   a static method
//
// The fastest hand-written forms, METH_FASTCALL | METH_KEYWORDS (positional arguments straight from
// the vector; keywords matched against interned names, by pointer first), METH_O and tp_vectorcall:
//   Feature.get_value_fast(attribute_name), Feature.get_value_o(attribute_name)
//   FastExtent()               tp_vectorcall, no arguments, allocating directly
//   FastExtent.x_min
//   FastExtent.grow_xy(x, y)   the (x, y) overload alone
//   FastExtent.grow(extent) / grow(x, y)   a group of two, chosen by the argument count
//   FastExtent.contains(x, y) / contains(extent) / contains(geometry)   a group of three: two
//                              arguments the first; one, an exact type test against FastExtent
//                              (or None), then against zorvik.gis.geometries.Point, whose handle
//                              is read from the binding's wrapper layout and which goes to the
//                              geometry overload once .NET's assignability test (Extent's
//                              btp_IsAssignable) refused it as an extent, as the binding's does
//   NumericFormat.general(precision)   a static method, giving a new NumericFormat wrapper
//
// The layer loop: open_layer(path) gives a Layer over VectorLayer.Open(path, None); iterating it
// asks the layer's enumerator for each feature and wraps it as a new Feature.
#define PY_SSIZE_T_CLEAN
#include <Python.h>

#include <cstddef>

#include "bench/peers/peer_common.h"

namespace {

using bench_peer::Delegates;
using bench_peer::PyStringArg;

// Filled by resolve() as the first step of module init. The functions below call through its
// pointers without a null check, so nothing here may run before that has succeeded.
Delegates g_dlg;

// Layout of every type in this module: the object header and one owned .NET handle. handle_of also
// reads zorvik.gis.geometries.Point through it, and module init compares the two sizes, so a field
// added here makes the import fail.
struct Wrapper {
  PyObject_HEAD void* handle;
};

void* handle_of(PyObject* self) { return reinterpret_cast<Wrapper*>(self)->handle; }

// Can run while an exception is propagating; free_handle sets that error aside and restores it
// after the call into .NET. A null handle, as left by an Extent whose tp_init failed, is skipped.
void wrapper_dealloc(PyObject* self) {
  bench_peer::free_handle(g_dlg, handle_of(self));
  Py_TYPE(self)->tp_free(self);
}

// A new wrapper of `type` owning `handle`; the handle is released when that fails.
PyObject* wrap(PyTypeObject* type, void* handle) {
  Wrapper* w = PyObject_New(Wrapper, type);
  if (w == nullptr) {
    bench_peer::free_handle(g_dlg, handle);
    return nullptr;
  }
  // PyObject_New leaves the fields after the header uninitialised, so the handle must be stored
  // before anything can drop the object and run wrapper_dealloc.
  w->handle = handle;
  return reinterpret_cast<PyObject*>(w);
}

// ---- vectorcall arguments ----

// The parameter names of a function, interned at import.
template <size_t N>
struct Keywords {
  const char* names[N];
  PyObject* interned[N] = {};

  // Must succeed before index_of or bind is used, since both passes of the lookup compare against
  // these objects. The references are held from then on and never dropped. Returns -1 with the
  // Python error set.
  int intern() {
    for (size_t i = 0; i < N; ++i)
      if ((interned[i] = PyUnicode_InternFromString(names[i])) == nullptr) return -1;
    return 0;
  }
  // The parameter a keyword names, or -1: by pointer (the caller's names are interned constants),
  // then by value.
  Py_ssize_t index_of(PyObject* key) const {
    for (size_t i = 0; i < N; ++i)
      if (key == interned[i]) return static_cast<Py_ssize_t>(i);
    // Reached for a name that is equal but a different object, such as a key built at run time and
    // passed through **kwargs. Running the pointer pass over all names first keeps string
    // comparison out of the usual call.
    for (size_t i = 0; i < N; ++i)
      if (PyUnicode_Compare(key, interned[i]) == 0) return static_cast<Py_ssize_t>(i);
    return -1;
  }
};

// Binds positional arguments, then keywords, to the N parameters (all required); false with
// TypeError.
template <size_t N>
bool bind(const char* fname, const Keywords<N>& kw, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames,
          PyObject* (&out)[N]) {
  if (nargs > static_cast<Py_ssize_t>(N)) {
    PyErr_Format(PyExc_TypeError, "%s() takes at most %d positional arguments (%zd given)", fname, static_cast<int>(N),
                 nargs);
    return false;
  }
  // The entries are borrowed from the caller's vector and are not to be released. A null marks a
  // parameter that is still unfilled, which both the duplicate check and the final check rely on.
  for (size_t i = 0; i < N; ++i) out[i] = static_cast<Py_ssize_t>(i) < nargs ? args[i] : nullptr;
  const Py_ssize_t nkw = kwnames != nullptr ? PyTuple_GET_SIZE(kwnames) : 0;
  for (Py_ssize_t k = 0; k < nkw; ++k) {
    PyObject* key = PyTuple_GET_ITEM(kwnames, k);
    const Py_ssize_t i = kw.index_of(key);
    if (i < 0) {
      PyErr_Format(PyExc_TypeError, "%s() got an unexpected keyword argument '%U'", fname, key);
      return false;
    }
    // The slot was already filled by a positional argument or an earlier keyword. For grow(1.0,
    // x=2.0), out[0] holds 1.0 when the key x gives index 0, so the call ends in TypeError.
    if (out[i] != nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() got multiple values for argument '%s'", fname, kw.names[i]);
      return false;
    }
    // Vectorcall puts the keyword values straight after the positional ones, in the order of
    // kwnames. For grow(1.0, y=2.0), nargs is 1 and k is 0, so args[1], the 2.0, goes to out[1].
    out[i] = args[nargs + k];
  }
  for (size_t i = 0; i < N; ++i) {
    if (out[i] == nullptr) {
      PyErr_Format(PyExc_TypeError, "%s() missing required argument '%s' (pos %d)", fname, kw.names[i],
                   static_cast<int>(i + 1));
      return false;
    }
  }
  return true;
}

// Whether the keywords are all among the names (a group picks the overload they name).
template <size_t N>
bool names_all(const Keywords<N>& kw, PyObject* kwnames) {
  // Needs a non-null tuple; the callers handle a null kwnames earlier. An empty tuple gives true,
  // so a lone positional argument passed with one still reaches the one-argument overload.
  for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(kwnames); ++k)
    if (kw.index_of(PyTuple_GET_ITEM(kwnames, k)) < 0) return false;
  return true;
}

// Writes the target only on success. An exact float is read directly; other objects go through
// PyFloat_AsDouble, so an int 3 arrives as 3.0 and a str fails with TypeError.
bool as_double(PyObject* obj, double* out) {
  if (PyFloat_CheckExact(obj)) {
    *out = PyFloat_AS_DOUBLE(obj);
    return true;
  }
  const double v = PyFloat_AsDouble(obj);
  // -1.0 is both a valid value and the failure signal, so the error indicator decides. Testing the
  // value first avoids that lookup for other numbers.
  if (v == -1.0 && PyErr_Occurred()) return false;
  *out = v;
  return true;
}

// Gives the exact value or fails; it never truncates. The target is written only on success.
bool as_int32(PyObject* obj, int32_t* out) {
#if PY_VERSION_HEX >= 0x030B0000 && PY_VERSION_HEX < 0x030C0000
  // An exact int of at most one digit (|v| < 2**30), read in place.
  if (PyLong_CheckExact(obj)) {
    const Py_ssize_t size = Py_SIZE(obj);
    // In this layout the size field carries the sign and the digit the magnitude: -5 has size -1
    // and digit 5, giving -1 * 5. Zero has size 0, so the product is 0 whatever the digit holds.
    if (size >= -1 && size <= 1) {
      *out = static_cast<int32_t>(size) * static_cast<int32_t>(reinterpret_cast<PyLongObject*>(obj)->ob_digit[0]);
      return true;
    }
  }
#endif
  int overflow = 0;
  const long v = PyLong_AsLongAndOverflow(obj, &overflow);
  if (v == -1 && PyErr_Occurred()) return false;
  // Two cases meet here. 2**70 does not fit a long: the call returns -1 with overflow set to 1 and
  // no exception, so the test above lets it pass. 2**31 fits a 64-bit long and is caught by the
  // INT32_MAX comparison.
  if (overflow != 0 || v < INT32_MIN || v > INT32_MAX) {
    PyErr_SetString(PyExc_OverflowError, "value out of range for int32");
    return false;
  }
  *out = static_cast<int32_t>(v);
  return true;
}

PyObject* no_overload(const char* fname) {
  PyErr_Format(PyExc_TypeError, "%s(): no overload takes these arguments", fname);
  return nullptr;
}

// Stores a function of another signature in the method table; the step through void (*)() keeps
// compilers from warning about the cast. CPython casts back according to the METH_ flags, so the
// flags of each entry must match the real parameters or the call is undefined.
template <class F>
PyCFunction fast(F* fn) {
  return reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(fn));
}

// ---- Feature ----

PyObject* feature_get_value(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"attribute_name", nullptr};
  // Borrows the characters of the str, which the args tuple keeps alive during the call. None is
  // accepted by the converter and reaches .NET as a null string of length -1.
  PyStringArg name{-1, 0, nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&", const_cast<char**>(kw), bench_peer::convert_string, &name))
    return nullptr;
  auto* result = static_cast<PyObject*>(g_dlg.get_value(handle_of(self), &name));
  // Errors from .NET arrive through Python's error indicator, not the return value, so it is
  // checked before the result is used. A result that came with an error is dropped, because
  // returning an object with an exception set makes the interpreter raise SystemError.
  if (PyErr_Occurred()) {
    Py_XDECREF(result);
    return nullptr;
  }
  if (result == nullptr) Py_RETURN_NONE;
  return result;
}

// Shared body of the METH_FASTCALL and METH_O forms, so the two differ only in how the argument
// arrives. The delegate returns a new reference, which is passed on without another increment;
// null without an error becomes None.
PyObject* get_value_of(PyObject* self, PyObject* arg) {
  PyStringArg name{-1, 0, nullptr};
  if (!bench_peer::convert_string(arg, &name)) return nullptr;
  auto* result = static_cast<PyObject*>(g_dlg.get_value(handle_of(self), &name));
  if (PyErr_Occurred()) {
    Py_XDECREF(result);
    return nullptr;
  }
  if (result == nullptr) Py_RETURN_NONE;
  return result;
}

Keywords<1> kw_get_value{{"attribute_name"}};

PyObject* feature_get_value_fast(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  // The plain one-argument call skips bind. Other shapes, wrong counts included, go through it,
  // and it raises the matching TypeError.
  if (kwnames == nullptr && nargs == 1) return get_value_of(self, args[0]);
  PyObject* bound[1];
  if (!bind("get_value", kw_get_value, args, nargs, kwnames, bound)) return nullptr;
  return get_value_of(self, bound[0]);
}

PyObject* feature_get_value_o(PyObject* self, PyObject* arg) { return get_value_of(self, arg); }

PyMethodDef feature_methods[] = {
    {"get_value", fast(&feature_get_value), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"get_value_fast", fast(&feature_get_value_fast), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"get_value_o", feature_get_value_o, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The PyVarObject_HEAD_INIT macro ends with its own comma, which is why .tp_name can follow it
// directly. There is no tp_new, and a static type derived from object does not inherit one, so
// Python code cannot create a Feature without a handle; instances come from wrap.
PyTypeObject Feature_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.Feature",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = feature_methods,
};

PyObject* new_feature(PyObject*, PyObject*) {
  void* h = g_dlg.new_feature();
  if (PyErr_Occurred()) return nullptr;
  return wrap(&Feature_Type, h);
}

// ---- Extent ----

int extent_init(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {nullptr};
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "", const_cast<char**>(kw))) return -1;
  void* h = g_dlg.new_extent();
  // On failure the wrapper keeps the handle it had, which is null on a first init because
  // PyType_GenericNew zeroes the object.
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return -1;
  }
  Wrapper* w = reinterpret_cast<Wrapper*>(self);
  // __init__ may be called again on a live object. The new handle is stored before the old one is
  // released, so self never points at a handle that has been freed.
  void* old = w->handle;
  w->handle = h;
  bench_peer::free_handle(g_dlg, old);
  return 0;
}

PyObject* extent_x_min(PyObject* self, void*) {
  const double v = g_dlg.get_x_min(handle_of(self));
  if (PyErr_Occurred()) return nullptr;
  return PyFloat_FromDouble(v);
}

PyObject* extent_grow(PyObject* self, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"x", "y", nullptr};
  double x = 0, y = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&O&", const_cast<char**>(kw), bench_peer::convert_double, &x,
                                   bench_peer::convert_double, &y))
    return nullptr;
  g_dlg.grow_xy(handle_of(self), x, y);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

PyMethodDef extent_methods[] = {
    {"grow", reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(&extent_grow)), METH_VARARGS | METH_KEYWORDS,
     nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Used by both Extent and FastExtent, which works because the getter needs nothing but the common
// Wrapper layout.
PyGetSetDef extent_getset[] = {
    {"x_min", extent_x_min, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyTypeObject Extent_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.Extent",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = extent_methods,
    .tp_getset = extent_getset,
    .tp_init = extent_init,
    .tp_new = PyType_GenericNew,
};

// ---- FastExtent ----

extern PyTypeObject FastExtent_Type;
// Set once at import and kept as a strong reference. contains_one compares types with it by
// pointer.
PyTypeObject* g_point_type = nullptr;  // zorvik.gis.geometries.Point

// Python's call FastExtent() lands here directly, skipping tp_new and tp_init, so the object and
// its handle are made in one step.
PyObject* fast_extent_vectorcall(PyObject* type, PyObject* const*, size_t nargsf, PyObject* kwnames) {
  // nargsf may carry a flag bit beside the count, so the count has to be taken with
  // PyVectorcall_NARGS. kwnames may be null or an empty tuple when there are no keywords.
  if (PyVectorcall_NARGS(nargsf) != 0 || (kwnames != nullptr && PyTuple_GET_SIZE(kwnames) != 0)) {
    PyErr_SetString(PyExc_TypeError, "FastExtent() takes no arguments");
    return nullptr;
  }
  void* h = g_dlg.new_extent();
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return nullptr;
  }
  return wrap(reinterpret_cast<PyTypeObject*>(type), h);
}

// Serves an explicit FastExtent.__new__(FastExtent), which does not pass through tp_vectorcall. It
// checks the tuple and dict forms of the arguments, then hands over an empty vector so that
// creation stays in one place.
PyObject* fast_extent_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  if (PyTuple_GET_SIZE(args) != 0 || (kwargs != nullptr && PyDict_GET_SIZE(kwargs) != 0)) {
    PyErr_SetString(PyExc_TypeError, "FastExtent() takes no arguments");
    return nullptr;
  }
  return fast_extent_vectorcall(reinterpret_cast<PyObject*>(type), nullptr, 0, nullptr);
}

bool is_fast_extent(PyObject* obj) {
  return Py_TYPE(obj) == &FastExtent_Type || PyObject_TypeCheck(obj, &FastExtent_Type);
}

PyObject* grow_xy_of(PyObject* self, PyObject* a, PyObject* b) {
  double x, y;
  // Converts in order and stops at the first failure, so .NET is called only when both numbers are
  // valid and self is unchanged otherwise.
  if (!as_double(a, &x) || !as_double(b, &y)) return nullptr;
  g_dlg.grow_xy(handle_of(self), x, y);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

// An extent argument: a FastExtent, or None.
bool extent_handle(PyObject* obj, void** out) {
  if (obj == Py_None) {
    *out = nullptr;
    return true;
  }
  if (!is_fast_extent(obj)) {
    PyErr_Format(PyExc_TypeError, "an Extent is required, not '%.200s'", Py_TYPE(obj)->tp_name);
    return false;
  }
  *out = handle_of(obj);
  return true;
}

PyObject* grow_extent_of(PyObject* self, PyObject* arg) {
  void* other;
  if (!extent_handle(arg, &other)) return nullptr;
  g_dlg.grow_extent(handle_of(self), other);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

Keywords<2> kw_xy{{"x", "y"}};
Keywords<1> kw_extent{{"extent"}};
Keywords<1> kw_geometry{{"geometry"}};

PyObject* fast_extent_grow_xy(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (kwnames == nullptr && nargs == 2) return grow_xy_of(self, args[0], args[1]);
  PyObject* bound[2];
  if (!bind("grow_xy", kw_xy, args, nargs, kwnames, bound)) return nullptr;
  return grow_xy_of(self, bound[0], bound[1]);
}

// grow(extent) / grow(x, y): positional arguments choose by their count, keywords by their names.
PyObject* fast_extent_grow(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (kwnames == nullptr) {
    if (nargs == 2) return grow_xy_of(self, args[0], args[1]);
    if (nargs == 1) return grow_extent_of(self, args[0]);
    return no_overload("grow");
  }
  // grow(extent=e) is bound here. In grow(1.0, y=2.0) the name y is not in kw_extent, so the call
  // falls through to the (x, y) binding, which also produces the error for an unknown keyword.
  if (nargs <= 1 && names_all(kw_extent, kwnames)) {
    PyObject* bound[1];
    if (!bind("grow", kw_extent, args, nargs, kwnames, bound)) return nullptr;
    return grow_extent_of(self, bound[0]);
  }
  PyObject* bound[2];
  if (!bind("grow", kw_xy, args, nargs, kwnames, bound)) return nullptr;
  return grow_xy_of(self, bound[0], bound[1]);
}

// Callers put the delegate call in the argument, so it has finished before the error check runs.
// On an error the byte is meaningless and is ignored.
PyObject* bool_result(uint8_t v) {
  if (PyErr_Occurred()) return nullptr;
  return PyBool_FromLong(v != 0);
}

PyObject* contains_xy_of(PyObject* self, PyObject* a, PyObject* b) {
  double x, y;
  if (!as_double(a, &x) || !as_double(b, &y)) return nullptr;
  return bool_result(g_dlg.contains_xy(handle_of(self), x, y));
}

// contains(extent) or contains(geometry) for one argument: the cheapest type tests first.
PyObject* contains_one(PyObject* self, PyObject* arg) {
  PyTypeObject* type = Py_TYPE(arg);
  if (type == &FastExtent_Type || arg == Py_None) {
    return bool_result(g_dlg.contains_extent(handle_of(self), arg == Py_None ? nullptr : handle_of(arg)));
  }
  if (type == g_point_type) {
    // A wrapper of another class: .NET may still take its object as an Extent.
    const bool assignable = g_dlg.extent_is_assignable(handle_of(arg)) != 0;
    // The assignability call can itself fail, and its answer must not be used then; going on would
    // also call .NET with an exception pending.
    if (PyErr_Occurred()) return nullptr;
    if (assignable) return bool_result(g_dlg.contains_extent(handle_of(self), handle_of(arg)));
    // Kind 0 marks the value as a plain handle. The record lives on this stack frame and its
    // handle stays owned by arg, so both last for the call.
    zorvik::VariantArg geometry{0, handle_of(arg)};
    return bool_result(g_dlg.contains_geometry(handle_of(self), &geometry));
  }
  if (is_fast_extent(arg)) return bool_result(g_dlg.contains_extent(handle_of(self), handle_of(arg)));
  PyErr_Format(PyExc_TypeError, "contains(): an Extent or a Point is required, not '%.200s'", type->tp_name);
  return nullptr;
}

PyObject* fast_extent_contains(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (kwnames == nullptr) {
    if (nargs == 2) return contains_xy_of(self, args[0], args[1]);
    if (nargs == 1) return contains_one(self, args[0]);
    return no_overload("contains");
  }
  // Keywords must all belong to one overload. With contains(extent=a, geometry=b) neither test
  // holds, so the call goes to the (x, y) binding and fails there on the unexpected name extent.
  if (nargs <= 1 && (names_all(kw_extent, kwnames) || names_all(kw_geometry, kwnames))) {
    PyObject* bound[1];
    // The choice affects only which name bind accepts. The overload itself is still picked by
    // contains_one from the type of the value.
    const bool extent = names_all(kw_extent, kwnames);
    if (!bind("contains", extent ? kw_extent : kw_geometry, args, nargs, kwnames, bound)) return nullptr;
    return contains_one(self, bound[0]);
  }
  PyObject* bound[2];
  if (!bind("contains", kw_xy, args, nargs, kwnames, bound)) return nullptr;
  return contains_xy_of(self, bound[0], bound[1]);
}

PyMethodDef fast_extent_methods[] = {
    {"grow_xy", fast(&fast_extent_grow_xy), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"grow", fast(&fast_extent_grow), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {"contains", fast(&fast_extent_contains), METH_FASTCALL | METH_KEYWORDS, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// Both creation slots are set: tp_vectorcall for ordinary calls and tp_new for __new__. Each
// returns an object that already has its handle, so no tp_init is needed.
PyTypeObject FastExtent_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.FastExtent",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = fast_extent_methods,
    .tp_getset = extent_getset,
    .tp_new = fast_extent_new,
    .tp_vectorcall = fast_extent_vectorcall,
};

// ---- NumericFormat ----

extern PyTypeObject NumericFormat_Type;

// The new handle is released here if .NET reported an error; otherwise wrap takes it over,
// including the case where allocating the wrapper fails.
PyObject* general_of(PyObject* arg) {
  int32_t precision;
  if (!as_int32(arg, &precision)) return nullptr;
  void* h = g_dlg.numeric_format_general(precision);
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return nullptr;
  }
  return wrap(&NumericFormat_Type, h);
}

Keywords<1> kw_general{{"precision"}};

PyObject* numeric_format_general(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (kwnames == nullptr && nargs == 1) return general_of(args[0]);
  PyObject* bound[1];
  if (!bind("general", kw_general, args, nargs, kwnames, bound)) return nullptr;
  return general_of(bound[0]);
}

// Adapts as_int32 to the "O&" protocol: 1 for success, 0 with an exception set, which makes the
// argument parser stop and fail.
int convert_int32(PyObject* obj, void* target) { return as_int32(obj, static_cast<int32_t*>(target)) ? 1 : 0; }

PyObject* numeric_format_general_varargs(PyObject*, PyObject* args, PyObject* kwargs) {
  static const char* kw[] = {"precision", nullptr};
  int32_t precision = 0;
  if (!PyArg_ParseTupleAndKeywords(args, kwargs, "O&", const_cast<char**>(kw), convert_int32, &precision))
    return nullptr;
  void* h = g_dlg.numeric_format_general(precision);
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return nullptr;
  }
  return wrap(&NumericFormat_Type, h);
}

PyMethodDef numeric_format_methods[] = {
    {"general", fast(&numeric_format_general), METH_FASTCALL | METH_KEYWORDS | METH_STATIC, nullptr},
    {"general_varargs", fast(&numeric_format_general_varargs), METH_VARARGS | METH_KEYWORDS | METH_STATIC, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

PyTypeObject NumericFormat_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.NumericFormat",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_methods = numeric_format_methods,
};

// ---- Layer ----

PyObject* failed(const char* what) {
  if (!PyErr_Occurred()) PyErr_Format(PyExc_RuntimeError, "%s failed", what);
  return nullptr;
}

// An enumerator of a layer: each step a new Feature.
PyObject* layer_iter_next(PyObject* self) {
  void* feature = nullptr;
  const int32_t status = g_dlg.layer_move_next(handle_of(self), &feature);
  // Success needs both signals: status 0 and no pending error. wrap then owns the feature handle.
  if (status == 0 && !PyErr_Occurred()) return wrap(&Feature_Type, feature);
  // Covers the end of the iteration as well as failures: a null handle is ignored, and one
  // delivered along with an error is not leaked. A pending error survives the release.
  bench_peer::free_handle(g_dlg, feature);
  // Null with no exception set is how tp_iternext signals the end, so this path must not go
  // through failed(), which would turn the end of a loop into a RuntimeError.
  if (status == 1 && !PyErr_Occurred()) return nullptr;
  return failed("MoveNext");
}

// Returns itself from tp_iter, as the iterator protocol requires, so it can be used in a for loop
// directly. The type is prepared at import but not exported from the module.
PyTypeObject LayerIter_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.LayerIter",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_iter = PyObject_SelfIter,
    .tp_iternext = layer_iter_next,
};

PyObject* layer_iter(PyObject* self) {
  zorvik::PyObjectOutArg out{nullptr, 0};
  const int32_t status = g_dlg.layer_get_enumerator(handle_of(self), &out);
  if (status < 0 || PyErr_Occurred()) {
    // A negative status means no enumerator was produced, so the record is left alone. With any
    // other status an error may still be pending, and the handle received has to be released.
    if (status >= 0) bench_peer::free_handle(g_dlg, out.handle);
    return failed("GetEnumerator");
  }
  return wrap(&LayerIter_Type, out.handle);
}

PyTypeObject Layer_Type = {
    .ob_base = PyVarObject_HEAD_INIT(nullptr, 0).tp_name = "bench_capi_peer.Layer",
    .tp_basicsize = sizeof(Wrapper),
    .tp_dealloc = wrapper_dealloc,
    .tp_flags = Py_TPFLAGS_DEFAULT,
    .tp_iter = layer_iter,
};

PyObject* open_layer(PyObject*, PyObject* arg) {
  // Checked before the converter because that one accepts None as a null string, while a path is
  // mandatory here.
  if (!PyUnicode_Check(arg)) {
    PyErr_Format(PyExc_TypeError, "a str is required, not '%.200s'", Py_TYPE(arg)->tp_name);
    return nullptr;
  }
  PyStringArg path{-1, 0, nullptr};
  if (!bench_peer::convert_string(arg, &path)) return nullptr;
  void* h = g_dlg.open_layer(&path, nullptr);
  if (PyErr_Occurred()) {
    bench_peer::free_handle(g_dlg, h);
    return nullptr;
  }
  // A null handle without an error is also a failure here; otherwise a Layer over nothing would be
  // returned and fail only when iterated.
  if (h == nullptr) return failed("VectorLayer.Open");
  return wrap(&Layer_Type, h);
}

PyMethodDef module_methods[] = {
    {"new_feature", new_feature, METH_NOARGS, nullptr},
    {"open_layer", open_layer, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The size of -1 says the module keeps its state in globals, here the delegates, the interned
// names and the Point type, and so does not support several instances of itself.
PyModuleDef module_def = {PyModuleDef_HEAD_INIT, "bench_capi_peer", nullptr, -1, module_methods};

}  // namespace

PyMODINIT_FUNC PyInit_bench_capi_peer() {
  // Comes first because it imports zorvik.gis, which starts the runtime and loads the library the
  // delegates are looked up in.
  if (bench_peer::resolve(g_dlg) < 0) return nullptr;
  if (kw_get_value.intern() < 0 || kw_xy.intern() < 0 || kw_extent.intern() < 0 || kw_geometry.intern() < 0 ||
      kw_general.intern() < 0)
    return nullptr;
  if (g_point_type == nullptr) {
    PyObject* geometries = PyImport_ImportModule("zorvik.gis.geometries");
    if (geometries == nullptr) return nullptr;
    PyObject* point = PyObject_GetAttrString(geometries, "Point");
    Py_DECREF(geometries);
    if (point == nullptr) return nullptr;
    // handle_of will read a Point through the Wrapper layout, so its size must be exactly one
    // header and one pointer. An object with more or fewer fields is refused at import, before any
    // memory is read wrongly.
    if (!PyType_Check(point) || reinterpret_cast<PyTypeObject*>(point)->tp_basicsize != sizeof(Wrapper)) {
      Py_DECREF(point);
      PyErr_SetString(PyExc_ImportError, "zorvik.gis.geometries.Point is not a wrapper of one handle");
      return nullptr;
    }
    g_point_type = reinterpret_cast<PyTypeObject*>(point);  // kept for the life of the process
  }
  // Readied apart from the loop below, which also publishes each type under its name.
  if (PyType_Ready(&LayerIter_Type) < 0) return nullptr;
  PyObject* module = PyModule_Create(&module_def);
  if (module == nullptr) return nullptr;
  for (PyTypeObject* type : {&Feature_Type, &Extent_Type, &FastExtent_Type, &NumericFormat_Type, &Layer_Type}) {
    // sizeof counts the terminating zero, so it is 15 + 1 = 16, exactly the length of the prefix
    // with its dot; "bench_capi_peer.Layer" is published as "Layer". PyModule_AddObjectRef takes
    // its own reference, so a failure only needs the module released.
    if (PyType_Ready(type) < 0 || PyModule_AddObjectRef(module, type->tp_name + sizeof("bench_capi_peer"),
                                                        reinterpret_cast<PyObject*>(type)) < 0) {
      Py_DECREF(module);
      return nullptr;
    }
  }
  return module;
}
