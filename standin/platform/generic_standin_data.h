// Data delegates of the generic collection kinds (part of generic_standin.h, included at its end),
// as templates over the interop type, the collection's kind and the element form
// (generic_standin_elements.h). They behave as .NET's List<T> and T[] do:
//   - reads and writes by index answer status 2 outside [0, count) and write nothing; the NoCheck
//     forms report ArgumentOutOfRangeException instead; Insert takes 0 <= i <= count;
//   - Pop(given, i): the last element when !given; i < 0 counts from the end; status 1 when empty,
//     2 outside the list;
//   - IndexBy searches [start, stop) (0 and count when not given); a negative or too large bound is
//     an ArgumentOutOfRangeException;
//   - MpRemoveItems(start, count, step): step -1 removes the run [start, start + count), any other
//     step the elements at start + k * step (k < count);
//   - "SqInplaceConcat" and "MpSetItems" decline (0) unless accepted through standin_set_bulk; then
//     they copy the source collection's elements (all of them before the first write) and answer 1;
//   - every change of a growable collection moves its version on, which its enumerators notice.
// Every call appends "Type.Member(args)" to the argument log; SqLength adds the type's length bias;
// SqGetItem, SqGetItemNoCheck and Pop report "<Member>.afterwrite" throws and index failures after
// writing their result.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace standin::generic {

// Arrays keep their versions: .NET's array enumerators do not look for changes.
enum class Coll { Growable, Fixed };

// ---- argument log ----

inline void log_part(std::string& line, int64_t v) { line += std::to_string(v); }
inline void log_part(std::string& line, int32_t v) { line += std::to_string(v); }
inline void log_part(std::string& line, const std::string& v) { line += v; }

template <const char* Type, typename... A>
void log_call(const char* member, const A&... args) {
  if (!arg_logging()) return;
  std::string line = std::string(Type) + "." + member + "(";
  [[maybe_unused]] bool first = true;
  ((line += first ? "" : ", ", log_part(line, args), first = false), ...);
  line += ")";
  append_arg_log(std::move(line));
}

// ---- collections ----

template <Coll C>
void changed(Object& c) {
  if constexpr (C == Coll::Growable) {
    const int64_t v = version_of(c) + 1;
    if (c.bytes.size() < sizeof v) c.bytes.resize(sizeof v);
    std::memcpy(c.bytes.data(), &v, sizeof v);
  }
}

inline bool in_range(const Object& c, int64_t i) { return i >= 0 && i < static_cast<int64_t>(c.items.size()); }

inline Object* child_at(const Object& c, int64_t i) { return element_of(c.items[static_cast<size_t>(i)]); }

inline void replace_child(Object& c, int64_t i, void* child) {
  void* old = c.items[static_cast<size_t>(i)];
  c.items[static_cast<size_t>(i)] = child;
  release(old);
}

inline void remove_child(Object& c, int64_t i) {
  void* old = c.items[static_cast<size_t>(i)];
  c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(i));
  release(old);
}

inline void index_out_of_range() {
  raise_clr("System.ArgumentOutOfRangeException",
            "Index was out of range. Must be non-negative and less than the size of the collection. (Parameter "
            "'index')");
}

// A child made from an element argument; false with the exception reported.
template <class El>
bool store(typename El::Arg v, void** child) {
  switch (El::make(v, child)) {
    case Made::Ok:
      return true;
    case Made::Unsupported:
      raise_clr("System.NotSupportedException",
                "the stand-in collection cannot hold this value (" + El::describe(v) + ")");
      return false;
    case Made::Failed:
      break;
  }
  return false;
}

// An element argument made into a temporary child for comparisons. A value the stand-in cannot
// hold equals no element.
template <class El>
class Probe {
 public:
  explicit Probe(typename El::Arg v) : made_(El::make(v, &handle_)) {}
  ~Probe() {
    if (made_ == Made::Ok) release(handle_);
  }
  Probe(const Probe&) = delete;
  Probe& operator=(const Probe&) = delete;
  bool failed() const { return made_ == Made::Failed; }
  // Index of the first equal element in [from, to), or -1.
  int64_t find(const Object& c, int64_t from, int64_t to) const {
    if (made_ != Made::Ok) return -1;
    const Object* p = element_of(handle_);
    for (int64_t i = from; i < to; ++i)
      if (same_element(child_at(c, i), p)) return i;
    return -1;
  }
  int32_t count(const Object& c) const {
    if (made_ != Made::Ok) return 0;
    const Object* p = element_of(handle_);
    int32_t n = 0;
    for (void* h : c.items)
      if (same_element(element_of(h), p)) ++n;
    return n;
  }

