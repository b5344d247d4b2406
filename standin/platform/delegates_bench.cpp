// Benchmark mode (ZORVIK_STANDIN_BENCH=1 when the library is loaded): the reads of a few generic
// lists answer from minimal delegates, with no call log, no handle ledger and no locks, so that a
// benchmark times the module's own work.
//
// A bench list is a slot of a static pool that holds its count: element i of an int list is i,
// every element of a list of handles is the one static element handle, which nothing releases.
// Enumerators are slots of a second pool and copy the count when they are made. Calls are made
// with the interpreter lock held, which the pools rely on. A handle from outside the pools goes on
// to the normal delegate, so any other object behaves as always; the delegates not covered here
// take a bench handle for an unknown one (a ledger fault and ObjectDisposedException).
//
//   Zorvik.WrpGen.Generic.StandinBench.NewList(int32 count) -> handle  (bench mode only; null with
//   an exception when no slot is free or the count is negative)
//
// Covered: "SqLength", "SqGetItem", "SqGetItemNoCheck" of the lists, "GetEnumerator" and
// "MoveNext" of their enumerables and enumerators, and "FreeInstance" and "GetTypeName" of the
// exchange host.
#include "standin/platform/standin_api.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace standin {
namespace {

struct BenchList {
  int32_t count;
  bool used;
};
struct BenchEnum {
  int32_t count;
  int32_t next;
  bool used;
};
struct BenchElement {
  int32_t unused;
};

constexpr int kLists = 64;
constexpr int kEnums = 256;
BenchList g_lists[kLists];
BenchEnum g_enums[kEnums];
BenchElement g_element;
int g_enum_cursor = 0;

constexpr const char* kEnumName = "Zorvik.WrpGen.Generic.StandinBench+Enumerator";
const uint64_t g_enum_key = type_key_of(kEnumName);

template <class T, int N>
bool in_pool(const void* h, const T (&pool)[N]) {
  const auto p = reinterpret_cast<uintptr_t>(h);
  return p >= reinterpret_cast<uintptr_t>(pool) && p < reinterpret_cast<uintptr_t>(pool + N);
}
bool is_list(const void* h) { return in_pool(h, g_lists); }
bool is_enum(const void* h) { return in_pool(h, g_enums); }

// The normal delegate of a covered (type, member), taken from the registry when the bench one is
// resolved: what the bench delegate hands a handle from outside its pool to.
template <const char* Type, const char* Member, class Sig>
struct Normal {
  static inline Sig* fn = nullptr;
};

// Reports a .NET exception; without memory for its texts, the module's placeholders stand for them.
void raise_quietly(const char* exception_type, const char* message, const char* member = nullptr) noexcept {
  try {
    raise_clr(exception_type, member ? std::string(message) + "." + member : std::string(message));
  } catch (...) {
    if (auto cb = callbacks().exception) cb(nullptr, nullptr);
  }
}

template <const char* Type, const char* Member, class Sig>
Sig* normal() {
  Sig* fn = Normal<Type, Member, Sig>::fn;
  if (!fn) raise_quietly("System.MissingMethodException", Type, Member);
  return fn;
}

constexpr char kLength[] = "SqLength";
constexpr char kGetItem[] = "SqGetItem";
constexpr char kGetItemNoCheck[] = "SqGetItemNoCheck";
constexpr char kGetEnumerator[] = "GetEnumerator";
constexpr char kMoveNext[] = "MoveNext";
constexpr char kFreeInstance[] = "FreeInstance";
constexpr char kGetTypeName[] = "GetTypeName";
constexpr char kExchange[] = "Zorvik.WrpGen.Interop.ExchangeHost";

// ---- the element forms: an int32 is its index, a handle the static element ----

struct IntForm {
  using type = int32_t;
  static int32_t at(int32_t i) { return i; }
};
struct HandleForm {
  using type = void*;
  static void* at(int32_t) { return &g_element; }
};

// ---- lists ----

template <const char* Type>
int32_t sq_length(void* h) {
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, kLength, int32_t(void*)>();
    return fn ? fn(h) : -1;
  }
  return static_cast<BenchList*>(h)->count;
}

template <const char* Type, class Form>
int32_t sq_get_item(void* h, int32_t i, typename Form::type* out) {
  using T = typename Form::type;
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, kGetItem, int32_t(void*, int32_t, T*)>();
    return fn ? fn(h, i, out) : -1;
  }
  if (i < 0 || i >= static_cast<BenchList*>(h)->count) return 2;
  *out = Form::at(i);
  return 0;
}

template <const char* Type, class Form>
typename Form::type sq_get_item_no_check(void* h, int32_t i) {
  using T = typename Form::type;
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, kGetItemNoCheck, T(void*, int32_t)>();
    return fn ? fn(h, i) : T{};
  }
  return Form::at(i);
}

// ---- enumeration ----

BenchEnum* take_enum(int32_t count) {
  for (int k = 0; k < kEnums; ++k) {
    BenchEnum& e = g_enums[(g_enum_cursor + k) % kEnums];
    if (!e.used) {
      g_enum_cursor = (g_enum_cursor + k + 1) % kEnums;
      e = BenchEnum{count, 0, true};
      return &e;
    }
  }
  raise_quietly("System.InvalidOperationException", "no free bench enumerator");
  return nullptr;
}

template <const char* Type>
int32_t get_enumerator(void* h, zorvik::PyObjectOutArg* out) {
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, kGetEnumerator, int32_t(void*, zorvik::PyObjectOutArg*)>();
    return fn ? fn(h, out) : -1;
  }
  BenchEnum* e = take_enum(static_cast<BenchList*>(h)->count);
  if (!e) return -1;
  out->handle = e;
  out->type_key = g_enum_key;
  return 0;
}

