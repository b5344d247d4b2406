// Common wrapper hosts of the _interop types: one singleton per "Zorvik.WrpGen.Interop.SiApi..."
// interop type, binding its delegates on first use in the order of its slot list.
#pragma once

#include <Python.h>

#include <cstdint>

#include "abi/clr_records.h"
#include "core/families/delegate_host.h"

namespace zorvik {

// Delegate signatures shared by the common hosts (the handle is the instance's .NET handle).
using DlgI32OfHandle = int32_t (*)(void* handle);
using DlgI32OfHandleVariant = int32_t (*)(void* handle, VariantArg* value);
using DlgI32OfHandleIndex = int32_t (*)(void* handle, int32_t index);
using DlgI32OfHandleIndexVariant = int32_t (*)(void* handle, int32_t index, VariantArg* value);
using DlgSqGetItem = int32_t (*)(void* handle, int32_t index, PyObject** out);
using DlgSqGetItemNoCheck = PyObject* (*)(void* handle, int32_t index);
using DlgPop = int32_t (*)(void* handle, int32_t index_given, int32_t index, PyObject** out);
using DlgMpSetItems = int32_t (*)(void* handle, VariantArg* source, int32_t start, int32_t count, int32_t step);
using DlgMpRemoveItems = int32_t (*)(void* handle, int32_t start, int32_t count, int32_t step);
using DlgIndexBy = int32_t (*)(void* handle, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop,
                               VariantArg* value);
using DlgCreateInstance = void* (*)(void* value);
using DlgIsAssignableVariant = int32_t (*)(const VariantArg* value);  // interface kinds
using DlgIsAssignableHandle = int32_t (*)(void* handle);              // class kinds
using DlgTypeOf = int32_t (*)(void** type_handle);
using DlgCast = int32_t (*)(const VariantArg* value, void** out);
using DlgReInterpretObj = int32_t (*)(void* object_handle, void** out);
using DlgMoveNext = int32_t (*)(void* enumerator, PyObject** out);
using DlgGetEnumerator = int32_t (*)(void* enumerable, PyObjectOutArg* out);

// Cast delegates of an interface-kind host (the value is handed over as its record).
#define ZORVIK_INTERFACE_CAST_MEMBERS(IsAssignable, TypeOf, CastTo, CastAs)                            \
  int32_t btp_is_assignable(const VariantArg* value) const {                                          \
    return fn<DlgIsAssignableVariant>(IsAssignable)(value);                                           \
  }                                                                                                   \
  int32_t btp_type_of(void** out) const { return fn<DlgTypeOf>(TypeOf)(out); }                        \
  int32_t btp_cast_to(const VariantArg* value, void** out) const { return fn<DlgCast>(CastTo)(value, out); } \
  int32_t btp_cast_as(const VariantArg* value, void** out) const { return fn<DlgCast>(CastAs)(value, out); }

// Cast delegates of a class-kind host (assignability by handle, and reinterpretation).
#define ZORVIK_CLASS_CAST_MEMBERS(IsAssignable, TypeOf, CastTo, ReInterpretObj, CastAs)                 \
  int32_t btp_is_assignable(void* handle) const { return fn<DlgIsAssignableHandle>(IsAssignable)(handle); } \
  int32_t btp_type_of(void** out) const { return fn<DlgTypeOf>(TypeOf)(out); }                        \
  int32_t btp_cast_to(const VariantArg* value, void** out) const { return fn<DlgCast>(CastTo)(value, out); } \
  int32_t btp_reinterpret_obj(void* object, void** out) const {                                       \
    return fn<DlgReInterpretObj>(ReInterpretObj)(object, out);                                          \
  }                                                                                                     \
  int32_t btp_cast_as(const VariantArg* value, void** out) const { return fn<DlgCast>(CastAs)(value, out); }

// Sequence delegates of the collection hosts, by the slot names of Host's enum (kSqLength,
// kSqGetItem, ...). A member is compiled only when used, so a host offers just the delegates it
// binds; Host makes this class a friend to reach its slots.
template <class Host>
class PyWrpSequenceMembers {
 public:
  int32_t sq_length(void* h) const { return slot<DlgI32OfHandle>(Host::kSqLength)(h); }
  int32_t sq_contains(void* h, VariantArg* v) const { return slot<DlgI32OfHandleVariant>(Host::kSqContains)(h, v); }
  int32_t count_of(void* h, VariantArg* v) const { return slot<DlgI32OfHandleVariant>(Host::kCountOf)(h, v); }
  int32_t sq_get_item(void* h, int32_t i, PyObject** out) const {
    return slot<DlgSqGetItem>(Host::kSqGetItem)(h, i, out);
  }
  PyObject* sq_get_item_no_check(void* h, int32_t i) const {
    return slot<DlgSqGetItemNoCheck>(Host::kSqGetItemNoCheck)(h, i);
  }
  int32_t sq_set_item(void* h, int32_t i, VariantArg* v) const {
    return slot<DlgI32OfHandleIndexVariant>(Host::kSqSetItem)(h, i, v);
  }
  int32_t sq_set_item_no_check(void* h, int32_t i, VariantArg* v) const {
    return slot<DlgI32OfHandleIndexVariant>(Host::kSqSetItemNoCheck)(h, i, v);
  }
  int32_t add(void* h, VariantArg* v) const { return slot<DlgI32OfHandleVariant>(Host::kAdd)(h, v); }
  int32_t insert(void* h, int32_t i, VariantArg* v) const {
    return slot<DlgI32OfHandleIndexVariant>(Host::kInsert)(h, i, v);
  }
  int32_t remove(void* h, VariantArg* v) const { return slot<DlgI32OfHandleVariant>(Host::kRemove)(h, v); }
  int32_t remove_at(void* h, int32_t i) const { return slot<DlgI32OfHandleIndex>(Host::kRemoveAt)(h, i); }
  int32_t pop(void* h, int32_t given, int32_t i, PyObject** out) const {
    return slot<DlgPop>(Host::kPop)(h, given, i, out);
  }
  int32_t clear(void* h) const { return slot<DlgI32OfHandle>(Host::kClear)(h); }
  int32_t sq_inplace_concat(void* h, VariantArg* src) const {
    return slot<DlgI32OfHandleVariant>(Host::kSqInplaceConcat)(h, src);
  }
  int32_t sq_inplace_repeat(void* h, int32_t n) const {
    return slot<DlgI32OfHandleIndex>(Host::kSqInplaceRepeat)(h, n);
  }
  int32_t mp_set_items(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) const {
    return slot<DlgMpSetItems>(Host::kMpSetItems)(h, src, start, count, step);
  }
  int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) const {
    return slot<DlgMpRemoveItems>(Host::kMpRemoveItems)(h, start, count, step);
  }
  int32_t reverse(void* h) const { return slot<DlgI32OfHandle>(Host::kReverse)(h); }
  int32_t sort(void* h, int32_t reverse) const { return slot<DlgI32OfHandleIndex>(Host::kSort)(h, reverse); }
  int32_t index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop, VariantArg* v) const {
    return slot<DlgIndexBy>(Host::kIndexBy)(h, start_given, start, stop_given, stop, v);
  }

 private:
  template <typename Fn>
  Fn slot(size_t i) const {
    return static_cast<const Host*>(this)->template fn<Fn>(i);
  }
};

