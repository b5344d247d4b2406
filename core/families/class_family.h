// Calls of the class-wrapper families: parameters, results, overloads, overload groups,
// constructors, property accessors, static fields and the extra type init. Generated code names
// these templates with its host, slots, keyword lists and converters; it never touches a
// reference count. Templates keep what must know the delegate's C signature (the records, the
// call, the result); the parse, the group driver and the error capture are functions of their own
// over a per-overload PyWrpSignature (keyword names, converters, probes).
//
//   constexpr const char* kw_get_value[] = {"attribute_name", nullptr};
//   using ov_get_value = PyWrpOverload<Host, Host::slot_of("call_000_GetValue"), PyWrpInstance,
//                                      PyWrpRObject, kw_get_value, PyWrpPString>;
//   static_assert(std::is_same_v<ov_get_value::Sig, PyObject*(void*, const PyStringArg*)>);
//   PyMethodDef {"get_value", fn_kw_method(&fn_method<ov_get_value>), METH_FASTCALL | METH_KEYWORDS, nullptr}
//
//   // a group: each shared overload is exported in the tuple form and as its vectorcall twin
//   PyObject* wrpPy_htgn_77C7B26D_Feature_000_get_values(PyObject* s, PyObject* a, PyObject* k, PyObject** e);
//   PyObject* wrpPy_htgn_77C7B26D_Feature_000_get_values_vc(PyObject* s, const PyWrpArgs& a, PyObject** e);
//   fn_group<nullptr, PyWrpCounts<2, 2>, &wrpPy_htgn_77C7B26D_Feature_000_get_values_vc, &ov_get_values_1::entry>
//
//   // constructors: tp_init and tp_vectorcall of the type (the parameter counts, then the entries)
//   using wrpPy_tpsb_<H>_Extent_tp_init_ctors = PyWrpInit<&type, PyWrpCounts<0, 1>, &ct_000::entry, &ct_001::entry>;
//
// Traits by model type (P: parameter, R: result; <conv> is the type's generated converter):
//   bool             P PyWrpPBool                        R PyWrpRBool
//   char             P PyWrpPChar                        R PyWrpRChar
//   int8..int32      P PyWrpPInt<int8_t.., &fn_conv_py_long_to_clr_int8..>
//                    R PyWrpRSigned<int8_t..>
//   uint8..uint32    P PyWrpPInt<uint8_t.., &fn_conv_py_ulong_to_clr_uint8..>
//                    R PyWrpRUnsigned<uint8_t..>
//   int64, uint64    P PyWrpPInt<int64_t, ..int64>, <uint64_t, ..uint64>
//                    R PyWrpRInt64, PyWrpRUInt64
//   float32, double  P PyWrpPFloat<float, &fn_conv_py_float_to_clr_float>, <double, .._double>
//                    R PyWrpRFloat, PyWrpRDouble
//   string, object   P PyWrpPString, PyWrpPObject          R PyWrpRObject
//   bytes            P PyWrpPBytes                       R PyWrpRObject
//   stream           P PyWrpPStream
//                    R PyWrpRCollection<&fn_conv_clr_absobj_to_py_absobj, &wrpPye_tyds_StreamWrapper>
//   class            P PyWrpPClass<&type, <conv>>        R PyWrpRHandle<<result conv>>
//                                                          (none: PyWrpRHandleAs<&type>)
//   value type       P PyWrpPRecord<<conv>>              R PyWrpRHandle<<result conv>>
//   interface        P PyWrpPRecord<<conv>>              R PyWrpRInterface<<result conv>>
//   enumeration      P PyWrpPEnum<T, <conv>> (T its underlying)
//                    R PyWrpRValue<T, &<result conv>>
//   Array:H          P PyWrpPRecord<wrpPygn_conv_py_to_clr_array_H>
//                    R PyWrpRHandleAs<&wrpPygn_tyds_H_ArrayWrapper>
//   List:H           P PyWrpPRecord<wrpPygn_conv_py_to_clr_list_H>
//   filled:List:H    P PyWrpPFilledList<wrpPygn_conv_py_to_clr_list_H> (a list, a wrapper or None)
//                    R PyWrpRCollection<&fn_conv_clr_btpobj_to_py_btpobj, &<generic type>>
//   Iterable:H etc.  P PyWrpPRecord<wrpPygn_conv_py_to_clr_iterable_H>
//                    R PyWrpRCollection<&fn_conv_clr_ifcimpl_to_py_ifcimpl_wps, &<generic type>>
//   datetime         P PyWrpPDateTime (the ticks word)   R PyWrpRDateTime (a two-word out record)
//   guid             P PyWrpPGuid (its 16-byte record)   R PyWrpRGuid (a 16-byte out record)
//   nullable:T       P PyWrpPNullable<P of T>            R PyWrpRNullable<T, &fn_result_..>
//                    (T a value type: R PyWrpRNullableHandle<<result conv>>)
//   capsule:FileAccess
//                    P PyWrpPCapsule<int32_t, &wrpPyl_convcaps_py_to_clr_8B64AC59_FileAccess>
//   capsule:Color    P PyWrpPColor                       R PyWrpRColor
//   capsule:PointF                                       R PyWrpRPointF
//   capsule:Font, TextureBrush, Graphics (in), Brush, Pen, GraphicsPath, Matrix, StringFormat (out)
//                    P PyWrpPCapsule<void*, &wrpPyl_convcaps_py_to_clr_<H>_<Name>>
//                    R PyWrpRCapsuleHandle<&wrpPyl_convcaps_clr_to_py_<H>_<Name>>
//   ref:T            P PyWrpPByRef<P of T, Out>, Out one of (a release slot comes after all parameters)
//                      PyWrpOutHandle<<result conv>>      class, value type (void** out; void** release)
//                      PyWrpOutInterface<<result conv>>   interface (PyObjectOutArg* out; void** release)
//                      PyWrpOutObject                     string, object (PyObject** out)
//                      PyWrpOutValue<T, &fn_result_..>    numbers, date/time, GUID (T* out)
// Mixed methods: the instance half is fn_method<Ov> (flags 3), the static half
// fn_static_method<State of its declaring type, Ov> (flags 35); both PyMethodDefs go to the extra
// type init as a PyWrpStaticMember. Static fields: a PyGetSetDef {name, &PyWrpStaticGetter<...>::get}.
//
// A parameter trait P gives its argument record (`Record`, default-constructed to the value of an
// argument not parsed), its "O&" converter and target, what the delegate gets (`pass`, a tuple:
// a nullable passes two values) and a side-effect-free probe of a positional argument. A result
// trait R gives the delegate's return type and appended out records, and converts what the
// delegate returned, releasing it when an error is pending.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/families/type_object.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/object/object_model.h"
#include "core/py/call_args.h"
#include "core/py/errors.h"
#include "core/py/ref.h"
#include "core/startup/siblings.h"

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
// A class argument: None and instances need no .NET; numbers and strings are never wrappers.
template <PyTypeObject* Type>
int fn_probe_class(PyObject* obj) {
  if (obj == Py_None || PyObject_TypeCheck(obj, Type)) return kPyWrpProbePure;
  if (PyLong_Check(obj) || PyUnicode_Check(obj) || PyFloat_Check(obj)) return kPyWrpProbeRefused;
  return kPyWrpProbeImpure;
}

