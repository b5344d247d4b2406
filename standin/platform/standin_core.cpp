// Stand-in .NET side: object store, handle ledger, delegate registry, call log and injected faults.
// The benchmark build (ZORVIK_STANDIN_BENCH_BUILD) keeps the store and the registry only: no
// ledger, call log, injected faults or locks.
#include "standin/platform/standin_api.h"
#include "standin/platform/standin_control.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <new>
#include <set>
#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace standin {
namespace {

using Key = std::pair<std::string, std::string>;

// An exception scripted for injection. The two texts reach raise_clr unchanged, so exception_type
// is a full .NET type name such as System.Exception.
struct Throw {
  std::string exception_type;
  std::string message;
};

// A scripted failure for one element. injected_index_failure compares `index` for equality, so
// with index 3 the accesses to 2 and 4 go through.
struct IndexFailure {
  int64_t index;
  Throw error;
};

// Released handles stay allocated (destroyed, not freed) for a while, so that a second release or a
// late use is told apart from an unknown pointer and no new object reuses the address at once.
constexpr size_t kQuarantine = 1 << 16;

// Everything the control API can change. `mu` guards the containers. A handle is in `live` or in
// `released`, not in both: release moves it across, and it leaves `released` when its memory is
// freed or new_handle returns that address again.
struct State {
  std::mutex mu;
  std::unordered_set<Object*> live;
  std::unordered_map<Object*, std::string> released;  // handle -> type name it had
  // Oldest at the front. The entries are raw memory whose Object has already been destroyed, so
  // they may be freed or compared but not read.
  std::deque<Object*> quarantine;
  // Marks are keyed by address, so release has to remove them, or a later object at the same
  // address would start out disposed.
  std::unordered_set<void*> disposed;
  std::vector<std::string> faults;
  std::vector<std::string> call_log;
  bool logging = true;
  // The value is the code standin_resolve_delegate returns in place of a delegate.
  std::map<Key, int32_t> missing;
  std::map<Key, Throw> throws;
  // Generic collection switches; `switches` is false while none is set.
  std::atomic<bool> switches{false};
  std::set<Key> bulk;
  std::map<std::string, int32_t> length_bias;
  std::map<std::string, IndexFailure> index_failures;
  std::vector<std::string> arg_log;
  bool arg_logging = true;
};

State& state() {
  static State* s = new State();  // never destroyed: handles may be released during process exit
  return *s;
}

// A function-local static, so a Registrar that runs during static initialization finds the map
// built, whatever order the translation units are initialized in.
std::map<Key, void*>& registry() {
  static auto* r = new std::map<Key, void*>();
  return *r;
}

// Python objects kept by .NET objects: (owner, slot) -> a reference of the owner's own. `any`
// spares a release the lock while nothing is kept.
struct Kept {
  std::mutex mu;
  // Ordered on purpose: the slots of one owner lie next to each other, and drop_kept removes them
  // as one range.
  std::map<std::pair<const void*, std::string>, void*> objects;
  std::atomic<bool> any{false};
};

Kept& kept() {
  static auto* k = new Kept();  // never destroyed, as the state
  return *k;
}

// fn_xinc_ref (1) or fn_xdec_ref (2) of the object API table; a fault when it is not registered.
void obj_api_call(int index, void* obj) {
  zorvik::CallbackTable api = callbacks().obj_api;
  if (!api || !api[index]) {
    record_fault("a Python object kept before the object API table was registered");
    return;
  }
  // The table holds untyped entries. Both functions used here take one object pointer and return
  // nothing, which this cast relies on.
  reinterpret_cast<void (*)(void*)>(api[index])(obj);
}

// Drops what the released `owner` kept. A dropped object may run Python code that releases
// other handles: no lock is held then.
void drop_kept(const void* owner) {
  Kept& k = kept();
  if (!k.any.load(std::memory_order_relaxed)) return;
  std::vector<void*> dropped;
  {
    std::lock_guard<std::mutex> lock(k.mu);
    // A default-constructed string sorts before any other, so this lands on the owner's first
    // slot. The loop then runs until the owner part of the key changes.
    auto it = k.objects.lower_bound({owner, std::string()});
    while (it != k.objects.end() && it->first.first == owner) {
      dropped.push_back(it->second);
      it = k.objects.erase(it);
    }
    // Updated under the lock together with the map, so the flag matches the contents whenever the
    // lock is free.
    k.any.store(!k.objects.empty(), std::memory_order_relaxed);
  }
  for (void* obj : dropped) obj_api_call(2, obj);
}

#ifndef ZORVIK_STANDIN_BENCH_BUILD

std::string handle_text(const void* handle) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%p", handle);
  return buf;
}

