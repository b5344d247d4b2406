// Test-only wrapper types of zorvik.gis._testtypes with an unbounded indexer
// (core/families/unbounded_indexer.h), over stand-in collections (standin/platform/delegates_testtypes.cpp):
//
//   TestIdxItem         the element class ("Zorvik.Gis.TestIdxItem"; its host binds btp_IsAssignable)
//   TestIndexer         class elements, read and assignment (all five indexer delegates)
//   TestRoIndexer       class elements, read-only, over TestIndexer's host
//   TestIfcIndexer      interface elements (declared TestIdxItem), read-only
//   TestDblIndexer      double elements, read-only
//
// None has a constructor, a length or an iteration slot; an instance is made with
// gn_wrap(type, handle) from a collection of gn_new_collection.
#include <Python.h>

#include <cstdint>
#include <type_traits>

#include "core/families/delegate_host.h"
#include "core/families/generic_elements.h"
#include "core/families/generic_host.h"
#include "core/families/type_object.h"
#include "core/families/unbounded_indexer.h"
#include "core/py/errors.h"
#include "tests/support/testtypes.h"

using namespace zorvik;

namespace {

// The pieces are joined by adjacent string literal concatenation, so both arguments must be
// literals, not variables. ZORVIK_TEST_HOST("TestIdxI", "7E57000A") becomes
// "WrpNs_Zorvik.WrpNs_Gis.TestIdxI_7E57000A".
#define ZORVIK_TEST_HOST(short_name, hash) "WrpNs_Zorvik.WrpNs_Gis." short_name "_" hash

struct dsc_item {
  static constexpr const char* interop = ZORVIK_TEST_HOST("TestIdxI", "7E57000A");
  static constexpr const char* names[] = {"btp_IsAssignable"};
};
// Serves both ClassIdx and RoIdx. The setter names matter to ClassIdx alone, because the read-only
// tables below fill no assignment slot.
struct dsc_indexer {
  static constexpr const char* interop = ZORVIK_TEST_HOST("TestInde", "7E57000B");
  static constexpr const char* names[] = {"btp_SqGetItem", "btp_SqGetItemNoCheck", "btp_SqSetItem",
                                          "btp_SqSetItemNoChek", "btp_MpSetItemsInfinite"};
};
struct dsc_ifc_indexer {
  static constexpr const char* interop = ZORVIK_TEST_HOST("TestIfcI", "7E57000C");
  static constexpr const char* names[] = {"btp_SqGetItem", "btp_SqGetItemNoCheck"};
};
struct dsc_dbl_indexer {
  static constexpr const char* interop = ZORVIK_TEST_HOST("TestDblI", "7E57000D");
  static constexpr const char* names[] = {"btp_SqGetItem", "btp_SqGetItemNoCheck"};
};

using ItemHost = PyWrpNamedHost<dsc_item>;
using IndexerHost = PyWrpNamedHost<dsc_indexer>;
using IfcIndexerHost = PyWrpNamedHost<dsc_ifc_indexer>;
using DblIndexerHost = PyWrpNamedHost<dsc_dbl_indexer>;

// Built on the first call and then reused: each Host has its own static, and C++ makes its
// initialization thread-safe. The types take this function's address as a template argument, not
// the state itself, so naming a host here doesn't query it at load time. TestIndexer and
// TestRoIndexer share own_state<IndexerHost>.
template <class Host>
const PyHostState& own_state() {
  static const PyHostState state = fn_build_aggregate_host_state({&fn_host_is_not_valid<Host>});
  return state;
}

// A named array because a string literal can't be a template argument, and kItemConvert takes the
// name as one.
constexpr char kItemName[] = "TestIdxItem";

// Declaration only: the converters below need the type's address as a template argument before the
// type can be defined with its slots.
extern PyTypeObject TestIdxItem_Type;

using ItemResult = decltype(&fn_conv_clr_to_py_declared<&TestIdxItem_Type>);
constexpr ItemResult kItemResult = &fn_conv_clr_to_py_declared<&TestIdxItem_Type>;
// Ties an assigned element to the item type, and to the host and state of that type, not to those
// of the indexer. Assignment through ClassIdx therefore also depends on ItemHost.
constexpr auto kItemConvert = &fn_conv_py_to_clr_class<&TestIdxItem_Type, ItemHost, &own_state<ItemHost>, kItemName>;

using ClassIdx = PyWrpUnboundedIndexer<IndexerHost, PyWrpIdxClass<kItemResult, kItemConvert>>;
using RoIdx = PyWrpUnboundedIndexer<IndexerHost, PyWrpIdxClassRead<kItemResult>>;
using IfcIdx =
    PyWrpUnboundedIndexer<IfcIndexerHost, PyWrpIdxInterface<&fn_conv_clr_to_py_interface<&TestIdxItem_Type>>>;
using DblIdx = PyWrpUnboundedIndexer<DblIndexerHost, PyWrpIdxDouble>;

// These checks pin the delegate signatures that the template derives from each element policy, so
// a change there stops the build instead of calling through a wrong function pointer. The checked
// getter returns an int32_t and hands the element out through its last parameter; the unchecked
// one returns the element directly.
static_assert(std::is_same_v<ClassIdx::GetItemSig, int32_t(void*, int32_t, void**)>);
static_assert(std::is_same_v<ClassIdx::GetItemNoCheckSig, void*(void*, int32_t)>);
static_assert(std::is_same_v<ClassIdx::SetItemSig, int32_t(void*, int32_t, void*)>);
static_assert(std::is_same_v<ClassIdx::SetItemNoCheckSig, void(void*, int32_t, void*)>);
static_assert(std::is_same_v<ClassIdx::SetItemsSig, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)>);
// Both use IndexerHost, so the same delegate has to fit both templates.
static_assert(std::is_same_v<RoIdx::GetItemSig, ClassIdx::GetItemSig>);
// Interface elements travel through a PyObjectOutArg in both forms, which is why the unchecked
// getter returns void here, unlike for class and double elements.
static_assert(std::is_same_v<IfcIdx::GetItemSig, int32_t(void*, int32_t, PyObjectOutArg*)>);
static_assert(std::is_same_v<IfcIdx::GetItemNoCheckSig, void(void*, int32_t, PyObjectOutArg*)>);
static_assert(std::is_same_v<DblIdx::GetItemSig, int32_t(void*, int32_t, double*)>);
static_assert(std::is_same_v<DblIdx::GetItemNoCheckSig, double(void*, int32_t)>);

