// Scripted stand-ins of the member delegates of the class hosts: constructors "ctor_NNN_<C>",
// methods "call_NNN_<M>", properties "get_<P>" / "set_<P>" and static fields "getsa_<P>"; also
// the indexer delegates over an object's children and the built-ins of the enumerations. Each is a
// template over the delegate's C signature (as tools/model.py derives it) that the generated
// delegate source (tools/emit_standin.py) instantiates per delegate.
//
// A member delegate
//   - starts with STANDIN_ENTER (call log entry, injected throws, missing delegates as always);
//   - appends "Type.Member(args)" to the argument log (forms in standin_control.h);
//   - answers what standin_set_script gave for (type, member), else its default: a constructor a
//     new object of the type's own .NET full name, a getter the value the setter of the same
//     property last stored for the same object, everything else 0, None or a null handle;
//   - setters store their value for that getter (flat: an object is kept without its children);
//     a Python object in a collection or stream record they keep as itself (keep_python), and
//     the getter answers that very object;
//   - "keep" and "kept" scripts keep the Python object of an argument on the object a member
//     makes (or on its own) and answer it (standin_control.h);
//   - with a scripted after-write throw, reports it once the answer is written and returned.
// The handles and Python objects it returns are new and owned by the caller.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "standin/platform/generic_standin.h"

