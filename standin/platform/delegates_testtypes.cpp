// Delegates of the test-only wrapper types of zorvik.gis._testtypes (tests/support/testtypes_core.cpp,
// testtypes_indexer.cpp). Each test class host binds "btp_IsAssignable"; the host of TestBroken has
// no delegates at all. The support type fills result records the way generated delegates do.
#include "standin/platform/generic_standin.h"
#include "standin/platform/standin_api.h"

namespace {

#define TEST_HOST(short_name, hash) "WrpNs_Zorvik.WrpNs_Gis." short_name "_" hash

// btp_IsAssignable(other): whether the object behind the record is assignable to the class.
template <const char* Type, const char* ClrName>
int32_t is_assignable(const zorvik::VariantArg* other) {
  STANDIN_ENTER(Type, "btp_IsAssignable", 0);
  if (!other || !other->value) return 0;
  standin::Object* obj = standin::require(other->value);
  return obj && standin::is_assignable(*obj, ClrName) ? 1 : 0;
}

constexpr char kBaseHost[] = TEST_HOST("TestBase", "7E570001");
constexpr char kBaseName[] = "Zorvik.Gis.TestBase";
constexpr char kDerivedHost[] = TEST_HOST("TestDeri", "7E570002");
constexpr char kDerivedName[] = "Zorvik.Gis.TestDerived";
constexpr char kOtherHost[] = TEST_HOST("TestOthe", "7E570003");
constexpr char kOtherName[] = "Zorvik.Gis.TestOther";
constexpr char kIfcHost[] = TEST_HOST("ITestIfc", "7E570004");
constexpr char kIfcName[] = "Zorvik.Gis.ITestIfc";
constexpr char kValueHost[] = TEST_HOST("TestValu", "7E570005");
constexpr char kValueName[] = "Zorvik.Gis.TestValue";
constexpr char kBrokenChildHost[] = TEST_HOST("TestBrok", "7E570007");
constexpr char kBrokenChildName[] = "Zorvik.Gis.TestBrokenChild";
constexpr char kGenericHost[] = TEST_HOST("TestGene", "7E570008");
constexpr char kGenericName[] = "Zorvik.Gis.TestGeneric";

constexpr const char* kSupport = TEST_HOST("TestSupp", "7E57C0DE");

// FillCollectionResult(handle, kind, held, out): kind 2 hands back the Python object `held`,
// every other kind the handle with its run-time type key.
void fill_collection_result(zorvik::ClrHandle handle, int32_t kind, void* held, zorvik::PyCollectionArg* out) {
  STANDIN_ENTER(kSupport, "FillCollectionResult");
  out->kind = kind;
  out->type_key = 0;
  if (kind == 2) {
    out->handle = held;
    return;
  }
  out->handle = handle;
  if (handle) {
    standin::Object* obj = standin::require(handle);
    if (obj) out->type_key = obj->type_key;
  }
}

// FillObjectResult(handle, out): an interface-typed result.
void fill_object_result(zorvik::ClrHandle handle, zorvik::PyObjectOutArg* out) {
  STANDIN_ENTER(kSupport, "FillObjectResult");
  out->handle = handle;
  out->type_key = 0;
  if (handle) {
    standin::Object* obj = standin::require(handle);
    if (obj) out->type_key = obj->type_key;
  }
}

// ---- unbounded indexers (testtypes_indexer.cpp) ----
// Over a stand-in collection (its children are the elements), as a .NET indexer without a count:
// the checked reads and writes answer status 2 outside [0, count); the NoCheck forms report
// ArgumentOutOfRangeException there. Every call appends "Type.Member(args)" to the argument log.
// The reads report "<Member>.afterwrite" throws and index failures (standin_set_fail_index) after
// writing their element; "btp_SqSetItemNoChek" reports an index failure instead of writing.
// "btp_MpSetItemsInfinite" declines (0) unless accepted through standin_set_bulk(type, "MpSetItems").

namespace idx {

using standin::Object;
using namespace standin::generic;

constexpr char kItemHost[] = TEST_HOST("TestIdxI", "7E57000A");
constexpr char kItemName[] = "Zorvik.Gis.TestIdxItem";
constexpr char kClassHost[] = TEST_HOST("TestInde", "7E57000B");
constexpr char kIfcHost[] = TEST_HOST("TestIfcI", "7E57000C");
constexpr char kDblHost[] = TEST_HOST("TestDblI", "7E57000D");

// btp_IsAssignable(handle) of a class host.
template <const char* Type, const char* ClrName>
int32_t is_assignable(void* handle) {
  STANDIN_ENTER(Type, "btp_IsAssignable", 0);
  if (!handle) return 0;
  Object* obj = standin::require(handle);
  return obj && standin::is_assignable(*obj, ClrName) ? 1 : 0;
}

template <const char* T, class El>
int32_t get_item(void* h, int32_t i, typename El::Out* out) {
  log_call<T>("btp_SqGetItem", i);
  STANDIN_ENTER(T, "btp_SqGetItem", -1);
  Object* c = standin::require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) return 2;
  El::write(child_at(*c, i), out);
  return failed_after_write(T, "btp_SqGetItem.afterwrite", i) ? -1 : 0;
}

template <const char* T, class El>
typename El::NC get_item_no_check(void* h, int32_t i) {
  log_call<T>("btp_SqGetItemNoCheck", i);
  STANDIN_ENTER(T, "btp_SqGetItemNoCheck", El::kNcFail);
  Object* c = standin::require(h);
  if (!c) return El::kNcFail;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return El::kNcFail;
  }
  typename El::NC value = El::value(child_at(*c, i));
  failed_after_write(T, "btp_SqGetItemNoCheck.afterwrite", i);  // the element goes back with the exception
  return value;
}