// Python's obj[i] tries mp_subscript first; sq_item serves C callers such as PySequence_GetItem.
// With no sq_length in the table, PySequence_GetItem can't add a length to a negative index, so -1
// reaches sq_item as -1.
PySequenceMethods indexer_sequence = {.sq_item = ClassIdx::sq_item, .sq_ass_item = ClassIdx::sq_ass_item};
PyMappingMethods indexer_mapping = {.mp_subscript = ClassIdx::mp_subscript,
                                    .mp_ass_subscript = ClassIdx::mp_ass_subscript};
// The assignment slots stay null in this and the following read-only tables.
PySequenceMethods ro_sequence = {.sq_item = RoIdx::sq_item};
PyMappingMethods ro_mapping = {.mp_subscript = RoIdx::mp_subscript};
PySequenceMethods ifc_sequence = {.sq_item = IfcIdx::sq_item};
PyMappingMethods ifc_mapping = {.mp_subscript = IfcIdx::mp_subscript};
PySequenceMethods dbl_sequence = {.sq_item = DblIdx::sq_item};
PyMappingMethods dbl_mapping = {.mp_subscript = DblIdx::mp_subscript};

// Shared by all five types. The null entry ends the table, and PyType_Ready reads up to it.
PyMethodDef object_methods[] = {kPyWrpGetTypeMethod, {nullptr, nullptr, 0, nullptr}};

// constinit makes the build fail unless the type is a compile-time constant, so it is complete
// before any dynamic initializer, such as the registrar below, can run.
constinit PyTypeObject TestIdxItem_Type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.TestIdxItem",
    .slots = kPyWrpObjectSlots,
    .tp_methods = object_methods,
    .tp_new = fn_gated_tp_new<&own_state<ItemHost>>,
});

constinit PyTypeObject TestIndexer_Type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.TestIndexer",
    .slots = kPyWrpObjectSlots,
    .tp_as_sequence = &indexer_sequence,
    .tp_as_mapping = &indexer_mapping,
    .tp_methods = object_methods,
    .tp_new = fn_gated_tp_new<&own_state<IndexerHost>>,
});

// Differs from TestIndexer in its tables only; the gate on tp_new uses the same state.
constinit PyTypeObject TestRoIndexer_Type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.TestRoIndexer",
    .slots = kPyWrpObjectSlots,
    .tp_as_sequence = &ro_sequence,
    .tp_as_mapping = &ro_mapping,
    .tp_methods = object_methods,
    .tp_new = fn_gated_tp_new<&own_state<IndexerHost>>,
});

constinit PyTypeObject TestIfcIndexer_Type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.TestIfcIndexer",
    .slots = kPyWrpObjectSlots,
    .tp_as_sequence = &ifc_sequence,
    .tp_as_mapping = &ifc_mapping,
    .tp_methods = object_methods,
    .tp_new = fn_gated_tp_new<&own_state<IfcIndexerHost>>,
});

constinit PyTypeObject TestDblIndexer_Type = fn_wrapper_type({
    .tp_name = "zorvik.gis._testtypes.TestDblIndexer",
    .slots = kPyWrpObjectSlots,
    .tp_as_sequence = &dbl_sequence,
    .tp_as_mapping = &dbl_mapping,
    .tp_methods = object_methods,
    .tp_new = fn_gated_tp_new<&own_state<DblIndexerHost>>,
});

// Stops with -1 at the first type that can't be added, so the later ones are not tried.
int add_indexer_types(PyObject* module) {
  if (PyShModule_AddType(module, &TestIdxItem_Type, "TestIdxItem") < 0) return -1;
  if (PyShModule_AddType(module, &TestIndexer_Type, "TestIndexer") < 0) return -1;
  if (PyShModule_AddType(module, &TestRoIndexer_Type, "TestRoIndexer") < 0) return -1;
  if (PyShModule_AddType(module, &TestIfcIndexer_Type, "TestIfcIndexer") < 0) return -1;
  if (PyShModule_AddType(module, &TestDblIndexer_Type, "TestDblIndexer") < 0) return -1;
  return 0;
}

testing::InitRegistrar registrar(add_indexer_types);

}  // namespace
