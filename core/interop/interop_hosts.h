// Common wrapper hosts of the _interop types: one named host (core/families/generic_host.h) per
// "Zorvik.WrpGen.Interop.SiApi..." interop type, binding its delegates on first use in the order
// of its descriptor's names. The CreateInstance... delegates are bound but not called.
#pragma once

#include "core/families/generic_host.h"

namespace zorvik {

// Ties each .NET interop type to a host class of its own: a descriptor struct carries the type's
// full name and an ordered list of delegate names, and the alias after it instantiates
// PyWrpNamedHost with that descriptor. The descriptors hold compile-time constants and no mutable
// state, and because each is a distinct type, each alias is a distinct host class. Code reaches a
// host through its alias, as the stream wrapper does with PyHost_ph_Stream::get_instance(), and
// calls the bound delegates as members. Names differ from kind to kind, so a delegate present on
// one host may be absent from another.
struct ph_dsc_Disposable {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiDisposable";
  // These four cast names occur in each descriptor below, after the type's own operations. The
  // kinds that also list "btp_ReInterpretObj" put it between "btp_CastTo" and "btp_CastAs", so the
  // tail is not identical everywhere.
  static constexpr const char* names[] = {"btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"};
};
using PyHost_ph_Disposable = PyWrpNamedHost<ph_dsc_Disposable>;

struct ph_dsc_Iter {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiEnumerator";
  // Stepping has a single delegate, "MoveNext"; there is no separate name for the current element
  // or for a reset.
  static constexpr const char* names[] = {"MoveNext", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"};
};
using PyHost_ph_Iter = PyWrpNamedHost<ph_dsc_Iter>;

struct ph_dsc_Iterable {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiEnumerable";
  // "GetEnumerator" is listed here and in no other descriptor, so an enumerator is obtained
  // through this host even for collections and lists. The one creation name takes a Python
  // iterable; there is no list or sequence variant.
  static constexpr const char* names[] = {
      "GetEnumerator", "CreateInstanceFromPyIterable", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"};
};
using PyHost_ph_Iterable = PyWrpNamedHost<ph_dsc_Iterable>;

struct ph_dsc_ICol {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiCntCollection";
  // "SqLength" is bound here but not in ph_dsc_IList, so the length of a list seen through its
  // interface has to come from this host. The creation names pair a Python list with an iterable,
  // where the list and array kinds pair it with a sequence.
  static constexpr const char* names[] = {"SqLength",
                                          "SqContains",
                                          "CountOf",
                                          "CreateInstanceFromPyList",
                                          "CreateInstanceFromPyIterable",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_CastAs"};
};
using PyHost_ph_ICol = PyWrpNamedHost<ph_dsc_ICol>;

struct ph_dsc_IList {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiCntList";
  // Holds the operations that read, change and reorder items, but neither "SqLength" nor
  // "GetEnumerator"; those belong to the collection and enumerable hosts. The unchecked setter is
  // spelled "SqSetItemNoCheck" here, unlike in the array kinds, so a name copied from one list to
  // another must be checked against the target type.
  static constexpr const char* names[] = {"SqGetItem",
                                          "SqGetItemNoCheck",
                                          "SqSetItem",
                                          "SqSetItemNoCheck",
                                          "Add",
                                          "Insert",
                                          "Remove",
                                          "RemoveAt",
                                          "Pop",
                                          "Clear",
                                          "SqInplaceConcat",
                                          "SqInplaceRepeat",
                                          "MpSetItems",
                                          "MpRemoveItems",
                                          "Reverse",
                                          "Sort",
                                          "IndexBy",
                                          "SqContains",
                                          "CountOf",
                                          "CreateInstanceFromPyList",
                                          "CreateInstanceFromPySequence",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_CastAs"};
};
using PyHost_ph_IList = PyWrpNamedHost<ph_dsc_IList>;

// The array kinds bind "SqSetItemNoChek" (so .NET names it).
struct ph_dsc_Array {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiArray";
  // Items can be read, replaced, reordered and searched, but there is no "Add", "Insert",
  // "Remove", "Pop", "Clear" or "MpRemoveItems": a .NET array has a fixed length, so no operation
  // here grows or shrinks it.
  static constexpr const char* names[] = {"SqLength",
                                          "SqContains",
                                          "SqGetItem",
                                          "SqGetItemNoCheck",
                                          "SqSetItem",
                                          "SqSetItemNoChek",
                                          "MpSetItems",
                                          "Reverse",
                                          "Sort",
                                          "IndexBy",
                                          "CountOf",
                                          "CreateInstanceFromPyList",
                                          "CreateInstanceFromPySequence",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_ReInterpretObj",
                                          "btp_CastAs"};
};
using PyHost_ph_Array = PyWrpNamedHost<ph_dsc_Array>;

struct ph_dsc_ArrList {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiArrayList";
  // Has the array's item access plus the operations that change the length, and "EnsureCapacity",
  // which no other descriptor lists. Many names also occur in ph_dsc_IList, but in another order
  // and with another spelling of the unchecked setter, so the two lists cannot stand in for each
  // other.
  static constexpr const char* names[] = {"SqLength",
                                          "Add",
                                          "Remove",
                                          "Clear",
                                          "SqContains",
                                          "SqGetItem",
                                          "SqGetItemNoCheck",
                                          "SqSetItem",
                                          "SqSetItemNoChek",
                                          "Insert",
                                          "RemoveAt",
                                          "Pop",
                                          "SqInplaceConcat",
                                          "SqInplaceRepeat",
                                          "MpSetItems",
                                          "MpRemoveItems",
                                          "Reverse",
                                          "Sort",
                                          "IndexBy",
                                          "CountOf",
                                          "EnsureCapacity",
                                          "CreateInstanceFromPyList",
                                          "CreateInstanceFromPySequence",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_ReInterpretObj",
                                          "btp_CastAs"};
};
using PyHost_ph_ArrList = PyWrpNamedHost<ph_dsc_ArrList>;

struct ph_dsc_ColBase {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiCollectionBase";
  // Only creation and cast names. The module setup marks _ColBaseWrapper with the iterable,
  // collection and list wrappers, yet length, item access and search are not available from this
  // host.
  static constexpr const char* names[] = {"CreateInstanceFromPyList",
                                          "CreateInstanceFromPySequence",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_ReInterpretObj",
                                          "btp_CastAs"};
};
using PyHost_ph_ColBase = PyWrpNamedHost<ph_dsc_ColBase>;

struct ph_dsc_RoColBase {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiReadOnlyCollectionBase";
  // The same seven names in the same order as ph_dsc_ColBase. The separate struct is still needed,
  // because a descriptor names exactly one interop type and the host class is chosen by the
  // descriptor's type.
  static constexpr const char* names[] = {"CreateInstanceFromPyList",
                                          "CreateInstanceFromPySequence",
                                          "btp_IsAssignable",
                                          "btp_TypeOf",
                                          "btp_CastTo",
                                          "btp_ReInterpretObj",
                                          "btp_CastAs"};
};
using PyHost_ph_RoColBase = PyWrpNamedHost<ph_dsc_RoColBase>;

// The stream's "btp_IsAssignable" answers a bool.
struct ph_dsc_Stream {
  static constexpr const char* interop = "Zorvik.WrpGen.Interop.SiApiStream";
  // Besides the casts these are the members of a .NET stream. No "CreateInstance..." name is
  // listed, so this host has no delegate that builds a stream from a Python object.
  static constexpr const char* names[] = {"CanRead",    "CanSeek",    "CanWrite",
                                          "Length",     "Position",   "Close",
                                          "Flush",      "Read",       "Seek",
                                          "SetLength",  "Write",      "btp_IsAssignable",
                                          "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj",
                                          "btp_CastAs"};
  using assignable_result = bool;
};
using PyHost_ph_Stream = PyWrpNamedHost<ph_dsc_Stream>;

}  // namespace zorvik
