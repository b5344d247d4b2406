// The unbounded indexer: the item and subscript slots (and their assignment twins) of a wrapped
// type whose .NET indexer has no count. Every index is computed against the nominal length
// 2147483647 and sent to .NET as an int32; the type has no length slot.
//
//   PyWrpUnboundedIndexer<Host, El>
// Host   the declaring type's class host (a PyWrpNamedHost), binding "btp_SqGetItem" and
//        "btp_SqGetItemNoCheck", and, when the type assigns, "btp_SqSetItem", "btp_SqSetItemNoChek"
//        and "btp_MpSetItemsInfinite". A derived type that reuses the slots calls the same host
//        with its own handle.
// El     the element kind:
//          PyWrpIdxClass<Result, Convert>  class elements (a handle; Result: PyObject*(void*), Convert:
//                                          the "O&" argument converter into a void*); reads and assigns
//          PyWrpIdxClassRead<Result>       class elements, read-only
//          PyWrpIdxInterface<Result>       interface elements (PyObjectOutArg; Result:
//                                          PyObject*(const PyObjectOutArg&)); read-only
//          PyWrpIdxDouble                  double elements, as float; read-only
//          PyWrpIdxRecord<Convert>         the elements of a sizable indexer (below): records of an
//                                          interface argument converter; assigns only
// Members (CPython slot conventions):
//   sq_item(self, i)                 item slot: i as given (no negative adjustment)
//   mp_subscript(self, key)          subscript slot: integer-like keys (a negative one + 2147483647
//                                    once) and exact slices (a new list)
//   sq_ass_item(self, i, v)          item-assignment slot (assigning kinds only)
//   mp_ass_subscript(self, key, v)   subscript-assignment slot (assigning kinds only)
// The delegate types, for the generated callers' checks against the model, are members of the
// indexer (and of El): GetItemSig and GetItemNoCheckSig, and for assigning kinds SetItemSig,
// SetItemNoCheckSig and SetItemsSig:
//   class      int32_t(void*, int32_t, void**)           void*(void*, int32_t)
//              int32_t(void*, int32_t, void*)            void(void*, int32_t, void*)
//              int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)
//   interface  int32_t(void*, int32_t, PyObjectOutArg*)  void(void*, int32_t, PyObjectOutArg*)
//   double     int32_t(void*, int32_t, double*)          double(void*, int32_t)
//
//   using idx_19649352 = PyWrpUnboundedIndexer<PyHost_cs_19649352_VectorLayer,
//                                              PyWrpIdxClassRead<&wrpPy_conv_clr_to_py_77C7B26D_Feature>>;
//   static_assert(std::is_same_v<idx_19649352::GetItemSig, int32_t(void*, int32_t, void**)>);
//   PyObject* wrpPy_blts_19649352_VectorLayer_sq_item(PyObject* self, Py_ssize_t i) {
//     return idx_19649352::sq_item(self, i);
//   }
//   PyObject* wrpPy_blts_19649352_VectorLayer_mp_subscript_infinite(PyObject* self, PyObject* key) {
//     return idx_19649352::mp_subscript(self, key);
//   }
//   PySequenceMethods wrpPy_tysd_19649352_VectorLayer = {.sq_item = wrpPy_blts_19649352_VectorLayer_sq_item};
//   PyMappingMethods wrpPy_tygd_19649352_VectorLayer = {
//       .mp_subscript = wrpPy_blts_19649352_VectorLayer_mp_subscript_infinite};
//
//   // reading and assigning: the element's result and argument converters
//   using idx_F8C77E9E = PyWrpUnboundedIndexer<PyHost_cs_F8C77E9E_BaseFeatureAttributeCollection,
//                                              PyWrpIdxClass<&wrpPy_conv_clr_to_py_<H>_FeatureAttribute,
//                                                            &wrpPy_conv_py_to_clr_<H>_FeatureAttribute>>;
//   static_assert(std::is_same_v<idx_F8C77E9E::SetItemsSig, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)>);
//   ... .sq_ass_item = idx_F8C77E9E::sq_ass_item, .mp_ass_subscript = idx_F8C77E9E::mp_ass_subscript
//
// Reads: a single item uses the checked "btp_SqGetItem" (status 0 the element, 2 IndexError "list
// index out of range", other: the error .NET set). A slice whose stop is omitted and whose step is
// positive reads with the checked delegate too and ends quietly at the first status 2; every
// other slice reads each of its indices with "btp_SqGetItemNoCheck" and fails on a pending error.
// The result list grows as elements arrive. What .NET hands back together with a failure is
// released. No slot consults the host state: an instance exists only when its type was usable.
//
//   PyWrpSizableIndexer<Host, El>
// The assignment slots (sq_ass_item, mp_ass_subscript) of a point sequence, a .NET list of fixed
// length whose reads are the generic read-only list's: Host binds "btp_SqSetItem",
// "btp_SqSetItemNoChek" and "btp_MpSetItemsSizable" (which also gets the target's length), El is a
// PyWrpIdxRecord. Keys are taken against the object's own length (its length slot).
//
// Writes: deletion is refused (ValueError "elements removing not supported"). A slice takes a list
// or tuple, or a sized sequence, of exactly the slice's length; every item is converted before the
// first write, so a refused item changes nothing. A wrapped .NET source is first offered whole to
// "btp_MpSetItemsInfinite" (1: done). A .NET failure during the writes leaves the elements written
// before it.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/families/sequence_algorithms.h"
#include "core/families/sequence_steps.h"
#include "core/object/host_state.h"
#include "core/object/object_model.h"
#include "core/py/ref.h"