// ---- "Zorvik.WrpGen.Interop.SiApiDisposable" ----
class PyHost_ph_Disposable : public PyWrpDelegateHost<4> {
 public:
  enum : size_t { kIsAssignable, kTypeOf, kCastTo, kCastAs };
  static const PyHost_ph_Disposable* get_instance();
  ZORVIK_INTERFACE_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kCastAs)

 private:
  PyHost_ph_Disposable();
};

// ---- "Zorvik.WrpGen.Interop.SiApiEnumerator" ----
class PyHost_ph_Iter : public PyWrpDelegateHost<5> {
 public:
  enum : size_t { kMoveNext, kIsAssignable, kTypeOf, kCastTo, kCastAs };
  static const PyHost_ph_Iter* get_instance();
  // 0: *out holds the current item (new reference); 1: the end; other: a Python error is set.
  int32_t move_next(void* enumerator, PyObject** out) const { return fn<DlgMoveNext>(kMoveNext)(enumerator, out); }
  ZORVIK_INTERFACE_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kCastAs)

 private:
  PyHost_ph_Iter();
};

// ---- "Zorvik.WrpGen.Interop.SiApiEnumerable" ----
class PyHost_ph_Iterable : public PyWrpDelegateHost<6> {
 public:
  enum : size_t { kGetEnumerator, kCreateInstanceFromPyIterable, kIsAssignable, kTypeOf, kCastTo, kCastAs };
  static const PyHost_ph_Iterable* get_instance();
  // Negative: a Python error is set; otherwise *out holds the enumerator's handle and type key.
  int32_t get_enumerator(void* enumerable, PyObjectOutArg* out) const {
    return fn<DlgGetEnumerator>(kGetEnumerator)(enumerable, out);
  }
  void* create_instance_from_py_iterable(void* value) const {
    return fn<DlgCreateInstance>(kCreateInstanceFromPyIterable)(value);
  }
  ZORVIK_INTERFACE_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kCastAs)

 private:
  PyHost_ph_Iterable();
};