// ---- parameters ----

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

// ---- results ----

template <class Ret, class Args, class Outs>
struct PyWrpFnType;
template <class Ret, class... A, class... O>
struct PyWrpFnType<Ret, std::tuple<A...>, std::tuple<O...>> {
  using type = Ret(A..., O...);
};

struct PyWrpRVoid {
  using Ret = void;
  using Outs = std::tuple<>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    invoke();
    if (PyErr_Occurred()) return nullptr;
    Py_RETURN_NONE;
  }
};

// A value returned as is; Make builds the Python object (enumerations: their result converter).
template <class T, auto Make>
struct PyWrpRValue {
  using Ret = T;
  using Outs = std::tuple<>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    const T value = invoke();
    if (PyErr_Occurred()) return nullptr;
    return Make(value);
  }
};

inline PyObject* fn_result_int32(int32_t v) { return PyLong_FromLong(v); }
inline PyObject* fn_result_uint32(uint32_t v) { return PyLong_FromUnsignedLong(v); }
inline PyObject* fn_result_int64(int64_t v) { return PyLong_FromLongLong(v); }
inline PyObject* fn_result_uint64(uint64_t v) { return PyLong_FromUnsignedLongLong(v); }
inline PyObject* fn_result_double(double v) { return PyFloat_FromDouble(v); }
inline PyObject* fn_result_float(float v) { return PyFloat_FromDouble(v); }  // widened exactly
inline PyObject* fn_result_bool(uint8_t v) { return PyBool_FromLong(v != 0); }
inline PyObject* fn_result_char(uint16_t v) { return fn_conv_clr_char_to_py_string(v); }