template <const char* T>
void get_item_no_check_into(void* h, int32_t i, zorvik::PyObjectOutArg* out) {
  log_call<T>("btp_SqGetItemNoCheck", i);
  STANDIN_ENTER(T, "btp_SqGetItemNoCheck");
  Object* c = standin::require(h);
  if (!c) return;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return;
  }
  ElInterface::write(child_at(*c, i), out);
  failed_after_write(T, "btp_SqGetItemNoCheck.afterwrite", i);
}

template <const char* T>
int32_t set_item(void* h, int32_t i, void* v) {
  log_call<T>("btp_SqSetItem", i, ElClass::describe(v));
  STANDIN_ENTER(T, "btp_SqSetItem", -1);
  Object* c = standin::require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) return 2;
  void* child = nullptr;
  if (!store<ElClass>(v, &child)) return -1;
  replace_child(*c, i, child);
  return 0;
}

template <const char* T>
void set_item_no_check(void* h, int32_t i, void* v) {
  log_call<T>("btp_SqSetItemNoChek", i, ElClass::describe(v));
  STANDIN_ENTER(T, "btp_SqSetItemNoChek");
  Object* c = standin::require(h);
  if (!c) return;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return;
  }
  if (standin::injected_index_failure(T, i)) return;
  void* child = nullptr;
  if (!store<ElClass>(v, &child)) return;
  replace_child(*c, i, child);
}

template <const char* T>
int32_t set_items(void* h, zorvik::VariantArg* src, int32_t start, int32_t count, int32_t step) {
  log_call<T>("btp_MpSetItemsInfinite", describe_record(src), start, count, step);
  STANDIN_ENTER(T, "btp_MpSetItemsInfinite", -1);
  if (!standin::bulk_accepted(T, "MpSetItems")) return 0;
  return assign_children(standin::require(h), src, start, count, step);
}

}  // namespace idx

}  // namespace

STANDIN_DELEGATE(idx::kItemHost, "btp_IsAssignable", (&idx::is_assignable<idx::kItemHost, idx::kItemName>));
STANDIN_DELEGATE(idx::kClassHost, "btp_SqGetItem", (&idx::get_item<idx::kClassHost, standin::generic::ElClass>));
STANDIN_DELEGATE(idx::kClassHost, "btp_SqGetItemNoCheck",
                 (&idx::get_item_no_check<idx::kClassHost, standin::generic::ElClass>));
STANDIN_DELEGATE(idx::kClassHost, "btp_SqSetItem", &idx::set_item<idx::kClassHost>);
STANDIN_DELEGATE(idx::kClassHost, "btp_SqSetItemNoChek", &idx::set_item_no_check<idx::kClassHost>);
STANDIN_DELEGATE(idx::kClassHost, "btp_MpSetItemsInfinite", &idx::set_items<idx::kClassHost>);
STANDIN_DELEGATE(idx::kIfcHost, "btp_SqGetItem", (&idx::get_item<idx::kIfcHost, standin::generic::ElInterface>));
STANDIN_DELEGATE(idx::kIfcHost, "btp_SqGetItemNoCheck", &idx::get_item_no_check_into<idx::kIfcHost>);
STANDIN_DELEGATE(idx::kDblHost, "btp_SqGetItem", (&idx::get_item<idx::kDblHost, standin::generic::ElDouble>));
STANDIN_DELEGATE(idx::kDblHost, "btp_SqGetItemNoCheck",
                 (&idx::get_item_no_check<idx::kDblHost, standin::generic::ElDouble>));
STANDIN_DELEGATE(kBaseHost, "btp_IsAssignable", (&is_assignable<kBaseHost, kBaseName>));
STANDIN_DELEGATE(kDerivedHost, "btp_IsAssignable", (&is_assignable<kDerivedHost, kDerivedName>));
STANDIN_DELEGATE(kOtherHost, "btp_IsAssignable", (&is_assignable<kOtherHost, kOtherName>));
STANDIN_DELEGATE(kIfcHost, "btp_IsAssignable", (&is_assignable<kIfcHost, kIfcName>));
STANDIN_DELEGATE(kValueHost, "btp_IsAssignable", (&is_assignable<kValueHost, kValueName>));
STANDIN_DELEGATE(kBrokenChildHost, "btp_IsAssignable", (&is_assignable<kBrokenChildHost, kBrokenChildName>));
STANDIN_DELEGATE(kGenericHost, "btp_IsAssignable", (&is_assignable<kGenericHost, kGenericName>));
STANDIN_DELEGATE(kSupport, "FillCollectionResult", &fill_collection_result);
STANDIN_DELEGATE(kSupport, "FillObjectResult", &fill_object_result);