// "Type:Member[=rest]" items separated by ';'.
template <typename F>
void parse_env_list(const char* text, F&& item) {
  if (!text) return;
  std::string all(text);
  size_t pos = 0;
  // `pos` ends up one past the size after the last entry, which stops the loop. When it equals the
  // size, the text ended in ';' and the empty rest is skipped below.
  while (pos <= all.size()) {
    size_t end = all.find(';', pos);
    if (end == std::string::npos) end = all.size();
    std::string one = all.substr(pos, end - pos);
    pos = end + 1;
    size_t colon = one.find(':');
    if (one.empty() || colon == std::string::npos) continue;
    // The search starts at the colon, so only an '=' after it separates the rest. Later '=' signs
    // stay part of the rest.
    size_t eq = one.find('=', colon);
    std::string type = one.substr(0, colon);
    std::string member = one.substr(colon + 1, eq == std::string::npos ? std::string::npos : eq - colon - 1);
    std::string rest = eq == std::string::npos ? std::string() : one.substr(eq + 1);
    item(type, member, rest, eq != std::string::npos);
  }
}

void load_environment() {
  State& s = state();
  parse_env_list(std::getenv("ZORVIK_STANDIN_MISSING"),
                 [&](const std::string& type, const std::string& member, const std::string& rest, bool has) {
                   int32_t code = STANDIN_MISSING_METHOD;
                   // Base 0 accepts decimal and 0x notation. Parsing in 64 bits and then narrowing
                   // lets a code be written as unsigned hex: 0x80000001 is read as 2147483649 and
                   // becomes -2147483647. "A:B" and "A:B=" keep the default code.
                   if (has && !rest.empty()) code = static_cast<int32_t>(std::strtoll(rest.c_str(), nullptr, 0));
                   s.missing[{type, member}] = code;
                 });
  parse_env_list(std::getenv("ZORVIK_STANDIN_THROW"),
                 [&](const std::string& type, const std::string& member, const std::string& rest, bool) {
                   // The rest reads "ExceptionType:message". Only the first colon splits it, so
                   // the message may contain more. Without a colon substr takes the whole rest as
                   // the type and the message stays empty.
                   size_t colon = rest.find(':');
                   Throw t;
                   t.exception_type = rest.substr(0, colon);
                   if (colon != std::string::npos) t.message = rest.substr(colon + 1);
                   if (t.exception_type.empty()) t.exception_type = "System.Exception";
                   s.throws[{type, member}] = t;
                 });
  const char* log = std::getenv("ZORVIK_STANDIN_CALL_LOG");
  // Only the exact text "0" turns logging off, and it turns off both the call log and the argument
  // log.
  if (log && std::strcmp(log, "0") == 0) s.logging = s.arg_logging = false;
}

// Initializing this constant runs load_environment once, while the library's static objects are
// set up. The comma expression only supplies a value.
const int environment_loaded = (load_environment(), 0);

// The caller holds s.mu. std::mutex is not recursive, so code under the lock has to use this and
// not record_fault.
void fault_locked(State& s, std::string text) { s.faults.push_back(std::move(text)); }

// Words a fault by what is known of the pointer: null, released (with the type name it had) or
// never seen. It reads s.released, so the caller holds s.mu.
std::string not_live_text(State& s, const char* what, void* handle) {
  if (!handle) return std::string(what) + " of a null handle";
  auto it = s.released.find(static_cast<Object*>(handle));
  if (it != s.released.end())
    return std::string(what) + " of released handle " + handle_text(handle) + " (" + it->second + ")";
  return std::string(what) + " of unknown handle " + handle_text(handle);
}

#endif

}  // namespace

