// Element forms of the generic collection delegates (part of generic_standin.h, included at its
// end): how each element category arrives as an argument, becomes a child of a stand-in collection,
// and goes back out; and the one equality rule and sort order of the stand-in collections.
//
// Element equality (`same_element`), used by Remove, SqContains, IndexBy and CountOf:
//   - a null element equals only a null element;
//   - numbers (System.Int32, System.Int64, System.UInt64, System.Double) compare by value, whatever
//     their widths, exactly (5 equals 5.0; 2**53 + 1 does not equal 2.0**53);
//   - System.Boolean equals only System.Boolean of the same value (as .NET's Equals, unlike 1 == True);
//   - System.String compares by text;
//   - any other pair needs the same type name; objects holding elements (nested collections) then
//     compare element by element with this rule, other objects by text and value.
// Sort order: null first, then numbers by value (NaN lowest), or strings by code point, or other
// objects by text; numbers, strings, booleans and other objects do not mix (InvalidOperationException
// as .NET's comparer gives). The sort is stable; a descending sort keeps equal elements in order.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace standin::generic {

// Outcome of making an element from an argument record.
enum class Made {
  Ok,
  Failed,       // a .NET exception (or a Python error from a callback) is reported
  Unsupported,  // nothing reported: a value the stand-in cannot hold (equal to no stored element)
};

// ---- boxed scalars ----

inline bool is_integer_box(const Object& o) {
  return o.type_name == "System.Int32" || o.type_name == "System.Int64" || o.type_name == "System.UInt64";
}
inline bool is_number_box(const Object& o) { return is_integer_box(o) || o.type_name == "System.Double"; }
inline double double_bits_of(const Object& o) { return std::bit_cast<double>(o.value); }

inline void* new_box(const char* type_name, int64_t value, std::string text = {}) {
  Object o;
  o.type_name = type_name;
  o.value = value;
  o.text = std::move(text);
  return new_handle(std::move(o));
}

// A number read from a child as another numeric type (a stand-in list may hold boxes of any width).
inline int64_t integer_of(const Object* o) {
  if (!o) return 0;
  if (o->type_name == "System.Double") return static_cast<int64_t>(double_bits_of(*o));
  return o->value;
}
inline double double_of(const Object* o) {
  if (!o) return 0.0;
  if (o->type_name == "System.Double") return double_bits_of(*o);
  if (o->type_name == "System.UInt64") return static_cast<double>(static_cast<uint64_t>(o->value));
  return static_cast<double>(o->value);
}

// An integer box as a sign and magnitude, exactly.
struct Exact {
  bool negative;
  uint64_t magnitude;
};
inline Exact exact_of(const Object& o) {
  if (o.type_name == "System.UInt64") return {false, static_cast<uint64_t>(o.value)};
  return {o.value < 0, o.value < 0 ? 0 - static_cast<uint64_t>(o.value) : static_cast<uint64_t>(o.value)};
}

// <0, 0, >0 for two integer boxes.
inline int compare_integers(const Object& a, const Object& b) {
  const Exact x = exact_of(a), y = exact_of(b);
  if (x.negative != y.negative) return x.negative ? -1 : 1;
  if (x.magnitude == y.magnitude) return 0;
  const bool less = x.magnitude < y.magnitude;
  return (less != x.negative) ? -1 : 1;
}

// Value of a number box as long double (exact for every 64-bit integer).
inline long double wide_of(const Object& o) {
  if (o.type_name == "System.Double") return double_bits_of(o);
  if (o.type_name == "System.UInt64") return static_cast<long double>(static_cast<uint64_t>(o.value));
  return static_cast<long double>(o.value);
}

inline bool numbers_equal(const Object& a, const Object& b) {
  if (is_integer_box(a) && is_integer_box(b)) return compare_integers(a, b) == 0;
  return wide_of(a) == wide_of(b);  // NaN equals nothing
}

// ---- equality ----

inline bool same_element(const Object* a, const Object* b) {
  if (!a || !b) return !a && !b;
  if (is_number_box(*a) && is_number_box(*b)) return numbers_equal(*a, *b);
  if (a->type_name != b->type_name) return false;
  if (a->type_name == "System.String") return a->text == b->text;
  if (a->type_name == "System.Boolean") return (a->value != 0) == (b->value != 0);
  if (!a->items.empty() || !b->items.empty()) {
    if (a->items.size() != b->items.size()) return false;
    for (size_t i = 0; i < a->items.size(); ++i)
      if (!same_element(element_of(a->items[i]), element_of(b->items[i]))) return false;
    return true;
  }
  return a->text == b->text && a->value == b->value;
}