namespace zorvik {

// The length an unbounded indexer computes indices and slices against.
inline constexpr Py_ssize_t kPyWrpUnboundedLength = 2147483647;

namespace idx_detail {

template <class Host, int Slot, class Sig>
Sig* delegate() {
  return Host::get_instance()->template delegate<Slot, Sig>();
}

// Releases a handle .NET handed over with a failure; the pending error stays.
inline void discard_handle(void* handle) {
  if (handle != nullptr) PyTrPinHandle_Release(handle);
}

}  // namespace idx_detail

// ---- element kinds ----

template <PyObject* (*Result)(void*)>
struct PyWrpIdxClassRead {
  using Out = void*;
  using GetItemSig = int32_t(void*, int32_t, void**);
  using GetItemNoCheckSig = void*(void*, int32_t);
  static constexpr bool kAssigns = false;

  template <class Host>
  static int32_t get(void* h, int32_t i, Out* out) {
    return idx_detail::delegate<Host, Host::slot_of("btp_SqGetItem"), GetItemSig>()(h, i, out);
  }
  template <class Host>
  static void get_no_check(void* h, int32_t i, Out* out) {
    *out = idx_detail::delegate<Host, Host::slot_of("btp_SqGetItemNoCheck"), GetItemNoCheckSig>()(h, i);
  }
  static PyObject* result(Out handle) {
    if (handle == nullptr) Py_RETURN_NONE;
    return Result(handle);
  }
  static void discard(Out handle) { idx_detail::discard_handle(handle); }
};

template <PyObject* (*Result)(void*), int (*Convert)(PyObject*, void*)>
struct PyWrpIdxClass : PyWrpIdxClassRead<Result> {
  using Arg = void*;
  using SetItemSig = int32_t(void*, int32_t, void*);
  using SetItemNoCheckSig = void(void*, int32_t, void*);
  using SetItemsSig = int32_t(void*, VariantArg*, int32_t, int32_t, int32_t);
  static constexpr bool kAssigns = true;

  static int convert(PyObject* obj, void* target) { return Convert(obj, target); }
  template <class Host>
  static int32_t set(void* h, int32_t i, Arg v) {
    return idx_detail::delegate<Host, Host::slot_of("btp_SqSetItem"), SetItemSig>()(h, i, v);
  }
  template <class Host>
  static void set_no_check(void* h, int32_t i, Arg v) {
    idx_detail::delegate<Host, Host::slot_of("btp_SqSetItemNoChek"), SetItemNoCheckSig>()(h, i, v);
  }
  template <class Host>
  static int32_t set_items(void* h, VariantArg* source, int32_t start, int32_t n, int32_t step, int32_t) {
    return idx_detail::delegate<Host, Host::slot_of("btp_MpSetItemsInfinite"), SetItemsSig>()(h, source, start, n,
                                                                                              step);
  }
};

// Elements passed as the record of an interface argument converter, for the assignment side of a
// sizable indexer (whose reads are the generic read-only list's): the unchecked write's status is
// not read, the bulk write also gets the target's current length.
template <int (*Convert)(PyObject*, void*)>
struct PyWrpIdxRecord {
  using Arg = VariantArg;
  using SetItemSig = int32_t(void*, int32_t, VariantArg*);
  using SetItemNoCheckSig = int32_t(void*, int32_t, VariantArg*);
  using SetItemsSig = int32_t(void*, VariantArg*, int32_t, int32_t, int32_t, int32_t);
  static constexpr bool kAssigns = true;

