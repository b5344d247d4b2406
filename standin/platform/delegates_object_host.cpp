// Delegates of Zorvik.WrpGen.Interop.ObjectHost.
#include "standin/platform/standin_api.h"

#include <cstdint>
#include <type_traits>

namespace {

constexpr const char* kType = "Zorvik.WrpGen.Interop.ObjectHost";

// ToString(): the object's text; an empty text stands for the type name, as .NET's default does.
int32_t to_string_of(const char* member, zorvik::ClrHandle handle, zorvik::PyObjectPtr* result) {
  STANDIN_ENTER(kType, member, 0);
  standin::Object* obj = standin::require(handle);
  // Every failure path returns 0 and leaves *result unwritten; it is set only together with a
  // result of 1.
  if (!obj || !result) return 0;
  // Objects of this type stand for a ToString() override that returns null: no text, no exception.
  if (obj->type_name == "Zorvik.Gis.TestNullText") return 0;
  zorvik::PyObjectPtr str = standin::make_py_str(obj->text.empty() ? obj->type_name : obj->text);
  if (!str) return 0;
  *result = str;
  return 1;
}

// The class and struct entry points share one body and differ only in the member name they pass
// on, which STANDIN_ENTER receives. The hash, equality and type pairs below follow the same
// pattern.
int32_t to_string_of_obj(zorvik::ClrHandle handle, zorvik::PyObjectPtr* result) {
  return to_string_of("ToStringOfObj", handle, result);
}

int32_t to_string_of_stc(zorvik::ClrHandle handle, zorvik::PyObjectPtr* result) {
  return to_string_of("ToStringOfStc", handle, result);
}

int32_t hash_of(const char* member, zorvik::ClrHandle handle) {
  STANDIN_ENTER(kType, member, -1);
  standin::Object* obj = standin::require(handle);
  if (!obj) return -1;
  // A hash set on the object wins and is returned unchanged, without the mask used below.
  if (obj->has_hash) return obj->hash;
  auto bits = reinterpret_cast<uintptr_t>(handle);
  // Falls back to the handle's address: the low 4 bits are dropped, the bits from 36 up are folded
  // in, and the mask keeps the result non-negative, so it cannot equal the failure value -1.
  // Handle 0x7F0000001230 gives 0x123 ^ 0x7F0 = 0x6D3 in the low 32 bits. The shift by 36 presumes
  // a 64-bit uintptr_t.
  return static_cast<int32_t>(static_cast<uint32_t>((bits >> 4) ^ (bits >> 36)) & 0x7fffffff);
}

int32_t get_hash_of_obj(zorvik::ClrHandle handle) { return hash_of("GetHashOfObj", handle); }
int32_t get_hash_of_stc(zorvik::ClrHandle handle) { return hash_of("GetHashOfStc", handle); }

// other: kind 0 with a class handle (null for None) or kind 1 with a struct handle. Equal when the
// same handle, or the same type name, text and value; null is never equal.
bool equals_of(const char* member, zorvik::ClrHandle handle, const zorvik::VariantArg* other) {
  STANDIN_ENTER(kType, member, false);
  standin::Object* obj = standin::require(handle);
  if (!obj || !other || !other->value) return false;
  // Only kinds 0 and 1 hold a handle in value, so other records are turned away before require()
  // would take theirs for one.
  if (other->kind != 0 && other->kind != 1) return false;
  if (other->value == handle) return true;
  standin::Object* rhs = standin::require(other->value);
  if (!rhs) return false;
  // The kind is not compared, nor are other fields such as bytes and hash.
  return obj->type_name == rhs->type_name && obj->text == rhs->text && obj->value == rhs->value;
}

bool is_equals_of_obj(zorvik::ClrHandle handle, const zorvik::VariantArg* other) {
  return equals_of("IsEqualsOfObj", handle, other);
}

bool is_equals_of_stc(zorvik::ClrHandle handle, const zorvik::VariantArg* other) {
  return equals_of("IsEqualsOfStc", handle, other);
}

// type: kind 0 with the handle of a System.Type object (its text is the type's full name).
bool is_type_of(zorvik::ClrHandle handle, const zorvik::VariantArg* type) {
  STANDIN_ENTER(kType, "IsTypeOf", false);
  standin::Object* obj = standin::require(handle);
  if (!obj || !type || !type->value) return false;
  standin::Object* t = standin::require(type->value);
  // Matches through is_assignable() on the name in the type object's text, so it takes the objects
  // made by get_type() and by the stream's btp_TypeOf.
  return t && standin::is_assignable(*obj, t->text);
}

int32_t obj_get_type_name(const zorvik::VariantArg* value, std::u16string** result) {
  STANDIN_ENTER(kType, "GetTypeName", 0);
  if (!value || !value->value || !result) return 0;
  standin::Object* obj = standin::require(value->value);
  if (!obj) return 0;
  *result = standin::make_u16(obj->type_name);
  // A null from make_u16() is passed on as failure, so a result of 1 guarantees a non-null string.
  return *result ? 1 : 0;
}

// Builds a new System.Type object on each call, so two calls for one object return separate
// handles. Its text is the run-time type name, the form is_type_of() expects.
int32_t get_type(const char* member, zorvik::ClrHandle handle, zorvik::ClrHandle* result) {
  STANDIN_ENTER(kType, member, 0);
  standin::Object* obj = standin::require(handle);
  if (!obj || !result) return 0;
  standin::Object type;
  type.type_name = "System.Type";
  type.assignable = {"System.Reflection.MemberInfo"};
  type.text = obj->type_name;
  *result = standin::new_handle(std::move(type));
  return 1;
}

int32_t get_obj_type(zorvik::ClrHandle handle, zorvik::ClrHandle* result) {
  return get_type("GetObjType", handle, result);
}
int32_t get_stc_type(zorvik::ClrHandle handle, zorvik::ClrHandle* result) {
  return get_type("GetStcType", handle, result);
}

void dispose(zorvik::ClrHandle handle) {
  STANDIN_ENTER(kType, "Dispose");
  // The mark is set on the handle, not in the object's fields. The stream delegates ask for it by
  // handle as well and then treat the stream as closed.
  if (standin::require(handle)) standin::mark_disposed(handle);
}

// These checks stop the build when a signature drifts from the function pointer type declared for
// it. Of each class and struct pair only the class form is checked, so change the struct form
// along with it.
static_assert(std::is_same_v<decltype(&to_string_of_obj), zorvik::DlgToStringOf>);
static_assert(std::is_same_v<decltype(&get_hash_of_obj), zorvik::DlgGetHashOf>);
static_assert(std::is_same_v<decltype(&is_equals_of_obj), zorvik::DlgIsEqualsOf>);
static_assert(std::is_same_v<decltype(&is_type_of), zorvik::DlgIsTypeOf>);
static_assert(std::is_same_v<decltype(&obj_get_type_name), zorvik::DlgObjGetTypeName>);
static_assert(std::is_same_v<decltype(&get_obj_type), zorvik::DlgGetType>);
static_assert(std::is_same_v<decltype(&dispose), zorvik::DlgDispose>);

}  // namespace

// The member strings are the names the functions pass to STANDIN_ENTER; keep both the same when
// renaming one.
STANDIN_DELEGATE(kType, "ToStringOfObj", &to_string_of_obj);
STANDIN_DELEGATE(kType, "ToStringOfStc", &to_string_of_stc);
STANDIN_DELEGATE(kType, "GetHashOfObj", &get_hash_of_obj);
STANDIN_DELEGATE(kType, "GetHashOfStc", &get_hash_of_stc);
STANDIN_DELEGATE(kType, "IsEqualsOfObj", &is_equals_of_obj);
STANDIN_DELEGATE(kType, "IsEqualsOfStc", &is_equals_of_stc);
STANDIN_DELEGATE(kType, "IsTypeOf", &is_type_of);
STANDIN_DELEGATE(kType, "GetTypeName", &obj_get_type_name);
STANDIN_DELEGATE(kType, "GetObjType", &get_obj_type);
STANDIN_DELEGATE(kType, "GetStcType", &get_stc_type);
STANDIN_DELEGATE(kType, "Dispose", &dispose);