// ---- order ----

enum class SortClass { Null, Number, String, Boolean, Other };

inline SortClass sort_class(const Object* o) {
  if (!o) return SortClass::Null;
  if (is_number_box(*o)) return SortClass::Number;
  if (o->type_name == "System.String") return SortClass::String;
  if (o->type_name == "System.Boolean") return SortClass::Boolean;
  return SortClass::Other;
}

// a < b for two elements of the same class (or null).
inline bool element_less(const Object* a, const Object* b) {
  const SortClass ca = sort_class(a), cb = sort_class(b);
  if (ca != cb) return ca == SortClass::Null;
  switch (ca) {
    case SortClass::Null:
      return false;
    case SortClass::Number: {
      if (is_integer_box(*a) && is_integer_box(*b)) return compare_integers(*a, *b) < 0;
      const long double x = wide_of(*a), y = wide_of(*b);
      if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && !std::isnan(y);
      return x < y;
    }
    case SortClass::Boolean:
      return (a->value != 0) < (b->value != 0);
    case SortClass::String:
    case SortClass::Other:
      return a->text < b->text;  // UTF-8 bytes: code point order
  }
  return false;
}

// Sorts child handles in place; false with InvalidOperationException when classes mix.
inline bool sort_children(std::vector<void*>& items, bool descending) {
  std::vector<std::pair<const Object*, void*>> keyed;
  keyed.reserve(items.size());
  SortClass seen = SortClass::Null;
  for (void* h : items) {
    const Object* o = element_of(h);
    const SortClass c = sort_class(o);
    if (c != SortClass::Null) {
      if (seen != SortClass::Null && seen != c) {
        raise_clr("System.InvalidOperationException", "Failed to compare two elements in the array.");
        return false;
      }
      seen = c;
    }
    keyed.emplace_back(o, h);
  }
  std::stable_sort(keyed.begin(), keyed.end(), [descending](const auto& x, const auto& y) {
    return descending ? element_less(y.first, x.first) : element_less(x.first, y.first);
  });
  for (size_t i = 0; i < items.size(); ++i) items[i] = keyed[i].second;
  return true;
}

// ---- element forms ----
// Each form gives
//   Arg                     the element argument (E) as the binding passes it
//   make(arg, &child)       a new child handle holding the element
//   describe(arg)           the argument as the argument log shows it
//   Out, write(child, out)  the out record of SqGetItem and Pop (and of SqGetItemNoCheck when
//                           kFills), written from a child (null: a null element)
//   NC, value(child)        what SqGetItemNoCheck returns when !kFills; kNcFail on failure

inline std::string describe_record(const zorvik::VariantArg* v) {
  return v ? "kind=" + std::to_string(v->kind) : std::string("no record");
}

// A handle element: a copy of the object, or a null element.
inline Made copy_of_handle(void* handle, void** child) {
  if (!handle) {
    *child = null_element();
    return Made::Ok;
  }
  Object* src = require(handle);
  if (!src) return Made::Failed;
  *child = clone_handle(*src);
  return Made::Ok;
}

inline Made handle_record(const zorvik::VariantArg* v, void** child) {
  if (!v || (v->kind != 0 && v->kind != 1)) {
    raise_clr("System.ArgumentException", "unexpected element record (" + describe_record(v) + ")");
    return Made::Failed;
  }
  return copy_of_handle(v->value, child);
}

inline void* copy_or_null(const Object* child) { return child ? clone_handle(*child) : nullptr; }

// Declared class elements: bare handles.
struct ElClass {
  using Arg = void*;
  using Out = void*;
  using NC = void*;
  static constexpr bool kFills = false;
  static constexpr std::nullptr_t kNcFail = nullptr;
  static Made make(Arg h, void** child) { return copy_of_handle(h, child); }
  static std::string describe(Arg h) { return h ? "handle" : "null"; }
  static void write(const Object* child, Out* out) { *out = copy_or_null(child); }
  static NC value(const Object* child) { return copy_or_null(child); }
};

