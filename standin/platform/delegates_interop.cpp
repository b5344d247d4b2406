// Delegates of the common interop types "Zorvik.WrpGen.Interop.SiApi..." (disposables, enumerators,
// enumerables, ICollection, IList, Array, ArrayList, CollectionBase, ReadOnlyCollectionBase) and of
// the test support type "Zorvik.StandIn.InteropSupport" that makes such objects.
//
// A collection keeps its elements as owned child handles in Object::items: boxed scalars
// ("System.Int32", "System.Int64", "System.UInt64" (its bits in Object::value), "System.Double",
// "System.Boolean", "System.String"), a marker object for a null element, or copies of the .NET
// objects stored. Object::value holds the collection's switches (kFlag*). Elements reach Python
// through the write callbacks (a null element as a null object, no error); values from Python are
// read through the read callbacks. An enumerator owns a copy of the elements it walks, its
// position in Object::bytes.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standin/platform/interop_standin.h"

namespace standin::interop {
namespace {

using zorvik::PyObjectOutArg;
using zorvik::PyStringArg;
using zorvik::VariantArg;

// Implements list, enumerator and cast delegates over Object records that callers reach through
// handles. A value coming in passes through new_element_from and becomes an owned child; a child
// going out passes through py_element and becomes a Python object. Between the two, each delegate
// checks its handle, then where needed the collection's flags and the index, before it touches
// Object::items. The delegates are templates on the type name, so one body serves several
// registered types. They share the static callback tables, which must be registered before values
// are converted, and an argument log that tests can read and clear. The macros at the end register
// every instantiation during static initialization.
enum Table { READ = 0, WRITE = 1, OLIST = 6 };

// Fetches one function from the static callback tables and casts it to F. The cast is unchecked,
// so F at each call site must match the real signature of that slot. With no tables registered, it
// records a fault and returns null.
template <typename F>
F cb(int table, int index) {
  zorvik::CallbackTableSet statics = callbacks().statics;
  if (!statics) {
    record_fault("interop delegate called before the static callbacks were registered");
    return nullptr;
  }
  return reinterpret_cast<F>(statics[table][index]);
}

// The log is created on first use and never deleted, so it can be used during static
// initialization and at program exit, whatever the order of other statics.
std::vector<std::string>& arg_log() {
  static auto* log = new std::vector<std::string>();
  return *log;
}

// A null element is stored as a real object of this type, so every position in items has a handle
// of its own to release.
constexpr char kNullType[] = "Zorvik.StandIn.Null";
constexpr char kEnumeratorType[] = "System.Collections.ArrayList+ArrayListEnumeratorSimple";

// Tells py_element which stored objects leave through the OLIST table instead of the general
// object writer.
bool is_list_type(const std::string& name) {
  return name == "System.Collections.ArrayList" || name == "System.Object[]" || name == "Zorvik.StandIn.SampleList";
}

}  // namespace

void log_args(const std::string& entry) { arg_log().push_back(entry); }

// Joins the entries with line breaks and no trailing one: the calls SqGetItem(3) and Pop(1,-1)
// give two lines. An empty log gives an empty string.
std::string arg_log_text() {
  std::string out;
  for (const auto& e : arg_log()) {
    if (!out.empty()) out += "\n";
    out += e;
  }
  return out;
}

void clear_arg_log() { arg_log().clear(); }

// ---- elements ----

void* new_element_from(const VariantArg* v, bool* ok) {
  *ok = true;
  // Callers must test *ok and not the pointer's meaning alone: each null return below comes with
  // *ok set to false, while a null value succeeds and yields a marker object. On success the
  // caller owns the returned handle.
  Object e;
  if (!v) {
    e.type_name = kNullType;
    return new_handle(std::move(e));
  }
  void* obj = v->value;
  switch (v->kind) {
    case 0:
      e.type_name = kNullType;
      break;
    case 1:
    case 2: {
      // A .NET object is stored as a clone under a new handle, so releasing the element later does
      // not release the handle the caller passed in.
      Object* src = require(obj);
      if (!src) {
        *ok = false;
        return nullptr;
      }
      return clone_handle(*src);
    }
    case 3: {
      PyStringArg s{0, 0, nullptr};
      // The reader fills s and returns zero on failure. The text is kept as UTF-8, the form that
      // elements_equal and sort_elements compare.
      auto read = cb<int (*)(void*, PyStringArg*)>(READ, 0);
      if (!read || !read(obj, &s)) {
        *ok = false;
        return nullptr;
      }
      e.type_name = "System.String";
      e.text = utf8_of(s);
      break;
    }
    case 5: {
      auto read = cb<int32_t (*)(void*)>(READ, 1);
      // A missing callback is given the reader's own failure value, -1, so both cases leave by the
      // same path; 0 and 1 are the truth values.
      const int32_t b = read ? read(obj) : -1;
      if (b < 0) {
        *ok = false;
        return nullptr;
      }
      e.type_name = "System.Boolean";
      e.value = b;
      break;
    }
    case 6: {
      int64_t n = 0;
      auto read = cb<int32_t (*)(void*, int64_t*)>(READ, 2);
      // The reader's result selects the stored type: 1 means Int32, 2 means Int64, 0 means failure
      // and anything else UInt64. The type matters later, because Int32 5 and Int64 5 do not count
      // as equal elements.
      const int32_t width = read ? read(obj, &n) : 0;
      if (width == 0) {
        *ok = false;
        return nullptr;
      }
      e.type_name = width == 1 ? "System.Int32" : width == 2 ? "System.Int64" : "System.UInt64";
      e.value = n;
      break;
    }
    case 7: {
      double d = 0;
      auto read = cb<int32_t (*)(void*, double*)>(READ, 3);
      if (!read || !read(obj, &d)) {
        *ok = false;
        return nullptr;
      }
      e.type_name = "System.Double";
      // The double's bits are copied into the integer field without numeric conversion, so 1.5
      // keeps its fraction. Readers of a System.Double element must copy the bits back in the same
      // way.
      std::memcpy(&e.value, &d, sizeof d);
      break;
    }
    default:
      raise_clr("System.NotSupportedException",
                "the stand-in list does not store values of variant kind " + std::to_string(v->kind));
      *ok = false;
      return nullptr;
  }
  return new_handle(std::move(e));
}

// Picks the write callback by the stored type name, undoing the encoding of new_element_from. The
// null marker comes back as a null pointer, and so does a handle that require rejects.
void* py_element(void* child) {
  Object* e = require(child);
  if (!e) return nullptr;
  const std::string& t = e->type_name;
  if (t == kNullType) return nullptr;
  if (t == "System.Int32") return cb<void* (*)(int32_t)>(WRITE, 2)(static_cast<int32_t>(e->value));
  if (t == "System.Int64") return cb<void* (*)(int64_t)>(WRITE, 4)(e->value);
  // The value field is signed, so the cast restores large numbers: bits stored as -1 go out as
  // 18446744073709551615.
  if (t == "System.UInt64") return cb<void* (*)(uint64_t)>(WRITE, 5)(static_cast<uint64_t>(e->value));
  if (t == "System.Boolean") return cb<void* (*)(uint8_t)>(WRITE, 1)(static_cast<uint8_t>(e->value != 0));
  if (t == "System.Double") {
    double d;
    std::memcpy(&d, &e->value, sizeof d);
    return cb<void* (*)(double)>(WRITE, 6)(d);
  }
  if (t == "System.String") return make_py_str(e->text);
  // Python receives a clone, so the collection keeps ownership of its child and may release it
  // while the Python object lives on. pop depends on this.
  void* copy = clone_handle(*e);
  // Arrays, ArrayList and the sample list each have their own slot, 10, 9 and 8. The array test
  // must come first, because is_list_type also accepts "System.Object[]" and would send it to slot
  // 8.
  if (t == "System.Object[]") return cb<void* (*)(void*)>(OLIST, 10)(copy);
  if (is_list_type(t)) return cb<void* (*)(void*)>(OLIST, t == "System.Collections.ArrayList" ? 9 : 8)(copy);
  return cb<void* (*)(void*, uint64_t)>(WRITE, 0)(copy, e->type_key);
}

// The type name takes part in the comparison, so an Int32 1 differs from a Double 1.0 and from a
// Boolean true, which also holds 1 in its value field.
bool elements_equal(const Object& a, const Object& b) {
  return a.type_name == b.type_name && a.value == b.value && a.text == b.text;
}

namespace {

// Sort classes: null first, then numbers, then strings; anything else cannot be compared.
int sort_class(const Object& e) {
  const std::string& t = e.type_name;
  if (t == kNullType) return 0;
  if (t == "System.Int32" || t == "System.Int64" || t == "System.UInt64" || t == "System.Double" ||
      t == "System.Boolean")
    return 1;
  if (t == "System.String") return 2;
  return 3;
}

// Brings all numeric types to double so that mixed lists can be ordered, for example Int32 2
// before Double 2.5. UInt64 goes through an unsigned cast first; otherwise values above the signed
// range would turn negative.
double number_of(const Object& e) {
  if (e.type_name == "System.Double") {
    double d;
    std::memcpy(&d, &e.value, sizeof d);
    return d;
  }
  if (e.type_name == "System.UInt64") return static_cast<double>(static_cast<uint64_t>(e.value));
  return static_cast<double>(e.value);
}

}  // namespace

// Orders the handles in place without cloning or releasing them. All elements are checked before
// anything moves, so a false return leaves items as they were.
bool sort_elements(std::vector<void*>& items, bool descending) {
  std::vector<Object*> objs;
  objs.reserve(items.size());
  int seen = -1;
  for (void* h : items) {
    Object* o = lookup(h);
    if (!o) return false;
    const int c = sort_class(*o);
    // Nulls mix with anything, but numbers and strings do not mix. For 1, null, "a" the class seen
    // stays 1 across the null, and the string's class 2 then raises the error. Class 3 fails even
    // for a single element.
    if (c == 3 || (c != 0 && seen > 0 && seen != c)) {
      raise_clr("System.InvalidOperationException", "Failed to compare two elements in the array.");
      return false;
    }
    if (c != 0) seen = c;
    objs.push_back(o);
  }
  // Positions are sorted instead of handles, because one position leads both to the Object for
  // comparing and to the handle for the result.
  std::vector<size_t> order(items.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t x, size_t y) {
    const Object& a = *objs[x];
    const Object& b = *objs[y];
    // The local cb is the sort class of b and hides the callback template of the same name inside
    // this lambda.
    const int ca = sort_class(a), cb = sort_class(b);
    // After the check above, classes can differ only between a null and a non-null element, so
    // this line puts nulls first.
    if (ca != cb) return ca < cb;
    if (ca == 1) return number_of(a) < number_of(b);
    return a.text < b.text;
  });
  // Reversing the finished order also turns round the ties and moves nulls to the end: null, 2, 1
  // sorts to null, 1, 2 and comes out as 2, 1, null.
  if (descending) std::reverse(order.begin(), order.end());
  std::vector<void*> sorted;
  sorted.reserve(items.size());
  for (size_t i : order) sorted.push_back(items[i]);
  items.swap(sorted);
  return true;
}

