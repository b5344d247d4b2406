// Hosts whose delegate names come from a descriptor: the _interop hosts PyHost_ph_<Type>
// (core/interop/interop_hosts.h), and the generic hosts PyHost_gn_<Kind>_<H> and class hosts
// PyHost_cs_<H>_<Class> that the generator writes. Binding and validity are those of every
// delegate host (core/families/delegate_host.h).
//
// A descriptor D holds
//   static constexpr const char* interop;    the interop type name
//   static constexpr const char* names[];    the delegates the host binds, in binding order
// and may name
//   using assignable_result = bool;          the result of "btp_IsAssignable" (default int32_t)
// The host offers one forwarding member per well-known delegate, found by the delegate's name. A
// member is compiled only when used; a member of a delegate the host does not bind does not compile.
#pragma once

#include <Python.h>

#include <cstddef>
#include <cstdint>

#include "abi/clr_records.h"
#include "core/families/delegate_host.h"

namespace zorvik {

constexpr bool fn_same_name(const char* a, const char* b) {
  while (*a != '\0' && *a == *b) {
    ++a;
    ++b;
  }
  return *a == *b;
}

template <class D>
struct PyWrpAssignableResult {
  using type = int32_t;
};
template <class D>
requires requires { typename D::assignable_result; }
struct PyWrpAssignableResult<D> {
  using type = typename D::assignable_result;
};

template <class D>
class PyWrpNamedHost : public PyWrpDelegateHost<sizeof(D::names) / sizeof(D::names[0])> {
  static constexpr size_t kCount = sizeof(D::names) / sizeof(D::names[0]);
  using Base = PyWrpDelegateHost<kCount>;
  using Assignable = typename PyWrpAssignableResult<D>::type;

 public:
  // Slot of delegate `name`, or -1 when the host does not bind it.
  static constexpr int slot_of(const char* name) {
    for (size_t i = 0; i < kCount; ++i)
      if (fn_same_name(D::names[i], name)) return static_cast<int>(i);
    return -1;
  }
  // Slot of a delegate .NET names `name` on some types and `other` on others.
  static constexpr int slot_of(const char* name, const char* other) {
    return slot_of(name) >= 0 ? slot_of(name) : slot_of(other);
  }

  // The singleton, bound at the first use (out of line, so that callers only load a pointer).
  static const PyWrpNamedHost* get_instance() {
    const PyWrpNamedHost* host = instance_;
    if (host == nullptr) [[unlikely]]
      host = create();
    return host;
  }

  // The delegate of slot S as a function of signature Sig.
  template <int S, class Sig>
  Sig* delegate() const {
    static_assert(S >= 0, "the host does not bind this delegate");
    return this->template fn<Sig*>(static_cast<size_t>(S));
  }

  // ---- casts; interface kinds hand a value over as its record, class kinds as a bare handle ----
  int32_t btp_type_of(void** out) const { return delegate<slot_of("btp_TypeOf"), int32_t(void**)>()(out); }
  int32_t btp_cast_to(const VariantArg* value, void** out) const {
    return delegate<slot_of("btp_CastTo"), int32_t(const VariantArg*, void**)>()(value, out);
  }
  int32_t btp_cast_as(const VariantArg* value, void** out) const {
    return delegate<slot_of("btp_CastAs"), int32_t(const VariantArg*, void**)>()(value, out);
  }
  int32_t btp_cast_as(void* handle, void** out) const {
    return delegate<slot_of("btp_CastAs"), int32_t(void*, void**)>()(handle, out);
  }
  Assignable btp_is_assignable(const VariantArg* value) const {
    return delegate<slot_of("btp_IsAssignable"), Assignable(const VariantArg*)>()(value);
  }
  Assignable btp_is_assignable(void* handle) const {
    return delegate<slot_of("btp_IsAssignable"), Assignable(void*)>()(handle);
  }
  int32_t btp_reinterpret_obj(void* handle, void** out) const {
    return delegate<slot_of("btp_ReInterpretObj"), int32_t(void*, void**)>()(handle, out);
  }

  // ---- enumeration ----
  int32_t get_enumerator(void* handle, PyObjectOutArg* out) const {
    return delegate<slot_of("GetEnumerator"), int32_t(void*, PyObjectOutArg*)>()(handle, out);
  }
  // 0: *out holds the current element; 1: the end; other: a Python error is set.
  template <class Out>
  int32_t move_next(void* handle, Out* out) const {
    return delegate<slot_of("MoveNext"), int32_t(void*, Out*)>()(handle, out);
  }