// ---- "Zorvik.WrpGen.Interop.SiApiCntCollection" ----
class PyHost_ph_ICol : public PyWrpDelegateHost<9>, public PyWrpSequenceMembers<PyHost_ph_ICol> {
 public:
  enum : size_t {
    kSqLength, kSqContains, kCountOf, kCreateInstanceFromPyList, kCreateInstanceFromPyIterable,
    kIsAssignable, kTypeOf, kCastTo, kCastAs
  };
  static const PyHost_ph_ICol* get_instance();
  ZORVIK_INTERFACE_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kCastAs)

 private:
  friend PyWrpSequenceMembers<PyHost_ph_ICol>;
  PyHost_ph_ICol();
};

// ---- "Zorvik.WrpGen.Interop.SiApiCntList" ----
class PyHost_ph_IList : public PyWrpDelegateHost<25>, public PyWrpSequenceMembers<PyHost_ph_IList> {
 public:
  enum : size_t {
    kSqGetItem, kSqGetItemNoCheck, kSqSetItem, kSqSetItemNoCheck, kAdd, kInsert, kRemove, kRemoveAt, kPop, kClear,
    kSqInplaceConcat, kSqInplaceRepeat, kMpSetItems, kMpRemoveItems, kReverse, kSort, kIndexBy, kSqContains,
    kCountOf, kCreateInstanceFromPyList, kCreateInstanceFromPySequence, kIsAssignable, kTypeOf, kCastTo, kCastAs
  };
  static const PyHost_ph_IList* get_instance();
  ZORVIK_INTERFACE_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kCastAs)

 private:
  friend PyWrpSequenceMembers<PyHost_ph_IList>;
  PyHost_ph_IList();
};

// ---- "Zorvik.WrpGen.Interop.SiApiArray" ----
class PyHost_ph_Array : public PyWrpDelegateHost<18>, public PyWrpSequenceMembers<PyHost_ph_Array> {
 public:
  // kSqSetItemNoCheck binds .NET's "SqSetItemNoChek".
  enum : size_t {
    kSqLength, kSqContains, kSqGetItem, kSqGetItemNoCheck, kSqSetItem, kSqSetItemNoCheck, kMpSetItems, kReverse,
    kSort, kIndexBy, kCountOf, kCreateInstanceFromPyList, kCreateInstanceFromPySequence, kIsAssignable, kTypeOf,
    kCastTo, kReInterpretObj, kCastAs
  };
  static const PyHost_ph_Array* get_instance();
  ZORVIK_CLASS_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kReInterpretObj, kCastAs)

 private:
  friend PyWrpSequenceMembers<PyHost_ph_Array>;
  PyHost_ph_Array();
};

// ---- "Zorvik.WrpGen.Interop.SiApiArrayList" ----
class PyHost_ph_ArrList : public PyWrpDelegateHost<28>, public PyWrpSequenceMembers<PyHost_ph_ArrList> {
 public:
  // kSqSetItemNoCheck binds .NET's "SqSetItemNoChek".
  enum : size_t {
    kSqLength, kAdd, kRemove, kClear, kSqContains, kSqGetItem, kSqGetItemNoCheck, kSqSetItem, kSqSetItemNoCheck,
    kInsert, kRemoveAt, kPop, kSqInplaceConcat, kSqInplaceRepeat, kMpSetItems, kMpRemoveItems, kReverse, kSort,
    kIndexBy, kCountOf, kEnsureCapacity, kCreateInstanceFromPyList, kCreateInstanceFromPySequence, kIsAssignable,
    kTypeOf, kCastTo, kReInterpretObj, kCastAs
  };
  static const PyHost_ph_ArrList* get_instance();
  int32_t ensure_capacity(void* h, int32_t n) const { return fn<DlgI32OfHandleIndex>(kEnsureCapacity)(h, n); }
  ZORVIK_CLASS_CAST_MEMBERS(kIsAssignable, kTypeOf, kCastTo, kReInterpretObj, kCastAs)