inline PyObject* fn_result_datetime(const ClrDateTimePair& v) {
  return fn_conv_clr_datetime_to_py_datetime(v.ticks, v.offset);
}
inline PyObject* fn_result_guid(const ClrGuid& v) { return fn_conv_clr_guid_to_py_uuid(&v); }

using PyWrpRBool = PyWrpRValue<uint8_t, &fn_result_bool>;
using PyWrpRChar = PyWrpRValue<uint16_t, &fn_result_char>;
using PyWrpRDouble = PyWrpRValue<double, &fn_result_double>;
using PyWrpRFloat = PyWrpRValue<float, &fn_result_float>;
template <class T>
using PyWrpRSigned = PyWrpRValue<T, &fn_result_int32>;
template <class T>
using PyWrpRUnsigned = PyWrpRValue<T, &fn_result_uint32>;
using PyWrpRInt64 = PyWrpRValue<int64_t, &fn_result_int64>;
using PyWrpRUInt64 = PyWrpRValue<uint64_t, &fn_result_uint64>;

// A record .NET fills through an appended out pointer (zero before the call); Make builds the value.
template <class R, PyObject* (*Make)(const R&)>
struct PyWrpROut {
  using Ret = void;
  using Outs = std::tuple<R*>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    R out{};
    invoke(&out);
    if (PyErr_Occurred()) return nullptr;
    return Make(out);
  }
};

using PyWrpRDateTime = PyWrpROut<ClrDateTimePair, &fn_result_datetime>;
using PyWrpRGuid = PyWrpROut<ClrGuid, &fn_result_guid>;

// A str, bytearray or object that .NET built (a null reference is None).
struct PyWrpRObject {
  using Ret = PyObject*;
  using Outs = std::tuple<>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    PyObject* obj = invoke();
    if (PyErr_Occurred()) {
      Py_XDECREF(obj);
      return nullptr;
    }
    if (obj == nullptr) Py_RETURN_NONE;
    return obj;
  }
};

// A handle, converted by Conv (a class or value type's result converter: its declared type).
template <PyObject* (*Conv)(void*)>
struct PyWrpRHandle {
  using Ret = void*;
  using Outs = std::tuple<>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    void* handle = invoke();
    if (PyErr_Occurred()) {
      if (handle != nullptr) fn_discard_result(handle, Conv);
      return nullptr;
    }
    return Conv(handle);
  }
};

template <PyTypeObject* Type>
PyObject* fn_result_handle_as(void* handle) {
  return fn_conv_clr_clsobj_to_py_clsobj(handle, Type);
}
// A handle wrapped as Type itself (arrays, types without a result converter).
template <PyTypeObject* Type>
using PyWrpRHandleAs = PyWrpRHandle<&fn_result_handle_as<Type>>;

// An interface result, filled into an out record.
template <PyObject* (*Conv)(const PyObjectOutArg&)>
struct PyWrpRInterface {
  using Ret = void;
  using Outs = std::tuple<PyObjectOutArg*>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    PyObjectOutArg out{nullptr, 0};
    invoke(&out);
    if (PyErr_Occurred()) {
      if (out.handle != nullptr) fn_discard_result(out, Conv);
      return nullptr;
    }
    return Conv(out);
  }
};