  static int convert(PyObject* obj, void* target) { return Convert(obj, target); }
  template <class Host>
  static int32_t set(void* h, int32_t i, Arg v) {
    return idx_detail::delegate<Host, Host::slot_of("btp_SqSetItem"), SetItemSig>()(h, i, &v);
  }
  template <class Host>
  static void set_no_check(void* h, int32_t i, Arg v) {
    idx_detail::delegate<Host, Host::slot_of("btp_SqSetItemNoChek"), SetItemNoCheckSig>()(h, i, &v);
  }
  template <class Host>
  static int32_t set_items(void* h, VariantArg* source, int32_t start, int32_t n, int32_t step, int32_t length) {
    return idx_detail::delegate<Host, Host::slot_of("btp_MpSetItemsSizable"), SetItemsSig>()(h, source, start, n, step,
                                                                                             length);
  }
};

template <PyObject* (*Result)(const PyObjectOutArg&)>
struct PyWrpIdxInterface {
  using Out = PyObjectOutArg;
  using GetItemSig = int32_t(void*, int32_t, PyObjectOutArg*);
  using GetItemNoCheckSig = void(void*, int32_t, PyObjectOutArg*);
  static constexpr bool kAssigns = false;

  template <class Host>
  static int32_t get(void* h, int32_t i, Out* out) {
    return idx_detail::delegate<Host, Host::slot_of("btp_SqGetItem"), GetItemSig>()(h, i, out);
  }
  template <class Host>
  static void get_no_check(void* h, int32_t i, Out* out) {
    idx_detail::delegate<Host, Host::slot_of("btp_SqGetItemNoCheck"), GetItemNoCheckSig>()(h, i, out);
  }
  static PyObject* result(const Out& out) { return Result(out); }
  static void discard(const Out& out) { idx_detail::discard_handle(out.handle); }
};

struct PyWrpIdxDouble {
  using Out = double;
  using GetItemSig = int32_t(void*, int32_t, double*);
  using GetItemNoCheckSig = double(void*, int32_t);
  static constexpr bool kAssigns = false;

  template <class Host>
  static int32_t get(void* h, int32_t i, Out* out) {
    return idx_detail::delegate<Host, Host::slot_of("btp_SqGetItem"), GetItemSig>()(h, i, out);
  }
  template <class Host>
  static void get_no_check(void* h, int32_t i, Out* out) {
    *out = idx_detail::delegate<Host, Host::slot_of("btp_SqGetItemNoCheck"), GetItemNoCheckSig>()(h, i);
  }
  static PyObject* result(Out value) { return PyFloat_FromDouble(value); }
  static void discard(Out) {}
};

namespace idx_detail {

// The Ops of the sequence algorithms' item steps (core/families/sequence_algorithms.h).
template <class Host, class El>
struct ReadOps {
  // Status 0 with nothing pending gives the element (or null with its conversion's error); what
  // .NET wrote with any other outcome is released.
  static int32_t get_item(PyObject* self, int32_t i, PyObject** item) {
    typename El::Out out{};
    const int32_t status = El::template get<Host>(fn_clr_handle_of(self), i, &out);
    if (status != 0 || PyErr_Occurred()) {
      El::discard(out);
      return status == 0 ? -1 : status;
    }
    *item = El::result(out);
    return 0;
  }
};

template <class Host, class El>
struct WriteOps : ReadOps<Host, El> {
  using Arg = typename El::Arg;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kRefused;
  static int convert(PyObject* obj, void* target) { return El::convert(obj, target); }
  static int32_t set_item(PyObject* self, int32_t i, Arg* v) {
    return El::template set<Host>(fn_clr_handle_of(self), i, *v);
  }
};

// Element `index` read without a range check: a new reference, or null with an error.
template <class Host, class El>
PyObject* item_no_check(void* handle, Py_ssize_t index) {
  typename El::Out out{};
  El::template get_no_check<Host>(handle, static_cast<int32_t>(index), &out);
  if (PyErr_Occurred()) {
    El::discard(out);
    return nullptr;
  }
  return El::result(out);
}

// The n >= 1 elements of a slice, in slice order, as a new list.
template <class Host, class El>
PyObject* read_slice(PyObject* self, void* handle, Py_ssize_t start, Py_ssize_t step, Py_ssize_t n, bool open) {
  PyRef list = PyRef::steal(PyList_New(0));
  if (!list) return nullptr;
  for (Py_ssize_t k = 0; k < n; ++k) {
    const Py_ssize_t index = start + k * step;
    PyObject* item = nullptr;
    if (open) {
      const int32_t status = ReadOps<Host, El>::get_item(self, static_cast<int32_t>(index), &item);
      if (status == 2 && !PyErr_Occurred()) break;
      if (status != 0) return fn_seq_failed();
    } else {
      item = item_no_check<Host, El>(handle, index);
    }
    if (item == nullptr) return nullptr;
    const int appended = PyList_Append(list.get(), item);
    Py_DECREF(item);
    if (appended < 0) return nullptr;
  }
  return list.release();
}

// The converted records of the items of a tuple, owned for the writes; the tuple keeps what they
// borrow alive.
template <class Arg>
class ArgRecords {
 public:
  ArgRecords() = default;
  ArgRecords(const ArgRecords&) = delete;
  ArgRecords& operator=(const ArgRecords&) = delete;
  ~ArgRecords() { PyMem_Free(records_); }