template <const char* Type, class Form>
int32_t move_next(void* h, typename Form::type* out) {
  using T = typename Form::type;
  if (!is_enum(h)) [[unlikely]] {
    auto fn = normal<Type, kMoveNext, int32_t(void*, T*)>();
    return fn ? fn(h, out) : 2;
  }
  auto* e = static_cast<BenchEnum*>(h);
  if (e->next >= e->count) return 1;
  *out = Form::at(e->next++);
  return 0;
}

// ---- exchange host ----

void free_instance(void* h) {
  if (h == &g_element) return;
  if (is_enum(h)) {
    static_cast<BenchEnum*>(h)->used = false;
    return;
  }
  if (is_list(h)) {
    static_cast<BenchList*>(h)->used = false;
    return;
  }
  if (auto fn = normal<kExchange, kFreeInstance, void(void*)>()) fn(h);
}

std::u16string* get_type_name(void* h) {
  const char* name = is_enum(h)        ? kEnumName
                     : is_list(h)      ? "Zorvik.WrpGen.Generic.StandinBench+List"
                     : h == &g_element ? "Zorvik.WrpGen.Generic.StandinBench+Element"
                                       : nullptr;
  if (name) {
    try {
      return make_u16(name);
    } catch (...) {
      raise_quietly("System.OutOfMemoryException", "Insufficient memory to continue the execution of the program.");
      return nullptr;
    }
  }
  auto fn = normal<kExchange, kGetTypeName, std::u16string*(void*)>();
  return fn ? fn(h) : nullptr;
}

void* new_list(int32_t count) {
  if (count < 0) {
    raise_quietly("System.ArgumentOutOfRangeException", "count must not be negative");
    return nullptr;
  }
  for (BenchList& l : g_lists) {
    if (!l.used) {
      l = BenchList{count, true};
      return &l;
    }
  }
  raise_quietly("System.InvalidOperationException", "no free bench list");
  return nullptr;
}

// ---- the table ----

struct Entry {
  const char* type;
  const char* member;
  void* fn;
  void** normal;  // where the normal delegate goes, or null
};

template <const char* Type, const char* Member, class Sig>
void** normal_slot() {
  return reinterpret_cast<void**>(&Normal<Type, Member, Sig>::fn);
}

template <const char* List, const char* Enumerable, const char* Enumerator, class Form>
void add_hash(Entry*& at) {
  using T = typename Form::type;
  *at++ = {List, kLength, reinterpret_cast<void*>(&sq_length<List>), normal_slot<List, kLength, int32_t(void*)>()};
  *at++ = {List, kGetItem, reinterpret_cast<void*>(&sq_get_item<List, Form>),
           normal_slot<List, kGetItem, int32_t(void*, int32_t, T*)>()};
  *at++ = {List, kGetItemNoCheck, reinterpret_cast<void*>(&sq_get_item_no_check<List, Form>),
           normal_slot<List, kGetItemNoCheck, T(void*, int32_t)>()};
  *at++ = {Enumerable, kGetEnumerator, reinterpret_cast<void*>(&get_enumerator<Enumerable>),
           normal_slot<Enumerable, kGetEnumerator, int32_t(void*, zorvik::PyObjectOutArg*)>()};
  *at++ = {Enumerator, kMoveNext, reinterpret_cast<void*>(&move_next<Enumerator, Form>),
           normal_slot<Enumerator, kMoveNext, int32_t(void*, T*)>()};
}

#define BENCH_HASH(h)                                                             \
  constexpr char kList_##h[] = "Zorvik.WrpGen.Generic.SiApiList_" #h;             \
  constexpr char kEnumerable_##h[] = "Zorvik.WrpGen.Generic.SiApiEnumerable_" #h; \
  constexpr char kEnumerator_##h[] = "Zorvik.WrpGen.Generic.SiApiEnumerator_" #h;
BENCH_HASH(A4A29720)  // int32
BENCH_HASH(19CE0548)  // Zorvik.Gis.VectorLayer
BENCH_HASH(D2951F4F)  // Zorvik.Gis.Geometries.LineString
#undef BENCH_HASH

constexpr int kEntries = 3 * 5 + 3;

struct Table {
  Entry entries[kEntries];
  Table() {
    Entry* at = entries;
    add_hash<kList_A4A29720, kEnumerable_A4A29720, kEnumerator_A4A29720, IntForm>(at);
    add_hash<kList_19CE0548, kEnumerable_19CE0548, kEnumerator_19CE0548, HandleForm>(at);
    add_hash<kList_D2951F4F, kEnumerable_D2951F4F, kEnumerator_D2951F4F, HandleForm>(at);
    *at++ = {kExchange, kFreeInstance, reinterpret_cast<void*>(&free_instance),
             normal_slot<kExchange, kFreeInstance, void(void*)>()};
    *at++ = {kExchange, kGetTypeName, reinterpret_cast<void*>(&get_type_name),
             normal_slot<kExchange, kGetTypeName, std::u16string*(void*)>()};
    *at++ = {"Zorvik.WrpGen.Generic.StandinBench", "NewList", reinterpret_cast<void*>(&new_list), nullptr};
  }
};

bool bench_mode() {
  static const bool on = [] {
    const char* v = std::getenv("ZORVIK_STANDIN_BENCH");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}

}  // namespace

void* bench_delegate(const char* type, const char* member) {
  if (!bench_mode()) return nullptr;
  static const Table table;
  for (const Entry& e : table.entries) {
    if (std::strcmp(e.type, type) != 0 || std::strcmp(e.member, member) != 0) continue;
    if (e.normal) *e.normal = registered_delegate(type, member);
    return e.fn;
  }
  return nullptr;
}

}  // namespace standin