// A collection interface, List<T> or stream result, filled into a collection record; Conv is
// fn_conv_clr_ifcimpl_to_py_ifcimpl_wps, fn_conv_clr_btpobj_to_py_btpobj or
// fn_conv_clr_absobj_to_py_absobj, with the declared type.
template <PyObject* (*Conv)(const PyCollectionArg&, PyTypeObject*), PyTypeObject* Type>
struct PyWrpRCollection {
  using Ret = void;
  using Outs = std::tuple<PyCollectionArg*>;
  static PyObject* convert(const PyCollectionArg& arg) { return Conv(arg, Type); }
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    PyCollectionArg out{0, nullptr, 0};
    invoke(&out);
    if (PyErr_Occurred()) {
      if (out.handle != nullptr) fn_discard_result(out, &convert);
      return nullptr;
    }
    return convert(out);
  }
};

// A value of the drawing sibling (a colour, a point) .NET writes into a record zeroed whole, then
// built by the sibling's converter.
template <class Rec, PyShCapsClrValueToPy* Conv>
PyObject* fn_result_capsule_record(const Rec& r) {
  return (*Conv)(&r);
}
template <class Rec, PyShCapsClrValueToPy* Conv>
using PyWrpRCapsuleRecord = PyWrpROut<Rec, &fn_result_capsule_record<Rec, Conv>>;
using PyWrpRColor = PyWrpRCapsuleRecord<ShlColorObject, &wrpPyl_convcaps_clr_to_py_52DA2AC5_Color>;
using PyWrpRPointF = PyWrpRCapsuleRecord<ShlPointFObject, &wrpPyl_convcaps_clr_to_py_EDE1485C_PointF>;

// A drawing-sibling object .NET hands over as a handle (null included), built by the sibling's
// converter. The handle is the binding's until the converter takes it: released once with
// FreeInstance when an error is pending after the call or when the converter fails.
PyObject* fn_conv_clr_capsule_handle(void* handle, PyShCapsClrToPy conv);
template <PyShCapsClrToPy* Conv>
struct PyWrpRCapsuleHandle {
  using Ret = void*;
  using Outs = std::tuple<>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    return fn_conv_clr_capsule_handle(invoke(), *Conv);
  }
};

// Nullable<T>: the value, and the has-value flag through an appended out pointer.
template <class T, auto Make>
struct PyWrpRNullable {
  using Ret = T;
  using Outs = std::tuple<int32_t*>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    int32_t has_value = 0;
    const T value = invoke(&has_value);
    if (PyErr_Occurred()) return nullptr;
    if (has_value == 0) Py_RETURN_NONE;
    return Make(value);
  }
};

// Nullable<T> of a value type: the handle of the boxed value, and the has-value flag through an
// appended out pointer. A handle that is not wrapped (no value, or an error pending) is released
// as its type releases it.
template <PyObject* (*Conv)(void*)>
struct PyWrpRNullableHandle {
  using Ret = void*;
  using Outs = std::tuple<int32_t*>;
  template <class Invoke>
  static PyObject* call(Invoke&& invoke) {
    int32_t has_value = 0;
    void* handle = invoke(&has_value);
    if (PyErr_Occurred() || has_value == 0) {
      if (handle != nullptr) fn_discard_result(handle, Conv);
      if (PyErr_Occurred()) return nullptr;
      Py_RETURN_NONE;
    }
    return Conv(handle);
  }
};

// ---- overloads ----

struct PyWrpInstance {};
struct PyWrpStatic {};

// The entry shape of an overload in a group. It parses its own arguments; on success it calls .NET
// and returns the result (or null with the call's error). On a parse failure it returns null with
// no error pending and the error's value in *error_out (the caller owns it); an interrupt or
// MemoryError raised during the parse stays pending instead, which ends a group at once. With
// error_out null, a parse failure leaves its error pending (a single method). A slot that holds
// kPyWrpDeferred on entry is the `error` of a PyWrpGroupSlot, and the parse is speculative: the
// overload may skip a parse that is sure to fail without side effects (it then returns null with
// the slot unchanged, and is asked again with an empty slot should every overload fail), and a
// converter's refusal may be recorded in the slot's `refusal`, the slot then holding
// kPyWrpRefused.
using PyWrpGroupEntry = PyObject* (*)(PyObject* self, const PyWrpArgs& args, PyObject** error_out);

