#include "core/interop/interop_hosts.h"

#include "core/interop/interop_types.h"

namespace zorvik {

#define ZORVIK_HOST_INSTANCE(Host)         \
  const Host* Host::get_instance() {       \
    static const Host host;                \
    return &host;                          \
  }

ZORVIK_HOST_INSTANCE(PyHost_ph_Disposable)
ZORVIK_HOST_INSTANCE(PyHost_ph_Iter)
ZORVIK_HOST_INSTANCE(PyHost_ph_Iterable)
ZORVIK_HOST_INSTANCE(PyHost_ph_ICol)
ZORVIK_HOST_INSTANCE(PyHost_ph_IList)
ZORVIK_HOST_INSTANCE(PyHost_ph_Array)
ZORVIK_HOST_INSTANCE(PyHost_ph_ArrList)
ZORVIK_HOST_INSTANCE(PyHost_ph_ColBase)
ZORVIK_HOST_INSTANCE(PyHost_ph_RoColBase)
ZORVIK_HOST_INSTANCE(PyHost_ph_Stream)

#undef ZORVIK_HOST_INSTANCE

PyHost_ph_Disposable::PyHost_ph_Disposable()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiDisposable",
                        {"btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"}) {}

PyHost_ph_Iter::PyHost_ph_Iter()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiEnumerator",
                        {"MoveNext", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_CastAs"}) {}

PyHost_ph_Iterable::PyHost_ph_Iterable()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiEnumerable",
                        {"GetEnumerator", "CreateInstanceFromPyIterable", "btp_IsAssignable", "btp_TypeOf",
                         "btp_CastTo", "btp_CastAs"}) {}

PyHost_ph_ICol::PyHost_ph_ICol()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiCntCollection",
                        {"SqLength", "SqContains", "CountOf", "CreateInstanceFromPyList",
                         "CreateInstanceFromPyIterable", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo",
                         "btp_CastAs"}) {}

PyHost_ph_IList::PyHost_ph_IList()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiCntList",
                        {"SqGetItem",       "SqGetItemNoCheck", "SqSetItem",
                         "SqSetItemNoCheck", "Add",             "Insert",
                         "Remove",          "RemoveAt",         "Pop",
                         "Clear",           "SqInplaceConcat",  "SqInplaceRepeat",
                         "MpSetItems",      "MpRemoveItems",    "Reverse",
                         "Sort",            "IndexBy",          "SqContains",
                         "CountOf",         "CreateInstanceFromPyList", "CreateInstanceFromPySequence",
                         "btp_IsAssignable", "btp_TypeOf",      "btp_CastTo",
                         "btp_CastAs"}) {}

PyHost_ph_Array::PyHost_ph_Array()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiArray",
                        {"SqLength", "SqContains", "SqGetItem", "SqGetItemNoCheck", "SqSetItem", "SqSetItemNoChek",
                         "MpSetItems", "Reverse", "Sort", "IndexBy", "CountOf", "CreateInstanceFromPyList",
                         "CreateInstanceFromPySequence", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo",
                         "btp_ReInterpretObj", "btp_CastAs"}) {}

PyHost_ph_ArrList::PyHost_ph_ArrList()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiArrayList",
                        {"SqLength", "Add", "Remove", "Clear", "SqContains", "SqGetItem", "SqGetItemNoCheck",
                         "SqSetItem", "SqSetItemNoChek", "Insert", "RemoveAt", "Pop", "SqInplaceConcat",
                         "SqInplaceRepeat", "MpSetItems", "MpRemoveItems", "Reverse", "Sort", "IndexBy", "CountOf",
                         "EnsureCapacity", "CreateInstanceFromPyList", "CreateInstanceFromPySequence",
                         "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs"}) {}

PyHost_ph_ColBase::PyHost_ph_ColBase()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiCollectionBase",
                        {"CreateInstanceFromPyList", "CreateInstanceFromPySequence", "btp_IsAssignable",
                         "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs"}) {}

PyHost_ph_RoColBase::PyHost_ph_RoColBase()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiReadOnlyCollectionBase",
                        {"CreateInstanceFromPyList", "CreateInstanceFromPySequence", "btp_IsAssignable",
                         "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj", "btp_CastAs"}) {}

PyHost_ph_Stream::PyHost_ph_Stream()
    : PyWrpDelegateHost("Zorvik.WrpGen.Interop.SiApiStream",
                        {"CanRead", "CanSeek", "CanWrite", "Length", "Position", "Close", "Flush", "Read", "Seek",
                         "SetLength", "Write", "btp_IsAssignable", "btp_TypeOf", "btp_CastTo", "btp_ReInterpretObj",
                         "btp_CastAs"}) {}

// ---- validity queries of the hosts alone ----

bool wrpPye_bltp_idisposable_is_not_valid(std::string& message) {
  return fn_host_is_not_valid<PyHost_ph_Disposable>(message);
}
bool wrpPye_bltp_iter_is_not_valid(std::string& message) { return fn_host_is_not_valid<PyHost_ph_Iter>(message); }
bool wrpPye_bltp_iterable_is_not_valid(std::string& message) {
  return fn_host_is_not_valid<PyHost_ph_Iterable>(message);
}
bool wrpPye_bltp_icollection_is_not_valid(std::string& message) {
  return fn_host_is_not_valid<PyHost_ph_ICol>(message);
}
bool wrpPye_bltp_ilist_is_not_valid(std::string& message) { return fn_host_is_not_valid<PyHost_ph_IList>(message); }

// ---- aggregate host states ----

const PyHostState& wrpPye_uafn_idisposable_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state({&wrpPye_bltp_idisposable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_iter_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state({&wrpPye_bltp_iter_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_iterable_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state({&wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state() {
  static const PyHostState host_state =
      fn_build_aggregate_host_state({&wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state(
      {&wrpPye_bltp_ilist_is_not_valid, &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_aufn_array_get_aggregate_host_state() {
  static const PyHostState host_state =
      fn_build_aggregate_host_state({&fn_host_is_not_valid<PyHost_ph_Array>, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state() {
  static const PyHostState host_state =
      fn_build_aggregate_host_state({&fn_host_is_not_valid<PyHost_ph_ArrList>, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state(
      {&fn_host_is_not_valid<PyHost_ph_ColBase>, &wrpPye_bltp_ilist_is_not_valid,
       &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state() {
  static const PyHostState host_state =
      fn_build_aggregate_host_state({&fn_host_is_not_valid<PyHost_ph_RoColBase>,
                                     &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return host_state;
}

const PyHostState& wrpPye_uafn_stream_get_aggregate_host_state() {
  static const PyHostState host_state = fn_build_aggregate_host_state({&fn_host_is_not_valid<PyHost_ph_Stream>});
  return host_state;
}

// ---- validity queries answering with the whole state ----

bool wrpPye_bltp_array_is_not_valid(std::string& message) {
  return fn_host_state_is_not_valid(wrpPye_aufn_array_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_arrlist_is_not_valid(std::string& message) {
  return fn_host_state_is_not_valid(wrpPye_uafn_arrlist_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_colbase_is_not_valid(std::string& message) {
  return fn_host_state_is_not_valid(wrpPye_uafn_colbase_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_rocolbase_is_not_valid(std::string& message) {
  return fn_host_state_is_not_valid(wrpPye_uafn_rocolbase_get_aggregate_host_state(), message);
}
bool wrpPye_bltp_stream_is_not_valid(std::string& message) {
  return fn_host_state_is_not_valid(wrpPye_uafn_stream_get_aggregate_host_state(), message);
}

}  // namespace zorvik
