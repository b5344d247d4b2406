// Delegates of Zorvik.WrpGen.Testing.SiApiConversions: a .NET side that takes the argument records
// of the value conversions, reads Python objects only through the registered callback tables and
// builds its results through the write table and the builders.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "standin/platform/standin_api.h"

namespace {

using zorvik::ClrDateTimePair;
using zorvik::ClrDecimal;
using zorvik::ClrGuid;
using zorvik::PyBytesArg;
using zorvik::PyEphStrArg;
using zorvik::PyStringArg;
using zorvik::PySysVersionArg;
using zorvik::VariantArg;
using Obj = void*;  // a Python object, opaque here

constexpr const char* kType = "Zorvik.WrpGen.Testing.SiApiConversions";

// The enumerators index the static callback table set directly: READ is 0, WRITE is 1 and RAWIO is
// 8. Their order is therefore part of the contract with the side that registers the tables, and a
// name inserted in the middle would redirect every later lookup.
enum Table { READ, WRITE, BUFFER, TPO, ITER, UCOL, OLIST, OSEQ, RAWIO };

// Fetches the registered tables afresh on each call instead of caching them, so a lookup uses
// whatever is registered at that moment. Table and index must lie within the registered set, since
// only the set itself is tested for null.
void* entry(int table, int index) {
  zorvik::CallbackTableSet statics = standin::callbacks().statics;
  if (!statics) {
    standin::record_fault("conversion delegate called before the static callbacks were registered");
    return nullptr;
  }
  return statics[table][index];
}

// F is the full function pointer type spelled out at the call site. The cast hides it from the
// compiler, so a wrong return type, argument width or index still builds and then calls the entry
// with the wrong signature.
template <typename F>
F cb(int table, int index) {
  return reinterpret_cast<F>(entry(table, index));
}

// ---- object API and builders ----

Obj py_none() { return reinterpret_cast<Obj (*)()>(standin::callbacks().obj_api[0])(); }
void py_decref(Obj o) { reinterpret_cast<void (*)(Obj)>(standin::callbacks().obj_api[2])(o); }
// The size handed over counts UTF-16 code units, not characters: a character above U+FFFF counts
// as two.
Obj py_str(const std::u16string& u) {
  return standin::callbacks().str_builder(u.data(), static_cast<int32_t>(u.size()));
}
Obj py_bytes(const uint8_t* data, int32_t count) { return standin::callbacks().bytes_builder(data, count); }
Obj py_long(int64_t v) { return cb<Obj (*)(int64_t)>(WRITE, 4)(v); }

// A new Python list of the given items (taken over), built as .NET builds lists. Null items
// stand for None.
Obj py_list(std::vector<Obj> items) {
  // Starts as null so that a null after the call means failure. The returned slots can't serve for
  // that test, because an empty list has no item array.
  Obj list = nullptr;
  Obj* slots = cb<Obj* (*)(int32_t, Obj*)>(UCOL, 8)(static_cast<int32_t>(items.size()), &list);
  if (!list) {
    // The items belong to this function from the moment it is called, so a failed list must drop
    // them here. Callers never release items after handing them over.
    for (Obj o : items)
      if (o) py_decref(o);
    return nullptr;
  }
  auto set = cb<void (*)(Obj*, int32_t, Obj)>(OLIST, 7);
  // Each stored item passes to the list, so nothing is released after this loop. With no items the
  // loop doesn't run and a null slots pointer is never used.
  for (size_t i = 0; i < items.size(); ++i) set(slots, static_cast<int32_t>(i), items[i] ? items[i] : py_none());
  return list;
}

// UTF-16 code units of a string record, unpaired surrogates kept as they are.
std::u16string units_of(const PyStringArg& arg) {
  // A negative length yields an empty string, the same as length 0. Callers that must tell null
  // from empty test the length first, as echo_string and make_timezone do.
  std::u16string out;
  out.reserve(arg.length > 0 ? static_cast<size_t>(arg.length) : 0);
  for (int32_t i = 0; i < arg.length; ++i) {
    // The width is the number of bytes per stored character. 1 and 2 are matched by name and
    // everything else is read as four bytes, so the record must carry a valid width.
    uint32_t cp = arg.width == 1   ? static_cast<const uint8_t*>(arg.data)[i]
                  : arg.width == 2 ? static_cast<const uint16_t*>(arg.data)[i]
                                   : static_cast<const uint32_t*>(arg.data)[i];
    // Splits a code point above U+FFFF into a surrogate pair. For U+1F600 the subtraction leaves
    // 0xF600; its upper bits give 0x3D and so 0xD83D, its lower ten bits give 0x200 and so 0xDC00
    // + 0x200 = 0xDE00.
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

// A negative length is the null string and comes back as None, while length 0 comes back as an
// empty string.
Obj echo_string(const PyStringArg& arg) { return arg.length < 0 ? py_none() : py_str(units_of(arg)); }

Obj type_name_of(void* handle) {
  standin::Object* obj = standin::require(handle);
  return obj ? standin::make_py_str(obj->type_name) : nullptr;
}

// Reads a buffer through the buffer table and copies it.
Obj read_buffer(Obj obj) {
  // The size of the view structure is asked for at run time, so its layout stays unknown here. It
  // is used only as raw memory passed back to the buffer table.
  int32_t size = cb<int32_t (*)()>(BUFFER, 0)();
  std::vector<uint8_t> view(static_cast<size_t>(size));
  cb<int32_t (*)(void*)>(BUFFER, 1)(view.data());
  // The record starts with no view held and length -1, so a callback that fails without touching
  // it leads to neither a copy nor a release.
  PyBytesArg record{0, -1, nullptr};
  int32_t ok = cb<int32_t (*)(Obj, void*, PyBytesArg*)>(BUFFER, 2)(obj, view.data(), &record);
  // The bytes must be copied before the release below, because the record's data belongs to the
  // held view.
  Obj result = ok == 1 ? py_bytes(static_cast<const uint8_t*>(record.data), record.length) : nullptr;
  // The release depends on view_held and not on the status, so a view that was acquired is given
  // back even when no result was built.
  if (record.view_held) cb<void (*)(void*)>(BUFFER, 3)(view.data());
  return result;
}

// Declared ahead because echo_variant and echo_items call each other. The default depth is given
// here and may not be repeated at the definition.
Obj echo_variant(const VariantArg& arg, bool wrappers_by_name, int depth = 0);

// Nesting depth of lists at which an echo stops, as .NET's EnsureSufficientExecutionStack stops a
// deep recursion, well before the stack runs out.
constexpr int kMaxEchoDepth = 1000;

// Echoes every item of a Python list (object list table) or other sequence (object sequence table).
Obj echo_items(Obj seq, bool is_list, bool wrappers_by_name, int depth) {
  // The outermost list has depth 1, as echo_variant adds one before calling. A nest of 1000 lists
  // still passes and the 1001st level raises, which also ends the echo of a list that contains
  // itself.
  if (depth > kMaxEchoDepth) {
    standin::raise_clr("System.InsufficientExecutionStackException",
                       "Insufficient stack to continue executing the program safely. This can happen from having "
                       "too many functions on the call stack or function on the call stack using too much stack "
                       "space.");
    return nullptr;
  }
  // The length is read once. If the sequence shrinks during the loop, the item callback has to
  // report a status other than 0, and the whole echo then fails.
  int32_t n = is_list ? cb<int32_t (*)(Obj)>(UCOL, 0)(seq) : cb<int32_t (*)(Obj)>(UCOL, 4)(seq);
  if (n < 0) return nullptr;
  std::vector<Obj> items;
  for (int32_t i = 0; i < n; ++i) {
    VariantArg item{0, nullptr};
    int32_t status = is_list ? cb<int32_t (*)(Obj, int32_t, VariantArg*)>(OLIST, 0)(seq, i, &item)
                             : cb<int32_t (*)(Obj, int32_t, VariantArg*)>(OSEQ, 0)(seq, i, &item);
    Obj echo = status == 0 ? echo_variant(item, wrappers_by_name, depth) : nullptr;
    // Items from the sequence table are owned here and must be dropped, while those from the list
    // table are borrowed. Kinds 1 and 2 carry a wrapper's handle instead of a Python object, so
    // they must not be decref'd. This comes after the echo, which still reads the value, and
    // before the failure test, so both outcomes release it.
    if (status == 0 && !is_list && item.kind != 1 && item.kind != 2) py_decref(item.value);
    if (!echo) {
      // Only non-null echoes are ever collected, so these need no null test. The caller gets
      // either the full list or nothing.
      for (Obj o : items) py_decref(o);
      return nullptr;
    }
    items.push_back(echo);
  }
  return py_list(items);
}

// A Python value held as object, read through the read table and built again through the write
// table. Wrappers come back as a new wrapper of a copy of their object (or as their type name).
Obj echo_variant(const VariantArg& arg, bool wrappers_by_name, int depth) {
  Obj v = arg.value;
  switch (arg.kind) {
    case 0:
      return py_none();
    case 1:
    case 2: {
      // Tested before the null check, so in this mode a null reference goes to type_name_of and
      // isn't turned into None.
      if (wrappers_by_name) return type_name_of(v);
      if (!v) return py_none();  // a null reference comes back as null
      standin::Object* obj = standin::require(v);
      if (!obj) return nullptr;
      // The new wrapper gets a handle of its own, so it doesn't share one with the wrapper being
      // read. The type key is looked up from the copy.
      void* copy = standin::clone_handle(*obj);
      return cb<Obj (*)(void*, uint64_t)>(WRITE, 0)(copy, standin::lookup(copy)->type_key);
    }
    case 3: {
      PyStringArg s{0, 0, nullptr};
      if (cb<int (*)(Obj, PyStringArg*)>(READ, 0)(v, &s) != 1) return nullptr;
      return py_str(units_of(s));
    }
    case 4:
      return read_buffer(v);
    case 5:
      return cb<Obj (*)(uint8_t)>(WRITE, 1)(static_cast<uint8_t>(cb<int32_t (*)(Obj)>(READ, 1)(v) == 1));
    case 6: {
      int64_t i = 0;
      // The status tells which integer type the value fits, and each goes back through the
      // matching write entry. With status 3 the signed variable only carries the bits: 2^63 sits
      // in it as the lowest int64 and the cast restores 9223372036854775808.
      switch (cb<int32_t (*)(Obj, int64_t*)>(READ, 2)(v, &i)) {
        case 1:
          return cb<Obj (*)(int32_t)>(WRITE, 2)(static_cast<int32_t>(i));
        case 2:
          return cb<Obj (*)(int64_t)>(WRITE, 4)(i);
        case 3:
          return cb<Obj (*)(uint64_t)>(WRITE, 5)(static_cast<uint64_t>(i));
        default:
          return nullptr;
      }
    }
    case 7: {
      double d = 0;
      if (cb<int32_t (*)(Obj, double*)>(READ, 3)(v, &d) != 1) return nullptr;
      return cb<Obj (*)(double)>(WRITE, 6)(d);
    }
    case 8:
    case 9: {
      ClrDecimal d{};
      // Kinds 8 and 9 differ only in the read entry. Both are written by entry 7, so the result no
      // longer shows which kind the value had.
      if (cb<int32_t (*)(Obj, ClrDecimal*)>(READ, arg.kind == 8 ? 4 : 5)(v, &d) != 1) return nullptr;
      return cb<Obj (*)(const ClrDecimal*)>(WRITE, 7)(&d);
    }
    case 10:
    case 12: {
      ClrDateTimePair p{0, 0};
      int32_t r = cb<int32_t (*)(Obj, ClrDateTimePair*)>(READ, arg.kind == 10 ? 6 : 8)(v, &p);
      // The status chooses the writer: 1 is a date and time without an offset, written with a
      // local offset of 0, and 2 carries an offset that must go along. All other statuses are
      // failures.
      if (r == 1) return cb<Obj (*)(int64_t, int64_t)>(WRITE, 8)(p.ticks, 0);
      if (r == 2) return cb<Obj (*)(int64_t, int64_t)>(WRITE, 9)(p.ticks, p.offset);
      return nullptr;
    }
    case 11: {
      int64_t t = 0;
      if (cb<int32_t (*)(Obj, int64_t*)>(READ, 7)(v, &t) != 1) return nullptr;
      // This kind delivers ticks alone and is written by the date-time entry, so it returns as a
      // date-time.
      return cb<Obj (*)(int64_t, int64_t)>(WRITE, 8)(t, 0);
    }
    case 13: {
      int64_t t = 0;
      if (cb<int32_t (*)(Obj, int64_t*)>(READ, 9)(v, &t) != 1) return nullptr;
      return cb<Obj (*)(int64_t)>(WRITE, 10)(t);
    }
    case 14: {
      ClrGuid g{};
      cb<void (*)(Obj, ClrGuid*)>(READ, 10)(v, &g);
      return cb<Obj (*)(const ClrGuid*)>(WRITE, 12)(&g);
    }
    case 15:
      return echo_items(v, true, wrappers_by_name, depth + 1);
    case 16:
      return echo_items(v, false, wrappers_by_name, depth + 1);
    default:
      // The dispatchers below preset the kind to -1, so a callback that reports success without
      // filling the record is caught here.
      standin::record_fault("echo of an unknown variant kind " + std::to_string(arg.kind));
      return py_none();
  }
}

// ---- scalar echoes: each result is built through the write table ----

#define ECHO_SCALAR(fn, member, T, entry_index, W)                \
  Obj fn(T v) {                                                   \
    STANDIN_ENTER(kType, member, nullptr);                        \
    return cb<Obj (*)(W)>(WRITE, entry_index)(static_cast<W>(v)); \
  }

// The last argument is the parameter type of the write entry and must match its signature. Small
// signed types widen to int32 through entry 2 and small unsigned ones to uint32 through entry 3,
// so int8 -1 stays -1 and uint8 255 stays 255. A float widens to double without loss.
ECHO_SCALAR(echo_int8, "EchoInt8", int8_t, 2, int32_t)
ECHO_SCALAR(echo_int16, "EchoInt16", int16_t, 2, int32_t)
ECHO_SCALAR(echo_int32, "EchoInt32", int32_t, 2, int32_t)
ECHO_SCALAR(echo_int64, "EchoInt64", int64_t, 4, int64_t)
ECHO_SCALAR(echo_uint8, "EchoUInt8", uint8_t, 3, uint32_t)
ECHO_SCALAR(echo_uint16, "EchoUInt16", uint16_t, 3, uint32_t)
ECHO_SCALAR(echo_uint32, "EchoUInt32", uint32_t, 3, uint32_t)
ECHO_SCALAR(echo_uint64, "EchoUInt64", uint64_t, 5, uint64_t)
ECHO_SCALAR(echo_bool, "EchoBool", bool, 1, uint8_t)
ECHO_SCALAR(echo_double, "EchoDouble", double, 6, double)
ECHO_SCALAR(echo_single, "EchoSingle", float, 6, double)
ECHO_SCALAR(echo_char, "EchoChar", uint16_t, 13, uint16_t)

Obj echo_string_arg(const PyStringArg* arg) {
  STANDIN_ENTER(kType, "EchoString", nullptr);
  return echo_string(*arg);
}

// Only the string inside the path record is read, so a null path follows the rule of echo_string
// and becomes None.
Obj echo_path(const PyEphStrArg* arg) {
  STANDIN_ENTER(kType, "EchoPath", nullptr);
  return echo_string(arg->str);
}

Obj echo_bytes(const PyBytesArg* arg) {
  STANDIN_ENTER(kType, "EchoBytes", nullptr);
  // Negative means a null array and gives None; length 0 goes on and gives empty bytes.
  if (arg->length < 0) return py_none();
  return py_bytes(static_cast<const uint8_t*>(arg->data), arg->length);
}

// Writes into the caller's buffer (a .NET byte[] filled in place): every byte plus one.
int32_t fill_bytes(const PyBytesArg* arg) {
  STANDIN_ENTER(kType, "FillBytes", -1);
  auto* p = static_cast<uint8_t*>(arg->data);
  // The cast wraps the sum to one byte, so 0xFF becomes 0. A negative length skips the loop.
  for (int32_t i = 0; i < arg->length; ++i) p[i] = static_cast<uint8_t>(p[i] + 1);
  return arg->length;
}

Obj echo_guid(const ClrGuid* guid) {
  STANDIN_ENTER(kType, "EchoGuid", nullptr);
  return cb<Obj (*)(const ClrGuid*)>(WRITE, 12)(guid);
}

// The answer goes into the caller's record instead of through the write table, and the return
// value is only a status.
int32_t echo_version(const PySysVersionArg* in, PySysVersionArg* out) {
  STANDIN_ENTER(kType, "EchoVersion", -1);
  *out = *in;
  return 0;
}

// The nullable arrives as two arguments. Without has_value the value is ignored, so (0, 5) gives
// None while (1, 0) gives 0.
Obj echo_nullable_int32(int32_t has_value, int32_t value) {
  STANDIN_ENTER(kType, "EchoNullableInt32", nullptr);
  return has_value ? cb<Obj (*)(int32_t)>(WRITE, 2)(value) : py_none();
}

// ref int: the value plus one; the output replaces (or becomes) the list's first item.
int32_t add_one_by_ref(int32_t* value) {
  STANDIN_ENTER(kType, "AddOneByRef", -1);
  *value += 1;
  return 0;
}

// Both words pass through unchanged. It is the same entry that echo_variant calls with an offset
// of 0.
Obj echo_datetime(int64_t word, int64_t local_offset) {
  STANDIN_ENTER(kType, "EchoDateTime", nullptr);
  return cb<Obj (*)(int64_t, int64_t)>(WRITE, 8)(word, local_offset);
}

Obj echo_datetimeoffset(const ClrDateTimePair* pair) {
  STANDIN_ENTER(kType, "EchoDateTimeOffset", nullptr);
  return cb<Obj (*)(int64_t, int64_t)>(WRITE, 9)(pair->ticks, pair->offset);
}

Obj echo_timespan(int64_t ticks) {
  STANDIN_ENTER(kType, "EchoTimeSpan", nullptr);
  return cb<Obj (*)(int64_t)>(WRITE, 10)(ticks);
}

Obj make_timezone(const PyStringArg* name, int64_t offset) {
  STANDIN_ENTER(kType, "MakeTimeZone", nullptr);
  auto write = cb<Obj (*)(const char16_t*, int32_t, int64_t)>(WRITE, 11);
  // A null name is passed as a null pointer with length -1, which keeps it distinct from an empty
  // name with length 0.
  if (name->length < 0) return write(nullptr, -1, offset);
  // The local string owns the characters, so it must stay alive until the write call has returned.
  std::u16string u = units_of(*name);
  return write(u.data(), static_cast<int32_t>(u.size()), offset);
}

Obj echo_decimal(const ClrDecimal* d) {
  STANDIN_ENTER(kType, "EchoDecimal", nullptr);
  return cb<Obj (*)(const ClrDecimal*)>(WRITE, 7)(d);
}

Obj echo_object(const VariantArg* arg) {
  STANDIN_ENTER(kType, "EchoObject", nullptr);
  // Passing false returns wrappers as new wrappers. The dispatchers below pass true and get type
  // names instead.
  return echo_variant(*arg, false);
}

// ---- callback dispatchers for the status tests ----
// All take (entry, target, a, b, value, out) and return the callback's status; *out receives what .NET built from a
// successful call (an echo of the item, a new list, the bytes read), and nothing is built while an error is pending.

int64_t call_olist(int32_t which, Obj list, int64_t index, int64_t, Obj value, Obj* out) {
  STANDIN_ENTER(kType, "CallOList", -100);
  const int32_t i = static_cast<int32_t>(index);
  switch (which) {
    case 0: {
      VariantArg arg{-1, nullptr};
      int32_t s = cb<int32_t (*)(Obj, int32_t, VariantArg*)>(OLIST, 0)(list, i, &arg);
      // The item is echoed only on status 0; otherwise out stays untouched. It isn't released
      // afterwards, because list items are borrowed.
      if (s == 0) *out = echo_variant(arg, true);
      return s;
    }
    case 1:
      return cb<int32_t (*)(Obj, int32_t, Obj)>(OLIST, 1)(list, i, value);
    case 2:
      return cb<int32_t (*)(Obj, Obj)>(OLIST, 2)(list, value);
    case 3:
      return cb<int32_t (*)(Obj, int32_t, Obj)>(OLIST, 3)(list, i, value);
    case 4:
      return cb<int32_t (*)(Obj, Obj)>(OLIST, 4)(list, value);
    case 5:
      return cb<int32_t (*)(Obj, Obj)>(OLIST, 5)(list, value);
    case 6:
      return cb<int32_t (*)(Obj, Obj)>(OLIST, 6)(list, value);
    case 8:
    case 9:
    case 10: {  // a new .NET collection handed to Python as its common wrapper
      void* handle = standin::new_handle(standin::Object{"System.Collections.ArrayList"});
      *out = cb<Obj (*)(void*)>(OLIST, which)(handle);
      return *out ? 0 : -1;
    }
    // Selector 7 also ends here. That entry stores into an item array, which only a list creation
    // call supplies, so call_ucol exercises it.
    default:
      return -100;
  }
}

int64_t call_oseq(int32_t which, Obj seq, int64_t index, int64_t, Obj value, Obj* out) {
  STANDIN_ENTER(kType, "CallOSeq", -100);
  switch (which) {
    case 0: {
      VariantArg arg{-1, nullptr};
      int32_t s = cb<int32_t (*)(Obj, int32_t, VariantArg*)>(OSEQ, 0)(seq, static_cast<int32_t>(index), &arg);
      // A failed call delivers no item, so there is nothing to echo or release.
      if (s != 0) return s;
      *out = echo_variant(arg, true);  // a wrapper's handle must still be live here
      if (arg.kind != 1 && arg.kind != 2) py_decref(arg.value);
      return s;
    }
    case 1:
      return cb<int32_t (*)(Obj, Obj)>(OSEQ, 1)(seq, value);
    case 2:
      return cb<int32_t (*)(Obj, Obj)>(OSEQ, 2)(seq, value);
    default:
      return -100;
  }
}

// Reads every item of a Python sequence: the type names of the wrappers it holds.
Obj read_sequence(Obj seq) {
  STANDIN_ENTER(kType, "ReadSequence", nullptr);
  // Starts at depth 1, the depth echo_variant would give to an outermost sequence.
  return echo_items(seq, false, true, 1);
}

int64_t call_ucol(int32_t which, Obj obj, int64_t number, int64_t, Obj, Obj* out) {
  STANDIN_ENTER(kType, "CallUCol", -100);
  switch (which) {
    case 0:
      return cb<int32_t (*)(Obj)>(UCOL, 0)(obj);
    case 1:
      // Entries 1 and 5 return 64 bits, which is why the dispatcher's own result is int64_t.
      return cb<int64_t (*)(Obj)>(UCOL, 1)(obj);
    case 2:
      return cb<int32_t (*)(Obj, int32_t)>(UCOL, 2)(obj, static_cast<int32_t>(number));
    case 3:
      return cb<int32_t (*)(Obj)>(UCOL, 3)(obj);
    case 4:
      return cb<int32_t (*)(Obj)>(UCOL, 4)(obj);
    case 5:
      return cb<int64_t (*)(Obj)>(UCOL, 5)(obj);
    case 6:
      *out = cb<Obj (*)(Obj)>(UCOL, 6)(obj);
      return *out ? 0 : -1;
    case 7:
      return cb<int32_t (*)(Obj)>(UCOL, 7)(obj);
    case 8:
    case 9: {  // 1: an item array came back, 0: none (an empty list), -1: failure
      // Starts as a non-null dummy, unlike in py_list, so the test below only sees a failure if
      // the callback itself wrote null.
      Obj list = reinterpret_cast<Obj>(1);
      Obj* slots = which == 8 ? cb<Obj* (*)(int32_t, Obj*)>(UCOL, 8)(static_cast<int32_t>(number), &list)
                              : cb<Obj* (*)(int64_t, Obj*)>(UCOL, 9)(number, &list);
      if (!list) return -1;
      auto set = cb<void (*)(Obj*, int32_t, Obj)>(OLIST, 7);
      // Fills the slots with multiples of ten: a number of 3 gives 0, 10, 20. For 0 the loop is
      // skipped, so the missing array isn't touched.
      for (int64_t i = 0; i < number; ++i) set(slots, static_cast<int32_t>(i), py_long(i * 10));
      *out = list;
      return slots == nullptr ? 0 : 1;
    }
    case 10: {
      Obj holder = nullptr;
      int32_t count = -1;
      const uint16_t* units = nullptr;
      // Here 1 means success; any other status goes back as it is, with nothing to release.
      int32_t s = cb<int32_t (*)(Obj, Obj*, int32_t*, const uint16_t**)>(UCOL, 10)(obj, &holder, &count, &units);
      if (s != 1) return s;
      std::vector<Obj> items;
      // Each code unit becomes an integer, so the test sees the raw units: 0x41 gives 65. The
      // holder keeps the units alive and may only be dropped after this loop.
      for (int32_t i = 0; i < count; ++i) items.push_back(py_long(units[i]));
      py_decref(holder);
      *out = py_list(items);
      return s;
    }
    default:
      return -100;
  }
}

// One step of the iterator table.
int64_t iter_step(int32_t, Obj iterator, int64_t, int64_t, Obj, Obj* out) {
  STANDIN_ENTER(kType, "IterStep", -100);
  Obj item = nullptr;
  VariantArg arg{-1, nullptr};
  int32_t s = cb<int32_t (*)(Obj, Obj*, VariantArg*)>(ITER, 0)(iterator, &item, &arg);
  // A status other than 0 brings no item, so returning early leaks nothing.
  if (s != 0) return s;
  *out = echo_variant(arg, true);
  // The item owns what the record refers to, so it is dropped only after the echo has read it.
  py_decref(item);
  return s;
}

// Enumerates a Python iterable as .NET does: an enumerator from the untyped collection table,
// then the iterator table until the end.
Obj enumerate(Obj iterable) {
  STANDIN_ENTER(kType, "Enumerate", nullptr);
  Obj it = cb<Obj (*)(Obj)>(UCOL, 6)(iterable);
  if (!it) return nullptr;
  std::vector<Obj> items;
  bool failed = false;
  for (;;) {
    Obj item = nullptr;
    VariantArg arg{-1, nullptr};
    int32_t s = cb<int32_t (*)(Obj, Obj*, VariantArg*)>(ITER, 0)(it, &item, &arg);
    // Status 1 is the regular end, 0 delivers an item, and everything else is an error that
    // discards the items collected so far.
    if (s == 1) break;
    if (s != 0) {
      failed = true;
      break;
    }
    Obj echo = echo_variant(arg, true);
    // Dropped before the echo is tested, so a failed echo doesn't leak the item.
    py_decref(item);
    if (!echo) {
      failed = true;
      break;
    }
    items.push_back(echo);
  }
  // Each way out of the loop passes here, so the enumerator is released once on success and on
  // failure alike.
  py_decref(it);
  if (failed) {
    for (Obj o : items) py_decref(o);
    return nullptr;
  }
  return py_list(items);
}

Obj read_py_buffer(Obj obj) {
  STANDIN_ENTER(kType, "ReadBuffer", nullptr);
  int32_t size = cb<int32_t (*)()>(BUFFER, 0)();
  Obj copy = read_buffer(obj);
  // The result pairs the size of the view structure with the copied bytes. When the read fails no
  // list is built, which leaves the pending error undisturbed.
  return copy ? py_list({py_long(size), copy}) : nullptr;
}

// Raw I/O over a Python file object: a = count, offset or length, b = whence, data for writes.
// .NET buffers are overwritten as soon as the callback returns.
int64_t call_rawio(int32_t which, Obj file, int64_t a, int64_t b, const PyBytesArg* data, Obj* out) {
  STANDIN_ENTER(kType, "CallRawIO", -100);
  switch (which) {
    case 0: {
      // The clamp turns the negative length of a null array into an empty write.
      std::vector<uint8_t> copy(static_cast<const uint8_t*>(data->data),
                                static_cast<const uint8_t*>(data->data) + std::max<int32_t>(data->length, 0));
      int32_t n =
          cb<int32_t (*)(Obj, const uint8_t*, int32_t)>(RAWIO, 0)(file, copy.data(), static_cast<int32_t>(copy.size()));
      // If the file object kept the pointer instead of copying the data, its content would now
      // show up as 0xEE bytes.
      std::memset(copy.data(), 0xEE, copy.size());
      return n;
    }
    case 1:
      return cb<int32_t (*)(Obj, int32_t)>(RAWIO, 1)(file, static_cast<int32_t>(a));
    case 2: {
      // The count must not be negative, because the cast would turn it into an enormous size.
      std::vector<uint8_t> buffer(static_cast<size_t>(a), 0);
      int32_t n = cb<int32_t (*)(Obj, uint8_t*, int32_t)>(RAWIO, 2)(file, buffer.data(), static_cast<int32_t>(a));
      // Built before the buffer is overwritten, and from n bytes only, since a read may deliver
      // fewer than asked for. A count of 0 gives empty bytes.
      if (n >= 0) *out = py_bytes(buffer.data(), n);
      std::memset(buffer.data(), 0xEE, buffer.size());
      return n;
    }
    case 3:
      return cb<int32_t (*)(Obj)>(RAWIO, 3)(file);
    case 4:
      return cb<int64_t (*)(Obj, int64_t, int32_t)>(RAWIO, 4)(file, a, static_cast<int32_t>(b));
    case 5:
      return cb<int32_t (*)(Obj, int64_t)>(RAWIO, 5)(file, a);
    case 6:
      return cb<int32_t (*)(Obj)>(RAWIO, 6)(file);
    case 7:
      cb<void (*)(Obj)>(RAWIO, 7)(file);
      // The entry returns nothing, so 0 only says that the call was made.
      return 0;
    case 8:
    case 9:
    case 10:
      return cb<int32_t (*)(Obj)>(RAWIO, which)(file);
    case 11:
      return cb<int64_t (*)(Obj)>(RAWIO, 11)(file);
    case 12:
      return cb<int64_t (*)(Obj)>(RAWIO, 12)(file);
    default:
      return -100;
  }
}

// Copies a whole Python stream as .NET's Stream.CopyTo does, in chunks of `chunk` bytes.
Obj copy_stream(Obj file, int32_t chunk) {
  // The chunk size must be positive: it sizes the buffer, and a read of 0 bytes counts as the end
  // of the stream.
  STANDIN_ENTER(kType, "CopyStream", nullptr);
  std::vector<uint8_t> all;
  std::vector<uint8_t> buffer(static_cast<size_t>(chunk));
  for (;;) {
    int32_t n = cb<int32_t (*)(Obj, uint8_t*, int32_t)>(RAWIO, 2)(file, buffer.data(), chunk);
    // A failed read drops everything gathered so far, so no partial copy is returned.
    if (n < 0) return nullptr;
    if (n == 0) break;
    // Appends only the n bytes just read, as the rest of the buffer may hold data of the round
    // before. With chunks of 4, a stream of 10 bytes can arrive as 4, 4 and 2, followed by the 0
    // that ends the loop.
    all.insert(all.end(), buffer.begin(), buffer.begin() + n);
  }
  return py_bytes(all.data(), static_cast<int32_t>(all.size()));
}

// Each name equals the one its function passes to STANDIN_ENTER, so a rename has to change both
// places. A function's signature is what its caller on the Python side must match.
STANDIN_DELEGATE(kType, "EchoInt8", &echo_int8);
STANDIN_DELEGATE(kType, "EchoInt16", &echo_int16);
STANDIN_DELEGATE(kType, "EchoInt32", &echo_int32);
STANDIN_DELEGATE(kType, "EchoInt64", &echo_int64);
STANDIN_DELEGATE(kType, "EchoUInt8", &echo_uint8);
STANDIN_DELEGATE(kType, "EchoUInt16", &echo_uint16);
STANDIN_DELEGATE(kType, "EchoUInt32", &echo_uint32);
STANDIN_DELEGATE(kType, "EchoUInt64", &echo_uint64);
STANDIN_DELEGATE(kType, "EchoBool", &echo_bool);
STANDIN_DELEGATE(kType, "EchoDouble", &echo_double);
STANDIN_DELEGATE(kType, "EchoSingle", &echo_single);
STANDIN_DELEGATE(kType, "EchoChar", &echo_char);
// Registers echo_string_arg because echo_string is the inner helper, which takes a reference and
// has no STANDIN_ENTER of its own.
STANDIN_DELEGATE(kType, "EchoString", &echo_string_arg);
STANDIN_DELEGATE(kType, "EchoPath", &echo_path);
STANDIN_DELEGATE(kType, "EchoBytes", &echo_bytes);
STANDIN_DELEGATE(kType, "FillBytes", &fill_bytes);
STANDIN_DELEGATE(kType, "EchoGuid", &echo_guid);
STANDIN_DELEGATE(kType, "EchoVersion", &echo_version);
STANDIN_DELEGATE(kType, "EchoNullableInt32", &echo_nullable_int32);
STANDIN_DELEGATE(kType, "AddOneByRef", &add_one_by_ref);
STANDIN_DELEGATE(kType, "EchoDateTime", &echo_datetime);
STANDIN_DELEGATE(kType, "EchoDateTimeOffset", &echo_datetimeoffset);
STANDIN_DELEGATE(kType, "EchoTimeSpan", &echo_timespan);
STANDIN_DELEGATE(kType, "MakeTimeZone", &make_timezone);
STANDIN_DELEGATE(kType, "EchoDecimal", &echo_decimal);
STANDIN_DELEGATE(kType, "EchoObject", &echo_object);
STANDIN_DELEGATE(kType, "CallOList", &call_olist);
STANDIN_DELEGATE(kType, "CallOSeq", &call_oseq);
STANDIN_DELEGATE(kType, "ReadSequence", &read_sequence);
STANDIN_DELEGATE(kType, "CallUCol", &call_ucol);
STANDIN_DELEGATE(kType, "IterStep", &iter_step);
STANDIN_DELEGATE(kType, "Enumerate", &enumerate);
STANDIN_DELEGATE(kType, "ReadBuffer", &read_py_buffer);
STANDIN_DELEGATE(kType, "CallRawIO", &call_rawio);
STANDIN_DELEGATE(kType, "CopyStream", &copy_stream);

}  // namespace