// A 64-bit FNV-1a hash of the name: each byte is xored in before the multiplication. Going through
// unsigned char keeps bytes of 0x80 and above from being sign-extended, so the key does not depend
// on the signedness of char.
uint64_t type_key_of(const std::string& type_name) {
  uint64_t h = 0xcbf29ce484222325ull;
  for (unsigned char c : type_name) {
    h ^= c;
    h *= 0x100000001b3ull;
  }
  return h;
}

#ifdef ZORVIK_STANDIN_BENCH_BUILD

void* new_handle(Object obj) {
  obj.type_key = type_key_of(obj.type_name);
  return new Object(std::move(obj));
}

// No ledger to ask here: the pointer comes back unchecked, and only null gives null.
Object* lookup(void* handle) { return static_cast<Object*>(handle); }

#else

// Takes over `obj` and returns a live handle, which the receiver gives back through release.
// type_key is computed here from type_name, so a value set by the caller is overwritten.
void* new_handle(Object obj) {
  obj.type_key = type_key_of(obj.type_name);
  // Memory and object are created in separate steps because release ends them separately: the
  // destructor runs at once, the memory goes back only when it leaves the quarantine.
  void* mem = ::operator new(sizeof(Object));
  Object* o = new (mem) Object(std::move(obj));
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.live.insert(o);
  s.released.erase(o);
  return o;
}

// Returns the object of a live handle. Otherwise it records a ledger fault and returns null
// without raising a .NET exception; require adds that.
Object* lookup(void* handle) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  auto* o = static_cast<Object*>(handle);
  if (handle && s.live.count(o)) return o;
  fault_locked(s, not_live_text(s, "use", handle));
  return nullptr;
}

#endif

// As lookup, but a bad handle also raises a .NET exception. raise_clr returns normally, so callers
// must still test for null and leave.
Object* require(void* handle) {
  Object* o = lookup(handle);
  if (!o) {
    if (!handle)
      raise_clr("System.NullReferenceException", "Object reference not set to an instance of an object.");
    else
      raise_clr("System.ObjectDisposedException", "Cannot access a disposed object.");
  }
  return o;
}

#ifdef ZORVIK_STANDIN_BENCH_BUILD

void release(void* handle) {
  auto* o = static_cast<Object*>(handle);
  if (!o) return;
  drop_kept(handle);
  std::vector<void*> children;
  // The item handles belong to this object. They are taken out first, because deleting the object
  // would destroy the vector that names them.
  children.swap(o->items);
  delete o;
  for (void* child : children) release(child);
}

#else

// Moves a live handle to the released set, destroys its object and then releases the items it
// owned. A null, unknown or already released handle only adds a fault and changes nothing else.
void release(void* handle) {
  State& s = state();
  std::vector<void*> children;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto* o = static_cast<Object*>(handle);
    if (!handle || !s.live.count(o)) {
      std::string what = (handle && s.released.count(o)) ? "second release" : "release";
      fault_locked(s, not_live_text(s, what.c_str(), handle));
      return;
    }
    s.live.erase(o);
    s.disposed.erase(o);
    // Moved out before the destructor runs, and released only after the lock is dropped: each
    // child takes s.mu again, which would deadlock here.
    children.swap(o->items);
    // The name is copied while the object still exists; later faults quote it.
    s.released[o] = o->type_name;
    o->~Object();
    s.quarantine.push_back(o);
    // Holds at most kQuarantine entries: the 65537th pushes out the oldest. Its `released` entry
    // goes before the memory does, so from then on the address counts as unknown.
    if (s.quarantine.size() > kQuarantine) {
      Object* old = s.quarantine.front();
      s.quarantine.pop_front();
      s.released.erase(old);
      ::operator delete(old);
    }
  }
  for (void* child : children) release(child);
  // The object is already destroyed, but its address is used only as a key here.
  drop_kept(handle);
}

#endif