namespace standin::member {

// The C types of the delegate signatures, spelled as tools/model.py spells them.
namespace ctypes {
using zorvik::ClrDateTimePair;
using zorvik::ClrGuid;
using zorvik::PyBytesArg;
using zorvik::PyCollectionArg;
using zorvik::PyObjectOutArg;
using zorvik::PyStringArg;
using zorvik::ShlColorObject;
using zorvik::ShlPointFObject;
using zorvik::VariantArg;
using PyObject = ::_object;  // a Python object, opaque here
}  // namespace ctypes
using namespace ctypes;

// What the generated source says of one member delegate.
struct Member {
  const char* type;        // interop type name: the key of scripts, throws and log entries
  const char* name;        // delegate name
  const char* clr_name;    // .NET full name of the type (what a constructor makes by default)
  const char* assignable;  // base class and interface full names of those objects, each ended by ';'
  bool is_struct;          // the type is a value type
  // One letter per C argument: 'o' a record of an object-typed parameter, 'n' the has-value flag of
  // a nullable parameter, 'b' an out slot of a by-reference parameter (not logged; written as the
  // script of "<member>.out" says), 'x' the release slot of a by-reference handle (after all
  // parameters, in their order), 'r' an out record of the result, '.' any other argument.
  const char* forms;
};

// ---- values and answers ----

// Python: a Python object the stand-in keeps for an object (keep_python), answered as itself.
enum class Form : int32_t { Default, None, Int, UInt, Real, Bool, Text, Bytes, Object, Opaque, Python };

// A value as the stand-in holds it: an argument, a scripted answer, a stored property.
struct Value {
  Form form = Form::Default;
  int64_t number = 0;  // Int, UInt (the bits), Bool (0 or 1)
  double real = 0.0;   // Real
  std::string text;    // Text (UTF-8); Opaque: how the argument log shows it
  std::vector<uint8_t> bytes;
  Object object;                // Object: a flat copy (type, assignable names, struct, text, hash, value)
  std::vector<Value> children;  // Object: copied as the children of each new object (Object or None)
  int32_t record_kind = -1;     // the kind of the VariantArg it came from, or -1
  char letter = '.';            // an argument: its form letter (Member::forms)
  void* python = nullptr;       // a record holding a Python object (borrowed for the call); Python: the object
};

struct Answer {
  Value value;
  int32_t out_kind = 0;  // the kind of a PyCollectionArg result
  // keep: the member keeps the Python object of its argument `keep_arg` (in argument-log order,
  // -1 the first one holding a Python object) under `keep_slot` of the object it makes (a handle
  // result or out record), else of its own object. kept: it answers the object kept under
  // `kept_slot` of its own object (the scripted value while none is kept).
  std::string keep_slot;
  int32_t keep_arg = -1;
  std::string kept_slot;
  bool throw_after = false;
  std::string exception_type;
  std::string message;
};

// The answer scripted for (type, member); false when none is.
bool find_answer(const char* type, const char* member, Answer* out);
// The value the setter of `property` stored for the object `self` (storing Default stores none);
// false when none is.
void store_value(const char* type, const char* property, const void* self, Value value);
bool find_stored(const char* type, const char* property, const void* self, Value* out);

// Argument values. A record of an object-typed parameter holds None (0), a handle (1, 2) or a
// Python value (3 str, 5 bool, 6 int, 7 float are read through the read table; other kinds stay
// Opaque); any other record a handle (0, 1) or a Python object (Opaque).
Value value_of_handle(void* handle);
Value value_of_string(const PyStringArg* s);
Value value_of_bytes(const PyBytesArg* b);
Value value_of_record(const VariantArg* v, bool object_typed);
std::string format_value(const Value& v);

// Results built from a value (new handles, new references); a value that does not fit the result
// is a ledger fault that names the delegate `m`.
PyObject* make_object(const Value& v, const Member& m);
void* make_handle(const Value& v, const Member& m);
int64_t make_integer(const Value& v, const Member& m);
double make_real(const Value& v, const Member& m);
bool has_value(const Value& v);
// A new object of the type the member belongs to (the default of a constructor).
Value own_object(const Member& m);
void wrong_out(const Member& m);

// One C argument of a member delegate as the shared body reads it: its C type's kind and its value.
enum class ArgKind : uint8_t {
  Int,     // an integer or bool by value (`number`)
  UInt64,  // a 64-bit unsigned integer by value (`number` holds the bits)
  Real,    // a floating-point value (`real`)
  String,  // PyStringArg*
  Record,  // VariantArg*
  Bytes,   // PyBytesArg*
  Handle,  // void*
  Color,   // const ShlColorObject* (its 24 bytes)
  Guid,    // const ClrGuid* (its 16 bytes)
  // Pointers that out records and slots write through (`ptr`):
  DateTimeOut,    // ClrDateTimePair*: from an int (the ticks word, no offset) or 16 bytes (both words)
  GuidOut,        // ClrGuid*: from 16 bytes
  ColorOut,       // ShlColorObject*: from an int (the 32-bit ARGB word alone) or up to 24 bytes
  PointFOut,      // ShlPointFObject*: up to 16 bytes
  ObjectOut,      // PyObjectOutArg*
  CollectionOut,  // PyCollectionArg*
  HandleSlot,     // void**
  PyObjectSlot,   // PyObject**
  Bool, I8, I16, I32, I64, U8, U16, U32, U64, F32, F64,  // a pointer to that arithmetic type
  Other           // anything else (shown as "?", not written)
};

struct ArgSlot {
  ArgKind kind = ArgKind::Other;
  int64_t number = 0;
  double real = 0.0;
  void* ptr = nullptr;
};

template <typename V>
constexpr ArgKind arithmetic_slot() {
  static_assert(!std::is_same_v<V, wchar_t> && !std::is_same_v<V, char8_t> && !std::is_same_v<V, char16_t> &&
                    !std::is_same_v<V, char32_t>,
                "no slot of a character type");
  if constexpr (std::is_same_v<V, bool>) return ArgKind::Bool;
  else if constexpr (std::is_same_v<V, float>) return ArgKind::F32;
  else if constexpr (std::is_same_v<V, double>) return ArgKind::F64;
  else {
    static_assert(std::is_integral_v<V>, "no slot of this arithmetic type");
    constexpr size_t n = sizeof(V);
    if constexpr (std::is_signed_v<V>)
      return n == 1 ? ArgKind::I8 : n == 2 ? ArgKind::I16 : n == 4 ? ArgKind::I32 : ArgKind::I64;
    else
      return n == 1 ? ArgKind::U8 : n == 2 ? ArgKind::U16 : n == 4 ? ArgKind::U32 : ArgKind::U64;
  }
}

template <typename T>
ArgSlot slot_of(T arg) {
  using U = std::remove_cv_t<T>;
  ArgSlot s;
  if constexpr (std::is_integral_v<U>) {
    s.kind = std::is_unsigned_v<U> && sizeof(U) == 8 ? ArgKind::UInt64 : ArgKind::Int;
    s.number = static_cast<int64_t>(arg);
  } else if constexpr (std::is_floating_point_v<U>) {
    s.kind = ArgKind::Real;
    s.real = arg;
  } else if constexpr (std::is_pointer_v<U>) {
    using P = std::remove_pointer_t<U>;
    s.ptr = const_cast<void*>(static_cast<const void*>(arg));
    if constexpr (std::is_same_v<std::remove_cv_t<P>, PyStringArg>) s.kind = ArgKind::String;
    else if constexpr (std::is_same_v<std::remove_cv_t<P>, VariantArg>) s.kind = ArgKind::Record;
    else if constexpr (std::is_same_v<std::remove_cv_t<P>, PyBytesArg>) s.kind = ArgKind::Bytes;
    else if constexpr (std::is_same_v<U, void*>) s.kind = ArgKind::Handle;
    else if constexpr (std::is_same_v<U, const ClrGuid*>) s.kind = ArgKind::Guid;
    else if constexpr (std::is_same_v<U, ClrDateTimePair*>) s.kind = ArgKind::DateTimeOut;
    else if constexpr (std::is_same_v<U, ClrGuid*>) s.kind = ArgKind::GuidOut;
    else if constexpr (std::is_same_v<U, const ShlColorObject*>) s.kind = ArgKind::Color;
    else if constexpr (std::is_same_v<U, ShlColorObject*>) s.kind = ArgKind::ColorOut;
    else if constexpr (std::is_same_v<U, ShlPointFObject*>) s.kind = ArgKind::PointFOut;
    else if constexpr (std::is_same_v<U, PyObjectOutArg*>) s.kind = ArgKind::ObjectOut;
    else if constexpr (std::is_same_v<U, PyCollectionArg*>) s.kind = ArgKind::CollectionOut;
    else if constexpr (std::is_same_v<U, void**>) s.kind = ArgKind::HandleSlot;
    else if constexpr (std::is_same_v<U, PyObject**>) s.kind = ArgKind::PyObjectSlot;
    else if constexpr (std::is_arithmetic_v<P> && !std::is_const_v<P>) s.kind = arithmetic_slot<P>();
  }
  return s;
}

constexpr size_t length_of(const char* s) {
  size_t n = 0;
  while (s[n]) ++n;
  return n;
}

constexpr bool starts_with(const char* s, const char* prefix) {
  for (size_t i = 0; prefix[i]; ++i)
    if (s[i] != prefix[i]) return false;
  return true;
}

enum class Role { Ctor, Call, Get, Set, StaticGet };

constexpr Role role_of(const char* name) {
  return starts_with(name, "ctor_")    ? Role::Ctor
         : starts_with(name, "get_")   ? Role::Get
         : starts_with(name, "set_")   ? Role::Set
         : starts_with(name, "getsa_") ? Role::StaticGet
                                       : Role::Call;
}

// "Type.Member(a, b)": a has-value flag of 0 shows as null in place of the pair, of 1 as nothing.
std::string log_line(const Member& m, const std::vector<Value>& inputs);

// "Type.Member(a, b)": a has-value flag of 0 shows as null in place of the pair, of 1 as nothing.
std::string log_line(const Member& m, const std::vector<Value>& inputs);

// The form of a delegate's result and what the shared body made of it.
enum class ResultKind : uint8_t { None, Object, Handle, Real, Integer };
struct Produced {
  int64_t number = 0;
  double real = 0.0;
  void* ptr = nullptr;
};

template <typename R>
constexpr ResultKind result_kind() {
  if constexpr (std::is_void_v<R>) return ResultKind::None;
  else if constexpr (std::is_same_v<R, PyObject*>) return ResultKind::Object;
  else if constexpr (std::is_same_v<R, void*>) return ResultKind::Handle;
  else if constexpr (std::is_floating_point_v<R>) return ResultKind::Real;
  else {
    static_assert(std::is_integral_v<R>, "no scripted answer of this result type");
    return ResultKind::Integer;
  }
}

// The work of a member delegate once entered (member_standin.cpp): the argument log and a setter's
// store, the scripted answer or the role's default, the out records and by-reference slots, the
// result (into `out` as `result` says) and a scripted after-write throw. `self` is the first argument
// when it can be the object of a getter or setter, else null.
void run_scripted(const Member& m, Role role, bool by_ref, const void* self, const ArgSlot* args, size_t count,
                  ResultKind result, Produced* out);

// The first argument as the object of a getter or setter, or null when it cannot be one.
inline const void* self_of() { return nullptr; }
template <typename T, typename... A>
const void* self_of(T first, A...) {
  if constexpr (std::is_convertible_v<T, const void*>)
    return first;
  else
    return nullptr;
}
template <typename... A>
constexpr bool first_is_object() {
  if constexpr (sizeof...(A) > 0)
    return std::is_convertible_v<std::tuple_element_t<0, std::tuple<A...>>, const void*>;
  else
    return false;
}

// The body of every member delegate of one C signature: the delegate's description, its role and
// whether it has by-reference parameters come as arguments.
template <typename Sig>
struct ScriptedBody;

template <typename R, typename... A>
struct ScriptedBody<R(A...)> {
  static R call(const Member& m, Role role, bool by_ref, A... args) {
    if constexpr (std::is_void_v<R>)
      STANDIN_ENTER(m.type, m.name);
    else if constexpr (std::is_pointer_v<R>)
      STANDIN_ENTER(m.type, m.name, nullptr);
    else
      STANDIN_ENTER(m.type, m.name, R{});
    const std::array<ArgSlot, sizeof...(A)> slots{slot_of(args)...};
    Produced p;
    run_scripted(m, role, by_ref, self_of(args...), slots.data(), slots.size(), result_kind<R>(), &p);
    if constexpr (std::is_same_v<R, PyObject*>) return static_cast<PyObject*>(p.ptr);
    else if constexpr (std::is_same_v<R, void*>) return p.ptr;
    else if constexpr (std::is_floating_point_v<R>) return static_cast<R>(p.real);
    else if constexpr (!std::is_void_v<R>) return static_cast<R>(p.number);
  }
};

constexpr bool has_by_ref(const char* forms) {
  for (const char* f = forms; *f != '\0'; ++f)
    if (*f == 'b') return true;
  return false;
}

// A member delegate: checks its description against its signature and calls the body of the
// signature.
template <const Member* M, typename Sig>
struct Scripted;

template <const Member* M, typename R, typename... A>
struct Scripted<M, R(A...)> {
  static_assert(length_of(M->forms) == sizeof...(A), "one form letter per argument");
  static constexpr Role kRole = role_of(M->name);
  static constexpr bool kByRef = has_by_ref(M->forms);
  static_assert(kRole != Role::Get || first_is_object<A...>(), "a getter takes the object");
  static_assert(kRole != Role::Set || (sizeof...(A) >= 2 && first_is_object<A...>()),
                "a setter takes the object and the value");