  // 0, or -1 with the first refusal's error (or MemoryError).
  template <int (*Convert)(PyObject*, void*)>
  int convert_all(PyObject* items) {
    const Py_ssize_t n = PyTuple_GET_SIZE(items);
    records_ = PyMem_New(Arg, n);
    if (records_ == nullptr) {
      PyErr_NoMemory();
      return -1;
    }
    for (Py_ssize_t k = 0; k < n; ++k) {
      records_[k] = Arg{};
      if (!Convert(PyTuple_GET_ITEM(items, k), &records_[k])) return -1;
    }
    return 0;
  }
  Arg operator[](Py_ssize_t k) const { return records_[k]; }

 private:
  Arg* records_ = nullptr;
};

// Converts every item of `items` (a tuple of the slice's length n >= 1), then writes them to
// start, start + step, ...; stops at the first failure.
template <class Host, class El>
int write_slice(void* handle, Py_ssize_t start, Py_ssize_t step, PyObject* items) {
  ArgRecords<typename El::Arg> records;
  if (records.template convert_all<&El::convert>(items) < 0) return -1;
  for (Py_ssize_t k = 0; k < PyTuple_GET_SIZE(items); ++k) {
    El::template set_no_check<Host>(handle, static_cast<int32_t>(start + k * step), records[k]);
    if (PyErr_Occurred()) return -1;
  }
  return 0;
}

// The items of a sized sequence of length n, taken before anything is converted.
inline PyObject* take_items(PyObject* v, Py_ssize_t n) {
  PyRef items = PyRef::steal(PyTuple_New(n));
  if (!items) return nullptr;
  for (Py_ssize_t k = 0; k < n; ++k) {
    PyObject* item = PySequence_GetItem(v, k);
    if (item == nullptr) return nullptr;
    PyTuple_SET_ITEM(items.get(), k, item);
  }
  return items.release();
}

// `length`: the target's current length, for a sizable bulk write.
template <class Host, class El>
int assign_slice(void* handle, Py_ssize_t start, Py_ssize_t step, Py_ssize_t n, PyObject* v, Py_ssize_t length) {
  PyRef items;
  if (PyList_CheckExact(v) || PyTuple_CheckExact(v)) {
    items = PyRef::steal(PySequence_Tuple(v));
    if (!items) return -1;
    if (PyTuple_GET_SIZE(items.get()) != n) {
      seqalg::detail::size_mismatch(PyTuple_GET_SIZE(items.get()), n);
      return -1;
    }
    if (n == 0) return 0;
  } else {
    if (!fn_seq_is_sized_sequence(v)) {
      PyErr_SetString(PyExc_TypeError, "must assign iterable to extended slice");
      return -1;
    }
    const Py_ssize_t m = PySequence_Size(v);
    if (m < 0) return fn_seq_failed_int();
    if (m != n) {
      seqalg::detail::size_mismatch(m, n);
      return -1;
    }
    if (n == 0) return 0;
    VariantArg source{0, nullptr};
    if (fn_seq_wrapped_clr_arg(v, &source)) {
      const int32_t done =
          El::template set_items<Host>(handle, &source, static_cast<int32_t>(start), static_cast<int32_t>(n),
                                       static_cast<int32_t>(step), static_cast<int32_t>(length));
      if (PyErr_Occurred()) return -1;
      if (done == 1) return 0;
    }
    items = PyRef::steal(take_items(v, n));
    if (!items) return -1;
  }
  return write_slice<Host, El>(handle, start, step, items.get());
}

// Subscript assignment against `length`: an index (a negative one + length once), or an exact
// slice of that length's elements; deletion refused.
template <class Host, class El>
int assign_subscript(PyObject* self, void* handle, PyObject* key, PyObject* v, Py_ssize_t length) {
  if (seqalg::detail::is_index_key(key)) {
    Py_ssize_t i;
    if (!seqalg::detail::key_index(key, length, &i)) return -1;
    return seqalg::sq_ass_item<WriteOps<Host, El>>(self, i, v);
  }
  if (Py_TYPE(key) != &PySlice_Type) {
    seqalg::detail::bad_key(key);
    return -1;
  }
  Py_ssize_t start, step, n;
  if (fn_seq_slice_indices(key, length, &start, &step, &n) < 0) return -1;
  if (v == nullptr) {
    PyErr_SetString(PyExc_ValueError, "elements removing not supported");
    return -1;
  }
  // A slice of one element keeps only the sign of its step; a longer one lies inside the
  // length, so its step fits 32 bits.
  if (n <= 1) step = step > 0 ? 1 : -1;
  return assign_slice<Host, El>(handle, start, step, n, v, length);
}

// The delegate types of an element kind.
template <class El, bool Assigns = El::kAssigns>
struct Sigs {
  using GetItemSig = typename El::GetItemSig;
  using GetItemNoCheckSig = typename El::GetItemNoCheckSig;
};
template <class El>
struct Sigs<El, true> : Sigs<El, false> {
  using SetItemSig = typename El::SetItemSig;
  using SetItemNoCheckSig = typename El::SetItemNoCheckSig;
  using SetItemsSig = typename El::SetItemsSig;
};

}  // namespace idx_detail

template <class Host, class El>
struct PyWrpUnboundedIndexer : idx_detail::Sigs<El> {
  static PyObject* sq_item(PyObject* self, Py_ssize_t i) {
    return seqalg::sq_item<idx_detail::ReadOps<Host, El>>(self, i);
  }

