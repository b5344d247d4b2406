/*
 * Works out whether the hosts behind each interop wrapper can be used. At the bottom are queries
 * that look at one host and take a string for the message. Each aggregate getter lists the queries
 * its type depends on, its own host first and then the .NET interfaces it is used through, and
 * passes them to fn_host_state with storage of its own. Construction and argument conversion of
 * the wrappers are given these getters. The last group of queries works the other way round and
 * answers from an aggregate state.
 */
#include "core/interop/interop_hosts.h"

#include "core/object/interop_types.h"

namespace zorvik {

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
  // The chain is static, so it outlives the call and may be referred to afterwards. The storage is
  // a variable template keyed by the getter's own address; naming another getter there would make
  // two types share one state.
  static constexpr auto chain = std::to_array<PyWrpValidityQuery>({&wrpPye_bltp_idisposable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_idisposable_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_iter_get_aggregate_host_state() {
  static constexpr auto chain = std::to_array<PyWrpValidityQuery>({&wrpPye_bltp_iter_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_iter_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_iterable_get_aggregate_host_state() {
  static constexpr auto chain = std::to_array<PyWrpValidityQuery>({&wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_iterable_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state() {
  // Follows the .NET inheritance: ICollection extends IEnumerable, and the wrapper's tp_iter calls
  // the IEnumerable host.
  static constexpr auto chain =
      std::to_array<PyWrpValidityQuery>({&wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_icol_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state() {
  // IList adds a level on top of ICollection. The ICollection query is needed even for plain list
  // use, because the length is read through that host.
  static constexpr auto chain = std::to_array<PyWrpValidityQuery>(
      {&wrpPye_bltp_ilist_is_not_valid, &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_ilist_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_aufn_array_get_aggregate_host_state() {
  // The host is queried directly and not through wrpPye_bltp_array_is_not_valid, which asks this
  // getter for its state and would lead back here. The same holds for the other types whose query
  // answers with the whole state.
  static constexpr auto chain =
      std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<PyHost_ph_Array>, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_aufn_array_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state() {
  static constexpr auto chain =
      std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<PyHost_ph_ArrList>, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_arrlist_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state() {
  // The longest chain: the class's own host, then the three interfaces that its list operations,
  // length and iteration go through.
  static constexpr auto chain =
      std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<PyHost_ph_ColBase>, &wrpPye_bltp_ilist_is_not_valid,
                                         &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_colbase_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state() {
  static constexpr auto chain =
      std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<PyHost_ph_RoColBase>,
                                         &wrpPye_bltp_icollection_is_not_valid, &wrpPye_bltp_iterable_is_not_valid});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_rocolbase_get_aggregate_host_state>, chain);
}

const PyHostState& wrpPye_uafn_stream_get_aggregate_host_state() {
  // A single entry, so this state rests on the stream host alone.
  static constexpr auto chain = std::to_array<PyWrpValidityQuery>({&fn_host_is_not_valid<PyHost_ph_Stream>});
  return fn_host_state(py_built_host_state<&wrpPye_uafn_stream_get_aggregate_host_state>, chain);
}

// ---- validity queries answering with the whole state ----

bool wrpPye_bltp_array_is_not_valid(std::string& message) {
  // Reports on the whole chain, so an array counts as not valid when the IEnumerable host is the
  // one that fails. The interface queries at the top would report just their own host.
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