 private:
  void* handle_ = nullptr;
  Made made_;
};

// Copies of the elements of the source collection of a bulk operation (kind 0/1 record).
inline bool copy_source(const zorvik::VariantArg* src, std::vector<void*>& out) {
  if (!src || (src->kind != 0 && src->kind != 1)) {
    raise_clr("System.ArgumentException", "unexpected source record (" + describe_record(src) + ")");
    return false;
  }
  if (!src->value) {
    raise_clr("System.ArgumentNullException", "Value cannot be null. (Parameter 'collection')");
    return false;
  }
  Object* s = require(src->value);
  if (!s) return false;
  out.reserve(s->items.size());
  for (void* h : s->items) {
    const Object* e = element_of(h);
    out.push_back(e ? clone_handle(*e) : null_element());
  }
  return true;
}

inline void release_all(const std::vector<void*>& handles) {
  for (void* h : handles) release(h);
}

// A bulk slice assignment: children start, start + step, ... of `c` (null: the handle was not
// live) become copies of the `count` children of the source; 1, or -1 with a .NET error when the
// source has another length or an index lies outside the children (nothing is changed then).
inline int32_t assign_children(Object* c, const zorvik::VariantArg* src, int64_t start, int64_t count, int64_t step) {
  std::vector<void*> copies;
  if (!c || !copy_source(src, copies)) return -1;
  if (static_cast<int64_t>(copies.size()) != count) {
    release_all(copies);
    raise_clr("System.ArgumentException", "The source has " + std::to_string(copies.size()) +
                                              " elements; the slice has " + std::to_string(count) + ".");
    return -1;
  }
  for (int64_t k = 0; k < count; ++k) {
    if (!in_range(*c, start + k * step)) {
      release_all(copies);
      index_out_of_range();
      return -1;
    }
  }
  for (int64_t k = 0; k < count; ++k) replace_child(*c, start + k * step, copies[static_cast<size_t>(k)]);
  return 1;
}

// A read of element i just written: an injected "<Member>.afterwrite" throw or index failure.
inline bool failed_after_write(const char* type, const char* member, int64_t i) {
  return injected_throw(type, member) || injected_index_failure(type, i);
}

constexpr char kGetItemAfterWrite[] = "SqGetItem.afterwrite";
constexpr char kNoCheckAfterWrite[] = "SqGetItemNoCheck.afterwrite";
constexpr char kPopAfterWrite[] = "Pop.afterwrite";

// ---- delegates ----

template <const char* T, Coll C, class El>
int32_t sq_length(void* h) {
  log_call<T>("SqLength");
  STANDIN_ENTER(T, "SqLength", -1);
  Object* c = require(h);
  if (!c) return -1;
  return static_cast<int32_t>(c->items.size()) + length_bias(T);
}

