// Result traits of the class-wrapper families, by model type. A result trait R gives the delegate's
// return type and appended out records, and converts what the delegate returned, releasing it when
// an error is pending.
#pragma once

#include <Python.h>

#include <cstdint>
#include <tuple>

#include "abi/clr_records.h"
#include "core/convert/conversions.h"
#include "core/object/object_model.h"
#include "core/object/sibling_converters.h"
#include "core/py/errors.h"

namespace zorvik {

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

}  // namespace zorvik