// Sets what `owner` keeps in `slot`, replacing the former object; a null `obj` empties the slot.
// The map holds one reference for each entry, dropped here on replacement or by drop_kept when the
// owner is released.
void keep_python(const void* owner, const std::string& slot, void* obj) {
  Kept& k = kept();
  if (!obj && !k.any.load(std::memory_order_relaxed)) return;
  if (obj) obj_api_call(1, obj);  // taken first: `obj` may be the one kept there now
  void* old = nullptr;
  {
    std::lock_guard<std::mutex> lock(k.mu);
    auto it = k.objects.find({owner, slot});
    if (it != k.objects.end()) {
      old = it->second;
      if (obj)
        it->second = obj;
      else
        k.objects.erase(it);
    } else if (obj) {
      k.objects.emplace(std::make_pair(owner, slot), obj);
    }
    k.any.store(!k.objects.empty(), std::memory_order_relaxed);
  }
  // Dropped outside the lock, because the last reference may run Python code that comes back to
  // keep_python or release.
  if (old) obj_api_call(2, old);
}

// Returns a borrowed pointer, null for an empty slot: no reference is added, so a caller that
// holds on to it must take its own.
void* kept_python(const void* owner, const std::string& slot) {
  Kept& k = kept();
  if (!k.any.load(std::memory_order_relaxed)) return nullptr;
  std::lock_guard<std::mutex> lock(k.mu);
  auto it = k.objects.find({owner, slot});
  return it == k.objects.end() ? nullptr : it->second;
}

// Deep copy: items are owned by their parent, so sharing them would release each one twice. A
// child that is not live becomes null, which keeps the positions and the count. Kept Python
// objects stay with the original, as they are filed under its address. The items must form a tree,
// or the recursion does not end.
void* clone_handle(const Object& obj) {
  Object copy = obj;
  copy.items.clear();
  for (void* child : obj.items) {
    Object* c = lookup(child);
    copy.items.push_back(c ? clone_handle(*c) : nullptr);
  }
  return new_handle(std::move(copy));
}

#ifdef ZORVIK_STANDIN_BENCH_BUILD

void mark_disposed(void*) {}
void record_fault(const std::string&) {}

#else

// Only sets a mark for standin_is_disposed. The handle stays live, and lookup and require still
// accept it.
void mark_disposed(void* handle) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.disposed.insert(handle);
}

// Takes s.mu itself, so it must not be called with that lock held. raise_clr may end up here, so
// it is under the same rule.
void record_fault(const std::string& text) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  fault_locked(s, text);
}

#endif

// Compares names only. Apart from the built-in System.Object and System.ValueType cases, bases and
// interfaces count only when they are listed in obj.assignable.
bool is_assignable(const Object& obj, std::string_view type_name) {
  if (type_name == obj.type_name || type_name == "System.Object") return true;
  if (obj.is_struct && type_name == "System.ValueType") return true;
  for (const auto& name : obj.assignable)
    if (name == type_name) return true;
  return false;
}

#ifdef ZORVIK_STANDIN_BENCH_BUILD

// Constant answers meaning "nothing injected", so callers need no conditional code for this build.
bool enter(const char*, const char*) { return false; }
bool injected_throw(const char*, const char*) { return false; }
bool bulk_accepted(const char*, const char*) { return false; }
int32_t length_bias(const char*) { return 0; }
bool injected_index_failure(const char*, int64_t) { return false; }
bool arg_logging() { return false; }
void append_arg_log(std::string) {}

#else

// Logs the call, then applies a scripted exception. True means the exception has been raised.
// Logging comes first, so a call that is made to fail still shows in the log.
bool enter(const char* type, const char* member) {
  {
    State& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.logging) s.call_log.push_back(std::string(type) + "." + member);
  }
  return injected_throw(type, member);
}

// A scripted exception is not used up: it is raised on each call until it is cleared.
bool injected_throw(const char* type, const char* member) {
  State& s = state();
  Throw t;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    if (s.throws.empty()) return false;
    auto it = s.throws.find({type, member});
    if (it == s.throws.end()) return false;
    // Copied so that raise_clr runs after the lock is released; it calls out to a callback and may
    // record a fault, which takes the same lock.
    t = it->second;
  }
  raise_clr(t.exception_type, t.message);
  return true;
}

bool bulk_accepted(const char* type, const char* member) {
  State& s = state();
  // The flag spares the lock in the usual case where no switch is set. Relaxed order is enough,
  // since the set itself is read under the mutex.
  if (!s.switches.load(std::memory_order_relaxed)) return false;
  std::lock_guard<std::mutex> lock(s.mu);
  return s.bulk.count({type, member}) != 0;
}