  // ---- sequences (the handle is the instance's .NET handle) ----
  // An element travels as the record its category gives (E: a handle or number by value, else a
  // record's address); a read writes the out record Out, or returns it (R) when the category's
  // "SqGetItemNoCheck" returns the element.
  int32_t sq_length(void* h) const { return delegate<slot_of("SqLength"), int32_t(void*)>()(h); }
  template <class E>
  int32_t sq_contains(void* h, E v) const {
    return delegate<slot_of("SqContains"), int32_t(void*, E)>()(h, v);
  }
  template <class E>
  int32_t count_of(void* h, E v) const {
    return delegate<slot_of("CountOf"), int32_t(void*, E)>()(h, v);
  }
  template <class Out>
  int32_t sq_get_item(void* h, int32_t i, Out* out) const {
    return delegate<slot_of("SqGetItem"), int32_t(void*, int32_t, Out*)>()(h, i, out);
  }
  template <class R = PyObject*>
  R sq_get_item_no_check(void* h, int32_t i) const {
    return delegate<slot_of("SqGetItemNoCheck"), R(void*, int32_t)>()(h, i);
  }
  template <class Out>
  int32_t sq_get_item_no_check_into(void* h, int32_t i, Out* out) const {
    return delegate<slot_of("SqGetItemNoCheck"), int32_t(void*, int32_t, Out*)>()(h, i, out);
  }
  template <class E>
  int32_t sq_set_item(void* h, int32_t i, E v) const {
    return delegate<slot_of("SqSetItem"), int32_t(void*, int32_t, E)>()(h, i, v);
  }
  // The array kinds bind it as "SqSetItemNoChek".
  template <class E>
  int32_t sq_set_item_no_check(void* h, int32_t i, E v) const {
    return delegate<slot_of("SqSetItemNoCheck", "SqSetItemNoChek"), int32_t(void*, int32_t, E)>()(h, i, v);
  }
  template <class E>
  int32_t add(void* h, E v) const {
    return delegate<slot_of("Add"), int32_t(void*, E)>()(h, v);
  }
  template <class E>
  int32_t insert(void* h, int32_t i, E v) const {
    return delegate<slot_of("Insert"), int32_t(void*, int32_t, E)>()(h, i, v);
  }
  template <class E>
  int32_t remove(void* h, E v) const {
    return delegate<slot_of("Remove"), int32_t(void*, E)>()(h, v);
  }
  int32_t remove_at(void* h, int32_t i) const { return delegate<slot_of("RemoveAt"), int32_t(void*, int32_t)>()(h, i); }
  template <class Out>
  int32_t pop(void* h, int32_t given, int32_t i, Out* out) const {
    return delegate<slot_of("Pop"), int32_t(void*, int32_t, int32_t, Out*)>()(h, given, i, out);
  }
  int32_t clear(void* h) const { return delegate<slot_of("Clear"), int32_t(void*)>()(h); }
  int32_t sq_inplace_concat(void* h, VariantArg* src) const {
    return delegate<slot_of("SqInplaceConcat"), int32_t(void*, VariantArg*)>()(h, src);
  }
  int32_t sq_inplace_repeat(void* h, int32_t n) const {
    return delegate<slot_of("SqInplaceRepeat"), int32_t(void*, int32_t)>()(h, n);
  }
  int32_t mp_set_items(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) const {
    using Sig = int32_t(void*, VariantArg*, int32_t, int32_t, int32_t);
    return delegate<slot_of("MpSetItems"), Sig>()(h, src, start, count, step);
  }
  int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) const {
    return delegate<slot_of("MpRemoveItems"), int32_t(void*, int32_t, int32_t, int32_t)>()(h, start, count, step);
  }
  int32_t reverse(void* h) const { return delegate<slot_of("Reverse"), int32_t(void*)>()(h); }
  int32_t sort(void* h, int32_t reverse) const {
    return delegate<slot_of("Sort"), int32_t(void*, int32_t)>()(h, reverse);
  }
  template <class E>
  int32_t index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop, E v) const {
    using Sig = int32_t(void*, int32_t, int32_t, int32_t, int32_t, E);
    return delegate<slot_of("IndexBy"), Sig>()(h, start_given, start, stop_given, stop, v);
  }
  int32_t ensure_capacity(void* h, int32_t n) const {
    return delegate<slot_of("EnsureCapacity"), int32_t(void*, int32_t)>()(h, n);
  }

  // ---- streams ----
  bool can_read(void* h) const { return delegate<slot_of("CanRead"), bool(void*)>()(h); }
  bool can_seek(void* h) const { return delegate<slot_of("CanSeek"), bool(void*)>()(h); }
  bool can_write(void* h) const { return delegate<slot_of("CanWrite"), bool(void*)>()(h); }
  int64_t length(void* h) const { return delegate<slot_of("Length"), int64_t(void*)>()(h); }
  int64_t position(void* h) const { return delegate<slot_of("Position"), int64_t(void*)>()(h); }
  void close(void* h) const { delegate<slot_of("Close"), void(void*)>()(h); }
  void flush(void* h) const { delegate<slot_of("Flush"), void(void*)>()(h); }
  int32_t read(void* h, uint8_t* buffer, int32_t count) const {
    return delegate<slot_of("Read"), int32_t(void*, uint8_t*, int32_t)>()(h, buffer, count);
  }
  int64_t seek(void* h, int64_t offset, int32_t origin) const {
    return delegate<slot_of("Seek"), int64_t(void*, int64_t, int32_t)>()(h, offset, origin);
  }
  int64_t set_length(void* h, int32_t at_position, int64_t size) const {
    return delegate<slot_of("SetLength"), int64_t(void*, int32_t, int64_t)>()(h, at_position, size);
  }
  void write(void* h, const uint8_t* data, int32_t count) const {
    delegate<slot_of("Write"), void(void*, const uint8_t*, int32_t)>()(h, data, count);
  }

 private:
  PyWrpNamedHost() : Base(D::interop, D::names) {}

  [[gnu::noinline]] static const PyWrpNamedHost* create() {
    static const PyWrpNamedHost host;
    instance_ = &host;
    return instance_;
  }
  static inline const PyWrpNamedHost* instance_ = nullptr;
};

}  // namespace zorvik
