// Hosts whose delegate names come from a descriptor: the generic hosts PyHost_gn_<Kind>_<H> and
// the class hosts PyHost_cs_<H>_<Class> that the generator writes. Binding and validity are those
// of every delegate host (core/delegate_host.h).
//
// A descriptor D holds
//   static constexpr const char* interop;    the interop type name
//   static constexpr const char* names[];    the delegates the host binds, in binding order
// and the host offers one forwarding member per well-known delegate; a member of a delegate the
// host does not bind does not compile.
#pragma once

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
class PyWrpNamedHost : public PyWrpDelegateHost<sizeof(D::names) / sizeof(D::names[0])> {
  static constexpr size_t kCount = sizeof(D::names) / sizeof(D::names[0]);
  using Base = PyWrpDelegateHost<kCount>;

 public:
  // Slot of delegate `name`, or -1 when the host does not bind it.
  static constexpr int slot_of(const char* name) {
    for (size_t i = 0; i < kCount; ++i)
      if (fn_same_name(D::names[i], name)) return static_cast<int>(i);
    return -1;
  }

  static const PyWrpNamedHost* get_instance() {
    static const PyWrpNamedHost host;
    return &host;
  }

  // The delegate of slot S called with `args`, its 32-bit result returned unchanged.
  template <int S, class R = int32_t, class... A>
  R call(A... args) const {
    static_assert(S >= 0, "the host does not bind this delegate");
    return this->template fn<R (*)(A...)>(static_cast<size_t>(S))(args...);
  }

  int32_t get_enumerator(void* handle, PyObjectOutArg* out) const { return call<slot_of("GetEnumerator")>(handle, out); }
  template <class Out>
  int32_t move_next(void* handle, Out* out) const {
    return call<slot_of("MoveNext")>(handle, out);
  }
  int32_t btp_type_of(void** out) const { return call<slot_of("btp_TypeOf")>(out); }
  int32_t btp_cast_to(const VariantArg* value, void** out) const { return call<slot_of("btp_CastTo")>(value, out); }
  int32_t btp_reinterpret_obj(void* handle, void** out) const {
    return call<slot_of("btp_ReInterpretObj")>(handle, out);
  }
  // Interface kinds pass a `const VariantArg*`, class kinds a bare handle.
  template <class Arg>
  int32_t btp_cast_as(Arg value, void** out) const {
    return call<slot_of("btp_CastAs")>(value, out);
  }
  template <class Arg>
  int32_t btp_is_assignable(Arg value) const {
    return call<slot_of("btp_IsAssignable")>(value);
  }

 private:
  PyWrpNamedHost() : Base(D::interop, D::names) {}
};

}  // namespace zorvik
