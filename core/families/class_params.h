// Parameter traits of the class-wrapper families, by model type, with the probes a group uses and
// the by-reference parameters. A parameter trait P gives its argument record (`Record`,
// default-constructed to the value of an argument not parsed), its "O&" converter and target, what
// the delegate gets (`pass`, a tuple: a nullable passes two values) and a side-effect-free probe of
// a positional argument.
#pragma once

#include <Python.h>

#include <cstdint>
#include <tuple>
#include <utility>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/object/host_state.h"
#include "core/object/sibling_converters.h"
#include "core/py/errors.h"
#include "core/py/ref.h"

namespace zorvik {

// ---- probes ----

// What an argument converter would do with a value, found without converting it: refuse it
// without side effects, convert it without side effects (or refuse it), or maybe ask .NET.
enum PyWrpProbe : int { kPyWrpProbeImpure = -1, kPyWrpProbeRefused = 0, kPyWrpProbePure = 1 };
using PyWrpProbeFn = int (*)(PyObject*);

inline int fn_probe_pure(PyObject*) { return kPyWrpProbePure; }
inline int fn_probe_impure(PyObject*) { return kPyWrpProbeImpure; }
inline int fn_probe_int(PyObject* obj) { return PyLong_Check(obj) ? kPyWrpProbePure : kPyWrpProbeRefused; }
inline int fn_probe_double(PyObject* obj) {
  return obj == Py_None || PyUnicode_Check(obj) ? kPyWrpProbeRefused : kPyWrpProbePure;
}
inline int fn_probe_string(PyObject* obj) {
  return obj == Py_None || PyUnicode_Check(obj) ? kPyWrpProbePure : kPyWrpProbeRefused;
}
inline int fn_probe_bool(PyObject* obj) { return PyBool_Check(obj) ? kPyWrpProbePure : kPyWrpProbeRefused; }
// A class argument: None and instances of the type itself need no .NET; numbers and strings are
// never wrappers. Anything else may ask .NET (a subtype's instance would not, but its test walks
// the MRO, which the converter does anyway).
template <PyTypeObject* Type>
int fn_probe_class(PyObject* obj) {
  if (obj == Py_None || Py_TYPE(obj) == Type) return kPyWrpProbePure;
  if (PyLong_Check(obj) || PyUnicode_Check(obj) || PyFloat_Check(obj)) return kPyWrpProbeRefused;
  return kPyWrpProbeImpure;
}

// ---- parameters ----

// False, with SystemError unless the failed converter set an error.
bool fn_converter_failed();

template <class T>
struct PyWrpBox {
  T value{};
};

// A value passed as is: integers, floats, chars, class handles, enumerations.
template <class T, PyArgConverter Conv, PyWrpProbeFn Probe = &fn_probe_impure>
struct PyWrpPValue {
  using Record = PyWrpBox<T>;
  using Pass = std::tuple<T>;
  static constexpr PyArgConverter convert = Conv;
  static void* target(Record& r) { return &r.value; }
  static Pass pass(Record& r) { return Pass{r.value}; }
  static int probe(PyObject* obj) { return Probe(obj); }
};

template <class T, PyArgConverter Conv>
using PyWrpPInt = PyWrpPValue<T, Conv, &fn_probe_int>;
template <class T, PyArgConverter Conv>
using PyWrpPFloat = PyWrpPValue<T, Conv, &fn_probe_double>;
using PyWrpPChar = PyWrpPValue<uint16_t, &fn_conv_py_string_to_clr_char, &fn_probe_pure>;
// A wrapped class: a handle, null for None. Its converter asks .NET at most and runs no Python
// code, so a group's speculative parse may record its refusal (PyShRefusal) instead of raising it.
template <PyTypeObject* Type, PyArgConverter Conv>
struct PyWrpPClass : PyWrpPValue<void*, Conv, &fn_probe_class<Type>> {
  static constexpr bool records_refusal = true;
};

template <class P>
concept PyWrpRecordsRefusal = requires {
  P::records_refusal;
};
// An enumeration: its members only, no .NET.
template <class T, PyArgConverter Conv>
using PyWrpPEnum = PyWrpPValue<T, Conv, &fn_probe_pure>;

struct PyWrpPBool {
  using Record = PyWrpBox<bool>;
  using Pass = std::tuple<uint8_t>;
  static constexpr PyArgConverter convert = &fn_conv_py_bool_to_clr_bool;
  static void* target(Record& r) { return &r.value; }
  static Pass pass(Record& r) { return Pass{static_cast<uint8_t>(r.value ? 1 : 0)}; }
  static int probe(PyObject* obj) { return fn_probe_bool(obj); }
};

struct PyWrpPString {
  struct Record {
    PyStringArg arg{-1, 0, nullptr};
  };
  using Pass = std::tuple<const PyStringArg*>;
  static constexpr PyArgConverter convert = &fn_conv_py_string_to_clr_string;
  static void* target(Record& r) { return &r.arg; }
  static Pass pass(Record& r) { return Pass{&r.arg}; }
  static int probe(PyObject* obj) { return fn_probe_string(obj); }
};

// A value passed as its record: objects, value types, interfaces, generic collections, streams.
template <PyArgConverter Conv, PyWrpProbeFn Probe = &fn_probe_impure>
struct PyWrpPRecord {
  struct Record {
    VariantArg arg{0, nullptr};
  };
  using Pass = std::tuple<VariantArg*>;
  static constexpr PyArgConverter convert = Conv;
  static void* target(Record& r) { return &r.arg; }
  static Pass pass(Record& r) { return Pass{&r.arg}; }
  static int probe(PyObject* obj) { return Probe(obj); }
};

using PyWrpPObject = PyWrpPRecord<&fn_conv_py_variant_to_clr_variant, &fn_probe_pure>;

// A List<T> that .NET fills: a Python list goes over as itself, so what .NET adds reaches the
// caller; another Python sequence (a tuple, ...) would lose it and is refused (TypeError "can't
// build List value from '%s'"). None and wrappers go to the list converter.
bool fn_filled_list_refused(PyObject* obj);
template <PyArgConverter List>
int fn_conv_py_filled_list(PyObject* obj, void* target) {
  return fn_filled_list_refused(obj) ? 0 : List(obj, target);
}
template <PyArgConverter List>
using PyWrpPFilledList = PyWrpPRecord<&fn_conv_py_filled_list<List>>;

// The stream converter in the "O&" form.
int fn_conv_py_stream_record(PyObject* obj, void* target);
using PyWrpPStream = PyWrpPRecord<&fn_conv_py_stream_record>;

struct PyWrpPBytes {
  using Record = PyBytesArgBuilder;
  using Pass = std::tuple<PyBytesArg*>;
  static constexpr PyArgConverter convert = &fn_conv_py_bytes_to_clr_bytes;
  static void* target(Record& r) { return &r; }
  static Pass pass(Record& r) { return Pass{r.get_info()}; }
  static int probe(PyObject*) { return kPyWrpProbePure; }
};

// Nullable<T>: None gives has-value 0; the delegate gets the flag, then T's value.
template <class Inner>
struct PyWrpPNullable {
  struct Record {
    typename Inner::Record inner;
    PyNullableArg arg{0, Inner::convert, nullptr};
    Record() { arg.target = Inner::target(inner); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
  };
  using Pass = decltype(std::tuple_cat(std::tuple<int32_t>{}, std::declval<typename Inner::Pass>()));
  static constexpr PyArgConverter convert = &fn_conv_py_nullable_to_clr_nullable;
  static void* target(Record& r) { return &r.arg; }
  static Pass pass(Record& r) { return std::tuple_cat(std::tuple<int32_t>{r.arg.has_value}, Inner::pass(r.inner)); }
  static int probe(PyObject* obj) { return obj == Py_None ? kPyWrpProbePure : Inner::probe(obj); }
};

// A sibling's capsule converter (loaded at start-up), filling a T. Any non-zero answer is
// success and gives 1: the argument parser reserves other values (its cleanup protocol).
template <class T, PyShCapsPyToClr* Conv>
struct PyWrpPCapsule {
  using Record = PyWrpBox<T>;
  using Pass = std::tuple<T>;
  static int convert_value(PyObject* obj, void* target) { return (*Conv)(obj, target) != 0 ? 1 : 0; }
  static constexpr PyArgConverter convert = &convert_value;
  static void* target(Record& r) { return &r.value; }
  static Pass pass(Record& r) { return Pass{r.value}; }
  static int probe(PyObject*) { return kPyWrpProbeImpure; }
};

// A colour: the drawing sibling's converter fills the record, zeroed whole first (its layout is the
// sibling's); any non-zero answer is success. The delegate gets the record's address.
struct PyWrpPColor {
  struct Record {
    ShlColorObject value{};
  };
  using Pass = std::tuple<const ShlColorObject*>;
  static int convert_value(PyObject* obj, void* target) {
    return wrpPyl_convcaps_py_to_clr_52DA2AC5_Color(obj, target) != 0 ? 1 : 0;
  }
  static constexpr PyArgConverter convert = &convert_value;
  static void* target(Record& r) { return &r.value; }
  static Pass pass(Record& r) { return Pass{&r.value}; }
  static int probe(PyObject*) { return kPyWrpProbeImpure; }
};

// A date/time: the one ticks word with the kind in bits 62-63.
using PyWrpPDateTime = PyWrpPValue<int64_t, &fn_conv_py_datetime_to_clr_datetime>;

// A GUID: its 16-byte record.
struct PyWrpPGuid {
  using Record = PyWrpBox<ClrGuid>;
  using Pass = std::tuple<const ClrGuid*>;
  static constexpr PyArgConverter convert = &fn_conv_py_uuid_to_clr_guid;
  static void* target(Record& r) { return &r.value; }
  static Pass pass(Record& r) { return Pass{&r.value}; }
  static int probe(PyObject*) { return kPyWrpProbeImpure; }
};

// ---- by-reference parameters: a list holding the input value (none when empty or None) ----

// Out slots of a by-reference parameter, by the kind of its value. `take` converts what .NET
// wrote (a new reference, or null with an error); `discard` releases it after a failure. `Release`
// is the release slot a handle has, which the delegate gets after all parameters (none for others).
// A class or value type: the handle, and a release slot .NET fills with the handle it hands over.
template <PyObject* (*Conv)(void*)>
struct PyWrpOutHandle {
  struct Slots {
    void* out = nullptr;
    void* release = nullptr;
  };
  using Pass = std::tuple<void**>;
  static Pass pass(Slots& s) { return Pass{&s.out}; }
  using Release = std::tuple<void**>;
  static Release release(Slots& s) { return Release{&s.release}; }
  static PyObject* take(Slots& s) {
    if (s.release != nullptr && s.release != s.out) PyTrPinHandle_Release(s.release);
    s.release = nullptr;
    void* handle = s.out;
    s.out = nullptr;
    return Conv(handle);
  }
  static void discard(Slots& s) {
    if (s.release != nullptr && s.release != s.out) PyTrPinHandle_Release(s.release);
    if (s.out != nullptr) fn_discard_result(s.out, Conv);
    s = Slots{};
  }
};

// An interface: the out record, and the release slot.
template <PyObject* (*Conv)(const PyObjectOutArg&)>
struct PyWrpOutInterface {
  struct Slots {
    PyObjectOutArg out{nullptr, 0};
    void* release = nullptr;
  };
  using Pass = std::tuple<PyObjectOutArg*>;
  static Pass pass(Slots& s) { return Pass{&s.out}; }
  using Release = std::tuple<void**>;
  static Release release(Slots& s) { return Release{&s.release}; }
  static PyObject* take(Slots& s) {
    if (s.release != nullptr && s.release != s.out.handle) PyTrPinHandle_Release(s.release);
    s.release = nullptr;
    const PyObjectOutArg out = s.out;
    s.out = PyObjectOutArg{nullptr, 0};
    return Conv(out);
  }
  static void discard(Slots& s) {
    if (s.release != nullptr && s.release != s.out.handle) PyTrPinHandle_Release(s.release);
    if (s.out.handle != nullptr) fn_discard_result(s.out, Conv);
    s = Slots{};
  }
};

// A string or object .NET built (null is None).
struct PyWrpOutObject {
  struct Slots {
    PyObject* out = nullptr;
  };
  using Pass = std::tuple<PyObject**>;
  static Pass pass(Slots& s) { return Pass{&s.out}; }
  using Release = std::tuple<>;
  static Release release(Slots&) { return {}; }
  static PyObject* take(Slots& s) {
    PyObject* obj = s.out;
    s.out = nullptr;
    if (obj == nullptr) Py_RETURN_NONE;
    return obj;
  }
  static void discard(Slots& s) {
    Py_XDECREF(s.out);
    s.out = nullptr;
  }
};

// A number, char or record (a date/time, a GUID) written in place, zero before the call.
template <class T, auto Make>
struct PyWrpOutValue {
  struct Slots {
    T out{};
  };
  using Pass = std::tuple<T*>;
  static Pass pass(Slots& s) { return Pass{&s.out}; }
  using Release = std::tuple<>;
  static Release release(Slots&) { return {}; }
  static PyObject* take(Slots& s) { return Make(s.out); }
  static void discard(Slots&) {}
};

// The parameter: exactly a list; its first item (unless None) goes through Inner's converter and
// stays referenced for the call. The delegate gets Inner's value, then the out slots. After a
// successful call the out value replaces item 0 (or is appended to an empty list); after a failure
// the list is untouched.
template <class Inner, class Out>
struct PyWrpPByRef {
  static constexpr bool is_by_ref = true;
  using OutKind = Out;
  struct Record {
    typename Inner::Record inner;
    PyParamByRef arg{nullptr, Inner::convert, nullptr};
    typename Out::Slots out;
    PyRef held;
    Record() { arg.target = Inner::target(inner); }
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    ~Record() { Out::discard(out); }
  };
  using Pass = decltype(std::tuple_cat(std::declval<typename Inner::Pass>(), std::declval<typename Out::Pass>()));
  static int convert_list(PyObject* obj, void* target) {
    Record* r = static_cast<Record*>(target);
    if (fn_conv_py_parbyref_to_clr_parbyref(obj, &r->arg) != 1) return 0;
    if (PyList_GET_SIZE(obj) > 0) r->held = PyRef::borrow(PyList_GET_ITEM(obj, 0));
    return 1;
  }
  static constexpr PyArgConverter convert = &convert_list;
  static void* target(Record& r) { return &r; }
  static Pass pass(Record& r) { return std::tuple_cat(Inner::pass(r.inner), Out::pass(r.out)); }
  using Release = typename Out::Release;
  static Release release(Record& r) { return Out::release(r.out); }
  static int probe(PyObject* obj) { return PyList_CheckExact(obj) ? kPyWrpProbeImpure : kPyWrpProbeRefused; }
  static PyObject* list(Record& r) { return static_cast<PyObject*>(r.arg.list); }
};

template <class P>
concept PyWrpByRefParam = requires {
  P::is_by_ref;
};

// The release slots a parameter adds after all parameters (those of a by-reference handle).
template <class P>
struct PyWrpReleaseOf {
  using type = std::tuple<>;
  template <class R>
  static type get(R&) { return {}; }
};
template <PyWrpByRefParam P>
struct PyWrpReleaseOf<P> {
  using type = typename P::Release;
  static type get(typename P::Record& r) { return P::release(r); }
};

// After a successful call: converts the out value of every by-reference parameter, then writes them
// all into their lists; a failure releases the result and everything converted, writing nothing.
template <class... P>
PyObject* fn_deliver_by_ref(PyObject* result, std::tuple<typename P::Record...>& records) {
  if (result == nullptr) return nullptr;
  PyRef owned = PyRef::steal(result);
  constexpr size_t n = sizeof...(P);
  PyObject* values[n] = {};
  bool failed = false;
  std::apply(
      [&](auto&... r) {
        size_t i = 0;
        (
            [&] {
              if constexpr (PyWrpByRefParam<P>) {
                if (!failed) {
                  values[i] = P::OutKind::take(r.out);
                  if (values[i] == nullptr) failed = true;
                }
              }
              ++i;
            }(),
            ...);
      },
      records);
  if (failed) {
    for (PyObject* v : values) Py_XDECREF(v);
    return nullptr;
  }
  std::apply(
      [&](auto&... r) {
        size_t i = 0;
        (
            [&] {
              if constexpr (PyWrpByRefParam<P>) {
                if (fn_push_parbyref_outvalue(P::list(r), values[i]) < 0) failed = true;
                values[i] = nullptr;
              }
              ++i;
            }(),
            ...);
      },
      records);
  if (failed) return nullptr;
  return owned.release();
}

}  // namespace zorvik
