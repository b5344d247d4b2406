// Test-only types of zorvik.gis._testtypes that place the exported read-only list and collection
// functions of the generic wrappers in their own tables, as the class types of other namespaces
// do: `ReadOnlyListPlacer_<H>` for each hash whose read-only list functions are exported, and
// `NodeMapPlacer_E66332DD` for the read-only collection functions of E66332DD. Instances come
// from gn_wrap(type, handle).
#include <Python.h>

#include <array>
#include <cstring>

#include "core/families/delegate_host.h"
#include "core/families/type_object.h"
#include "core/object/mark_attrs.h"
#include "generated/generic/generic.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

// The read-only list pattern: lengths from the collection functions, the rest from the list ones.
#define ZORVIK_RO_LIST_PLACER(H)                                                                                 \
  const PyHostState& placer_state_##H() {                                                                        \
    static const PyHostState state = fn_build_aggregate_host_state({&wrpPygn_bltp_##H##_irolist_is_not_valid,    \
                                                                    &wrpPygn_bltp_##H##_irocol_is_not_valid,     \
                                                                    &wrpPygn_bltp_##H##_iterable_is_not_valid}); \
    return state;                                                                                                \
  }                                                                                                              \
  PySequenceMethods placer_sequence_##H = {                                                                      \
      .sq_length = wrpPygn_bltp_##H##_irocol_sq_length,                                                          \
      .sq_concat = wrpPygn_bltp_##H##_irolist_sq_concat,                                                         \
      .sq_repeat = wrpPygn_bltp_##H##_irolist_sq_repeat,                                                         \
      .sq_item = wrpPygn_bltp_##H##_irolist_sq_item,                                                             \
      .sq_contains = wrpPygn_bltp_##H##_irolist_sq_contains,                                                     \
  };                                                                                                             \
  PyMappingMethods placer_mapping_##H = {                                                                        \
      .mp_length = wrpPygn_bltp_##H##_irocol_sq_length,                                                          \
      .mp_subscript = wrpPygn_bltp_##H##_irolist_mp_subscript,                                                   \
  };                                                                                                             \
  PyMethodDef placer_methods_##H[] = {                                                                           \
      {"index", wrpPygn_bltp_##H##_irolist_index, METH_VARARGS, nullptr},                                        \
      {"count", wrpPygn_bltp_##H##_irolist_count, METH_O, nullptr},                                              \
      {"copy", wrpPygn_bltp_##H##_irolist_copy, METH_NOARGS, nullptr},                                           \
      {"contains", wrpPygn_bltp_##H##_irolist_contains, METH_O, nullptr},                                        \
      {nullptr, nullptr, 0, nullptr},                                                                            \
  };                                                                                                             \
  PyGetSetDef placer_getset_##H[] = {                                                                            \
      {const_cast<char*>("length"), wrpPygn_bltp_##H##_irocol_length, nullptr, nullptr, nullptr},                \
      {nullptr, nullptr, nullptr, nullptr, nullptr},                                                             \
  };                                                                                                             \
  PyTypeObject placer_type_##H = fn_wrapper_type({                                                               \
      .tp_name = "zorvik.gis._testtypes.ReadOnlyListPlacer_" #H,                                                 \
      .slots = kPyWrpObjectSlots,                                                                                \
      .tp_as_sequence = &placer_sequence_##H,                                                                    \
      .tp_as_mapping = &placer_mapping_##H,                                                                      \
      .tp_iter = wrpPygn_bltp_##H##_iterable_iter,                                                               \
      .tp_methods = placer_methods_##H,                                                                          \
      .tp_getset = placer_getset_##H,                                                                            \
      .tp_new = fn_gated_tp_new<&placer_state_##H>,                                                              \
  });

// Each use defines a complete type with its state and tables. The hash is pasted behind a prefix,
// so it may start with a digit: 62BB5C86 yields placer_type_62BB5C86, and #H puts the same text
// into the Python name, ReadOnlyListPlacer_62BB5C86. A hash added here must also be added to the
// array in add_placers, or its type is never readied or put into the module. As sq_length is set,
// PySequence_GetItem adds the length to a negative index before sq_item sees it (length 3, index
// -1 becomes 2), while mp_subscript receives the key as given.
ZORVIK_RO_LIST_PLACER(62BB5C86)
ZORVIK_RO_LIST_PLACER(D47525FD)
ZORVIK_RO_LIST_PLACER(3904285E)
ZORVIK_RO_LIST_PLACER(A7B36481)
ZORVIK_RO_LIST_PLACER(10D4F22B)
ZORVIK_RO_LIST_PLACER(63B332B2)
ZORVIK_RO_LIST_PLACER(864EEFBD)
ZORVIK_RO_LIST_PLACER(BCCDDA91)

// The node map pattern: a read-only collection without item access.
const PyHostState& node_map_state() {
  // Lists one validity query for each function set that the type draws on, here the collection and
  // the iterable. The list placers name three because they use the list functions as well. Being a
  // local static, the state is built on the first call and reused afterwards.
  static const PyHostState state = fn_build_aggregate_host_state(
      {&wrpPygn_bltp_E66332DD_irocol_is_not_valid, &wrpPygn_bltp_E66332DD_iterable_is_not_valid});
  return state;
}

// sq_item is left out and the type gets no mapping table, so nothing here backs obj[i]; elements
// are reached through tp_iter. Because of the missing sq_item, this table alone doesn't make
// PySequence_Check accept an instance, although len(), +, * and the in operator have their slots.
PySequenceMethods node_map_sequence = {
    .sq_length = wrpPygn_bltp_E66332DD_irocol_sq_length,
    .sq_concat = wrpPygn_bltp_E66332DD_irocol_sq_concat,
    .sq_repeat = wrpPygn_bltp_E66332DD_irocol_sq_repeat,
    .sq_contains = wrpPygn_bltp_E66332DD_irocol_sq_contains,
};

// Has no index entry, unlike the list placers, in keeping with the lack of access by position. The
// names contains and copy are ordinary methods; the in operator goes through sq_contains instead.
PyMethodDef node_map_methods[] = {
    {"count", wrpPygn_bltp_E66332DD_irocol_count, METH_O, nullptr},
    {"copy", wrpPygn_bltp_E66332DD_irocol_copy, METH_NOARGS, nullptr},
    {"contains", wrpPygn_bltp_E66332DD_irocol_contains, METH_O, nullptr},
    {nullptr, nullptr, 0, nullptr},
};

// The null setter makes length read-only: assigning to it raises AttributeError.
PyGetSetDef node_map_getset[] = {
    {const_cast<char*>("length"), wrpPygn_bltp_E66332DD_irocol_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// Keeps pointers to the tables above, not copies, so they need static storage for as long as the
// type is in use. tp_new takes the address of node_map_state, so the queries run when the gate
// first asks for the state and not when the type is defined.
PyTypeObject node_map_type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.NodeMapPlacer_E66332DD",
    .slots = kPyWrpObjectSlots,
    .tp_as_sequence = &node_map_sequence,
    .tp_iter = wrpPygn_bltp_E66332DD_iterable_iter,
    .tp_methods = node_map_methods,
    .tp_getset = node_map_getset,
    .tp_new = fn_gated_tp_new<&node_map_state>,
});

int add_placers(PyObject* module) {
  // The element type and the count are deduced, so a type is added by putting its address in the
  // list. The types are handled in this order, and the first failure ends the loop with the later
  // ones left unready.
  const std::array types{&placer_type_62BB5C86, &placer_type_D47525FD, &placer_type_3904285E,
                         &placer_type_A7B36481, &placer_type_10D4F22B, &placer_type_63B332B2,
                         &placer_type_864EEFBD, &placer_type_BCCDDA91, &node_map_type};
  for (PyTypeObject* type : types) {
    // PyType_Ready has to come first, since it creates the type's dict and fills the inherited
    // slots; the mark attribute is set on the finished type. Only a type that passes both steps is
    // put into the module.
    if (PyType_Ready(type) < 0 || !fn_set_obj_type_host_markattr(type)) return -1;
    // The module attribute is the part of tp_name after the last dot:
    // "zorvik.gis._testtypes.NodeMapPlacer_E66332DD" gives "NodeMapPlacer_E66332DD". Every tp_name
    // in the list must therefore contain a dot, or strrchr would return null.
    // PyModule_AddObjectRef takes its own reference and doesn't steal one, so there is nothing to
    // give back when it fails.
    if (PyModule_AddObjectRef(module, std::strrchr(type->tp_name, '.') + 1, reinterpret_cast<PyObject*>(type)) < 0)
      return -1;
  }
  return 0;
}

// Constructed during static initialization. This is the only use of add_placers, so without this
// object none of the placer types would reach the module.
testing::InitRegistrar registrar(add_placers);

}  // namespace