  static R call(A... args) { return ScriptedBody<R(A...)>::call(*M, kRole, kByRef, args...); }
};

// ---- indexers ----
// Over the children of the object (a stand-in collection, see generic_standin.h), as a .NET
// indexer without a count: the checked reads and writes answer status 2 outside [0, count), the
// unchecked ones report ArgumentOutOfRangeException there. The reads report "<Member>.afterwrite"
// throws and index failures (standin_set_fail_index) after writing their element.
// "btp_MpSetItemsInfinite" declines (0) unless accepted through standin_set_bulk(type,
// "MpSetItems"); accepted, it assigns the whole slice from the source's children.
// Argument log: "Type.Member(index[, element])", elements as the generic delegates show them; the
// slice writes "Type.Member(source, start, count, step[, length])".

// The element form of an indexer by the C type of its element (generic_standin_elements.h).
template <typename T>
struct ElementOf;
template <>
struct ElementOf<void*> {
  using type = generic::ElClass;
};
template <>
struct ElementOf<PyObjectOutArg*> {
  using type = generic::ElInterface;
};
template <>
struct ElementOf<const VariantArg*> {
  using type = generic::ElInterface;
};
template <>
struct ElementOf<VariantArg*> {
  using type = generic::ElInterface;
};
template <>
struct ElementOf<double> {
  using type = generic::ElDouble;
};
template <>
struct ElementOf<double*> {
  using type = generic::ElDouble;
};
template <>
struct ElementOf<void**> {
  using type = generic::ElClass;
};

void log_indexer(const Member& m, int64_t index, const std::string* element);
// `length` (a sizable bulk write's target length) is logged after the step when not negative.
void log_indexer_slice(const Member& m, const VariantArg* source, int32_t start, int32_t count, int32_t step,
                       int64_t length = -1);
std::string after_write_member(const Member& m);

// The bodies are over the element's C type; the delegates below pass their description.
template <typename Out>
[[gnu::noinline]] int32_t index_get(const Member& m, void* h, int32_t i, Out out) {
  using El = typename ElementOf<Out>::type;
  log_indexer(m, i, nullptr);
  STANDIN_ENTER(m.type, m.name, -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!generic::in_range(*c, i)) return 2;
  El::write(generic::child_at(*c, i), out);
  return generic::failed_after_write(m.type, after_write_member(m).c_str(), i) ? -1 : 0;
}

template <typename R>
[[gnu::noinline]] R index_get_no_check(const Member& m, void* h, int32_t i) {
  using El = typename ElementOf<R>::type;
  log_indexer(m, i, nullptr);
  STANDIN_ENTER(m.type, m.name, El::kNcFail);
  Object* c = require(h);
  if (!c) return El::kNcFail;
  if (!generic::in_range(*c, i)) {
    generic::index_out_of_range();
    return El::kNcFail;
  }
  R value = El::value(generic::child_at(*c, i));
  generic::failed_after_write(m.type, after_write_member(m).c_str(), i);  // the element goes back too
  return value;
}

template <typename Out>
[[gnu::noinline]] void index_get_no_check_into(const Member& m, void* h, int32_t i, Out out) {
  using El = typename ElementOf<Out>::type;
  log_indexer(m, i, nullptr);
  STANDIN_ENTER(m.type, m.name);
  Object* c = require(h);
  if (!c) return;
  if (!generic::in_range(*c, i)) {
    generic::index_out_of_range();
    return;
  }
  El::write(generic::child_at(*c, i), out);
  generic::failed_after_write(m.type, after_write_member(m).c_str(), i);
}

template <typename R, typename E, bool Checked>
[[gnu::noinline]] R index_set(const Member& m, void* h, int32_t i, E v) {
  using El = typename ElementOf<E>::type;
  constexpr auto fail = [] {
    if constexpr (!std::is_void_v<R>) return R(-1);
  };
  const std::string element = El::describe(v);
  log_indexer(m, i, &element);
  if constexpr (Checked || !std::is_void_v<R>)
    STANDIN_ENTER(m.type, m.name, -1);
  else
    STANDIN_ENTER(m.type, m.name);
  Object* c = require(h);
  if (!c) return fail();
  if (!generic::in_range(*c, i)) {
    if constexpr (Checked) {
      return 2;
    } else {
      generic::index_out_of_range();
      return fail();
    }
  }
  if (!Checked && injected_index_failure(m.type, i)) return fail();
  void* child = nullptr;
  if (!generic::store<El>(v, &child)) return fail();
  generic::replace_child(*c, i, child);
  if constexpr (!std::is_void_v<R>) return 0;
}

[[gnu::noinline]] inline int32_t index_assign_slice(const Member& m, void* h, VariantArg* src, int32_t start,
                                                    int32_t count, int32_t step) {
  STANDIN_ENTER(m.type, m.name, -1);
  if (!bulk_accepted(m.type, "MpSetItems")) return 0;
  return generic::assign_children(require(h), src, start, count, step);
}

template <const Member* M, typename Sig>
struct IndexGet;  // btp_SqGetItem(handle, index, out) -> 0 written, 2 out of range, -1 failed
template <const Member* M, typename Out>
struct IndexGet<M, int32_t(void*, int32_t, Out)> {
  static int32_t call(void* h, int32_t i, Out out) { return index_get<Out>(*M, h, i, out); }
};

template <const Member* M, typename Sig>
struct IndexGetNoCheck;  // btp_SqGetItemNoCheck(handle, index) -> element
template <const Member* M, typename R>
struct IndexGetNoCheck<M, R(void*, int32_t)> {
  static R call(void* h, int32_t i) { return index_get_no_check<R>(*M, h, i); }
};
template <const Member* M, typename Out>
struct IndexGetNoCheck<M, void(void*, int32_t, Out)> {  // an element that fills an out record
  static void call(void* h, int32_t i, Out out) { index_get_no_check_into<Out>(*M, h, i, out); }
};

// btp_SqSetItem(handle, index, element) -> 0 stored, 2 out of range, -1 failed; with `Checked`
// false "btp_SqSetItemNoChek" (out of range and index failures reported; void, or a status of 0
// or -1 that the caller does not read).
template <const Member* M, typename Sig, bool Checked>
struct IndexSet;
template <const Member* M, typename R, typename E, bool Checked>
struct IndexSet<M, R(void*, int32_t, E), Checked> {
  static R call(void* h, int32_t i, E v) { return index_set<R, E, Checked>(*M, h, i, v); }
};

// btp_MpSetItemsInfinite(handle, source, start, count, step) -> 1 assigned; "btp_MpSetItemsSizable"
// also gets the target's length (logged, not read: the slice lies inside the children).
template <const Member* M, typename Sig>
struct IndexSetSlice;
template <const Member* M>
struct IndexSetSlice<M, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t, int32_t)> {
  static int32_t call(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step, int32_t length) {
    log_indexer_slice(*M, src, start, count, step, length);
    return index_assign_slice(*M, h, src, start, count, step);
  }
};
template <const Member* M>
struct IndexSetSlice<M, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)> {
  static int32_t call(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) {
    log_indexer_slice(*M, src, start, count, step);
    return index_assign_slice(*M, h, src, start, count, step);
  }
};