// Returns the scripted difference for the type's length, 0 when none is set.
int32_t length_bias(const char* type) {
  State& s = state();
  if (!s.switches.load(std::memory_order_relaxed)) return 0;
  std::lock_guard<std::mutex> lock(s.mu);
  auto it = s.length_bias.find(type);
  return it == s.length_bias.end() ? 0 : it->second;
}

bool injected_index_failure(const char* type, int64_t index) {
  State& s = state();
  if (!s.switches.load(std::memory_order_relaxed)) return false;
  Throw t;
  {
    std::lock_guard<std::mutex> lock(s.mu);
    auto it = s.index_failures.find(type);
    if (it == s.index_failures.end() || it->second.index != index) return false;
    t = it->second.error;
  }
  raise_clr(t.exception_type, t.message);
  return true;
}

bool arg_logging() { return state().arg_logging; }

// Appends without checking the logging flag; arg_logging() is the separate question for that.
void append_arg_log(std::string entry) {
  State& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.arg_log.push_back(std::move(entry));
}

#endif

// One table for the process. Entries may still be null, so users test each one before calling it.
Callbacks& callbacks() {
  static Callbacks c;
  return c;
}

// Decodes UTF-8 into UTF-16 and does not fail on malformed input: U+FFFD takes the place of what
// cannot be decoded.
std::u16string utf16_of(const std::string& utf8) {
  std::u16string out;
  // Enough for any input, as no byte yields more than one unit; a four-byte sequence gives two.
  out.reserve(utf8.size());
  size_t i = 0, n = utf8.size();
  while (i < n) {
    unsigned char c = static_cast<unsigned char>(utf8[i]);
    uint32_t cp;
    size_t len;
    if (c < 0x80) {
      cp = c;
      len = 1;
    } else if ((c >> 5) == 0x6) {
      // The lead byte tells the length and holds the top bits: 110xxxxx leaves five, 1110xxxx four
      // and 11110xxx three. Each continuation byte adds six more below.
      cp = c & 0x1f;
      len = 2;
    } else if ((c >> 4) == 0xe) {
      cp = c & 0x0f;
      len = 3;
    } else if ((c >> 3) == 0x1e) {
      cp = c & 0x07;
      len = 4;
    } else {
      // A stray continuation byte or an impossible lead byte: replaced alone, and decoding goes on
      // with the next one.
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    // The sequence runs past the end of the text. One U+FFFD stands for it and decoding stops,
    // which also keeps the loop below inside the string.
    if (i + len > n) {
      out.push_back(0xfffd);
      break;
    }
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      unsigned char cc = static_cast<unsigned char>(utf8[i + k]);
      if ((cc >> 6) != 0x2) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (cc & 0x3f);
    }
    // Only the lead byte is skipped, so the byte that broke the sequence is read again as a
    // possible start: C3 41 gives U+FFFD and then 'A'.
    if (!ok) {
      out.push_back(0xfffd);
      ++i;
      continue;
    }
    i += len;
    // Beyond 16 bits a surrogate pair is needed. For U+1F600 the remainder is 0xF600: its upper
    // ten bits 0x3D give D83D, its lower ten 0x200 give DE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

namespace {
// Appends one code point in one to four bytes; 0x20AC becomes E2 82 AC. Surrogate values are not
// singled out: a lone D800 is written as the three bytes ED A0 80.
void append_utf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  } else {
    out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
  }
}
}  // namespace

std::string utf8_of(const char16_t* units, size_t count) {
  std::string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    uint32_t cp = units[i];
    // A high unit directly followed by a low one forms a single code point, and both are consumed:
    // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired surrogate goes on to
    // append_utf8 as it is.
    if (cp >= 0xd800 && cp < 0xdc00 && i + 1 < count && units[i + 1] >= 0xdc00 && units[i + 1] < 0xe000) {
      cp = 0x10000 + ((cp - 0xd800) << 10) + (units[i + 1] - 0xdc00);
      ++i;
    }
    append_utf8(out, cp);
  }
  return out;
}

