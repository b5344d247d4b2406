// Delegates of the test-only wrapper types of zorvik.gis._testtypes (tests/support/testtypes_core.cpp).
// Each test class host binds "btp_IsAssignable"; the host of TestBroken has no delegates at all.
// The support type fills result records the way generated delegates do.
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

}  // namespace

STANDIN_DELEGATE(kBaseHost, "btp_IsAssignable", (&is_assignable<kBaseHost, kBaseName>));
STANDIN_DELEGATE(kDerivedHost, "btp_IsAssignable", (&is_assignable<kDerivedHost, kDerivedName>));
STANDIN_DELEGATE(kOtherHost, "btp_IsAssignable", (&is_assignable<kOtherHost, kOtherName>));
STANDIN_DELEGATE(kIfcHost, "btp_IsAssignable", (&is_assignable<kIfcHost, kIfcName>));
STANDIN_DELEGATE(kValueHost, "btp_IsAssignable", (&is_assignable<kValueHost, kValueName>));
STANDIN_DELEGATE(kBrokenChildHost, "btp_IsAssignable", (&is_assignable<kBrokenChildHost, kBrokenChildName>));
STANDIN_DELEGATE(kGenericHost, "btp_IsAssignable", (&is_assignable<kGenericHost, kGenericName>));
STANDIN_DELEGATE(kSupport, "FillCollectionResult", &fill_collection_result);
STANDIN_DELEGATE(kSupport, "FillObjectResult", &fill_object_result);