// ---- collections ----

Object* collection(void* handle) { return require(handle); }

int64_t flags_of(const Object& c) { return c.value; }

// Takes ownership of element and releases the one it displaces. The index must already have been
// checked, since nothing here tests it.
void replace_item(Object& c, size_t index, void* element) {
  void* old = c.items[index];
  c.items[index] = element;
  release(old);
}

// Removes and releases one element; those behind it move down by one, which matters to callers
// that remove several. The index must be in range.
void remove_item(Object& c, size_t index) {
  void* old = c.items[index];
  c.items.erase(c.items.begin() + static_cast<std::ptrdiff_t>(index));
  release(old);
}

// Raises the exception itself, so a caller only returns its own failure code. Delegates that
// merely overwrite or reorder elements do not call it, and so they work on fixed-size arrays too.
bool check_resizable(const Object& c) {
  if (flags_of(c) & kFlagFixedSize) {
    raise_clr("System.NotSupportedException", "Collection was of a fixed size.");
    return false;
  }
  return true;
}

// The index of the first element equal to v in [start, stop), or -1; -2 when v cannot be read.
int32_t find_element(Object& c, const VariantArg* v, size_t start, size_t stop) {
  bool ok = true;
  // The argument is turned into a temporary element, so both sides of the comparison have the same
  // stored form. It never joins the collection and is released before the return.
  void* probe = new_element_from(v, &ok);
  if (!ok) return -2;
  Object* p = lookup(probe);
  int32_t found = -1;
  // The second condition limits the search to the real element count, so a stop past the end is
  // allowed.
  for (size_t i = start; i < stop && i < c.items.size(); ++i) {
    Object* e = lookup(c.items[i]);
    if (e && p && elements_equal(*e, *p)) {
      found = static_cast<int32_t>(i);
      break;
    }
  }
  release(probe);
  return found;
}