// Each element is a whole code point stored in `width` bytes, so surrogates are not joined here.
// With width 1, the byte E9 becomes C3 A9. A negative length or null data gives an empty string.
std::string utf8_of(const zorvik::PyStringArg& arg) {
  std::string out;
  if (arg.length < 0 || !arg.data) return out;
  for (int32_t i = 0; i < arg.length; ++i) {
    uint32_t cp = 0;
    switch (arg.width) {
      case 1:
        cp = static_cast<const uint8_t*>(arg.data)[i];
        break;
      case 2:
        cp = static_cast<const uint16_t*>(arg.data)[i];
        break;
      default:
        cp = static_cast<const uint32_t*>(arg.data)[i];
        break;
    }
    append_utf8(out, cp);
  }
  return out;
}

// Returns null when no builder is registered. The length passed is in UTF-16 units, not in bytes
// or characters.
zorvik::PyObjectPtr make_py_str(const std::string& utf8) {
  auto builder = callbacks().str_builder;
  if (!builder) return nullptr;
  std::u16string u = utf16_of(utf8);
  return builder(u.data(), static_cast<int32_t>(u.size()));
}

std::u16string* make_u16(const std::string& utf8) {
  auto builder = callbacks().u16_builder;
  if (!builder) return nullptr;
  std::u16string u = utf16_of(utf8);
  return builder(u.data(), static_cast<int32_t>(u.size()));
}

// Reports a .NET exception through the registered callback. This is not a C++ throw: control comes
// back, and the caller has to leave by itself. Without a callback the exception ends up as a
// ledger fault.
void raise_clr(const std::string& exception_type, const std::string& message) {
  auto cb = callbacks().exception;
  if (!cb) {
    record_fault("exception " + exception_type + " (" + message + ") with no exception callback registered");
    return;
  }
  // The texts go through the unraisable builder, which builds them also after a failed callback.
  auto builder = callbacks().unraisable_str_builder ? callbacks().unraisable_str_builder : callbacks().str_builder;
  // With no builder at all, the callback still runs and gets null for both texts.
  auto text = [builder](const std::string& utf8) -> zorvik::PyObjectPtr {
    if (!builder) return nullptr;
    std::u16string u = utf16_of(utf8);
    return builder(u.data(), static_cast<int32_t>(u.size()));
  };
  cb(text(exception_type), text(message));
}

// Turns the C++ exception being handled into a .NET one. It must be called from a catch block,
// since `throw;` with nothing in flight ends the process.
void report_cpp_exception() noexcept {
  try {
    try {
      throw;
    } catch (const std::bad_alloc&) {
      raise_clr("System.OutOfMemoryException", "Insufficient memory to continue the execution of the program.");
    } catch (const std::length_error&) {
      raise_clr("System.OutOfMemoryException", "Array dimensions exceeded supported range.");
    } catch (const std::exception& e) {
      record_fault(std::string("C++ exception in a delegate: ") + e.what());
      raise_clr("System.Exception", e.what());
    } catch (...) {
      record_fault("C++ exception of unknown type in a delegate");
      raise_clr("System.Exception", "Unknown C++ exception.");
    }
  } catch (...) {
    // No memory left to build the texts: the module's placeholders stand for both.
    if (auto cb = callbacks().exception) cb(nullptr, nullptr);
  }
}

// Looks in the registry alone: scripted missing members and bench_delegate play no part, unlike in
// standin_resolve_delegate.
void* registered_delegate(const char* type, const char* member) {
  auto& r = registry();
  auto it = r.find(Key{type, member});
  return it == r.end() ? nullptr : it->second;
}

Registrar::Registrar(const char* type, const char* member, void* fn) {
  // emplace leaves an existing entry alone, so on a double registration the first function stays
  // in force and the second is only reported.
  auto [it, added] = registry().emplace(Key{type, member}, fn);
  if (!added) std::fprintf(stderr, "standin: delegate %s.%s registered twice\n", type, member);
}

}  // namespace standin

using standin::state;