  static PyObject* mp_subscript(PyObject* self, PyObject* key) {
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return nullptr;
    if (seqalg::detail::is_index_key(key)) {
      Py_ssize_t i;
      if (!seqalg::detail::key_index(key, kPyWrpUnboundedLength, &i)) return nullptr;
      return sq_item(self, i);
    }
    if (Py_TYPE(key) != &PySlice_Type) {
      seqalg::detail::bad_key(key);
      return nullptr;
    }
    Py_ssize_t start, step, n;
    if (fn_seq_slice_indices(key, kPyWrpUnboundedLength, &start, &step, &n) < 0) return nullptr;
    if (n <= 0) return PyList_New(0);
    const bool open = step > 0 && fn_seq_slice_stop_omitted(key);
    return idx_detail::read_slice<Host, El>(self, handle, start, step, n, open);
  }

  static int sq_ass_item(PyObject* self, Py_ssize_t i, PyObject* v) {
    static_assert(El::kAssigns, "the element kind of this indexer is read-only");
    return seqalg::sq_ass_item<idx_detail::WriteOps<Host, El>>(self, i, v);
  }

  static int mp_ass_subscript(PyObject* self, PyObject* key, PyObject* v) {
    static_assert(El::kAssigns, "the element kind of this indexer is read-only");
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return -1;
    return idx_detail::assign_subscript<Host, El>(self, handle, key, v, kPyWrpUnboundedLength);
  }
};

// The assignment side of a point sequence: a .NET list of fixed length whose reads are the generic
// read-only list's. Indices and slices are taken against the object's own length (its length
// slot); a slice assignment never changes the number of elements, so a sequence of another size
// is refused whatever the step. Otherwise as the unbounded indexer's writes: deletion refused,
// every item converted before the first write, a wrapped .NET source offered whole to
// "btp_MpSetItemsSizable" first.
template <class Host, class El>
struct PyWrpSizableIndexer {
  using SetItemSig = typename El::SetItemSig;
  using SetItemNoCheckSig = typename El::SetItemNoCheckSig;
  using SetItemsSig = typename El::SetItemsSig;

  static int sq_ass_item(PyObject* self, Py_ssize_t i, PyObject* v) {
    return seqalg::sq_ass_item<idx_detail::WriteOps<Host, El>>(self, i, v);
  }

  static int mp_ass_subscript(PyObject* self, PyObject* key, PyObject* v) {
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return -1;
    const Py_ssize_t length = PyObject_Size(self);
    if (length < 0) return fn_seq_failed_int();
    return idx_detail::assign_subscript<Host, El>(self, handle, key, v, length);
  }
};

}  // namespace zorvik