// ---- built-ins of the enumerations ----
// A boxed enumeration value is a struct object of the enumeration's .NET full name whose `value`
// holds the number. Casts accept objects assignable to the enumeration (status 1, or the object's
// hash when it has one) and give their `value`.

Value boxed_enum(const char* clr_name, int64_t value);
// A new handle of boxed_enum(clr_name, value).
void* new_boxed_enum(const char* clr_name, int64_t value);
void* runtime_type(const char* clr_name);

// The bodies over the underlying type; the delegates below enter with their own names.
template <typename U>
[[gnu::noinline]] int32_t enum_cast_record(const VariantArg* v, U* out, const char* clr) {
  if (!v || !v->value) return 0;
  Object* obj = require(v->value);
  if (!obj) return -1;
  if (!is_assignable(*obj, clr)) return 0;
  *out = static_cast<U>(obj->value);
  return generic::cast_status(*obj);
}

template <typename U>
[[gnu::noinline]] int32_t enum_cast_handle(void* h, U* out, const char* clr) {
  if (!h) return 0;
  Object* obj = require(h);
  if (!obj) return -1;
  if (!is_assignable(*obj, clr)) return 0;
  *out = static_cast<U>(obj->value);
  return generic::cast_status(*obj);
}

template <const char* Type, const char* Clr, typename Sig>
struct EnumCastTo;  // btp_CastTo(record, out): 1 cast, 0 not castable, -1 failed
template <const char* Type, const char* Clr, typename U>
struct EnumCastTo<Type, Clr, int32_t(const VariantArg*, U*)> {
  static int32_t call(const VariantArg* v, U* out) {
    STANDIN_ENTER(Type, "btp_CastTo", -1);
    return enum_cast_record(v, out, Clr);
  }
};