// Finds the function for type and member: first the scripted missing members, then bench_delegate,
// then the registry. It returns 0 with *out set, or a status code with *out null.
STANDIN_EXPORT int32_t standin_resolve_delegate(const char* type, const char* member, void** out) {
  if (out) *out = nullptr;
  if (!type || !member || !out) return STANDIN_MISSING_METHOD;
  try {
    const standin::Key key{type, member};
#ifndef ZORVIK_STANDIN_BENCH_BUILD
    {
      auto& s = state();
      std::lock_guard<std::mutex> lock(s.mu);
      auto it = s.missing.find(key);
      // Comes before the lookups, so a member can be reported missing although it is registered.
      if (it != s.missing.end()) return it->second;
    }
#endif
    if (void* bench = standin::bench_delegate(type, member)) {
      *out = bench;
      return 0;
    }
    auto& r = standin::registry();
    auto it = r.find(key);
    if (it == r.end()) return STANDIN_MISSING_METHOD;
    *out = it->second;
    return 0;
  } catch (const std::bad_alloc&) {
    // Building the key strings can run out of memory; that becomes a status code and no C++
    // exception leaves the exported function.
    return STANDIN_OUT_OF_MEMORY;
  }
}

// ---- control API ----

extern "C" {

// Clears scripts, injected faults and logs between runs. Live handles, the quarantine, kept Python
// objects, registered delegates and both logging flags stay as they are.
void standin_reset(void) {
  standin_clear_scripts();
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.missing.clear();
  s.throws.clear();
  s.faults.clear();
  s.call_log.clear();
  s.disposed.clear();
  s.switches = false;
  s.bulk.clear();
  s.length_bias.clear();
  s.index_failures.clear();
  s.arg_log.clear();
}

// A null name is stored as an empty string, because std::string cannot be built from a null
// pointer. The other setters do the same.
void standin_set_missing(const char* type, const char* member, int32_t code) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.missing[{type ? type : "", member ? member : ""}] = code;
}

void standin_clear_missing(const char* type, const char* member) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.missing.erase({type ? type : "", member ? member : ""});
}

void standin_set_throw(const char* type, const char* member, const char* exception_type, const char* message) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.throws[{type ? type : "", member ? member : ""}] =
      standin::Throw{exception_type ? exception_type : "System.Exception", message ? message : ""};
}

void standin_clear_throw(const char* type, const char* member) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.throws.erase({type ? type : "", member ? member : ""});
}

// Narrower than standin_reset: bulk switches, length biases and index failures stay set.
void standin_clear_injected(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.missing.clear();
  s.throws.clear();
}

void standin_set_bulk(const char* type, const char* member, int32_t accept) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  const standin::Key key{type ? type : "", member ? member : ""};
  if (accept) {
    s.bulk.insert(key);
    s.switches = true;
  } else {
    // `switches` stays true even when this was the last entry; only standin_reset turns it off.
    // Until then the queries take the lock and find nothing.
    s.bulk.erase(key);
  }
}

void standin_set_length_bias(const char* type, int32_t delta) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  // A bias of 0 is the same as none, so it removes the entry.
  if (delta == 0) {
    s.length_bias.erase(type ? type : "");
  } else {
    s.length_bias[type ? type : ""] = delta;
    s.switches = true;
  }
}

// One failing index for each type: a second call replaces the first.
void standin_set_fail_index(const char* type, int64_t index, const char* exception_type, const char* message) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.index_failures[type ? type : ""] = standin::IndexFailure{
      index, standin::Throw{exception_type ? exception_type : "System.Exception", message ? message : ""}};
  s.switches = true;
}

void standin_clear_fail_index(const char* type) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.index_failures.erase(type ? type : "");
}

// Works on a copy, so the sink runs without the lock and may itself call the control API. The text
// pointers are good only during the sink call.
void standin_arg_log(standin_text_sink sink, void* ctx) {
  std::vector<std::string> copy;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    copy = s.arg_log;
  }
  for (const auto& f : copy) sink(ctx, f.c_str());
}

void standin_clear_arg_log(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.arg_log.clear();
}

// Builds an object from plain C values and returns a handle the caller owns. Null entries in
// `assignable` are skipped, and a null type name means System.Object.
void* standin_new_object(const char* type_name, const char* const* assignable, int32_t assignable_count,
                         int32_t is_struct, const char* text, int32_t has_hash, int32_t hash, int64_t value) {
  standin::Object obj;
  obj.type_name = type_name ? type_name : "System.Object";
  for (int32_t i = 0; i < assignable_count; ++i)
    if (assignable && assignable[i]) obj.assignable.emplace_back(assignable[i]);
  obj.is_struct = is_struct != 0;
  if (text) obj.text = text;
  obj.has_hash = has_hash != 0;
  obj.hash = hash;
  obj.value = value;
  return standin::new_handle(std::move(obj));
}