template <const char* T, Coll C, class El>
int32_t add(void* h, typename El::Arg v) {
  log_call<T>("Add", El::describe(v));
  STANDIN_ENTER(T, "Add", -1);
  Object* c = require(h);
  void* child = nullptr;
  if (!c || !store<El>(v, &child)) return -1;
  c->items.push_back(child);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t remove(void* h, typename El::Arg v) {
  log_call<T>("Remove", El::describe(v));
  STANDIN_ENTER(T, "Remove", 0);
  Object* c = require(h);
  if (!c) return 0;
  const Probe<El> probe(v);
  const int64_t at = probe.find(*c, 0, static_cast<int64_t>(c->items.size()));
  if (at < 0) return 0;
  remove_child(*c, at);
  changed<C>(*c);
  return 1;
}

template <const char* T, Coll C, class El>
int32_t clear(void* h) {
  log_call<T>("Clear");
  STANDIN_ENTER(T, "Clear", -1);
  Object* c = require(h);
  if (!c) return -1;
  std::vector<void*> old;
  old.swap(c->items);
  release_all(old);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t sq_contains(void* h, typename El::Arg v) {
  log_call<T>("SqContains", El::describe(v));
  STANDIN_ENTER(T, "SqContains", 0);
  Object* c = require(h);
  if (!c) return 0;
  const Probe<El> probe(v);
  return probe.find(*c, 0, static_cast<int64_t>(c->items.size())) >= 0 ? 1 : 0;
}

template <const char* T, Coll C, class El>
int32_t count_of(void* h, typename El::Arg v) {
  log_call<T>("CountOf", El::describe(v));
  STANDIN_ENTER(T, "CountOf", 0);
  Object* c = require(h);
  if (!c) return 0;
  const Probe<El> probe(v);
  return probe.count(*c);
}

template <const char* T, Coll C, class El>
int32_t sq_get_item(void* h, int32_t i, typename El::Out* out) {
  log_call<T>("SqGetItem", i);
  STANDIN_ENTER(T, "SqGetItem", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) return 2;
  El::write(child_at(*c, i), out);
  return failed_after_write(T, kGetItemAfterWrite, i) ? -1 : 0;
}

// The categories whose NoCheck read returns the element.
template <const char* T, Coll C, class El>
typename El::NC sq_get_item_no_check(void* h, int32_t i) {
  log_call<T>("SqGetItemNoCheck", i);
  STANDIN_ENTER(T, "SqGetItemNoCheck", El::kNcFail);
  Object* c = require(h);
  if (!c) return El::kNcFail;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return El::kNcFail;
  }
  typename El::NC value = El::value(child_at(*c, i));
  failed_after_write(T, kNoCheckAfterWrite, i);  // the element goes back with the exception
  return value;
}

// The categories whose NoCheck read fills an out record (interface, nested).
template <const char* T, Coll C, class El>
int32_t sq_get_item_no_check_into(void* h, int32_t i, typename El::Out* out) {
  log_call<T>("SqGetItemNoCheck", i);
  STANDIN_ENTER(T, "SqGetItemNoCheck", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return -1;
  }
  El::write(child_at(*c, i), out);
  return failed_after_write(T, kNoCheckAfterWrite, i) ? -1 : 0;
}

template <const char* T, Coll C, class El>
int32_t sq_set_item(void* h, int32_t i, typename El::Arg v) {
  log_call<T>("SqSetItem", i, El::describe(v));
  STANDIN_ENTER(T, "SqSetItem", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) return 2;
  void* child = nullptr;
  if (!store<El>(v, &child)) return -1;
  replace_child(*c, i, child);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t sq_set_item_no_check(void* h, int32_t i, typename El::Arg v) {
  log_call<T>("SqSetItemNoChek", i, El::describe(v));
  STANDIN_ENTER(T, "SqSetItemNoChek", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) {
    index_out_of_range();
    return -1;
  }
  void* child = nullptr;
  if (!store<El>(v, &child)) return -1;
  replace_child(*c, i, child);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t insert(void* h, int32_t i, typename El::Arg v) {
  log_call<T>("Insert", i, El::describe(v));
  STANDIN_ENTER(T, "Insert", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (i < 0 || i > static_cast<int64_t>(c->items.size())) {
    raise_clr("System.ArgumentOutOfRangeException", "Index must be within the bounds of the List. (Parameter 'index')");
    return -1;
  }
  void* child = nullptr;
  if (!store<El>(v, &child)) return -1;
  c->items.insert(c->items.begin() + i, child);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t remove_at(void* h, int32_t i) {
  log_call<T>("RemoveAt", i);
  STANDIN_ENTER(T, "RemoveAt", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (!in_range(*c, i)) return 2;
  remove_child(*c, i);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t pop(void* h, int32_t given, int32_t i, typename El::Out* out) {
  log_call<T>("Pop", given, i);
  STANDIN_ENTER(T, "Pop", -1);
  Object* c = require(h);
  if (!c) return -1;
  const int64_t n = static_cast<int64_t>(c->items.size());
  if (n == 0) return 1;
  int64_t at = given ? i : n - 1;
  if (at < 0) at += n;
  if (at < 0 || at >= n) return 2;
  El::write(child_at(*c, at), out);
  if (failed_after_write(T, kPopAfterWrite, at)) return -1;  // the element stays in the list
  remove_child(*c, at);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t sq_inplace_concat(void* h, zorvik::VariantArg* src) {
  log_call<T>("SqInplaceConcat", describe_record(src));
  STANDIN_ENTER(T, "SqInplaceConcat", -1);
  if (!bulk_accepted(T, "SqInplaceConcat")) return 0;
  Object* c = require(h);
  std::vector<void*> copies;
  if (!c || !copy_source(src, copies)) return -1;
  c->items.insert(c->items.end(), copies.begin(), copies.end());
  changed<C>(*c);
  return 1;
}

template <const char* T, Coll C, class El>
int32_t sq_inplace_repeat(void* h, int32_t n) {
  log_call<T>("SqInplaceRepeat", n);
  STANDIN_ENTER(T, "SqInplaceRepeat", -1);
  Object* c = require(h);
  if (!c) return -1;
  std::vector<void*> original = c->items;
  if (n <= 0) {
    c->items.clear();
    release_all(original);
  } else if (static_cast<int64_t>(original.size()) * n > INT32_MAX) {
    raise_clr("System.OutOfMemoryException", "Array dimensions exceeded supported range.");
    return -1;
  } else {
    c->items.reserve(original.size() * static_cast<size_t>(n));
    for (int32_t k = 1; k < n; ++k)
      for (void* e : original) {
        const Object* o = element_of(e);
        c->items.push_back(o ? clone_handle(*o) : null_element());
      }
  }
  if (!original.empty() && n != 1) changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t mp_set_items(void* h, zorvik::VariantArg* src, int32_t start, int32_t count, int32_t step) {
  log_call<T>("MpSetItems", describe_record(src), start, count, step);
  STANDIN_ENTER(T, "MpSetItems", -1);
  if (!bulk_accepted(T, "MpSetItems")) return 0;
  Object* c = require(h);
  const int32_t done = assign_children(c, src, start, count, step);
  if (done == 1) changed<C>(*c);
  return done;
}

template <const char* T, Coll C, class El>
int32_t mp_remove_items(void* h, int32_t start, int32_t count, int32_t step) {
  log_call<T>("MpRemoveItems", start, count, step);
  STANDIN_ENTER(T, "MpRemoveItems", -1);
  Object* c = require(h);
  if (!c) return -1;
  if (count < 0) {
    raise_clr("System.ArgumentOutOfRangeException", "Non-negative number required. (Parameter 'count')");
    return -1;
  }
  if (count == 0) return 0;
  const int64_t n = static_cast<int64_t>(c->items.size());
  std::vector<int64_t> at;
  if (step == -1) {
    if (start < 0 || start + static_cast<int64_t>(count) > n) {
      raise_clr("System.ArgumentException",
                "Offset and length were out of bounds for the array or count is greater than the number of "
                "elements from index to the end of the source collection.");
      return -1;
    }
    for (int64_t k = 0; k < count; ++k) at.push_back(start + k);
  } else {
    if (step == 0 && count > 1) {
      raise_clr("System.ArgumentException", "The step cannot be zero.");
      return -1;
    }
    for (int64_t k = 0; k < count; ++k) {
      const int64_t i = start + k * step;
      if (!in_range(*c, i)) {
        index_out_of_range();
        return -1;
      }
      at.push_back(i);
    }
  }
  std::sort(at.begin(), at.end(), std::greater<>());
  for (int64_t i : at) remove_child(*c, i);
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t reverse(void* h) {
  log_call<T>("Reverse");
  STANDIN_ENTER(T, "Reverse", -1);
  Object* c = require(h);
  if (!c) return -1;
  std::reverse(c->items.begin(), c->items.end());
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t sort(void* h, int32_t descending) {
  log_call<T>("Sort", descending);
  STANDIN_ENTER(T, "Sort", -1);
  Object* c = require(h);
  if (!c || !sort_children(c->items, descending != 0)) return -1;
  changed<C>(*c);
  return 0;
}

template <const char* T, Coll C, class El>
int32_t index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop, typename El::Arg v) {
  log_call<T>("IndexBy", start_given, start, stop_given, stop, El::describe(v));
  STANDIN_ENTER(T, "IndexBy", -1);
  Object* c = require(h);
  if (!c) return -1;
  const int64_t n = static_cast<int64_t>(c->items.size());
  const int64_t from = start_given ? start : 0;
  const int64_t to = stop_given ? stop : n;
  if (from < 0 || from > n) {
    raise_clr("System.ArgumentOutOfRangeException",
              "Index was out of range. Must be non-negative and less than or equal to the size of the collection. "
              "(Parameter 'index')");
    return -1;
  }
  if (to < from || to > n) {
    raise_clr("System.ArgumentOutOfRangeException",
              "Count must be positive and count must refer to a location within the string/array/collection. "
              "(Parameter 'count')");
    return -1;
  }
  const Probe<El> probe(v);
  if (probe.failed()) return -1;
  return static_cast<int32_t>(probe.find(*c, from, to));
}

template <const char* T, Coll C, class El>
int32_t ensure_capacity(void* h, int32_t n) {
  log_call<T>("EnsureCapacity", n);
  STANDIN_ENTER(T, "EnsureCapacity", -1);
  return require(h) ? 0 : -1;
}

}  // namespace standin::generic