struct PyWrpTag {
  PyObject_HEAD
};
inline PyWrpTag py_wrp_deferred_tag{};
inline PyWrpTag py_wrp_refused_tag{};
inline PyObject* const kPyWrpDeferred = reinterpret_cast<PyObject*>(&py_wrp_deferred_tag);
inline PyObject* const kPyWrpRefused = reinterpret_cast<PyObject*>(&py_wrp_refused_tag);

struct PyWrpGroupSlot {
  PyObject* error;  // first: the entry's error_out points here
  PyShRefusal refusal;
};

// "O&" repeated N times.
template <size_t N>
struct PyWrpFormat {
  static constexpr auto text = [] {
    std::array<char, 2 * N + 1> f{};
    for (size_t i = 0; i < N; ++i) {
      f[2 * i] = 'O';
      f[2 * i + 1] = '&';
    }
    f[2 * N] = '\0';
    return f;
  }();
};

// What the parse of one overload needs: its keyword names (null-terminated), converters, probes,
// the general parser's format, and slots for the interned keyword names (filled at the first call
// with keywords).
inline constexpr size_t kPyWrpMaxParams = 16;
struct PyWrpSignature {
  const char* const* keywords;
  const PyArgConverter* converters;
  const PyWrpProbeFn* probes;
  const char* format;
  PyObject** interned;
  size_t count;
  uint32_t records_refusal;  // bit i: parameter i's converter may record its refusal
};

// Converts the arguments into targets[i], one per parameter, with the entry protocol above; true
// when every argument converted. Positional arguments and keywords that name distinct parameters
// (exact str, matched by identity first) go straight to the converters, in parameter order; any
// other shape goes through PyArg_ParseTupleAndKeywords, whose errors it keeps.
bool fn_parse_args(const PyWrpSignature& sig, const PyWrpArgs& args, void* const* targets, PyObject** error_out);
// False, with SystemError unless the failed converter set an error.
bool fn_converter_failed();
// Moves the pending parse error's value into *error_out (an interrupt or MemoryError stays pending).
void fn_capture_parse_error(PyObject** error_out);

template <const char* const* Kw, class... P>
struct PyWrpParams {
  using Records = std::tuple<typename P::Record...>;
  static constexpr size_t count = sizeof...(P);
  static_assert(count <= kPyWrpMaxParams, "more parameters than the general parser is given");

  static constexpr PyArgConverter converters[count + 1] = {P::convert..., nullptr};
  static constexpr PyWrpProbeFn probes[count + 1] = {&P::probe..., nullptr};
  static inline PyObject* interned[count + 1] = {};
  static constexpr uint32_t records_refusal = [] {
    constexpr bool records[count + 1] = {PyWrpRecordsRefusal<P>..., false};
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) bits |= records[i] ? 1u << i : 0u;
    return bits;
  }();
  static constexpr PyWrpSignature signature{
      Kw, converters, probes, PyWrpFormat<count>::text.data(), interned, count, records_refusal};

  // A call with one positional argument per parameter runs the converters here (unless a group
  // may skip this overload without converting); everything else goes through fn_parse_args.
  static bool parse(const PyWrpArgs& args, Records& records, PyObject** error_out) {
    if (args.kwnames == nullptr && args.nargs == static_cast<Py_ssize_t>(count) &&
        (count == 0 || error_out == nullptr || *error_out != kPyWrpDeferred)) {
      if (convert_positional(args.items, records, std::index_sequence_for<P...>{})) return true;
      if (error_out != nullptr) fn_capture_parse_error(error_out);
      return false;
    }
    return std::apply(
        [&](auto&... r) {
          void* const targets[count + 1] = {P::target(r)..., nullptr};
          return fn_parse_args(signature, args, targets, error_out);
        },
        records);
  }
  template <size_t... I>
  static bool convert_positional([[maybe_unused]] PyObject* const* items, [[maybe_unused]] Records& records,
                                 std::index_sequence<I...>) {
    if ((... && P::convert(items[I], P::target(std::get<I>(records))))) return true;
    return fn_converter_failed();
  }

  // Each parameter's arguments, then the release slots of the by-reference handles.
  static auto pass(Records& records) {
    return std::apply([](auto&... r) { return std::tuple_cat(P::pass(r)..., PyWrpReleaseOf<P>::get(r)...); },
                      records);
  }
  using Pass = decltype(std::tuple_cat(std::declval<typename P::Pass>()...,
                                       std::declval<typename PyWrpReleaseOf<P>::type>()...));
};

