// Benchmark mode (always on in the benchmark build, standin/bench/; in the default build when
// ZORVIK_STANDIN_BENCH=1 is set as the library is loaded): the delegates the benchmarks call answer
// from minimal delegates, with no call log, no handle ledger and no locks, so that a benchmark
// times the module's own work.
//
// A bench list is a slot of a static pool that holds its count: element i of an int list is i
// (of the interop ArrayList: the int i built through the write callbacks), every element of a list
// of handles is the one static element handle, which nothing releases. Enumerators are slots of a
// second pool and copy the count when they are made. The class members answer for one static
// object per type (a Feature, an Extent, a GisException, a NumericFormat), which nothing releases:
// the constructors and NumericFormat.General return it, GetValue gives None, XMin reads and
// Grow(x, y) widens the one stored extent, Contains(x, y) tests a point against it, Contains(extent)
// and Contains(geometry) answer whether they got an object; Point's constructor gives one static
// Point, which Extent's IsAssignable refuses (the static extent it accepts). A bench
// layer is a list slot too: VectorLayer.Open("bench:<count>", driver) takes one (any other path goes
// to the normal delegate), its Count is the count, and its indexer and enumerators give the static
// Feature for every index below it. Calls are
// made with the interpreter lock held, which the pools rely on. A handle from outside the pools
// and objects goes on to the normal delegate, so any other object behaves as always; the delegates
// not covered here take a bench handle for an unknown one (in the default build a ledger fault and
// ObjectDisposedException; the static objects are stand-in objects, the pool slots are not).
//
//   Zorvik.WrpGen.Generic.StandinBench.NewList(int32 count) -> handle  (null with an exception
//   when no slot is free or the count is negative)
//   Zorvik.WrpGen.Generic.StandinBench.NewFeature() -> the static Feature
//
// Covered: "SqLength", "SqGetItem", "SqGetItemNoCheck" of the generic lists and of the interop
// ArrayList, "GetEnumerator" and "MoveNext" of their enumerables and enumerators and of those of
// Feature; VectorLayer "call_000_Open", "get_Count", "btp_SqGetItem", "btp_SqGetItemNoCheck"; Feature
// "call_000_GetValue"; Extent "ctor_000_Extent", "get_XMin", "call_001_Grow", "call_000_Contains",
// "call_001_Contains", "call_002_Contains", "btp_IsAssignable"; Point "ctor_000_Point"; NumericFormat "call_000_General"; GisException
// "ctor_000_GisException"; "EchoString" of the conversion test type (bench/bench_str.py);
// "FreeInstance" and "GetTypeName" of the exchange host.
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
struct ExtentBox {
  double x_min, y_min, x_max, y_max;
};

constexpr int kLists = 64;
constexpr int kEnums = 256;
BenchList g_lists[kLists];
BenchEnum g_enums[kEnums];
int g_enum_cursor = 0;

// The static objects are never destroyed: a wrapper may release one while the process exits.
Object* static_object(const char* type_name) {
  auto* o = new Object();
  o->type_name = type_name;
  o->type_key = type_key_of(o->type_name);
  return o;
}
Object* const g_element = static_object("Zorvik.WrpGen.Generic.StandinBench+Element");
Object* const g_feature = static_object("Zorvik.Gis.Feature");
Object* const g_extent = static_object("Zorvik.Gis.Extent");
Object* const g_gis_exception = static_object("Zorvik.Gis.GisException");
Object* const g_numeric_format = static_object("Zorvik.Gis.NumericFormat");
Object* const g_point = static_object("Zorvik.Gis.Geometries.Point");
ExtentBox g_extent_box{0.0, 0.0, 0.0, 0.0};

bool is_static_object(const void* h) {
  return h == g_element || h == g_feature || h == g_extent || h == g_gis_exception || h == g_numeric_format ||
         h == g_point;
}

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
  static void* at(int32_t) { return g_element; }
};
struct FeatureForm {
  using type = void*;
  static void* at(int32_t) { return g_feature; }
};
// An element of the interop ArrayList: the Python int i (null with the error set when it fails).
struct ObjectIntForm {
  using type = void*;
  static void* at(int32_t i) {
    zorvik::CallbackTableSet statics = callbacks().statics;
    return reinterpret_cast<void* (*)(int32_t)>(statics[1][2])(i);
  }
};

// ---- lists ----

template <const char* Type, const char* Member = kLength>
int32_t sq_length(void* h) {
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, Member, int32_t(void*)>();
    return fn ? fn(h) : -1;
  }
  return static_cast<BenchList*>(h)->count;
}

template <const char* Type, class Form, const char* Member = kGetItem>
int32_t sq_get_item(void* h, int32_t i, typename Form::type* out) {
  using T = typename Form::type;
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, Member, int32_t(void*, int32_t, T*)>();
    return fn ? fn(h, i, out) : -1;
  }
  if (i < 0 || i >= static_cast<BenchList*>(h)->count) return 2;
  *out = Form::at(i);
  return 0;
}