// Compares in the same way as find_element but walks the whole list. A value that cannot be read
// gives 0, the same result as no match.
int32_t count_elements(Object& c, const VariantArg* v) {
  bool ok = true;
  void* probe = new_element_from(v, &ok);
  if (!ok) return 0;
  Object* p = lookup(probe);
  int32_t n = 0;
  for (void* h : c.items) {
    Object* e = lookup(h);
    if (e && p && elements_equal(*e, *p)) ++n;
  }
  release(probe);
  return n;
}

// The elements of a source collection record (kind 0 or 1 with a handle), copied.
bool copy_source_items(const VariantArg* src, std::vector<void*>& out) {
  // A missing record and a record with a null value are treated alike, as a null argument.
  if (!src || !src->value) {
    raise_clr("System.ArgumentNullException", "Value cannot be null.");
    return false;
  }
  Object* s = require(src->value);
  if (!s) return false;
  // The clones go to a separate vector, and both callers finish this copy before they change their
  // own items. A collection can therefore be its own source.
  for (void* h : s->items) {
    Object* e = lookup(h);
    if (!e) return false;
    out.push_back(clone_handle(*e));
  }
  return true;
}

// Clones the elements and copies the flags, so later changes to the collection do not show in an
// enumerator that already exists.
void* new_enumerator(Object& c) {
  Object e;
  e.type_name = kEnumeratorType;
  e.assignable = {"System.Collections.IEnumerator"};
  e.value = c.value;
  // The position starts one before the first element; move_next advances it before reading.
  int64_t position = -1;
  e.bytes.resize(sizeof position);
  std::memcpy(e.bytes.data(), &position, sizeof position);
  for (void* h : c.items) {
    Object* child = lookup(h);
    if (child) e.items.push_back(clone_handle(*child));
  }
  return new_handle(std::move(e));
}

}  // namespace standin::interop

// ---- delegates ----