// Runs a group entry over a tuple and a dict (the exported form).
PyObject* fn_entry_with_tuple(PyWrpGroupEntry entry, PyObject* self, PyObject* args, PyObject* kwargs,
                              PyObject** error_out);

// One overload of a method: Kind PyWrpInstance (self's handle first) or PyWrpStatic.
template <class Host, int Slot, class Kind, class R, const char* const* Kw, class... P>
struct PyWrpOverload {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Params = PyWrpParams<Kw, P...>;
  static constexpr bool is_static = std::is_same_v<Kind, PyWrpStatic>;
  using Lead = std::conditional_t<is_static, std::tuple<>, std::tuple<void*>>;
  using Args = decltype(std::tuple_cat(std::declval<Lead>(), std::declval<typename Params::Pass>()));
  using Sig = typename PyWrpFnType<typename R::Ret, Args, typename R::Outs>::type;

  static constexpr bool by_ref = (PyWrpByRefParam<P> || ...);

  static PyObject* invoke(PyObject* self, typename Params::Records& records) {
    if constexpr (by_ref) {
      return fn_deliver_by_ref<P...>(call(self, records), records);
    } else {
      return call(self, records);
    }
  }

  static PyObject* call(PyObject* self, typename Params::Records& records) {
    Lead lead{};
    if constexpr (!is_static) {
      void* handle = fn_clr_self_handle(self);
      if (handle == nullptr) return nullptr;
      lead = Lead{handle};
    }
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    auto args = std::tuple_cat(lead, Params::pass(records));
    return R::call([&](auto*... outs) { return std::apply([&](auto... a) { return fn(a..., outs...); }, args); });
  }

  static PyObject* entry(PyObject* self, const PyWrpArgs& args, PyObject** error_out) {
    typename Params::Records records;
    if (!Params::parse(args, records, error_out)) return nullptr;
    return invoke(self, records);
  }
  static PyObject* entry_tuple(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** error_out) {
    return fn_entry_with_tuple(&entry, self, args, kwargs, error_out);
  }
  static PyObject* call_noargs(PyObject* self) {
    typename Params::Records records;
    return invoke(self, records);
  }
};

// ---- methods (METH_FASTCALL | METH_KEYWORDS, or METH_NOARGS) ----

template <class Ov>
PyObject* fn_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return Ov::entry(self, PyWrpArgs{args, nargs, kwnames}, nullptr);
}
template <class Ov>
PyObject* fn_method_noargs(PyObject* self, PyObject*) {
  return Ov::call_noargs(self);
}
// Static methods consult the declaring type's host state before anything else.
template <PyWrpHostStateFn State, class Ov>
PyObject* fn_static_method(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (State().raise_if_not_valid()) return nullptr;
  return Ov::entry(nullptr, PyWrpArgs{args, nargs, kwnames}, nullptr);
}
template <PyWrpHostStateFn State, class Ov>
PyObject* fn_static_method_noargs(PyObject*, PyObject*) {
  if (State().raise_if_not_valid()) return nullptr;
  return Ov::call_noargs(nullptr);
}

// An overload of a group: its entry and its parameter count.
struct PyWrpGroupRow {
  PyWrpGroupEntry entry;
  Py_ssize_t count;
};

// The parameter counts of a group's overloads, in order.
template <Py_ssize_t... C>
struct PyWrpCounts {
  static constexpr Py_ssize_t values[] = {C...};
};

// A group's rows, and per count of positional arguments (no keywords) the only row that can take
// them (-1: none or several), by the rule of fn_run_group below.
struct PyWrpGroupTable {
  const PyWrpGroupRow* rows;
  size_t count;
  const int8_t* sole;  // indexed 0..max_given
  Py_ssize_t max_given;
};