template <const char* Type, class Form, const char* Member = kGetItemNoCheck>
typename Form::type sq_get_item_no_check(void* h, int32_t i) {
  using T = typename Form::type;
  if (!is_list(h)) [[unlikely]] {
    auto fn = normal<Type, Member, T(void*, int32_t)>();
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

// ---- class members ----

constexpr char kFeature[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Feature_77F1A941";
constexpr char kExtent[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_Extent_FD1D736E";
constexpr char kGisException[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_GisExcep_59103FE8";
constexpr char kGetValue[] = "call_000_GetValue";
constexpr char kGetXMin[] = "get_XMin";
constexpr char kGrow[] = "call_001_Grow";
constexpr char kContainsXY[] = "call_000_Contains";
constexpr char kContainsExtent[] = "call_001_Contains";
constexpr char kContainsGeometry[] = "call_002_Contains";
constexpr char kIsAssignable[] = "btp_IsAssignable";
constexpr char kPoint[] = "WrpNs_Zorvik.WrpNs_Gis.WrpNs_Geometries.WrpCs_Point_458F1F42";
constexpr char kNumericFormat[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_NumericF_03D66649";
constexpr char kGeneral[] = "call_000_General";

// Feature.GetValue(string attribute_name) -> object: None.
void* get_value(void* h, const zorvik::PyStringArg* name) {
  if (h != g_feature) [[unlikely]] {
    auto fn = normal<kFeature, kGetValue, void*(void*, const zorvik::PyStringArg*)>();
    return fn ? fn(h, name) : nullptr;
  }
  return reinterpret_cast<void* (*)()>(callbacks().obj_api[0])();
}

void* new_extent() { return g_extent; }

double get_x_min(void* h) {
  if (h != g_extent) [[unlikely]] {
    auto fn = normal<kExtent, kGetXMin, double(void*)>();
    return fn ? fn(h) : 0.0;
  }
  return g_extent_box.x_min;
}

// Extent.Grow(double x, double y): widens the extent by x and y on each side.
void grow(void* h, double x, double y) {
  if (h != g_extent) [[unlikely]] {
    if (auto fn = normal<kExtent, kGrow, void(void*, double, double)>()) fn(h, x, y);
    return;
  }
  g_extent_box.x_min -= x;
  g_extent_box.x_max += x;
  g_extent_box.y_min -= y;
  g_extent_box.y_max += y;
}

// Extent.Contains(double x, double y) -> bool: the point lies in the extent.
uint8_t contains_xy(void* h, double x, double y) {
  if (h != g_extent) [[unlikely]] {
    auto fn = normal<kExtent, kContainsXY, uint8_t(void*, double, double)>();
    return fn ? fn(h, x, y) : 0;
  }
  const ExtentBox& b = g_extent_box;
  return x >= b.x_min && x <= b.x_max && y >= b.y_min && y <= b.y_max ? 1 : 0;
}

// Extent.Contains(Extent extent) -> bool: whether it got an extent.
uint8_t contains_extent(void* h, void* extent) {
  if (h != g_extent) [[unlikely]] {
    auto fn = normal<kExtent, kContainsExtent, uint8_t(void*, void*)>();
    return fn ? fn(h, extent) : 0;
  }
  return extent != nullptr ? 1 : 0;
}

// Extent.Contains(IGeometry geometry) -> bool: whether it got a geometry.
uint8_t contains_geometry(void* h, zorvik::VariantArg* geometry) {
  if (h != g_extent) [[unlikely]] {
    auto fn = normal<kExtent, kContainsGeometry, uint8_t(void*, zorvik::VariantArg*)>();
    return fn ? fn(h, geometry) : 0;
  }
  return geometry->value != nullptr ? 1 : 0;
}

// Whether an object is an Extent: the static extent is, the static point is not.
int32_t extent_is_assignable(void* h) {
  if (h == g_extent) return 1;
  if (h == g_point) return 0;
  auto fn = normal<kExtent, kIsAssignable, int32_t(void*)>();
  return fn ? fn(h) : 0;
}

void* new_point() { return g_point; }

// NumericFormat.General(int32 precision) -> the static NumericFormat.
void* numeric_format_general(int32_t) { return g_numeric_format; }

void* new_gis_exception() { return g_gis_exception; }

void* new_feature() { return g_feature; }

// ---- conversions ----

// EchoString(string value) -> str: the value's UTF-16 units, in one buffer that stays, through the
// str builder (None for a null string).
template <class Unit>
void copy_units(std::u16string& out, const void* data, int32_t length) {
  const auto* in = static_cast<const Unit*>(data);
  if constexpr (sizeof(Unit) < 4) {
    out.resize(static_cast<size_t>(length));
    for (int32_t i = 0; i < length; ++i) out[static_cast<size_t>(i)] = static_cast<char16_t>(in[i]);
  } else {
    out.resize(2 * static_cast<size_t>(length));
    size_t n = 0;
    for (int32_t i = 0; i < length; ++i) {
      uint32_t cp = in[i];
      if (cp >= 0x10000) {
        cp -= 0x10000;
        out[n++] = static_cast<char16_t>(0xD800 + (cp >> 10));
        cp = 0xDC00 + (cp & 0x3FF);
      }
      out[n++] = static_cast<char16_t>(cp);
    }
    out.resize(n);
  }
}

void* echo_string(const zorvik::PyStringArg* arg) {
  if (arg->length < 0) return reinterpret_cast<void* (*)()>(callbacks().obj_api[0])();
  static std::u16string units;
  try {
    if (arg->width == 1)
      copy_units<uint8_t>(units, arg->data, arg->length);
    else if (arg->width == 2)
      copy_units<uint16_t>(units, arg->data, arg->length);
    else
      copy_units<uint32_t>(units, arg->data, arg->length);
  } catch (...) {
    raise_quietly("System.OutOfMemoryException", "Insufficient memory to continue the execution of the program.");
    return nullptr;
  }
  return callbacks().str_builder(units.data(), static_cast<int32_t>(units.size()));
}

// ---- exchange host ----

void free_instance(void* h) {
  if (is_static_object(h)) return;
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
  const char* name = is_enum(h)            ? kEnumName
                     : is_list(h)          ? "Zorvik.WrpGen.Generic.StandinBench+List"
                     : is_static_object(h) ? static_cast<const Object*>(h)->type_name.c_str()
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

// ---- layers ----

constexpr char kVectorLayer[] = "WrpNs_Zorvik.WrpNs_Gis.WrpCs_VectorLa_19CE0548";
constexpr char kOpen[] = "call_000_Open";
constexpr char kGetCount[] = "get_Count";
constexpr char kLayerGetItem[] = "btp_SqGetItem";
constexpr char kLayerGetItemNoCheck[] = "btp_SqGetItemNoCheck";

// The count of a path "bench:<decimal count>", or -1 for any other path.
int64_t bench_layer_count(const zorvik::PyStringArg* path) {
  constexpr char kPrefix[] = "bench:";
  constexpr int32_t kPrefixLength = sizeof(kPrefix) - 1;
  if (path->length <= kPrefixLength || path->length > kPrefixLength + 10) return -1;
  auto unit = [path](int32_t i) -> uint32_t {
    if (path->width == 1) return static_cast<const uint8_t*>(path->data)[i];
    if (path->width == 2) return static_cast<const uint16_t*>(path->data)[i];
    return static_cast<const uint32_t*>(path->data)[i];
  };
  for (int32_t i = 0; i < kPrefixLength; ++i)
    if (unit(i) != static_cast<uint8_t>(kPrefix[i])) return -1;
  int64_t count = 0;
  for (int32_t i = kPrefixLength; i < path->length; ++i) {
    const uint32_t u = unit(i);
    if (u < '0' || u > '9') return -1;
    count = count * 10 + (u - '0');
  }
  return count <= INT32_MAX ? count : -1;
}

// VectorLayer.Open(string path, FileDriver driver): a bench layer of the path's count.
void* open_layer(const zorvik::PyStringArg* path, void* driver) {
  const int64_t count = bench_layer_count(path);
  if (count < 0) [[unlikely]] {
    auto fn = normal<kVectorLayer, kOpen, void*(const zorvik::PyStringArg*, void*)>();
    return fn ? fn(path, driver) : nullptr;
  }
  return new_list(static_cast<int32_t>(count));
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
BENCH_HASH(77F1A941)  // Zorvik.Gis.Feature (the enumerable and enumerator of a layer)
#undef BENCH_HASH

constexpr char kArrList[] = "Zorvik.WrpGen.Interop.SiApiArrayList";
constexpr char kEnumerable[] = "Zorvik.WrpGen.Interop.SiApiEnumerable";
constexpr char kEnumerator[] = "Zorvik.WrpGen.Interop.SiApiEnumerator";

constexpr int kEntries = 4 * 5 + 3 + 7 + 2 + 4 + 4 + 2;

struct Table {
  Entry entries[kEntries];
  Table() {
    Entry* at = entries;
    add_hash<kList_A4A29720, kEnumerable_A4A29720, kEnumerator_A4A29720, IntForm>(at);
    add_hash<kList_19CE0548, kEnumerable_19CE0548, kEnumerator_19CE0548, HandleForm>(at);
    add_hash<kList_D2951F4F, kEnumerable_D2951F4F, kEnumerator_D2951F4F, HandleForm>(at);
    add_hash<kArrList, kEnumerable, kEnumerator, ObjectIntForm>(at);
    *at++ = {kEnumerable_77F1A941, kGetEnumerator, reinterpret_cast<void*>(&get_enumerator<kEnumerable_77F1A941>),
             normal_slot<kEnumerable_77F1A941, kGetEnumerator, int32_t(void*, zorvik::PyObjectOutArg*)>()};
    *at++ = {kEnumerator_77F1A941, kMoveNext, reinterpret_cast<void*>(&move_next<kEnumerator_77F1A941, FeatureForm>),
             normal_slot<kEnumerator_77F1A941, kMoveNext, int32_t(void*, void**)>()};
    *at++ = {kVectorLayer, kOpen, reinterpret_cast<void*>(&open_layer),
             normal_slot<kVectorLayer, kOpen, void*(const zorvik::PyStringArg*, void*)>()};
    *at++ = {kVectorLayer, kGetCount, reinterpret_cast<void*>(&sq_length<kVectorLayer, kGetCount>),
             normal_slot<kVectorLayer, kGetCount, int32_t(void*)>()};
    *at++ = {kVectorLayer, kLayerGetItem,
             reinterpret_cast<void*>(&sq_get_item<kVectorLayer, FeatureForm, kLayerGetItem>),
             normal_slot<kVectorLayer, kLayerGetItem, int32_t(void*, int32_t, void**)>()};
    *at++ = {kVectorLayer, kLayerGetItemNoCheck,
             reinterpret_cast<void*>(&sq_get_item_no_check<kVectorLayer, FeatureForm, kLayerGetItemNoCheck>),
             normal_slot<kVectorLayer, kLayerGetItemNoCheck, void*(void*, int32_t)>()};
    *at++ = {kFeature, kGetValue, reinterpret_cast<void*>(&get_value),
             normal_slot<kFeature, kGetValue, void*(void*, const zorvik::PyStringArg*)>()};
    *at++ = {kExtent, "ctor_000_Extent", reinterpret_cast<void*>(&new_extent), nullptr};
    *at++ = {kExtent, kGetXMin, reinterpret_cast<void*>(&get_x_min), normal_slot<kExtent, kGetXMin, double(void*)>()};
    *at++ = {kExtent, kGrow, reinterpret_cast<void*>(&grow),
             normal_slot<kExtent, kGrow, void(void*, double, double)>()};
    *at++ = {kExtent, kContainsXY, reinterpret_cast<void*>(&contains_xy),
             normal_slot<kExtent, kContainsXY, uint8_t(void*, double, double)>()};
    *at++ = {kExtent, kContainsExtent, reinterpret_cast<void*>(&contains_extent),
             normal_slot<kExtent, kContainsExtent, uint8_t(void*, void*)>()};
    *at++ = {kExtent, kContainsGeometry, reinterpret_cast<void*>(&contains_geometry),
             normal_slot<kExtent, kContainsGeometry, uint8_t(void*, zorvik::VariantArg*)>()};
    *at++ = {kExtent, kIsAssignable, reinterpret_cast<void*>(&extent_is_assignable),
             normal_slot<kExtent, kIsAssignable, int32_t(void*)>()};
    *at++ = {kPoint, "ctor_000_Point", reinterpret_cast<void*>(&new_point), nullptr};
    *at++ = {kNumericFormat, kGeneral, reinterpret_cast<void*>(&numeric_format_general), nullptr};
    *at++ = {kGisException, "ctor_000_GisException", reinterpret_cast<void*>(&new_gis_exception), nullptr};
    *at++ = {"Zorvik.WrpGen.Testing.SiApiConversions", "EchoString", reinterpret_cast<void*>(&echo_string), nullptr};
    *at++ = {kExchange, kFreeInstance, reinterpret_cast<void*>(&free_instance),
             normal_slot<kExchange, kFreeInstance, void(void*)>()};
    *at++ = {kExchange, kGetTypeName, reinterpret_cast<void*>(&get_type_name),
             normal_slot<kExchange, kGetTypeName, std::u16string*(void*)>()};
    *at++ = {"Zorvik.WrpGen.Generic.StandinBench", "NewList", reinterpret_cast<void*>(&new_list), nullptr};
    *at++ = {"Zorvik.WrpGen.Generic.StandinBench", "NewFeature", reinterpret_cast<void*>(&new_feature), nullptr};
  }
};

#ifdef ZORVIK_STANDIN_BENCH_BUILD
constexpr bool bench_mode() { return true; }
#else
bool bench_mode() {
  static const bool on = [] {
    const char* v = std::getenv("ZORVIK_STANDIN_BENCH");
    return v && std::strcmp(v, "1") == 0;
  }();
  return on;
}
#endif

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
