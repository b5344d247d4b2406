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
//   - with a scripted after-write throw, reports it once the answer is written and returned.
// The handles and Python objects it returns are new and owned by the caller.
#pragma once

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
using zorvik::PyBytesArg;
using zorvik::PyCollectionArg;
using zorvik::PyObjectOutArg;
using zorvik::PyStringArg;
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
  // script of "<member>.out" says),
  // 'r' an out record of the result, '.' any other argument.
  const char* forms;
};

// ---- values and answers ----

enum class Form : int32_t { Default, None, Int, UInt, Real, Bool, Text, Bytes, Object, Opaque };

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
};

struct Answer {
  Value value;
  int32_t out_kind = 0;  // the kind of a PyCollectionArg result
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

template <typename T>
Value value_of(T arg, char form) {
  using U = std::remove_cv_t<T>;
  Value v;
  if constexpr (std::is_integral_v<U>) {
    v.form = std::is_unsigned_v<U> && sizeof(U) == 8 ? Form::UInt : Form::Int;
    v.number = static_cast<int64_t>(arg);
  } else if constexpr (std::is_floating_point_v<U>) {
    v.form = Form::Real;
    v.real = arg;
  } else if constexpr (std::is_same_v<U, const PyStringArg*> || std::is_same_v<U, PyStringArg*>) {
    v = value_of_string(arg);
  } else if constexpr (std::is_same_v<U, const VariantArg*> || std::is_same_v<U, VariantArg*>) {
    v = value_of_record(arg, form == 'o');
  } else if constexpr (std::is_same_v<U, PyBytesArg*> || std::is_same_v<U, const PyBytesArg*>) {
    v = value_of_bytes(arg);
  } else if constexpr (std::is_same_v<U, void*>) {
    v = value_of_handle(arg);
  } else {
    v.form = Form::Opaque;
    v.text = "?";
  }
  return v;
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

template <typename R>
R result_of(const Value& v, const Member& m) {
  if constexpr (std::is_same_v<R, PyObject*>) {
    return make_object(v, m);
  } else if constexpr (std::is_same_v<R, void*>) {
    return make_handle(v, m);
  } else if constexpr (std::is_floating_point_v<R>) {
    return static_cast<R>(make_real(v, m));
  } else {
    static_assert(std::is_integral_v<R>, "no scripted answer of this result type");
    return static_cast<R>(make_integer(v, m));
  }
}

// An out record of the result.
template <typename T>
void write_out(T out, const Answer& a, const Member& m) {
  if constexpr (std::is_same_v<T, PyObjectOutArg*>) {
    out->handle = make_handle(a.value, m);
    out->type_key = out->handle ? lookup(out->handle)->type_key : 0;
  } else if constexpr (std::is_same_v<T, PyCollectionArg*>) {
    out->kind = a.out_kind;
    out->handle = make_handle(a.value, m);
    out->type_key = out->handle ? lookup(out->handle)->type_key : 0;
  } else if constexpr (std::is_same_v<T, int32_t*>) {
    *out = has_value(a.value) ? 1 : 0;
  } else {
    wrong_out(m);
  }
}

// The out slots of by-reference parameters, as the script of "<member>.out<N>" gives them for the
// N-th by-reference parameter (N from 2; the first, and any without its own, take "<member>.out"):
// an object's handle goes into both the out slot (or record) and the release slot that follows it.
struct ByRefOut {
  int index = 0;         // by-reference parameters begun so far
  bool pending = false;  // the next slot is the release slot of the current parameter
  bool scripted = false;
  Answer answer;
  void* handle = nullptr;  // written to the out slot, awaiting its release slot
};

// Loads the script of the next by-reference parameter into `b`.
void begin_by_ref(ByRefOut& b, const Member& m);

template <typename T>
void write_by_ref(T slot, ByRefOut& b, const Member& m) {
  if constexpr (std::is_same_v<T, void**>) {
    if (b.pending) {  // the release slot
      if (b.scripted) *slot = b.handle;
      b.pending = false;
      b.handle = nullptr;
      return;
    }
  }
  begin_by_ref(b, m);
  b.pending = std::is_same_v<T, PyObjectOutArg*> || std::is_same_v<T, void**>;
  if (!b.scripted) return;
  if constexpr (std::is_same_v<T, PyObjectOutArg*>) {
    b.handle = make_handle(b.answer.value, m);
    slot->handle = b.handle;
    slot->type_key = b.handle ? lookup(b.handle)->type_key : 0;
  } else if constexpr (std::is_same_v<T, void**>) {
    b.handle = make_handle(b.answer.value, m);
    *slot = b.handle;
  } else if constexpr (std::is_same_v<T, PyObject**>) {
    *slot = make_object(b.answer.value, m);
  } else if constexpr (std::is_pointer_v<T> && std::is_arithmetic_v<std::remove_pointer_t<T>>) {
    using V = std::remove_pointer_t<T>;
    if constexpr (std::is_floating_point_v<V>)
      *slot = static_cast<V>(make_real(b.answer.value, m));
    else
      *slot = static_cast<V>(make_integer(b.answer.value, m));
  } else {
    wrong_out(m);
  }
}

template <const Member* M, typename Sig>
struct Scripted;

template <const Member* M, typename R, typename... A>
struct Scripted<M, R(A...)> {
  static_assert(length_of(M->forms) == sizeof...(A), "one form letter per argument");
  static constexpr Role kRole = role_of(M->name);

  static R call(A... args) {
    if constexpr (std::is_void_v<R>)
      STANDIN_ENTER(M->type, M->name);
    else if constexpr (std::is_pointer_v<R>)
      STANDIN_ENTER(M->type, M->name, nullptr);
    else
      STANDIN_ENTER(M->type, M->name, R{});
    const std::tuple<A...> all{args...};
    constexpr auto kAll = std::index_sequence_for<A...>{};
    if (kRole == Role::Set || arg_logging()) {
      const std::vector<Value> inputs = inputs_of(all, kAll);
      if (arg_logging()) append_arg_log(log_line(*M, inputs));
      if constexpr (kRole == Role::Set) store(std::get<0>(all), inputs);
    }
    Answer a;
    if (!find_answer(M->type, M->name, &a) || a.value.form == Form::Default) {
      if constexpr (kRole == Role::Ctor) {
        a.value = own_object(*M);
      } else if constexpr (kRole == Role::Get) {
        static_assert(sizeof...(A) > 0, "a getter takes the object");
        find_stored(M->type, M->name + 4, std::get<0>(all), &a.value);
      }
    }
    write_outs(all, a, kAll);
    if constexpr (std::is_void_v<R>) {
      if (a.throw_after) raise_clr(a.exception_type, a.message);
    } else {
      R result = result_of<R>(a.value, *M);
      if (a.throw_after) raise_clr(a.exception_type, a.message);
      return result;
    }
  }

 private:
  static void add(std::vector<Value>& inputs, Value v, char letter) {
    v.letter = letter;
    inputs.push_back(std::move(v));
  }

  // The values of the arguments but the out records and slots.
  template <size_t... I>
  static std::vector<Value> inputs_of(const std::tuple<A...>& all, std::index_sequence<I...>) {
    std::vector<Value> inputs;
    ((M->forms[I] != 'r' && M->forms[I] != 'b' ? add(inputs, value_of(std::get<I>(all), M->forms[I]), M->forms[I])
                                               : void()),
     ...);
    return inputs;
  }

  static constexpr bool kByRef = [] {
    for (const char* f = M->forms; *f != '\0'; ++f)
      if (*f == 'b') return true;
    return false;
  }();

  template <size_t... I>
  static void write_outs(const std::tuple<A...>& all, const Answer& a, std::index_sequence<I...>) {
    ((M->forms[I] == 'r' ? write_out(std::get<I>(all), a, *M) : void()), ...);
    if constexpr (kByRef) {
      ByRefOut b;
      ((M->forms[I] == 'b' ? write_by_ref(std::get<I>(all), b, *M) : void()), ...);
    }
  }

  // A setter keeps its value (none for a nullable without one, or a value the stand-in cannot
  // read) for the getter of the property.
  static void store(const void* self, const std::vector<Value>& inputs) {
    static_assert(sizeof...(A) >= 2, "a setter takes the object and the value");
    const size_t n = inputs.size();
    Value v;
    if (n >= 3 && inputs[n - 2].letter == 'n' && inputs[n - 2].number == 0)
      v.form = Form::None;
    else if (inputs.back().form != Form::Opaque)
      v = inputs.back();
    store_value(M->type, M->name + 4, self, std::move(v));
  }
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

template <const Member* M, typename Sig>
struct IndexGet;  // btp_SqGetItem(handle, index, out) -> 0 written, 2 out of range, -1 failed
template <const Member* M, typename Out>
struct IndexGet<M, int32_t(void*, int32_t, Out)> {
  using El = typename ElementOf<Out>::type;
  static int32_t call(void* h, int32_t i, Out out) {
    log_indexer(*M, i, nullptr);
    STANDIN_ENTER(M->type, M->name, -1);
    Object* c = require(h);
    if (!c) return -1;
    if (!generic::in_range(*c, i)) return 2;
    El::write(generic::child_at(*c, i), out);
    return generic::failed_after_write(M->type, after_write_member(*M).c_str(), i) ? -1 : 0;
  }
};

template <const Member* M, typename Sig>
struct IndexGetNoCheck;  // btp_SqGetItemNoCheck(handle, index) -> element
template <const Member* M, typename R>
struct IndexGetNoCheck<M, R(void*, int32_t)> {
  using El = typename ElementOf<R>::type;
  static R call(void* h, int32_t i) {
    log_indexer(*M, i, nullptr);
    STANDIN_ENTER(M->type, M->name, El::kNcFail);
    Object* c = require(h);
    if (!c) return El::kNcFail;
    if (!generic::in_range(*c, i)) {
      generic::index_out_of_range();
      return El::kNcFail;
    }
    R value = El::value(generic::child_at(*c, i));
    generic::failed_after_write(M->type, after_write_member(*M).c_str(), i);  // the element goes back too
    return value;
  }
};
template <const Member* M, typename Out>
struct IndexGetNoCheck<M, void(void*, int32_t, Out)> {  // an element that fills an out record
  using El = typename ElementOf<Out>::type;
  static void call(void* h, int32_t i, Out out) {
    log_indexer(*M, i, nullptr);
    STANDIN_ENTER(M->type, M->name);
    Object* c = require(h);
    if (!c) return;
    if (!generic::in_range(*c, i)) {
      generic::index_out_of_range();
      return;
    }
    El::write(generic::child_at(*c, i), out);
    generic::failed_after_write(M->type, after_write_member(*M).c_str(), i);
  }
};

// btp_SqSetItem(handle, index, element) -> 0 stored, 2 out of range, -1 failed; with `Checked`
// false "btp_SqSetItemNoChek" (out of range and index failures reported; void, or a status of 0
// or -1 that the caller does not read).
template <const Member* M, typename Sig, bool Checked>
struct IndexSet;
template <const Member* M, typename R, typename E, bool Checked>
struct IndexSet<M, R(void*, int32_t, E), Checked> {
  using El = typename ElementOf<E>::type;
  static R fail() {
    if constexpr (!std::is_void_v<R>) return -1;
  }
  static R call(void* h, int32_t i, E v) {
    const std::string element = El::describe(v);
    log_indexer(*M, i, &element);
    if constexpr (Checked || !std::is_void_v<R>)
      STANDIN_ENTER(M->type, M->name, -1);
    else
      STANDIN_ENTER(M->type, M->name);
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
    if (!Checked && injected_index_failure(M->type, i)) return fail();
    void* child = nullptr;
    if (!generic::store<El>(v, &child)) return fail();
    generic::replace_child(*c, i, child);
    if constexpr (!std::is_void_v<R>) return 0;
  }
};

// btp_MpSetItemsInfinite(handle, source, start, count, step) -> 1 assigned; "btp_MpSetItemsSizable"
// also gets the target's length (logged, not read: the slice lies inside the children).
template <const Member* M, typename Sig>
struct IndexSetSlice;
template <const Member* M>
struct IndexSetSlice<M, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t, int32_t)> {
  static int32_t call(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step, int32_t length) {
    log_indexer_slice(*M, src, start, count, step, length);
    return IndexSetSlice<M, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)>::assign(h, src, start, count, step);
  }
};
template <const Member* M>
struct IndexSetSlice<M, int32_t(void*, VariantArg*, int32_t, int32_t, int32_t)> {
  static int32_t call(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) {
    log_indexer_slice(*M, src, start, count, step);
    return assign(h, src, start, count, step);
  }
  static int32_t assign(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) {
    STANDIN_ENTER(M->type, M->name, -1);
    if (!bulk_accepted(M->type, "MpSetItems")) return 0;
    return generic::assign_children(require(h), src, start, count, step);
  }
};

// ---- built-ins of the enumerations ----
// A boxed enumeration value is a struct object of the enumeration's .NET full name whose `value`
// holds the number. Casts accept objects assignable to the enumeration (status 1, or the object's
// hash when it has one) and give their `value`.

Value boxed_enum(const char* clr_name, int64_t value);
void* runtime_type(const char* clr_name);

template <const char* Type, const char* Clr, typename Sig>
struct EnumCastTo;  // btp_CastTo(record, out): 1 cast, 0 not castable, -1 failed
template <const char* Type, const char* Clr, typename U>
struct EnumCastTo<Type, Clr, int32_t(const VariantArg*, U*)> {
  static int32_t call(const VariantArg* v, U* out) {
    STANDIN_ENTER(Type, "btp_CastTo", -1);
    if (!v || !v->value) return 0;
    Object* obj = require(v->value);
    if (!obj) return -1;
    if (!is_assignable(*obj, Clr)) return 0;
    *out = static_cast<U>(obj->value);
    return generic::cast_status(*obj);
  }
};

template <const char* Type, const char* Clr, typename Sig>
struct EnumCastAs;  // btp_CastAs(handle, out)
template <const char* Type, const char* Clr, typename U>
struct EnumCastAs<Type, Clr, int32_t(void*, U*)> {
  static int32_t call(void* h, U* out) {
    STANDIN_ENTER(Type, "btp_CastAs", -1);
    if (!h) return 0;
    Object* obj = require(h);
    if (!obj) return -1;
    if (!is_assignable(*obj, Clr)) return 0;
    *out = static_cast<U>(obj->value);
    return generic::cast_status(*obj);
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
    *out = new_handle(boxed_enum(Clr, static_cast<int64_t>(value)).object);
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