template <class Counts, PyWrpGroupEntry... E>
struct PyWrpGroupRows {
  static constexpr size_t count = sizeof...(E);
  static_assert(sizeof(Counts::values) / sizeof(Py_ssize_t) == count, "a count per overload");
  static_assert(count < 128, "row indices fit the sole table");
  static constexpr PyWrpGroupEntry entries[] = {E...};
  static constexpr std::array<PyWrpGroupRow, count> rows = [] {
    std::array<PyWrpGroupRow, count> r{};
    for (size_t i = 0; i < count; ++i) r[i] = PyWrpGroupRow{entries[i], Counts::values[i]};
    return r;
  }();
  static constexpr Py_ssize_t max_given = [] {
    Py_ssize_t m = 0;
    for (Py_ssize_t c : Counts::values) m = c > m ? c : m;
    return m;
  }();
  static constexpr std::array<int8_t, max_given + 1> sole = [] {
    std::array<int8_t, max_given + 1> s{};
    for (Py_ssize_t given = 0; given <= max_given; ++given) {
      int found = -1, candidates = 0;
      for (size_t i = 0; i < count; ++i) {
        const Py_ssize_t c = Counts::values[i];
        if (given > c || (given == 0 && c > 0)) continue;
        ++candidates;
        found = static_cast<int>(i);
      }
      s[given] = static_cast<int8_t>(candidates == 1 ? found : -1);
    }
    return s;
  }();
  static constexpr PyWrpGroupTable table{rows.data(), count, sole.data(), max_given};
};

// Tries the rows in order; the first that parses decides (its result, or its call's error). A row
// given more arguments than it has parameters, or none of its parameters, is sure to fail before
// converting anything: it is not called until its message is needed. When none parses: TypeError
// with the list of str() of each message, in the order of the rows.
PyObject* fn_run_group(const PyWrpGroupTable& table, PyObject* self, const PyWrpArgs& args);
// The group's error after its only candidate `row` refused with `error` (owned).
PyObject* fn_group_sole_failed(const PyWrpGroupTable& table, size_t row, PyObject* error, PyObject* self,
                               const PyWrpArgs& args);

// An overload group; State non-null for a static group.
template <PyWrpHostStateFn State, class Counts, PyWrpGroupEntry... E>
PyObject* fn_group(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if constexpr (State != nullptr) {
    if (State().raise_if_not_valid()) return nullptr;
  }
  return fn_run_group(PyWrpGroupRows<Counts, E...>::table, self, PyWrpArgs{args, nargs, kwnames});
}

// ---- constructors ----

// Stores a new handle in self, releasing the one it held (a second __init__); -1 with the error
// of that release (the new handle stays stored).
int fn_store_new_handle(PyObject* self, void* handle);

template <class Host, int Slot, const char* const* Kw, class... P>
struct PyWrpCtor {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Params = PyWrpParams<Kw, P...>;
  using Sig = typename PyWrpFnType<void*, typename Params::Pass, std::tuple<>>::type;

  // Py_None (borrowed meaning "done") on success, per the entry protocol otherwise.
  static PyObject* entry(PyObject* self, const PyWrpArgs& args, PyObject** error_out) {
    typename Params::Records records;
    if (!Params::parse(args, records, error_out)) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    void* handle = std::apply([&](auto... a) { return fn(a...); }, Params::pass(records));
    if (PyErr_Occurred()) {
      if (handle != nullptr) PyTrPinHandle_Release(handle);
      return nullptr;
    }
    return fn_store_new_handle(self, handle) < 0 ? nullptr : Py_None;
  }
};

// The constructors of Type (one, or a group tried in order) run on self: 0, or -1 with the error.
// An instance of another wrapper type (a derived one) is refused; Python subclasses of Type are not.
int fn_run_init(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, const PyWrpArgs& args);
int fn_run_init_with_tuple(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, PyObject* args,
                           PyObject* kwargs);