void standin_release_handle(void* handle) { standin::release(handle); }

// The text belongs to the object and ends with it. Asking about a handle that is not live returns
// null and also records a ledger fault.
const char* standin_type_name_of(void* handle) {
  standin::Object* o = standin::lookup(handle);
  return o ? o->type_name.c_str() : nullptr;
}

uint64_t standin_type_key_of(const char* type_name) { return standin::type_key_of(type_name ? type_name : ""); }

// Asks without leaving a fault, unlike lookup. new_handle fills `live` only in the build with the
// ledger.
int32_t standin_is_live(void* handle) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return handle && s.live.count(static_cast<standin::Object*>(handle)) ? 1 : 0;
}

// Release removes the mark, so this answers 0 again once the handle has been released.
int32_t standin_is_disposed(void* handle) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return s.disposed.count(handle) ? 1 : 0;
}

int64_t standin_live_handles(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  return static_cast<int64_t>(s.live.size());
}

// Fills a view whose text pointers are borrowed from the object, so they end with its release.
// Returns 0 for a handle that is not live, without recording a fault, or for a null `out`. The
// assignable names go to the sink one at a time, since the view has no room for them.
int32_t standin_object_info(void* handle, standin_object_view* out, standin_text_sink assignable, void* ctx) {
  if (!standin_is_live(handle) || !out) return 0;
  auto* o = static_cast<standin::Object*>(handle);
  out->type_name = o->type_name.c_str();
  out->type_key = o->type_key;
  out->is_struct = o->is_struct ? 1 : 0;
  out->text = o->text.c_str();
  out->has_hash = o->has_hash ? 1 : 0;
  out->hash = o->hash;
  out->value = o->value;
  out->item_count = static_cast<int32_t>(o->items.size());
  out->byte_count = static_cast<int64_t>(o->bytes.size());
  if (assignable)
    for (const auto& name : o->assignable) assignable(ctx, name.c_str());
  return 1;
}

// Hands over the faults in the order they were recorded and keeps them;
// standin_clear_ledger_faults empties the list.
void standin_ledger_faults(standin_text_sink sink, void* ctx) {
  std::vector<std::string> copy;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    copy = s.faults;
  }
  for (const auto& f : copy) sink(ctx, f.c_str());
}

void standin_clear_ledger_faults(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.faults.clear();
}

// Entries read "Type.Member" in the order enter was called.
void standin_call_log(standin_text_sink sink, void* ctx) {
  std::vector<std::string> copy;
  {
    auto& s = state();
    std::lock_guard<std::mutex> lock(s.mu);
    copy = s.call_log;
  }
  for (const auto& f : copy) sink(ctx, f.c_str());
}

void standin_clear_call_log(void) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.call_log.clear();
}

// Affects later calls only: entries already logged stay, and the argument log keeps its own flag.
void standin_set_call_logging(int32_t on) {
  auto& s = state();
  std::lock_guard<std::mutex> lock(s.mu);
  s.logging = on != 0;
}

// Reports for each callback or table whether it is registered, not whether it works. The names
// passed to the sink are string literals and stay valid afterwards.
void standin_callbacks_registered(standin_flag_sink sink, void* ctx) {
  const auto& c = standin::callbacks();
  sink(ctx, "exception", c.exception != nullptr);
  sink(ctx, "catch_and_clear", c.catch_and_clear != nullptr);
  sink(ctx, "u16_builder", c.u16_builder != nullptr);
  sink(ctx, "str_builder", c.str_builder != nullptr);
  sink(ctx, "unraisable_str_builder", c.unraisable_str_builder != nullptr);
  sink(ctx, "bytes_builder", c.bytes_builder != nullptr);
  sink(ctx, "obj_api", c.obj_api != nullptr);
  sink(ctx, "statics", c.statics != nullptr);
  sink(ctx, "generics", c.generics != nullptr);
}

int32_t standin_services_initialized(void) { return standin::callbacks().services_initialized ? 1 : 0; }

}  // extern "C"