template <const char* Type, const char* Clr, typename Sig>
struct EnumCastAs;  // btp_CastAs(handle, out)
template <const char* Type, const char* Clr, typename U>
struct EnumCastAs<Type, Clr, int32_t(void*, U*)> {
  static int32_t call(void* h, U* out) {
    STANDIN_ENTER(Type, "btp_CastAs", -1);
    return enum_cast_handle(h, out, Clr);
  }
};

template <const char* Type, const char* Clr, typename Sig>
struct EnumReinterpret;  // btp_ReInterpretObj(handle, out): 1, or 0 with an exception
template <const char* Type, const char* Clr, typename U>
struct EnumReinterpret<Type, Clr, int32_t(void*, U*)> {
  static int32_t call(void* h, U* out) {
    STANDIN_ENTER(Type, "btp_ReInterpretObj", 0);
    Object* obj = require(h);
    if (!obj) return 0;
    *out = static_cast<U>(obj->value);
    return 1;
  }
};

template <const char* Type, const char* Clr, typename Sig>
struct EnumAsUniEnum;  // btp_AsUniEnum(value, out): a new boxed value
template <const char* Type, const char* Clr, typename U>
struct EnumAsUniEnum<Type, Clr, int32_t(U, void**)> {
  static int32_t call(U value, void** out) {
    STANDIN_ENTER(Type, "btp_AsUniEnum", 0);
    *out = new_boxed_enum(Clr, static_cast<int64_t>(value));
    return 1;
  }
};

template <const char* Type, const char* Clr, typename Sig>
struct EnumGetType;  // btp_GetType(value, out): the enumeration's run-time type
template <const char* Type, const char* Clr, typename U>
struct EnumGetType<Type, Clr, int32_t(U, void**)> {
  static int32_t call(U, void** out) {
    STANDIN_ENTER(Type, "btp_GetType", 0);
    *out = runtime_type(Clr);
    return 1;
  }
};

}  // namespace standin::member