// A call of another type than Type that reached Type's tp_vectorcall: its tp_new, then Type's
// constructors with the type test (PyWrpInit makes the calls of Type itself).
PyObject* fn_construct(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* callable, const PyWrpArgs& args);

template <PyTypeObject* Type, class Counts, PyWrpGroupEntry... E>
struct PyWrpInit {
  using Rows = PyWrpGroupRows<Counts, E...>;
  static int tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    return fn_run_init_with_tuple(Type, Rows::table, self, args, kwargs);
  }
  // Type(...) itself: its tp_new, then the constructors on an instance that needs no type test.
  static PyObject* tp_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    const PyWrpArgs call{args, PyVectorcall_NARGS(nargsf), kwnames};
    if (callable != reinterpret_cast<PyObject*>(Type)) return fn_construct(Type, Rows::table, callable, call);
    PyRef obj = PyRef::steal(Type->tp_new(Type, nullptr, nullptr));
    if (!obj) return nullptr;
    if (run(obj.get(), call) == nullptr) return nullptr;
    return obj.release();
  }
  // The one constructor, or the only candidate of a positional call, here; else the group.
  static PyObject* run(PyObject* self, const PyWrpArgs& call) {
    if constexpr (Rows::count == 1) {
      return Rows::entries[0](self, call, nullptr);
    } else {
      const int row = call.kwnames == nullptr && call.nargs <= Rows::max_given ? Rows::sole[call.nargs] : -1;
      if (row < 0) return fn_run_group(Rows::table, self, call);
      PyObject* error = nullptr;
      PyObject* done = Rows::entries[row](self, call, &error);
      if (done != nullptr || PyErr_Occurred()) return done;
      return fn_group_sole_failed(Rows::table, static_cast<size_t>(row), error, self, call);
    }
  }
};

// ---- properties ----

template <class Host, int Slot, class R>
struct PyWrpGetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig = typename PyWrpFnType<typename R::Ret, std::tuple<void*>, typename R::Outs>::type;
  static PyObject* get(PyObject* self, void*) {
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    return R::call([&](auto*... outs) { return fn(handle, outs...); });
  }
};

// The exception a property deletion raises: a datum of the namespace's model file.
enum class PyWrpDeletion : int { kValueError, kTypeError };

// Sets ValueError (or TypeError) "elements removing not supported": a property or element cannot
// be deleted.
int fn_refuse_deletion(PyWrpDeletion error = PyWrpDeletion::kValueError);

template <class Host, int Slot, class P, PyWrpDeletion Deletion = PyWrpDeletion::kValueError>
struct PyWrpSetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig =
      typename PyWrpFnType<void, decltype(std::tuple_cat(std::tuple<void*>{}, std::declval<typename P::Pass>())),
                           std::tuple<>>::type;
  static int set(PyObject* self, PyObject* value, void*) {
    if (value == nullptr) return fn_refuse_deletion(Deletion);
    typename P::Record record;
    if (P::convert(value, P::target(record)) != 1) {
      fn_converter_failed();
      return -1;
    }
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return -1;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    std::apply([&](auto... a) { fn(handle, a...); }, P::pass(record));
    return PyErr_Occurred() ? -1 : 0;
  }
};

// A static property, field or constant: no handle; every read asks .NET.
template <PyWrpHostStateFn State, class Host, int Slot, class R>
struct PyWrpStaticGetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig = typename PyWrpFnType<typename R::Ret, std::tuple<>, typename R::Outs>::type;
  static PyObject* get(PyObject*, void*) {
    if (State().raise_if_not_valid()) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    return R::call([&](auto*... outs) { return fn(outs...); });
  }
};

// ---- extra type init: static fields and mixed methods placed into the type's dict ----

struct PyWrpStaticMember {
  const char* name;
  PyGetSetDef* field;       // a static field, or null
  PyMethodDef* static_def;  // a mixed method: its static and instance definitions
  PyMethodDef* instance_def;
};

// Stores a descriptor per member in declaration order; 0, or -1 with ImportError -1020 (type
// name, member name) chained on the cause. Earlier members stay.
int fn_extra_type_init(PyTypeObject* type, const PyWrpStaticMember* members, size_t count);

}  // namespace zorvik