// Struct elements: records in, bare handles out.
struct ElStruct {
  using Arg = const zorvik::VariantArg*;
  using Out = void*;
  using NC = void*;
  static constexpr bool kFills = false;
  static constexpr std::nullptr_t kNcFail = nullptr;
  static Made make(Arg v, void** child) { return handle_record(v, child); }
  static std::string describe(Arg v) { return describe_record(v); }
  static void write(const Object* child, Out* out) { *out = copy_or_null(child); }
  static NC value(const Object* child) { return copy_or_null(child); }
};

// Interface elements: records in, {handle, run-time type key} out.
struct ElInterface {
  using Arg = const zorvik::VariantArg*;
  using Out = zorvik::PyObjectOutArg;
  static constexpr bool kFills = true;
  static Made make(Arg v, void** child) { return handle_record(v, child); }
  static std::string describe(Arg v) { return describe_record(v); }
  static void write(const Object* child, Out* out) {
    out->handle = copy_or_null(child);
    out->type_key = child ? child->type_key : 0;
  }
};

// Reading a Python list or sequence handed over as a nested collection argument.
enum class Inner { Handle, Variant };

// Nested generic collections (List<T> or IReadOnlyList<T> of a wrapped element): records in, of
// kind 0/1 (a .NET collection) or a Python object: kind 2 a list when `KindTwoIsList` (the List
// converter; kind 3 then a sequence), else any sequence. A Python object is read, as .NET reads
// it, through the generic list table at `ListIndex` or sequence table at `SeqIndex` into a new
// collection of type `Name`; without such a table the stand-in cannot hold it (NotSupported).
// Out: a PyCollectionArg of kind 0 (the declared type).
template <const char* Name, int ListIndex, int SeqIndex, bool KindTwoIsList, Inner Form>
struct ElNested {
  using Arg = const zorvik::VariantArg*;
  using Out = zorvik::PyCollectionArg;
  static constexpr bool kFills = true;

  static Made make(Arg v, void** child) {
    if (v && (v->kind == 2 || v->kind == 3)) return read_python(v, child);
    return handle_record(v, child);
  }
  static std::string describe(Arg v) { return describe_record(v); }
  static void write(const Object* child, Out* out) {
    out->kind = 0;
    out->handle = copy_or_null(child);
    out->type_key = child ? child->type_key : 0;
  }

 private:
  static Made read_python(Arg v, void** child) {
    const bool as_list = v->kind == 2 && KindTwoIsList;
    const int index = as_list ? ListIndex : SeqIndex;
    auto statics = callbacks().statics;
    auto generics = callbacks().generics;
    zorvik::CallbackTable ucol = statics ? statics[5] : nullptr;
    zorvik::CallbackTable table = index >= 0 && generics ? generics[index] : nullptr;
    if (!ucol || !table || !table[0]) return Made::Unsupported;
    auto length = table_fn<int32_t (*)(zorvik::PyObjectPtr)>(ucol, as_list ? 0 : 4);
    const int32_t n = length(v->value);
    if (n < 0) return Made::Failed;
    Object c;
    c.type_name = Name;
    for (int32_t i = 0; i < n; ++i) {
      void* handle = nullptr;
      zorvik::VariantArg record{0, nullptr};
      void* out = Form == Inner::Handle ? static_cast<void*>(&handle) : static_cast<void*>(&record);
      zorvik::PyObjectPtr item = nullptr;
      const int32_t status =
          as_list ? table_fn<int32_t (*)(zorvik::PyObjectPtr, int32_t, void*)>(table, 0)(v->value, i, out)
                  : table_fn<int32_t (*)(zorvik::PyObjectPtr, int32_t, zorvik::PyObjectPtr*, void*)>(table, 0)(
                        v->value, i, &item, out);
      void* made = nullptr;
      const Made m = status == 0 ? copy_of_handle(Form == Inner::Handle ? handle : record.value, &made) : Made::Failed;
      xdecref(item);
      if (m != Made::Ok) {
        for (void* done : c.items) release(done);
        return Made::Failed;
      }
      c.items.push_back(made);
    }
    *child = new_handle(std::move(c));
    return Made::Ok;
  }
};

// System.Object elements: Python values by their variant kind (None, wrappers, str, bool, int,
// float); other kinds are not held by the stand-in. Out: the Python object, a new reference.
struct ElObject {
  using Arg = const zorvik::VariantArg*;
  using Out = zorvik::PyObjectPtr;
  using NC = zorvik::PyObjectPtr;
  static constexpr bool kFills = false;
  static constexpr std::nullptr_t kNcFail = nullptr;

