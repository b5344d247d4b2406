/*
 * Supplies the non-template steps behind the sequence templates: resolving slices, allocating
 * result lists, classifying arguments and raising errors. A slice is reduced to a start, a step
 * and an element count, which the templates then walk without looking at its stop again. Failures
 * leave a Python error pending, and the list and slice helpers also return null or -1.
 */
#include "core/families/sequence_algorithms.h"

#include <cstdint>
#include <string_view>

#include "core/object/object_model.h"

namespace zorvik {
namespace {

#if PY_VERSION_HEX < 0x03070000
// Slice unpacking and adjustment with the published rules of later CPython releases.
int PyShlSlice_Unpack35(PyObject* slice, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t* step) {
  PySliceObject* r = reinterpret_cast<PySliceObject*>(slice);
  if (r->step == Py_None) {
    *step = 1;
  } else {
    if (!_PyEval_SliceIndex(r->step, step)) return -1;
    if (*step == 0) {
      PyErr_SetString(PyExc_ValueError, "slice step cannot be zero");
      return -1;
    }
    // Keeps -step representable, since the adjustment below negates a negative step.
    if (*step < -PY_SSIZE_T_MAX) *step = -PY_SSIZE_T_MAX;
  }
  if (r->start == Py_None) {
    *start = *step < 0 ? PY_SSIZE_T_MAX : 0;
  } else if (!_PyEval_SliceIndex(r->start, start)) {
    return -1;
  }
  // For a negative step the default stop is so low that adding the length leaves it negative; it
  // then becomes -1, and the walk includes index 0.
  if (r->stop == Py_None) {
    *stop = *step < 0 ? PY_SSIZE_T_MIN : PY_SSIZE_T_MAX;
  } else if (!_PyEval_SliceIndex(r->stop, stop)) {
    return -1;
  }
  return 0;
}

// Clamps both ends to the length and returns the number of elements. For [::-2] on length 5, start
// becomes 4 and stop -1, giving (4 + 1 - 1) / 2 + 1 = 3 elements: 4, 2 and 0.
Py_ssize_t PyShlSlice_AdjustIndices35(Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* stop, Py_ssize_t step) {
  if (*start < 0) {
    *start += length;
    if (*start < 0) *start = step < 0 ? -1 : 0;
  } else if (*start >= length) {
    *start = step < 0 ? length - 1 : length;
  }
  if (*stop < 0) {
    *stop += length;
    if (*stop < 0) *stop = step < 0 ? -1 : 0;
  } else if (*stop >= length) {
    *stop = step < 0 ? length - 1 : length;
  }
  if (step < 0) {
    if (*stop < *start) return (*start - *stop - 1) / (-step) + 1;
  } else if (*start < *stop) {
    return (*stop - *start - 1) / step + 1;
  }
  return 0;
}
#endif

// The largest element count whose pointer array still has a byte size that fits Py_ssize_t.
constexpr Py_ssize_t kMaxListSize = PY_SSIZE_T_MAX / static_cast<Py_ssize_t>(sizeof(PyObject*));

// The enumeration's count-mismatch text: an Ops' own kModifiedText (a pointer or an array), else
// the default.
struct OpsWithoutText {};
struct OpsWithTextPointer {
  static constexpr const char* kModifiedText = "the collection was modified during the operation";
};
struct OpsWithTextArray {
  static constexpr char kModifiedText[] = "modified";
};
// Checked at compile time: no text, a pointer and an array must each give the expected message.
static_assert(std::string_view(seqalg::detail::modified_text<OpsWithoutText>()) ==
              "argument must be iterable or sequence");
static_assert(std::string_view(seqalg::detail::modified_text<OpsWithTextPointer>()) ==
              "the collection was modified during the operation");
static_assert(std::string_view(seqalg::detail::modified_text<OpsWithTextArray>()) == "modified");

}  // namespace

void fn_seq_raise_index_out_of_int32(Py_ssize_t i) {
  PyErr_Format(PyExc_OverflowError, "the index (%zi) is out of the INT32 range", i);
}

void fn_seq_raise_count_out_of_int32(Py_ssize_t n) {
  PyErr_Format(PyExc_OverflowError, "the value of 'count' (%zi) is out of the INT32 range", n);
}

int fn_seq_slice_indices(PyObject* slice, Py_ssize_t length, Py_ssize_t* start, Py_ssize_t* step,
                         Py_ssize_t* slice_length) {
  Py_ssize_t stop;
#if PY_VERSION_HEX >= 0x03070000
  if (PySlice_Unpack(slice, start, &stop, step) < 0) return -1;
  *slice_length = PySlice_AdjustIndices(length, start, &stop, *step);
#else
  if (PyShlSlice_Unpack35(slice, start, &stop, step) < 0) return -1;
  *slice_length = PyShlSlice_AdjustIndices35(length, start, &stop, *step);
#endif
  return 0;
}

PyObject* fn_seq_new_list_product(Py_ssize_t length, Py_ssize_t count) {
  // Callers stop on a negative length only when an error is pending, so one without an error is
  // caught here.
  if (length < 0 || count < 0) {
    PyErr_BadInternalCall();
    return nullptr;
  }
  // Dividing the limit avoids overflow in the product, and the zero test guards the division.
  if (count != 0 && length > kMaxListSize / count) return PyErr_NoMemory();
  return PyList_New(length * count);
}

PyObject* fn_seq_new_list_sum(Py_ssize_t length, Py_ssize_t count) {
  if (length < 0 || count < 0) {
    PyErr_BadInternalCall();
    return nullptr;
  }
  // The first test keeps the subtraction from going negative, so neither side can overflow.
  if (length > kMaxListSize || count > kMaxListSize - length) return PyErr_NoMemory();
  // The slots start out null; the list must not reach Python code before the caller has filled
  // them.
  return PyList_New(length + count);
}

bool fn_seq_is_sized_sequence(PyObject* obj) {
  PySequenceMethods* sq = Py_TYPE(obj)->tp_as_sequence;
  // PySequence_Check only asks for item access, so the length slot is tested separately.
  return sq != nullptr && sq->sq_length != nullptr && PySequence_Check(obj);
}

bool fn_seq_wrapped_clr_arg(PyObject* obj, VariantArg* arg) {
  int kind = 0;
  // This module's own wrappers give their handle directly; other objects go through the general
  // conversion.
  if (fn_is_this_module_clr_instance(obj, &kind)) {
    arg->kind = kind;
    arg->value = fn_clr_handle_of(obj);
    return true;
  }
  return fn_conv_py_obj_to_clr_gen_not_null_handle(obj, arg);
}

PyObject* fn_seq_failed() {
  // An error already pending is kept, so the generic text appears only when the call left none.
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "a .NET call reported a failure without an exception");
  return nullptr;
}

int fn_seq_failed_int() {
  fn_seq_failed();
  return -1;
}

}  // namespace zorvik