 private:
  friend PyWrpSequenceMembers<PyHost_ph_ArrList>;
  PyHost_ph_ArrList();
};

// ---- "Zorvik.WrpGen.Interop.SiApiCollectionBase" and "...SiApiReadOnlyCollectionBase" ----
enum : size_t {
  kColBaseCreateInstanceFromPyList, kColBaseCreateInstanceFromPySequence, kColBaseIsAssignable, kColBaseTypeOf,
  kColBaseCastTo, kColBaseReInterpretObj, kColBaseCastAs, kColBaseSlotCount
};

class PyHost_ph_ColBase : public PyWrpDelegateHost<kColBaseSlotCount> {
 public:
  static const PyHost_ph_ColBase* get_instance();
  ZORVIK_CLASS_CAST_MEMBERS(kColBaseIsAssignable, kColBaseTypeOf, kColBaseCastTo, kColBaseReInterpretObj,
                            kColBaseCastAs)

 private:
  PyHost_ph_ColBase();
};

class PyHost_ph_RoColBase : public PyWrpDelegateHost<kColBaseSlotCount> {
 public:
  static const PyHost_ph_RoColBase* get_instance();
  ZORVIK_CLASS_CAST_MEMBERS(kColBaseIsAssignable, kColBaseTypeOf, kColBaseCastTo, kColBaseReInterpretObj,
                            kColBaseCastAs)

 private:
  PyHost_ph_RoColBase();
};

// ---- "Zorvik.WrpGen.Interop.SiApiStream" ----
using DlgStreamBool = bool (*)(void* handle);
using DlgStreamI64 = int64_t (*)(void* handle);
using DlgStreamVoid = void (*)(void* handle);
using DlgStreamRead = int32_t (*)(void* handle, uint8_t* buffer, int32_t count);
using DlgStreamSeek = int64_t (*)(void* handle, int64_t offset, int32_t origin);
using DlgStreamSetLength = int64_t (*)(void* handle, int32_t at_position, int64_t size);
using DlgStreamWrite = void (*)(void* handle, const uint8_t* data, int32_t count);
using DlgStreamIsAssignable = bool (*)(void* handle);

class PyHost_ph_Stream : public PyWrpDelegateHost<16> {
 public:
  enum : size_t {
    kCanRead, kCanSeek, kCanWrite, kLength, kPosition, kClose, kFlush, kRead, kSeek, kSetLength, kWrite,
    kIsAssignable, kTypeOf, kCastTo, kReInterpretObj, kCastAs
  };
  static const PyHost_ph_Stream* get_instance();
  bool can_read(void* h) const { return fn<DlgStreamBool>(kCanRead)(h); }
  bool can_seek(void* h) const { return fn<DlgStreamBool>(kCanSeek)(h); }
  bool can_write(void* h) const { return fn<DlgStreamBool>(kCanWrite)(h); }
  int64_t length(void* h) const { return fn<DlgStreamI64>(kLength)(h); }
  int64_t position(void* h) const { return fn<DlgStreamI64>(kPosition)(h); }
  void close(void* h) const { fn<DlgStreamVoid>(kClose)(h); }
  void flush(void* h) const { fn<DlgStreamVoid>(kFlush)(h); }
  int32_t read(void* h, uint8_t* buffer, int32_t count) const { return fn<DlgStreamRead>(kRead)(h, buffer, count); }
  int64_t seek(void* h, int64_t offset, int32_t origin) const { return fn<DlgStreamSeek>(kSeek)(h, offset, origin); }
  int64_t set_length(void* h, int32_t at_position, int64_t size) const {
    return fn<DlgStreamSetLength>(kSetLength)(h, at_position, size);
  }
  void write(void* h, const uint8_t* data, int32_t count) const { fn<DlgStreamWrite>(kWrite)(h, data, count); }
  bool btp_is_assignable(void* handle) const { return fn<DlgStreamIsAssignable>(kIsAssignable)(handle); }
  int32_t btp_type_of(void** out) const { return fn<DlgTypeOf>(kTypeOf)(out); }
  int32_t btp_cast_to(const VariantArg* value, void** out) const { return fn<DlgCast>(kCastTo)(value, out); }
  int32_t btp_reinterpret_obj(void* object, void** out) const {
    return fn<DlgReInterpretObj>(kReInterpretObj)(object, out);
  }
  int32_t btp_cast_as(const VariantArg* value, void** out) const { return fn<DlgCast>(kCastAs)(value, out); }

 private:
  PyHost_ph_Stream();
};

}  // namespace zorvik