  static Made make(Arg v, void** child) {
    if (!v) return handle_record(v, child);
    zorvik::CallbackTable read = callbacks().statics ? callbacks().statics[0] : nullptr;
    void* obj = v->value;
    switch (v->kind) {
      case 0:
        *child = null_element();
        return Made::Ok;
      case 1:
      case 2:
        return copy_of_handle(obj, child);
      case 3: {
        zorvik::PyStringArg s{0, 0, nullptr};
        auto fn = table_fn<int (*)(void*, zorvik::PyStringArg*)>(read, 0);
        if (!fn || fn(obj, &s) != 1) return Made::Failed;
        *child = new_box("System.String", 0, utf8_of(s));
        return Made::Ok;
      }
      case 5: {
        auto fn = table_fn<int32_t (*)(void*)>(read, 1);
        const int32_t b = fn ? fn(obj) : -1;
        if (b < 0) return Made::Failed;
        *child = new_box("System.Boolean", b != 0);
        return Made::Ok;
      }
      case 6: {
        int64_t n = 0;
        auto fn = table_fn<int32_t (*)(void*, int64_t*)>(read, 2);
        const int32_t width = fn ? fn(obj, &n) : 0;
        if (width < 1 || width > 3) return Made::Failed;
        *child = new_box(width == 1 ? "System.Int32" : width == 2 ? "System.Int64" : "System.UInt64", n);
        return Made::Ok;
      }
      case 7: {
        double d = 0;
        auto fn = table_fn<int32_t (*)(void*, double*)>(read, 3);
        if (!fn || fn(obj, &d) != 1) return Made::Failed;
        *child = new_box("System.Double", std::bit_cast<int64_t>(d));
        return Made::Ok;
      }
      default:
        return Made::Unsupported;
    }
  }
  static std::string describe(Arg v) { return describe_record(v); }
  static void write(const Object* child, Out* out) { *out = object_value(child); }
  static NC value(const Object* child) { return object_value(child); }
};

// System.String elements: PyStringArg in (length -1: null), a Python str out (null: none).
struct ElString {
  using Arg = const zorvik::PyStringArg*;
  using Out = zorvik::PyObjectPtr;
  using NC = zorvik::PyObjectPtr;
  static constexpr bool kFills = false;
  static constexpr std::nullptr_t kNcFail = nullptr;
  static Made make(Arg s, void** child) {
    *child = !s || s->length < 0 ? null_element() : new_box("System.String", 0, utf8_of(*s));
    return Made::Ok;
  }
  static std::string describe(Arg s) { return s && s->length >= 0 ? "str" : "null"; }
  static void write(const Object* child, Out* out) { *out = value(child); }
  static NC value(const Object* child) { return child ? make_py_str(child->text) : nullptr; }
};

struct ElInt32 {
  using Arg = int32_t;
  using Out = int32_t;
  using NC = int32_t;
  static constexpr bool kFills = false;
  static constexpr int32_t kNcFail = 0;
  static Made make(Arg v, void** child) {
    *child = new_box("System.Int32", v);
    return Made::Ok;
  }
  static std::string describe(Arg v) { return std::to_string(v); }
  static void write(const Object* child, Out* out) { *out = value(child); }
  static NC value(const Object* child) { return static_cast<int32_t>(integer_of(child)); }
};

struct ElInt64 {
  using Arg = int64_t;
  using Out = int64_t;
  using NC = int64_t;
  static constexpr bool kFills = false;
  static constexpr int64_t kNcFail = 0;
  static Made make(Arg v, void** child) {
    *child = new_box("System.Int64", v);
    return Made::Ok;
  }
  static std::string describe(Arg v) { return std::to_string(v); }
  static void write(const Object* child, Out* out) { *out = value(child); }
  static NC value(const Object* child) { return integer_of(child); }
};

struct ElDouble {
  using Arg = double;
  using Out = double;
  using NC = double;
  static constexpr bool kFills = false;
  static constexpr double kNcFail = 0.0;
  static Made make(Arg v, void** child) {
    *child = new_box("System.Double", std::bit_cast<int64_t>(v));
    return Made::Ok;
  }
  static std::string describe(Arg v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
  }
  static void write(const Object* child, Out* out) { *out = value(child); }
  static NC value(const Object* child) { return double_of(child); }
};

}  // namespace standin::generic