namespace {

using namespace standin;
using namespace standin::interop;
using zorvik::PyObjectOutArg;
using zorvik::VariantArg;

// Logging is on unless the variable is exactly "0"; an unset variable leaves it on. The value is
// read once during static initialization, so later changes to the environment have no effect.
const bool kLogArgs = [] {
  const char* log = std::getenv("ZORVIK_STANDIN_CALL_LOG");
  return !(log && std::strcmp(log, "0") == 0);
}();

// Appends one entry such as "Pop(1,-1)". The fold runs left to right, so arguments appear in call
// order, and each must be a type that std::to_string accepts. A bool is written as 1 or 0.
template <typename... A>
void log_call(const char* member, A... args) {
  if (!kLogArgs) return;
  std::string entry = member;
  entry += "(";
  bool first = true;
  ((entry += (first ? "" : ","), entry += std::to_string(args), first = false), ...);
  entry += ")";
  log_args(entry);
}

// Takes a 64-bit index so that positions computed as start + k * step can be tested before they
// are narrowed.
bool index_ok(const Object& c, int64_t i) { return i >= 0 && i < static_cast<int64_t>(c.items.size()); }

// Only raises the exception; the caller must still return its own failure value.
void out_of_range() {
  raise_clr("System.ArgumentOutOfRangeException",
            "Index was out of range. Must be non-negative and less than the size of the collection.");
}

// The type name is a template argument because a delegate is a plain function pointer and has
// nowhere else to carry it.
#define T_ARGS template <const char* T>

T_ARGS int32_t sq_length(void* h) {
  STANDIN_ENTER(T, "SqLength", -1);
  Object* c = require(h);
  return c ? static_cast<int32_t>(c->items.size()) : -1;
}

// Both negative results of find_element, no match and unreadable value, become 0.
T_ARGS int32_t sq_contains(void* h, VariantArg* v) {
  STANDIN_ENTER(T, "SqContains", 0);
  Object* c = require(h);
  return c && find_element(*c, v, 0, c->items.size()) >= 0 ? 1 : 0;
}

T_ARGS int32_t count_of(void* h, VariantArg* v) {
  STANDIN_ENTER(T, "CountOf", 0);
  Object* c = require(h);
  return c ? count_elements(*c, v) : 0;
}

// Returns 0 with the element in out, -1 for a rejected handle and 2 for a bad index. Code 2 comes
// without a CLR exception. A null element is still a success, with a null pointer in out.
T_ARGS int32_t sq_get_item(void* h, int32_t i, void** out) {
  STANDIN_ENTER(T, "SqGetItem", -1);
  log_call("SqGetItem", i);
  Object* c = require(h);
  if (!c) return -1;
  if (!index_ok(*c, i)) return 2;
  *out = py_element(c->items[static_cast<size_t>(i)]);
  return 0;
}

// The index is checked here too. Having no status code to return, this form reports a bad index by
// raising the exception.
T_ARGS void* sq_get_item_no_check(void* h, int32_t i) {
  STANDIN_ENTER(T, "SqGetItemNoCheck", nullptr);
  Object* c = require(h);
  if (!c) return nullptr;
  if (!index_ok(*c, i)) {
    out_of_range();
    return nullptr;
  }
  return py_element(c->items[static_cast<size_t>(i)]);
}

// The new element is built before the old one is touched, so a value that cannot be read leaves
// the list unchanged.
T_ARGS int32_t sq_set_item(void* h, int32_t i, VariantArg* v) {
  STANDIN_ENTER(T, "SqSetItem", -1);
  log_call("SqSetItem", i);
  Object* c = require(h);
  if (!c) return -1;
  if (!index_ok(*c, i)) return 2;
  bool ok = true;
  void* e = new_element_from(v, &ok);
  if (!ok) return -1;
  replace_item(*c, static_cast<size_t>(i), e);
  return 0;
}

// M is the member name used for entry and log, because this body is registered under two
// spellings. Unlike sq_set_item, it raises for a bad index instead of returning 2.
template <const char* T, const char* M>
int32_t sq_set_item_no_check(void* h, int32_t i, VariantArg* v) {
  STANDIN_ENTER(T, M, -1);
  log_call(M, i);
  Object* c = require(h);
  if (!c) return -1;
  if (!index_ok(*c, i)) {
    out_of_range();
    return -1;
  }
  bool ok = true;
  void* e = new_element_from(v, &ok);
  if (!ok) return -1;
  replace_item(*c, static_cast<size_t>(i), e);
  return 0;
}

// Returns the index of the new element: adding to a list of three gives 3.
T_ARGS int32_t add(void* h, VariantArg* v) {
  STANDIN_ENTER(T, "Add", -1);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  bool ok = true;
  void* e = new_element_from(v, &ok);
  if (!ok) return -1;
  c->items.push_back(e);
  return static_cast<int32_t>(c->items.size() - 1);
}

T_ARGS int32_t insert(void* h, int32_t i, VariantArg* v) {
  STANDIN_ENTER(T, "Insert", -1);
  log_call("Insert", i);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  // An index equal to the size is allowed and appends, so the limit is one wider than in index_ok.
  if (i < 0 || i > static_cast<int64_t>(c->items.size())) {
    out_of_range();
    return -1;
  }
  bool ok = true;
  void* e = new_element_from(v, &ok);
  if (!ok) return -1;
  c->items.insert(c->items.begin() + i, e);
  return 0;
}

// Removes only the first equal element and returns 1. The 0 result covers no match, an unreadable
// value, a rejected handle and a fixed-size collection.
T_ARGS int32_t remove(void* h, VariantArg* v) {
  STANDIN_ENTER(T, "Remove", 0);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return 0;
  const int32_t at = find_element(*c, v, 0, c->items.size());
  if (at < 0) return 0;
  remove_item(*c, static_cast<size_t>(at));
  return 1;
}

T_ARGS int32_t remove_at(void* h, int32_t i) {
  STANDIN_ENTER(T, "RemoveAt", -1);
  log_call("RemoveAt", i);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  if (!index_ok(*c, i)) return 2;
  remove_item(*c, static_cast<size_t>(i));
  return 0;
}

// Without an index the last element; a negative index counts from the end.
T_ARGS int32_t pop(void* h, int32_t given, int32_t i, void** out) {
  STANDIN_ENTER(T, "Pop", -1);
  log_call("Pop", given, i);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  const int64_t n = static_cast<int64_t>(c->items.size());
  // Empty is reported as 1 and a bad index as 2, so the caller can tell the two cases apart.
  if (n == 0) return 1;
  // With three elements, an index of -1 becomes 2, while -4 becomes -1 and is rejected by the next
  // test.
  int64_t at = given ? i : n - 1;
  if (at < 0) at += n;
  if (at < 0 || at >= n) return 2;
  *out = py_element(c->items[static_cast<size_t>(at)]);
  // This must follow the conversion above, because it releases the child that py_element reads.
  remove_item(*c, static_cast<size_t>(at));
  return 0;
}

T_ARGS int32_t clear(void* h) {
  STANDIN_ENTER(T, "Clear", -1);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  // The handles are moved out first, so the collection is already empty while its old elements are
  // released.
  std::vector<void*> old;
  old.swap(c->items);
  for (void* e : old) release(e);
  return 0;
}

T_ARGS int32_t inplace_concat(void* h, VariantArg* src) {
  STANDIN_ENTER(T, "SqInplaceConcat", -1);
  Object* c = require(h);
  if (!c) return -1;
  // Without the flag the result is 0, meaning nothing was done and no exception raised; 1 means
  // the elements were appended.
  if (!(flags_of(*c) & kFlagBulkConcat)) return 0;
  if (!check_resizable(*c)) return -1;
  std::vector<void*> copies;
  if (!copy_source_items(src, copies)) return -1;
  c->items.insert(c->items.end(), copies.begin(), copies.end());
  return 1;
}

// Repeats the list in place: a, b with n = 3 becomes a, b, a, b, a, b through two appending
// passes. One leaves the list as it is, and zero or less empties it.
T_ARGS int32_t inplace_repeat(void* h, int32_t n) {
  STANDIN_ENTER(T, "SqInplaceRepeat", -1);
  log_call("SqInplaceRepeat", n);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  // The handles are copied because push_back may reallocate items, which would break a loop
  // running over that vector itself.
  std::vector<void*> original = c->items;
  if (n <= 0) {
    c->items.clear();
    for (void* e : original) release(e);
    return 0;
  }
  for (int32_t k = 1; k < n; ++k)
    for (void* e : original) {
      Object* o = lookup(e);
      if (o) c->items.push_back(clone_handle(*o));
    }
  return 0;
}

// Overwrites count positions beginning at start and step apart. Returns 1 when done, 0 when the
// collection's flags do not offer bulk setting, and -1 on failure.
T_ARGS int32_t set_items(void* h, VariantArg* src, int32_t start, int32_t count, int32_t step) {
  STANDIN_ENTER(T, "MpSetItems", -1);
  log_call("MpSetItems", start, count, step);
  Object* c = require(h);
  if (!c) return -1;
  if (!(flags_of(*c) & kFlagBulkSetItems)) return 0;
  std::vector<void*> copies;
  if (!copy_source_items(src, copies)) return -1;
  if (static_cast<int64_t>(copies.size()) != count) {
    // None of the copies has an owner in the collection yet, so they are all released here.
    for (void* e : copies) release(e);
    raise_clr("System.ArgumentException", "the source has a different number of elements");
    return -1;
  }
  for (int32_t k = 0; k < count; ++k) {
    // The position is computed in 64 bits to avoid overflow. A start of 1, a count of 3 and a step
    // of 2 give positions 1, 3 and 5.
    const int64_t at = static_cast<int64_t>(start) + static_cast<int64_t>(k) * step;
    if (!index_ok(*c, at)) {
      // Copies before k already belong to the collection and stay in place; only those from k
      // onward are still owned here.
      for (int32_t j = k; j < count; ++j) release(copies[static_cast<size_t>(j)]);
      out_of_range();
      return -1;
    }
    replace_item(*c, static_cast<size_t>(at), copies[static_cast<size_t>(k)]);
  }
  return 1;
}

// Removes `count` elements from `start` walking by the (negative) step. RunForm: a step of -1
// names the run's lowest index, as ArrayList.RemoveRange takes it.
template <const char* T, bool RunForm>
int32_t remove_items(void* h, int32_t start, int32_t count, int32_t step) {
  STANDIN_ENTER(T, "MpRemoveItems", -1);
  log_call("MpRemoveItems", start, count, step);
  Object* c = require(h);
  if (!c || !check_resizable(*c)) return -1;
  if (count == 0) return 0;
  // Walking downward keeps the remaining positions valid, since a removal shifts only the elements
  // behind it. A start of 5, a count of 3 and a step of -2 remove 5, 3 and 1.
  if (step >= 0) {
    raise_clr("System.ArgumentException", "the step must be negative");
    return -1;
  }
  // Here start is the low end: start 2 with count 3 removes 4, 3 and 2. Without RunForm, the same
  // elements are named by start 4. The whole range is checked first, so a bad one removes nothing.
  if (RunForm && step == -1) {
    if (start < 0 || static_cast<int64_t>(start) + count > static_cast<int64_t>(c->items.size())) {
      out_of_range();
      return -1;
    }
    for (int32_t k = count - 1; k >= 0; --k) remove_item(*c, static_cast<size_t>(start + k));
    return 0;
  }
  for (int32_t k = 0; k < count; ++k) {
    const int64_t at = static_cast<int64_t>(start) + static_cast<int64_t>(k) * step;
    if (!index_ok(*c, at)) {
      out_of_range();
      return -1;
    }
    remove_item(*c, static_cast<size_t>(at));
  }
  return 0;
}

T_ARGS int32_t reverse(void* h) {
  STANDIN_ENTER(T, "Reverse", -1);
  Object* c = require(h);
  if (!c) return -1;
  std::reverse(c->items.begin(), c->items.end());
  return 0;
}

// A non-zero argument selects descending order. Elements that cannot be compared give -1 and leave
// the order unchanged.
T_ARGS int32_t sort(void* h, int32_t descending) {
  STANDIN_ENTER(T, "Sort", -1);
  log_call("Sort", descending);
  Object* c = require(h);
  if (!c) return -1;
  return sort_elements(c->items, descending != 0) ? 0 : -1;
}

// Resolves a slice-style bound against n elements: for n = 5, -2 becomes 3, -9 becomes 0 and 8
// becomes 5. The result may equal n, so it is a bound and not always an element index.
int64_t clamp_index(int64_t i, int64_t n) {
  if (i < 0) i += n;
  return std::clamp<int64_t>(i, 0, n);
}

T_ARGS int32_t index_by(void* h, int32_t start_given, int32_t start, int32_t stop_given, int32_t stop, VariantArg* v) {
  STANDIN_ENTER(T, "IndexBy", -1);
  log_call("IndexBy", start_given, start, stop_given, stop);
  Object* c = require(h);
  if (!c) return -1;
  const int64_t n = static_cast<int64_t>(c->items.size());
  const int64_t from = start_given ? clamp_index(start, n) : 0;
  const int64_t to = stop_given ? clamp_index(stop, n) : n;
  // If start lies behind stop, max turns the range into an empty one. The index returned counts
  // from the start of the list, not from the start bound.
  const int32_t at = find_element(*c, v, static_cast<size_t>(from), static_cast<size_t>(std::max(from, to)));
  return at == -2 ? -1 : at;
}

T_ARGS int32_t ensure_capacity(void* h, int32_t n) {
  STANDIN_ENTER(T, "EnsureCapacity", -1);
  log_call("EnsureCapacity", n);
  Object* c = require(h);
  if (!c) return -1;
  if (n < 0) {
    out_of_range();
    return -1;
  }
  c->items.reserve(c->items.size() + static_cast<size_t>(n));
  return 0;
}

// Ignores its argument and always raises. It is registered under several CreateInstanceFrom names,
// but the entry macro sees the shared name "CreateInstance" for all of them.
T_ARGS void* create_instance(void*) {
  STANDIN_ENTER(T, "CreateInstance", nullptr);
  raise_clr("System.NotSupportedException", "not available in the stand-in");
  return nullptr;
}

// ---- enumerables and enumerators ----

T_ARGS int32_t get_enumerator(void* h, PyObjectOutArg* out) {
  STANDIN_ENTER(T, "GetEnumerator", -1);
  Object* c = require(h);
  if (!c) return -1;
  // The enumerator has its own handle, separate from the collection's, and goes out together with
  // the key of its type.
  void* e = new_enumerator(*c);
  out->handle = e;
  out->type_key = type_key_of(kEnumeratorType);
  return 0;
}

// Returns 0 with an element in out, 1 at the end and -1 for a rejected handle. The position is
// kept in the enumerator's bytes between calls, so the handle must come from new_enumerator or
// hold bytes of the same layout.
T_ARGS int32_t move_next(void* h, void** out) {
  STANDIN_ENTER(T, "MoveNext", -1);
  Object* e = require(h);
  if (!e) return -1;
  int64_t position = 0;
  std::memcpy(&position, e->bytes.data(), sizeof position);
  // The flags bend the length to imitate a source whose count does not match: three elements give
  // four steps with kFlagEnumExtra, two with kFlagEnumShort and three with both.
  int64_t end = static_cast<int64_t>(e->items.size());
  if (e->value & kFlagEnumExtra) end += 1;
  if ((e->value & kFlagEnumShort) && end > 0) end -= 1;
  if (position + 1 >= end) {
    // Parking the position at the end makes further calls return 1 again.
    position = end;
    std::memcpy(e->bytes.data(), &position, sizeof position);
    return 1;
  }
  ++position;
  std::memcpy(e->bytes.data(), &position, sizeof position);
  // The remainder serves the extra step: with three elements, position 3 wraps to 0 and the first
  // element is delivered a second time.
  const size_t at = e->items.empty() ? 0 : static_cast<size_t>(position) % e->items.size();
  *out = py_element(e->items[at]);
  return 0;
}

// ---- casts (Target is the .NET type of the host) ----

template <const char* T, const char* Target>
int32_t is_assignable_variant(VariantArg* v) {
  STANDIN_ENTER(T, "btp_IsAssignable", 0);
  // Null is not assignable here, although cast accepts null and returns null for it.
  if (!v || !v->value) return 0;
  Object* o = require(v->value);
  return o && is_assignable(*o, Target) ? 1 : 0;
}

// The class types pass a bare handle where the interface types pass a variant. The log records
// only whether the handle was non-null, since its address would differ between runs.
template <const char* T, const char* Target>
int32_t is_assignable_handle(void* h) {
  STANDIN_ENTER(T, "btp_IsAssignable", 0);
  log_call("btp_IsAssignable", h != nullptr);
  if (!h) return 0;
  Object* o = require(h);
  return o && is_assignable(*o, Target) ? 1 : 0;
}

// Describes the target as a System.Type object with the .NET name in its text. Each call makes a
// new object, and the result is always 1.
template <const char* T, const char* Target>
int32_t type_of(void** out) {
  STANDIN_ENTER(T, "btp_TypeOf", 0);
  Object t;
  t.type_name = "System.Type";
  t.assignable = {"System.Reflection.MemberInfo"};
  t.text = Target;
  *out = new_handle(std::move(t));
  return 1;
}

// A null value casts to null; an assignable object to a new handle of a copy; otherwise CastTo
// throws InvalidCastException and CastAs makes no cast.
template <const char* T, const char* Target, bool As>
int32_t cast(const VariantArg* v, void** out) {
  STANDIN_ENTER(T, As ? "btp_CastAs" : "btp_CastTo", -1);
  // The log shows the variant's kind, or -1 when there is no variant at all.
  log_call(As ? "btp_CastAs" : "btp_CastTo", v ? v->kind : -1);
  if (!v || !v->value) {
    *out = nullptr;
    return 1;
  }
  Object* o = require(v->value);
  if (!o) return -1;
  if (is_assignable(*o, Target)) {
    *out = clone_handle(*o);
    return 1;
  }
  // Returning 0 without an exception is how CastAs says that the object has another type; 1 means
  // out was set and -1 means an error.
  if (As) return 0;
  raise_clr("System.InvalidCastException",
            "Unable to cast object of type '" + o->type_name + "' to type '" + Target + "'.");
  return -1;
}

// Works like cast on a bare handle, but returns 0 for every failure, including the type mismatch
// that raises InvalidCastException. Null succeeds and gives null.
template <const char* T, const char* Target>
int32_t reinterpret_obj(void* obj, void** out) {
  STANDIN_ENTER(T, "btp_ReInterpretObj", 0);
  if (!obj) {
    *out = nullptr;
    return 1;
  }
  Object* o = require(obj);
  if (!o) return 0;
  if (!is_assignable(*o, Target)) {
    raise_clr("System.InvalidCastException",
              "Unable to cast object of type '" + o->type_name + "' to type '" + Target + "'.");
    return 0;
  }
  *out = clone_handle(*o);
  return 1;
}

#undef T_ARGS

// ---- support: objects for tests ----

constexpr char kSupport[] = "Zorvik.StandIn.InteropSupport";

// Describes one kind of test object: its run-time name, the types it can be cast to, and the flags
// it has from the start.
struct Sample {
  const char* type_name;
  std::vector<std::string> assignable;
  int64_t flags;
};

// The position in the table is the kind number that tests pass, so reordering entries changes what
// they get. Valid kinds are 0 to 7, and any other number gives null. The table is static, so the
// returned pointer stays valid.
const Sample* sample_of(int32_t kind) {
  static const Sample samples[] = {
      {"System.Collections.Queue", {"System.Collections.ICollection", "System.Collections.IEnumerable"}, 0},
      {"Zorvik.StandIn.SampleList",
       {"System.Collections.IList", "System.Collections.ICollection", "System.Collections.IEnumerable"},
       0},
      {"System.Object[]",
       {"System.Array", "System.Collections.IList", "System.Collections.ICollection", "System.Collections.IEnumerable"},
       kFlagFixedSize},
      {"System.Collections.ArrayList",
       {"System.Collections.IList", "System.Collections.ICollection", "System.Collections.IEnumerable"},
       0},
      {"Zorvik.StandIn.SampleCollection",
       {"System.Collections.CollectionBase", "System.Collections.IList", "System.Collections.ICollection",
        "System.Collections.IEnumerable"},
       0},
      {"Zorvik.StandIn.SampleReadOnlyCollection",
       {"System.Collections.ReadOnlyCollectionBase", "System.Collections.ICollection",
        "System.Collections.IEnumerable"},
       0},
      {"Zorvik.StandIn.SampleEnumerable", {"System.Collections.IEnumerable"}, 0},
      {"Zorvik.StandIn.SampleDisposable", {"System.IDisposable"}, 0},
  };
  if (kind < 0 || kind >= static_cast<int32_t>(sizeof samples / sizeof samples[0])) return nullptr;
  return &samples[kind];
}

// NewObject(kind, items, count, flags): a collection of the kind's sample type holding the values,
// or (kind 8) an enumerator over them.
void* support_new_object(int32_t kind, const VariantArg* items, int32_t count, int64_t flags) {
  STANDIN_ENTER(kSupport, "NewObject", nullptr);
  Object c;
  // Kind 8 lies outside the table and stands for an enumerator; it borrows entry 3, the ArrayList,
  // as the collection to walk.
  const Sample* sample = sample_of(kind == 8 ? 3 : kind);
  if (!sample) {
    raise_clr("System.ArgumentException", "unknown sample kind " + std::to_string(kind));
    return nullptr;
  }
  c.type_name = sample->type_name;
  c.assignable = sample->assignable;
  // The given flags are added to the sample's own, so an array made here is fixed-size whatever
  // the caller passes.
  c.value = sample->flags | flags;
  for (int32_t i = 0; i < count; ++i) {
    bool ok = true;
    void* e = new_element_from(&items[i], &ok);
    if (!ok) {
      // The collection has no handle yet, so nothing else would release the elements made before
      // the failure.
      for (void* done : c.items) release(done);
      return nullptr;
    }
    c.items.push_back(e);
  }
  if (kind != 8) return new_handle(std::move(c));
  void* e = new_enumerator(c);
  // The enumerator holds clones, and the temporary collection never gets a handle, so its elements
  // must be released here.
  for (void* done : c.items) release(done);
  return e;
}

// Replaces all flags instead of adding to them: passing 0 to an array also removes its fixed size.
// Given an enumerator's handle, it changes the length that move_next works with.
void support_set_flags(void* h, int64_t flags) {
  STANDIN_ENTER(kSupport, "SetFlags");
  Object* c = require(h);
  if (c) c->value = flags;
}

void* support_arg_log() {
  STANDIN_ENTER(kSupport, "ArgLog", nullptr);
  return make_py_str(arg_log_text());
}

void support_clear_arg_log() {
  STANDIN_ENTER(kSupport, "ClearArgLog");
  clear_arg_log();
}

// ---- registration ----

// Several registrations per line (in the macros below) need distinct names.
#define INTEROP_DELEGATE(type, member, fn) \
  static ::standin::Registrar STANDIN_CAT(interop_reg_, __COUNTER__)(type, member, ::standin::guarded<fn>())

// These names are constexpr arrays because they are used as template arguments, where a string
// literal is not allowed.
constexpr char kDisposable[] = "Zorvik.WrpGen.Interop.SiApiDisposable";
constexpr char kEnumerator[] = "Zorvik.WrpGen.Interop.SiApiEnumerator";
constexpr char kEnumerable[] = "Zorvik.WrpGen.Interop.SiApiEnumerable";
constexpr char kICol[] = "Zorvik.WrpGen.Interop.SiApiCntCollection";
constexpr char kIList[] = "Zorvik.WrpGen.Interop.SiApiCntList";
constexpr char kArray[] = "Zorvik.WrpGen.Interop.SiApiArray";
constexpr char kArrList[] = "Zorvik.WrpGen.Interop.SiApiArrayList";
constexpr char kColBase[] = "Zorvik.WrpGen.Interop.SiApiCollectionBase";
constexpr char kRoColBase[] = "Zorvik.WrpGen.Interop.SiApiReadOnlyCollectionBase";

// The .NET names are the targets that the cast delegates test with is_assignable, so they must
// match the spelling in the samples' assignable lists.
constexpr char kNetDisposable[] = "System.IDisposable";
constexpr char kNetEnumerator[] = "System.Collections.IEnumerator";
constexpr char kNetEnumerable[] = "System.Collections.IEnumerable";
constexpr char kNetICol[] = "System.Collections.ICollection";
constexpr char kNetIList[] = "System.Collections.IList";
constexpr char kNetArray[] = "System.Array";
constexpr char kNetArrList[] = "System.Collections.ArrayList";
constexpr char kNetColBase[] = "System.Collections.CollectionBase";
constexpr char kNetRoColBase[] = "System.Collections.ReadOnlyCollectionBase";

// Both spellings are registered member names: IList uses the first, Array and ArrayList the
// second. Each must match the string in its registration, or the log would show another name.
constexpr char kNoCheck[] = "SqSetItemNoCheck";
constexpr char kNoChek[] = "SqSetItemNoChek";

// The parentheses around each function are needed because the preprocessor would otherwise split
// the template arguments at their comma.
#define INTERFACE_CASTS(T, Target)                                              \
  INTEROP_DELEGATE(T, "btp_IsAssignable", (&is_assignable_variant<T, Target>)); \
  INTEROP_DELEGATE(T, "btp_TypeOf", (&type_of<T, Target>));                     \
  INTEROP_DELEGATE(T, "btp_CastTo", (&cast<T, Target, false>));                 \
  INTEROP_DELEGATE(T, "btp_CastAs", (&cast<T, Target, true>))

// Class types differ from interface types in two ways: btp_IsAssignable takes a bare handle, and
// btp_ReInterpretObj is added.
#define CLASS_CASTS(T, Target)                                                 \
  INTEROP_DELEGATE(T, "btp_IsAssignable", (&is_assignable_handle<T, Target>)); \
  INTEROP_DELEGATE(T, "btp_TypeOf", (&type_of<T, Target>));                    \
  INTEROP_DELEGATE(T, "btp_CastTo", (&cast<T, Target, false>));                \
  INTEROP_DELEGATE(T, "btp_ReInterpretObj", (&reinterpret_obj<T, Target>));    \
  INTEROP_DELEGATE(T, "btp_CastAs", (&cast<T, Target, true>))

INTERFACE_CASTS(kDisposable, kNetDisposable);

INTEROP_DELEGATE(kEnumerator, "MoveNext", &move_next<kEnumerator>);
INTERFACE_CASTS(kEnumerator, kNetEnumerator);

INTEROP_DELEGATE(kEnumerable, "GetEnumerator", &get_enumerator<kEnumerable>);
INTEROP_DELEGATE(kEnumerable, "CreateInstanceFromPyIterable", &create_instance<kEnumerable>);
INTERFACE_CASTS(kEnumerable, kNetEnumerable);

INTEROP_DELEGATE(kICol, "SqLength", &sq_length<kICol>);
INTEROP_DELEGATE(kICol, "SqContains", &sq_contains<kICol>);
INTEROP_DELEGATE(kICol, "CountOf", &count_of<kICol>);
INTEROP_DELEGATE(kICol, "CreateInstanceFromPyList", &create_instance<kICol>);
INTEROP_DELEGATE(kICol, "CreateInstanceFromPyIterable", &create_instance<kICol>);
INTERFACE_CASTS(kICol, kNetICol);

// IList registers no SqLength of its own; the one for ICollection works on the same objects.
INTEROP_DELEGATE(kIList, "SqGetItem", &sq_get_item<kIList>);
INTEROP_DELEGATE(kIList, "SqGetItemNoCheck", &sq_get_item_no_check<kIList>);
INTEROP_DELEGATE(kIList, "SqSetItem", &sq_set_item<kIList>);
INTEROP_DELEGATE(kIList, "SqSetItemNoCheck", (&sq_set_item_no_check<kIList, kNoCheck>));
INTEROP_DELEGATE(kIList, "Add", &add<kIList>);
INTEROP_DELEGATE(kIList, "Insert", &insert<kIList>);
INTEROP_DELEGATE(kIList, "Remove", &remove<kIList>);
INTEROP_DELEGATE(kIList, "RemoveAt", &remove_at<kIList>);
INTEROP_DELEGATE(kIList, "Pop", &pop<kIList>);
INTEROP_DELEGATE(kIList, "Clear", &clear<kIList>);
INTEROP_DELEGATE(kIList, "SqInplaceConcat", &inplace_concat<kIList>);
INTEROP_DELEGATE(kIList, "SqInplaceRepeat", &inplace_repeat<kIList>);
INTEROP_DELEGATE(kIList, "MpSetItems", &set_items<kIList>);
// With false, a step of -1 is walked down from start like any other step, unlike the ArrayList
// registration, which passes true.
INTEROP_DELEGATE(kIList, "MpRemoveItems", (&remove_items<kIList, false>));
INTEROP_DELEGATE(kIList, "Reverse", &reverse<kIList>);
INTEROP_DELEGATE(kIList, "Sort", &sort<kIList>);
INTEROP_DELEGATE(kIList, "IndexBy", &index_by<kIList>);
INTEROP_DELEGATE(kIList, "SqContains", &sq_contains<kIList>);
INTEROP_DELEGATE(kIList, "CountOf", &count_of<kIList>);
INTEROP_DELEGATE(kIList, "CreateInstanceFromPyList", &create_instance<kIList>);
INTEROP_DELEGATE(kIList, "CreateInstanceFromPySequence", &create_instance<kIList>);
INTERFACE_CASTS(kIList, kNetIList);

// Array gets no delegates that add or remove elements, only those that read, overwrite, reorder or
// search.
INTEROP_DELEGATE(kArray, "SqLength", &sq_length<kArray>);
INTEROP_DELEGATE(kArray, "SqContains", &sq_contains<kArray>);
INTEROP_DELEGATE(kArray, "SqGetItem", &sq_get_item<kArray>);
INTEROP_DELEGATE(kArray, "SqGetItemNoCheck", &sq_get_item_no_check<kArray>);
INTEROP_DELEGATE(kArray, "SqSetItem", &sq_set_item<kArray>);
INTEROP_DELEGATE(kArray, "SqSetItemNoChek", (&sq_set_item_no_check<kArray, kNoChek>));
INTEROP_DELEGATE(kArray, "MpSetItems", &set_items<kArray>);
INTEROP_DELEGATE(kArray, "Reverse", &reverse<kArray>);
INTEROP_DELEGATE(kArray, "Sort", &sort<kArray>);
INTEROP_DELEGATE(kArray, "IndexBy", &index_by<kArray>);
INTEROP_DELEGATE(kArray, "CountOf", &count_of<kArray>);
INTEROP_DELEGATE(kArray, "CreateInstanceFromPyList", &create_instance<kArray>);
INTEROP_DELEGATE(kArray, "CreateInstanceFromPySequence", &create_instance<kArray>);
CLASS_CASTS(kArray, kNetArray);

INTEROP_DELEGATE(kArrList, "SqLength", &sq_length<kArrList>);
INTEROP_DELEGATE(kArrList, "Add", &add<kArrList>);
INTEROP_DELEGATE(kArrList, "Remove", &remove<kArrList>);
INTEROP_DELEGATE(kArrList, "Clear", &clear<kArrList>);
INTEROP_DELEGATE(kArrList, "SqContains", &sq_contains<kArrList>);
INTEROP_DELEGATE(kArrList, "SqGetItem", &sq_get_item<kArrList>);
INTEROP_DELEGATE(kArrList, "SqGetItemNoCheck", &sq_get_item_no_check<kArrList>);
INTEROP_DELEGATE(kArrList, "SqSetItem", &sq_set_item<kArrList>);
INTEROP_DELEGATE(kArrList, "SqSetItemNoChek", (&sq_set_item_no_check<kArrList, kNoChek>));
INTEROP_DELEGATE(kArrList, "Insert", &insert<kArrList>);
INTEROP_DELEGATE(kArrList, "RemoveAt", &remove_at<kArrList>);
INTEROP_DELEGATE(kArrList, "Pop", &pop<kArrList>);
INTEROP_DELEGATE(kArrList, "SqInplaceConcat", &inplace_concat<kArrList>);
INTEROP_DELEGATE(kArrList, "SqInplaceRepeat", &inplace_repeat<kArrList>);
INTEROP_DELEGATE(kArrList, "MpSetItems", &set_items<kArrList>);
INTEROP_DELEGATE(kArrList, "MpRemoveItems", (&remove_items<kArrList, true>));
INTEROP_DELEGATE(kArrList, "Reverse", &reverse<kArrList>);
INTEROP_DELEGATE(kArrList, "Sort", &sort<kArrList>);
INTEROP_DELEGATE(kArrList, "IndexBy", &index_by<kArrList>);
INTEROP_DELEGATE(kArrList, "CountOf", &count_of<kArrList>);
INTEROP_DELEGATE(kArrList, "EnsureCapacity", &ensure_capacity<kArrList>);
INTEROP_DELEGATE(kArrList, "CreateInstanceFromPyList", &create_instance<kArrList>);
INTEROP_DELEGATE(kArrList, "CreateInstanceFromPySequence", &create_instance<kArrList>);
CLASS_CASTS(kArrList, kNetArrList);

// The two collection base types have only the raising CreateInstance delegates and the casts;
// their elements are reached through the interface types.
INTEROP_DELEGATE(kColBase, "CreateInstanceFromPyList", &create_instance<kColBase>);
INTEROP_DELEGATE(kColBase, "CreateInstanceFromPySequence", &create_instance<kColBase>);
CLASS_CASTS(kColBase, kNetColBase);

INTEROP_DELEGATE(kRoColBase, "CreateInstanceFromPyList", &create_instance<kRoColBase>);
INTEROP_DELEGATE(kRoColBase, "CreateInstanceFromPySequence", &create_instance<kRoColBase>);
CLASS_CASTS(kRoColBase, kNetRoColBase);

INTEROP_DELEGATE(kSupport, "NewObject", &support_new_object);
INTEROP_DELEGATE(kSupport, "SetFlags", &support_set_flags);
INTEROP_DELEGATE(kSupport, "ArgLog", &support_arg_log);
INTEROP_DELEGATE(kSupport, "ClearArgLog", &support_clear_arg_log);

}  // namespace
