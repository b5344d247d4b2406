// Scripted answers of the member delegates (member_standin.h) and their control API.
#include "standin/platform/member_standin.h"

#include <charconv>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include "standin/platform/standin_control.h"

namespace standin::member {
namespace {

using Key = std::pair<std::string, std::string>;
using StoredKey = std::tuple<std::string, std::string, const void*>;

// One mutex guards both maps. Answers are keyed by type and member name; stored values also by the
// address of the object, so two objects of one type keep separate property values. Lookups copy
// the entry out while the lock is held, so a caller can go on using it after another thread
// replaces or clears it.
struct Scripts {
  std::mutex mu;
  std::map<Key, Answer> answers;
  std::map<StoredKey, Value> stored;
};

Scripts& scripts() {
  static auto* s = new Scripts();  // never destroyed: delegates may run during process exit
  return *s;
}

// The callback tables of the module (null before they are registered).
void* table_entry(int table, int index) {
  // Null when the tables are not registered or this table is absent, so callers test the result
  // before calling. The index itself is not checked against the table's size.
  zorvik::CallbackTableSet statics = callbacks().statics;
  return statics && statics[table] ? statics[table][index] : nullptr;
}

// Positions in the set of callback tables: the first reads Python objects into native values, the
// second builds Python objects from native values.
enum Table { kRead = 0, kWrite = 1 };

// The cast is unchecked: F has to match the real signature of the slot. A missing entry stays null
// through the cast.
template <typename F>
F entry(int table, int index) {
  return reinterpret_cast<F>(table_entry(table, index));
}

std::string where(const Member& m) { return std::string(m.type) + "." + m.name; }

const char* form_name(Form f) {
  switch (f) {
    case Form::Default:
      return "nothing";
    case Form::None:
      return "None";
    case Form::Int:
    case Form::UInt:
      return "an int";
    case Form::Real:
      return "a float";
    case Form::Bool:
      return "a bool";
    case Form::Text:
      return "a str";
    case Form::Bytes:
      return "bytes";
    case Form::Object:
      return "an object";
    case Form::Python:
      return "a Python object";
    case Form::Opaque:
      break;
  }
  return "an unreadable value";
}

// Records a fault and returns; nothing is thrown. The caller then carries on with a null or zero
// result, or leaves its record unwritten. Text scripted for an integer member gives "scripted
// answer of T.M: a str for an integer result".
void does_not_fit(const Member& m, const Value& v, const char* result) {
  record_fault("scripted answer of " + where(m) + ": " + form_name(v.form) + " for " + result);
}

// ":" and the bytes in lower-case hex; nothing for none.
std::string hex_text(const std::vector<uint8_t>& bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  if (bytes.empty()) return "";
  std::string s = ":";
  // High half first: 0x1f gives index 1 and then index 15, which is "1f".
  for (uint8_t b : bytes) {
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

std::string real_text(double d) {
  char buf[64];
  // Without a precision, to_chars writes the shortest text that reads back as the same double,
  // whatever the locale: 0.1 gives "0.1".
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, d);
  return ec == std::errc() ? std::string(buf, end) : std::string("?");
}

// A Python error raised by a read callback: cleared, as .NET would catch it.
void clear_python_error() {
  // On a result of 0 the callback has handed over a text object; it is not used here, so its
  // reference is dropped at once.
  auto clear = callbacks().catch_and_clear;
  if (!clear) return;
  zorvik::PyObjectPtr text = nullptr;
  PyStringArg arg{0, 0, nullptr};
  if (clear(&text, &arg) == 0) generic::xdecref(text);
}

// Starts as the opaque "py" and is changed only after a successful read, so an unknown kind, a
// missing reader or a failed conversion all end as that same opaque value. The Python error is
// cleared only if a reader actually ran.
Value python_value(const VariantArg& v) {
  Value out;
  out.form = Form::Opaque;
  out.text = "py";
  switch (v.kind) {
    case 3: {
      PyStringArg s{0, 0, nullptr};
      auto read = entry<int (*)(void*, PyStringArg*)>(kRead, 0);
      if (read && read(v.value, &s) == 1) {
        out.form = Form::Text;
        out.text = utf8_of(s);
      } else if (read) {
        clear_python_error();
      }
      break;
    }
    case 5: {
      auto read = entry<int32_t (*)(void*)>(kRead, 1);
      // A missing reader counts as a failure through -1; 0 and 1 are real answers, so the test
      // below is for negative values.
      const int32_t b = read ? read(v.value) : -1;
      if (b >= 0) {
        out.form = Form::Bool;
        out.number = b;
      } else if (read) {
        clear_python_error();
      }
      break;
    }
    case 6: {
      int64_t n = 0;
      auto read = entry<int32_t (*)(void*, int64_t*)>(kRead, 2);
      const int32_t status = read ? read(v.value, &n) : 0;
      // Status 3 means the int needs the unsigned 64-bit range. Its bits are kept in the signed
      // field and the form records how to read them: 2**64 - 1 is held as -1 with Form::UInt and
      // is cast back wherever it is printed or returned.
      if (status >= 1 && status <= 3) {
        out.form = status == 3 ? Form::UInt : Form::Int;
        out.number = n;
      } else if (read) {
        clear_python_error();
      }
      break;
    }
    case 7: {
      double d = 0.0;
      auto read = entry<int32_t (*)(void*, double*)>(kRead, 3);
      if (read && read(v.value, &d) == 1) {
        out.form = Form::Real;
        out.real = d;
      } else if (read) {
        clear_python_error();
      }
      break;
    }
    default:
      break;
  }
  return out;
}

}  // namespace

// ---- scripts and stored values ----

bool find_answer(const char* type, const char* member, Answer* out) {
  // Copies the answer out and leaves *out untouched when there is none, which lets run_scripted go
  // on with a default Answer. The empty test comes before the key is built, so calls with no
  // scripts set do not construct two strings.
  Scripts& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.answers.empty()) return false;
  auto it = s.answers.find({type, member});
  if (it == s.answers.end()) return false;
  *out = it->second;
  return true;
}

// Form::Default stands for "nothing stored": it removes the entry instead of saving it, so a later
// find_stored returns false and the getter falls back to its null or zero result.
void store_value(const char* type, const char* property, const void* self, Value value) {
  Scripts& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  if (value.form == Form::Default)
    s.stored.erase({type, property, self});
  else
    s.stored[{type, property, self}] = std::move(value);
}

// The object is compared by address and is not dereferenced. As with find_answer, *out keeps its
// content when nothing is found.
bool find_stored(const char* type, const char* property, const void* self, Value* out) {
  Scripts& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  if (s.stored.empty()) return false;
  auto it = s.stored.find({type, property, self});
  if (it == s.stored.end()) return false;
  *out = it->second;
  return true;
}

// ---- argument values ----

Value value_of_handle(void* handle) {
  Value v;
  if (!handle) {
    v.form = Form::None;
    return v;
  }
  Object* obj = lookup(handle);  // a handle that is not live is a ledger fault
  if (!obj) {
    v.form = Form::Opaque;
    v.text = "<not live>";
    return v;
  }
  v.form = Form::Object;
  v.object = *obj;
  // The copied child handles still belong to the source object. Leaving them in would make an
  // object built later from this value list the same handles as its own, so a captured collection
  // keeps its type and text but not its elements.
  v.object.items.clear();
  return v;
}

Value value_of_string(const PyStringArg* s) {
  Value v;
  // A missing record and a negative length both mean a null string; length 0 is an empty string
  // and stays Form::Text, logged as "" and not as null.
  if (!s || s->length < 0) {
    v.form = Form::None;
    return v;
  }
  v.form = Form::Text;
  v.text = utf8_of(*s);
  return v;
}

Value value_of_bytes(const PyBytesArg* b) {
  Value v;
  if (!b || b->length < 0) {
    v.form = Form::None;
    return v;
  }
  v.form = Form::Bytes;
  const auto* data = static_cast<const uint8_t*>(b->data);
  // Length 0 or a null data pointer leaves an empty byte value, logged as "bytes[0]", which stays
  // distinct from null.
  if (data) v.bytes.assign(data, data + b->length);
  return v;
}

// Reads a variant record by the declared type of its parameter. The Python pointer is stored
// without taking a reference, so it is good only while the caller's argument lives, unless
// keep_python is asked to hold it.
Value value_of_record(const VariantArg* v, bool object_typed) {
  Value out;
  if (!v) {
    out.form = Form::Opaque;
    out.text = "no record";
    return out;
  }
  // The same kind number means different things: for an object-typed parameter 0 is None and 1 and
  // 2 are handles, while for other parameters 0 and 1 are both handles and anything higher is a
  // Python object.
  const bool handle_kind = object_typed ? (v->kind == 1 || v->kind == 2) : (v->kind == 0 || v->kind == 1);
  if (object_typed && v->kind == 0) {
    out.form = Form::None;
  } else if (handle_kind) {
    out = value_of_handle(v->value);
  } else if (object_typed) {
    out = python_value(*v);
    // Set after the conversion because python_value returns a fresh Value that would overwrite it.
    out.python = v->value;
  } else {
    out.form = Form::Opaque;
    out.text = "py";
    out.python = v->value;
  }
  // Set last for the same reason: the handle branch assigns the whole of `out`.
  out.record_kind = v->kind;
  return out;
}

std::string format_value(const Value& v) {
  // A value that came in a record is prefixed with its kind. The copy has the kind reset to -1, so
  // the recursion stops after one step: an object-typed int 5 of kind 6 gives "6:5", and None of
  // kind 0 gives "0:null".
  if (v.record_kind >= 0) {
    Value bare = v;
    bare.record_kind = -1;
    return std::to_string(v.record_kind) + ":" + format_value(bare);
  }
  switch (v.form) {
    case Form::Default:
    case Form::None:
      return "null";
    case Form::Int:
      return std::to_string(v.number);
    case Form::UInt:
      return std::to_string(static_cast<uint64_t>(v.number));
    case Form::Real:
      return real_text(v.real);
    case Form::Bool:
      return v.number ? "True" : "False";
    case Form::Text:
      return "\"" + v.text + "\"";
    case Form::Bytes:
      return "bytes[" + std::to_string(v.bytes.size()) + "]" + hex_text(v.bytes);
    case Form::Object:
      return v.object.type_name;
    case Form::Opaque:
      return v.text;
    case Form::Python:
      return "py";
  }
  return "?";
}

std::string log_line(const Member& m, const std::vector<Value>& inputs) {
  std::string line = where(m) + "(";
  bool first = true;
  for (size_t i = 0; i < inputs.size(); ++i) {
    std::string part;
    // A nullable arrives as two inputs, a flag with letter 'n' and then the value, but is logged
    // as one argument. Flag 1, 7, 3 gives "T.M(7, 3)"; flag 0, 7, 3 gives "T.M(null, 3)", the
    // extra ++i passing over the meaningless 7.
    if (inputs[i].letter == 'n') {
      if (inputs[i].number != 0) continue;  // the value that follows shows alone
      part = "null";
      ++i;
    } else {
      part = format_value(inputs[i]);
    }
    if (!first) line += ", ";
    line += part;
    first = false;
  }
  return line + ")";
}

// ---- results ----

PyObject* make_object(const Value& v, const Member& m) {
  // Builds the Python object for a result, as a new reference. Paths that find their callback
  // missing leave `made` null and reach the check at the end; text, bytes, wrapped objects and
  // kept Python objects return directly.
  void* made = nullptr;
  switch (v.form) {
    case Form::Default:
    case Form::None: {
      auto none = callbacks().obj_api ? reinterpret_cast<void* (*)()>(callbacks().obj_api[0]) : nullptr;
      made = none ? none() : nullptr;
      break;
    }
    case Form::Int: {
      auto write = entry<void* (*)(int64_t)>(kWrite, 4);
      made = write ? write(v.number) : nullptr;
      break;
    }
    case Form::UInt: {
      auto write = entry<void* (*)(uint64_t)>(kWrite, 5);
      made = write ? write(static_cast<uint64_t>(v.number)) : nullptr;
      break;
    }
    case Form::Real: {
      auto write = entry<void* (*)(double)>(kWrite, 6);
      made = write ? write(v.real) : nullptr;
      break;
    }
    case Form::Bool: {
      auto write = entry<void* (*)(uint8_t)>(kWrite, 1);
      made = write ? write(v.number != 0) : nullptr;
      break;
    }
    case Form::Text:
      return static_cast<PyObject*>(make_py_str(v.text));
    case Form::Bytes: {
      auto build = callbacks().bytes_builder;
      if (!build) break;
      return static_cast<PyObject*>(build(v.bytes.data(), static_cast<int32_t>(v.bytes.size())));
    }
    case Form::Object: {
      auto write = entry<void* (*)(void*, uint64_t)>(kWrite, 0);
      if (!write) break;
      void* h = make_handle(v, m);
      return static_cast<PyObject*>(write(h, lookup(h)->type_key));  // the wrapper takes the handle over
    }
    case Form::Python:
      generic::xincref(v.python);  // a new reference for the caller; the owner keeps its own
      return static_cast<PyObject*>(v.python);
    case Form::Opaque:
      does_not_fit(m, v, "a Python object result");
      break;
  }
  // A null result is a fault of its own only when the callback tables were not registered. Opaque
  // is left out because does_not_fit has already recorded it; with tables registered, a null from
  // a converter is passed on as it is.
  if (!made && v.form != Form::Opaque && !callbacks().statics)
    record_fault(where(m) + ": a Python object result before the callbacks were registered");
  return static_cast<PyObject*>(made);
}

// Each call makes a new handle from a copy of the scripted object, so one answer can serve many
// calls and each result is a separate object. An empty answer gives a null handle without a fault.
void* make_handle(const Value& v, const Member& m) {
  switch (v.form) {
    case Form::Default:
    case Form::None:
      return nullptr;
    case Form::Object: {
      Object o = v.object;
      // Children are built anew as well, so two results do not share element handles. A child that
      // is not an object, such as the None from a null item in the script, becomes a null element
      // and keeps its position.
      for (const Value& child : v.children)
        o.items.push_back(child.form == Form::Object ? make_handle(child, m) : generic::null_element());
      return new_handle(std::move(o));
    }
    default:
      does_not_fit(m, v, "a handle result");
      return nullptr;
  }
}

int64_t make_integer(const Value& v, const Member& m) {
  switch (v.form) {
    case Form::Default:
    case Form::None:
      return 0;
    case Form::Int:
    case Form::UInt:
    case Form::Bool:
      // An unsigned value is returned as its raw 64 bits, which may look negative here; casting to
      // uint64_t at the destination restores it.
      return v.number;
    default:
      does_not_fit(m, v, "an integer result");
      return 0;
  }
}

double make_real(const Value& v, const Member& m) {
  switch (v.form) {
    case Form::Default:
    case Form::None:
      return 0.0;
    case Form::Real:
      return v.real;
    case Form::Int:
    case Form::Bool:
      return static_cast<double>(v.number);
    case Form::UInt:
      // Goes through uint64_t first so the top bit counts as magnitude: 2**63, held as the lowest
      // int64_t, becomes 9223372036854775808.0 and not its negative.
      return static_cast<double>(static_cast<uint64_t>(v.number));
    default:
      does_not_fit(m, v, "a float result");
      return 0.0;
  }
}

bool has_value(const Value& v) { return v.form != Form::Default && v.form != Form::None; }

// The object a constructor yields when no value is scripted: the member's own .NET type with its
// struct flag and assignable types.
Value own_object(const Member& m) {
  Value v;
  v.form = Form::Object;
  v.object.type_name = m.clr_name;
  v.object.is_struct = m.is_struct;
  // Splits the semicolon-separated list and skips empty parts. "A;B;" adds A, moves past the
  // separator, adds B, then stops at the terminator. Without a final separator, p lands on the
  // terminator itself, which also ends the loop; a null list adds nothing.
  for (const char* p = m.assignable; p && *p;) {
    const char* end = std::strchr(p, ';');
    if (!end) end = p + std::strlen(p);
    if (end > p) v.object.assignable.emplace_back(p, end);
    p = *end ? end + 1 : end;
  }
  return v;
}

// The out slots of by-reference parameters, as the script of "<member>.out<N>" gives them for the
// N-th by-reference parameter (N from 2; the first, and any without its own, take "<member>.out"):
// an object's handle goes into both the out slot (or record) and its release slot, which comes
// after all parameters (the 'x' slots, in the order of the handles' parameters).
struct ByRefOut {
  int index = 0;  // by-reference parameters begun so far
  bool scripted = false;
  Answer answer;
  void* handle = nullptr;
  std::vector<void*> released;  // per handle out slot: what its release slot gets (null: untouched)
  size_t next_release = 0;
};

// Loads the script of the next by-reference parameter into `b`.
void begin_by_ref(ByRefOut& b, const Member& m) {
  // The count grows with each call, so this must run exactly once per by-reference parameter, in
  // parameter order. The second parameter tries "M.out2" and then "M.out"; the first tries just
  // "M.out". A numbered script whose form is Default counts as absent and also falls back.
  ++b.index;
  b.handle = nullptr;
  const std::string base = std::string(m.name) + ".out";
  b.scripted = (b.index > 1 && find_answer(m.type, (base + std::to_string(b.index)).c_str(), &b.answer) &&
                b.answer.value.form != Form::Default) ||
               (find_answer(m.type, base.c_str(), &b.answer) && b.answer.value.form != Form::Default);
}

void wrong_out(const Member& m) { record_fault(where(m) + ": no scripted answer for this out record"); }

namespace {

// The value of an argument for the log and a setter's store.
Value input_of(const ArgSlot& a, char letter) {
  Value v;
  switch (a.kind) {
    case ArgKind::Int:
    case ArgKind::UInt64:
      v.form = a.kind == ArgKind::UInt64 ? Form::UInt : Form::Int;
      v.number = a.number;
      break;
    case ArgKind::Real:
      v.form = Form::Real;
      v.real = a.real;
      break;
    case ArgKind::String:
      v = value_of_string(static_cast<const PyStringArg*>(a.ptr));
      break;
    case ArgKind::Record:
      // Letter 'o' marks an object-typed parameter, which changes how the record's kind is read.
      v = value_of_record(static_cast<const VariantArg*>(a.ptr), letter == 'o');
      break;
    case ArgKind::Bytes:
      v = value_of_bytes(static_cast<const PyBytesArg*>(a.ptr));
      break;
    case ArgKind::Handle:
      v = value_of_handle(a.ptr);
      break;
    case ArgKind::Color: {
      v.form = Form::Bytes;
      const auto* c = static_cast<const ShlColorObject*>(a.ptr);
      if (c) v.bytes.assign(c->bytes, c->bytes + sizeof c->bytes);
      break;
    }
    case ArgKind::Guid: {
      v.form = Form::Bytes;
      const auto* g = static_cast<const ClrGuid*>(a.ptr);
      if (g) v.bytes.assign(g->bytes, g->bytes + sizeof g->bytes);
      break;
    }
    default:
      v.form = Form::Opaque;
      v.text = "?";
      break;
  }
  // Set after the switch because several cases replace the whole Value.
  v.letter = letter;
  return v;
}

// A date/time or GUID record: a date/time from an int (the ticks word, no offset) or from the 16
// bytes of both words, a GUID from its 16 bytes; nothing written for no value.
void write_record(const ArgSlot& slot, const Value& v, const Member& m) {
  if (!has_value(v)) return;
  const size_t size = slot.kind == ArgKind::DateTimeOut ? sizeof(ClrDateTimePair) : sizeof(ClrGuid);
  // The byte count must match the record exactly; unlike colours and points, a shorter run is
  // refused with a fault and nothing is written.
  if (v.form == Form::Bytes && v.bytes.size() == size) {
    std::memcpy(slot.ptr, v.bytes.data(), size);
  } else if (slot.kind == ArgKind::DateTimeOut && (v.form == Form::Int || v.form == Form::UInt)) {
    *static_cast<ClrDateTimePair*>(slot.ptr) = ClrDateTimePair{v.number, 0};
  } else {
    does_not_fit(m, v, slot.kind == ArgKind::DateTimeOut ? "a date/time record" : "a GUID record");
  }
}

// A setter keeps its value (none for a nullable without one, or a value the stand-in cannot
// read) for the getter of the property.
void store_input(const Member& m, const void* self, const std::vector<Value>& inputs) {
  // Needs at least one input, since the last one is taken as the new value. For a nullable the
  // flag sits just before it: a flag of 0 stores None, whatever the value slot holds. An opaque
  // value leaves `v` at Default, which erases the value stored earlier.
  const size_t n = inputs.size();
  Value v;
  if (n >= 3 && inputs[n - 2].letter == 'n' && inputs[n - 2].number == 0)
    v.form = Form::None;
  else if (inputs.back().form != Form::Opaque)
    v = inputs.back();
  // A Python object in a collection or stream record (a list, a stream, ...) it keeps as itself;
  // any other value lets go of what an earlier call kept. (An object-typed parameter's value is
  // converted by .NET: kept only where a script says so.)
  const Value& last = inputs.back();
  const bool keeps = v.form == Form::Default && last.form == Form::Opaque && last.letter != 'o';
  // Dropping four characters removes the accessor prefix, so the setter and getter of a property
  // meet at the same name. The two stores exclude each other: a kept Python object goes with a
  // Default value that erases the stored one, and any other value passes null here.
  keep_python(self, m.name + 4, keeps ? last.python : nullptr);
  store_value(m.type, m.name + 4, self, std::move(v));
}

// A colour record, as .NET writes its part of it: the ARGB word of an int (the rest untouched), or
// the leading bytes given; nothing written for no value.
void write_color(const ArgSlot& slot, const Value& v, const Member& m) {
  auto* c = static_cast<ShlColorObject*>(slot.ptr);
  if (!has_value(v)) return;
  if (v.form == Form::Int || v.form == Form::UInt) {
    // Takes the low 32 bits, so a script may give the colour as signed or unsigned: -1 and
    // 0xFFFFFFFF write the same four bytes. They are copied in the machine's byte order; on a
    // little-endian one 0xFF102030 is stored as 30 20 10 FF.
    const auto argb = static_cast<uint32_t>(v.number);
    std::memcpy(c->bytes, &argb, sizeof argb);
  } else if (v.form == Form::Bytes && v.bytes.size() <= sizeof c->bytes) {
    std::memcpy(c->bytes, v.bytes.data(), v.bytes.size());
  } else {
    does_not_fit(m, v, "a colour record");
  }
}

// A point record: the leading bytes given (two floats for the stand-in sibling); nothing written
// for no value.
void write_point(const ArgSlot& slot, const Value& v, const Member& m) {
  auto* p = static_cast<ShlPointFObject*>(slot.ptr);
  if (!has_value(v)) return;
  if (v.form == Form::Bytes && v.bytes.size() <= sizeof p->bytes)
    std::memcpy(p->bytes, v.bytes.data(), v.bytes.size());
  else
    does_not_fit(m, v, "a point record");
}

// An out record of the result.
void write_out(const ArgSlot& slot, const Answer& a, const Member& m) {
  switch (slot.kind) {
    case ArgKind::ObjectOut: {
      auto* out = static_cast<PyObjectOutArg*>(slot.ptr);
      out->handle = make_handle(a.value, m);
      // The key is read back from the object just made, so handle and key describe the same
      // object; a null handle gets key 0.
      out->type_key = out->handle ? lookup(out->handle)->type_key : 0;
      break;
    }
    case ArgKind::ColorOut:
      write_color(slot, a.value, m);
      break;
    case ArgKind::PointFOut:
      write_point(slot, a.value, m);
      break;
    case ArgKind::CollectionOut: {
      auto* out = static_cast<PyCollectionArg*>(slot.ptr);
      if (a.value.form == Form::Python) {  // kind 2: the object, borrowed from its owner
        out->kind = 2;
        out->handle = a.value.python;
        out->type_key = 0;
        break;
      }
      out->kind = a.out_kind;
      out->handle = make_handle(a.value, m);
      out->type_key = out->handle ? lookup(out->handle)->type_key : 0;
      break;
    }
    case ArgKind::I32: {
      // A nullable's has-value flag; "<member>.flag" scripts another flag beside the value.
      Answer flag;
      // A flag script counts only if it holds a value; otherwise the flag follows the answer
      // itself. A scripted int 0 is still a value and gives 1, while None or no answer gives 0.
      const bool scripted = find_answer(m.type, (std::string(m.name) + ".flag").c_str(), &flag) &&
                            has_value(flag.value);
      *static_cast<int32_t*>(slot.ptr) =
          scripted ? static_cast<int32_t>(make_integer(flag.value, m)) : has_value(a.value) ? 1 : 0;
      break;
    }
    case ArgKind::DateTimeOut:
    case ArgKind::GuidOut:
      write_record(slot, a.value, m);
      break;
    default:
      wrong_out(m);
      break;
  }
}

template <typename V>
void put(void* slot, const Value& v, const Member& m) {
  // Picks the conversion by the type of the slot, then narrows to its width: an integer answer of
  // 300 in a uint8_t slot is stored as 44, and in a bool slot as true.
  if constexpr (std::is_floating_point_v<V>)
    *static_cast<V*>(slot) = static_cast<V>(make_real(v, m));
  else
    *static_cast<V*>(slot) = static_cast<V>(make_integer(v, m));
}

// A by-reference slot.
void write_by_ref(const ArgSlot& slot, ByRefOut& b, const Member& m) {
  // Fills one by-reference parameter. The caller passes these slots in parameter order, because
  // both the script number and the place in `released` depend on it.
  begin_by_ref(b, m);
  const bool handle_out = slot.kind == ArgKind::ObjectOut || slot.kind == ArgKind::HandleSlot;
  if (!b.scripted) {
    // The slot itself stays untouched, but a null placeholder is still queued to keep release
    // slots in step. If just the second of two handle parameters is scripted, `released` is {null,
    // h}, and h reaches the second release slot and not the first.
    if (handle_out) b.released.push_back(nullptr);
    return;
  }
  const Value& v = b.answer.value;
  switch (slot.kind) {
    case ArgKind::ObjectOut: {
      auto* out = static_cast<PyObjectOutArg*>(slot.ptr);
      b.handle = make_handle(v, m);
      out->handle = b.handle;
      out->type_key = b.handle ? lookup(b.handle)->type_key : 0;
      b.released.push_back(b.handle);
      break;
    }
    case ArgKind::HandleSlot:
      b.handle = make_handle(v, m);
      *static_cast<void**>(slot.ptr) = b.handle;
      b.released.push_back(b.handle);
      break;
    case ArgKind::PyObjectSlot:
      *static_cast<PyObject**>(slot.ptr) = make_object(v, m);
      break;
    case ArgKind::DateTimeOut:
    case ArgKind::GuidOut:
      write_record(slot, v, m);
      break;
    case ArgKind::Bool:
      put<bool>(slot.ptr, v, m);
      break;
    case ArgKind::I8:
      put<int8_t>(slot.ptr, v, m);
      break;
    case ArgKind::I16:
      put<int16_t>(slot.ptr, v, m);
      break;
    case ArgKind::I32:
      put<int32_t>(slot.ptr, v, m);
      break;
    case ArgKind::I64:
      put<int64_t>(slot.ptr, v, m);
      break;
    case ArgKind::U8:
      put<uint8_t>(slot.ptr, v, m);
      break;
    case ArgKind::U16:
      put<uint16_t>(slot.ptr, v, m);
      break;
    case ArgKind::U32:
      put<uint32_t>(slot.ptr, v, m);
      break;
    case ArgKind::U64:
      put<uint64_t>(slot.ptr, v, m);
      break;
    case ArgKind::F32:
      put<float>(slot.ptr, v, m);
      break;
    case ArgKind::F64:
      put<double>(slot.ptr, v, m);
      break;
    default:
      wrong_out(m);
      break;
  }
}

}  // namespace

namespace {

// The Python object of the argument `index` in argument-log order (a has-value flag is no
// argument of its own there), or of the first argument holding one when `index` is -1.
void* python_argument(const std::vector<Value>& inputs, int32_t index) {
  int32_t at = 0;
  for (const Value& v : inputs) {
    // Flags are skipped without advancing `at`, so positions agree with the argument log. For
    // object, flag, value, list, index 2 picks the list: the object is 0, the flag is not counted
    // and the value is 1.
    if (v.letter == 'n') continue;
    if (index < 0 ? v.python != nullptr : at == index) return v.python;
    ++at;
  }
  return nullptr;
}

// The object a member keeps a Python object on: the one it made (its handle result, or the handle
// of its out record), else its own.
const void* keeping_owner(const Member& m, const ArgSlot* args, size_t count, ResultKind result,
                          const Produced* out, const void* own) {
  // Reads the finished result and out records, so it has to be called after they are written. A
  // handle result wins over an out record, and an out record over the member's own object.
  if (result == ResultKind::Handle && out->ptr) return out->ptr;
  for (size_t i = 0; i < count; ++i) {
    if (m.forms[i] != 'r') continue;
    if (args[i].kind == ArgKind::ObjectOut && static_cast<PyObjectOutArg*>(args[i].ptr)->handle)
      return static_cast<PyObjectOutArg*>(args[i].ptr)->handle;
    if (args[i].kind == ArgKind::CollectionOut) {
      const auto* c = static_cast<PyCollectionArg*>(args[i].ptr);
      if (c->handle && c->kind != 2) return c->handle;
    }
  }
  return own;
}

}  // namespace

// Runs one delegate call from its script. Inputs are captured, logged and stored first; then the
// answer is settled, written to the result records and by-reference slots, and turned into the
// return value. Keeping a Python object and raising the scripted exception come last. The letters
// in m.forms run parallel to `args`: 'r' is a result record, 'b' a by-reference slot, 'x' a
// release slot, and the others are inputs.
void run_scripted(const Member& m, Role role, bool by_ref, const void* self, const ArgSlot* args, size_t count,
                  ResultKind result, Produced* out) {
  Answer a;
  const bool scripted = find_answer(m.type, m.name, &a);
  // A method's own object is its handle argument, which comes first.
  const void* own = role == Role::Get || role == Role::Set ? self
                    : count > 0 && args[0].kind == ArgKind::Handle ? args[0].ptr
                                                                    : nullptr;
  std::vector<Value> inputs;
  // Capturing copies objects and may call back into Python, so it is done only when a setter, the
  // log or a keep slot needs the inputs.
  if (role == Role::Set || arg_logging() || !a.keep_slot.empty()) {
    for (size_t i = 0; i < count; ++i)
      if (m.forms[i] != 'r' && m.forms[i] != 'b' && m.forms[i] != 'x')
        inputs.push_back(input_of(args[i], m.forms[i]));
    if (arg_logging()) append_arg_log(log_line(m, inputs));
    if (role == Role::Set) store_input(m, self, inputs);
  }
  // Also reached by a script that carries no value, for example one that just throws or keeps an
  // object. A constructor then still makes its own object, and a getter returns what its setter
  // left, the kept Python object before the stored value. If neither exists the answer stays
  // Default and gives null or zero.
  if (!scripted || a.value.form == Form::Default) {
    if (role == Role::Ctor) {
      a.value = own_object(m);
    } else if (role == Role::Get) {
      if (void* obj = kept_python(self, m.name + 4)) {
        a.value.form = Form::Python;
        a.value.python = obj;
      } else {
        find_stored(m.type, m.name + 4, self, &a.value);
      }
    }
  }
  // A kept object replaces even a scripted value, but if nothing is held in that slot the answer
  // stands as it was.
  if (!a.kept_slot.empty()) {
    if (void* obj = own ? kept_python(own, a.kept_slot) : nullptr) {
      a.value = Value{};
      a.value.form = Form::Python;
      a.value.python = obj;
    }
  }
  for (size_t i = 0; i < count; ++i)
    if (m.forms[i] == 'r') write_out(args[i], a, m);
  if (by_ref) {
    ByRefOut b;
    // A single pass is enough because release slots come after all parameters: by the time an 'x'
    // is met, the matching 'b' has queued its handle. A queued null uses up its turn but leaves
    // the release slot untouched.
    for (size_t i = 0; i < count; ++i) {
      if (m.forms[i] == 'b') write_by_ref(args[i], b, m);
      // The release slot of the next handle out slot: what .NET hands over with it.
      if (m.forms[i] == 'x' && b.next_release < b.released.size()) {
        void* handed = b.released[b.next_release++];
        if (handed != nullptr) *static_cast<void**>(args[i].ptr) = handed;
      }
    }
  }
  switch (result) {
    case ResultKind::None:
      break;
    case ResultKind::Object:
      out->ptr = make_object(a.value, m);
      break;
    case ResultKind::Handle:
      out->ptr = make_handle(a.value, m);
      break;
    case ResultKind::Real:
      out->real = make_real(a.value, m);
      break;
    case ResultKind::Integer:
      out->number = make_integer(a.value, m);
      break;
  }
  if (!a.keep_slot.empty()) {
    // Done after the results are made, since the owner may be the very object this call has just
    // created.
    const void* owner = keeping_owner(m, args, count, result, out, own);
    if (owner)
      keep_python(owner, a.keep_slot, python_argument(inputs, a.keep_arg));
    else
      record_fault(where(m) + ": no object to keep a Python object on");
  }
  // Raised last, so the outputs are already written and the setter's value already stored when the
  // exception is reported.
  if (a.throw_after) raise_clr(a.exception_type, a.message);
}

// ---- indexers and enumerations ----

void log_indexer(const Member& m, int64_t index, const std::string* element) {
  if (!arg_logging()) return;
  std::string line = where(m) + "(" + std::to_string(index);
  if (element) line += ", " + *element;
  append_arg_log(line + ")");
}

void log_indexer_slice(const Member& m, const VariantArg* source, int32_t start, int32_t count, int32_t step,
                       int64_t length) {
  if (!arg_logging()) return;
  std::string line = where(m) + "(" + generic::describe_record(source) + ", " + std::to_string(start) + ", " +
                     std::to_string(count) + ", " + std::to_string(step);
  // A negative length means the call has none, and it is left out: start 0, count 3, step 2 with
  // length -1 ends in ", 0, 3, 2)".
  if (length >= 0) line += ", " + std::to_string(length);
  append_arg_log(line + ")");
}

std::string after_write_member(const Member& m) { return std::string(m.name) + ".afterwrite"; }

// An enum is held as a struct object with its number in `value` and System.Enum as its assignable
// type.
Value boxed_enum(const char* clr_name, int64_t value) {
  Value v;
  v.form = Form::Object;
  v.object.type_name = clr_name;
  v.object.is_struct = true;
  v.object.assignable = {"System.Enum"};
  v.object.value = value;
  return v;
}

void* new_boxed_enum(const char* clr_name, int64_t value) { return new_handle(boxed_enum(clr_name, value).object); }

// The handle's own type is System.RuntimeType; the name of the type it describes is in `text`.
void* runtime_type(const char* clr_name) {
  Object t;
  t.type_name = "System.RuntimeType";
  t.text = clr_name;
  return new_handle(std::move(t));
}

}  // namespace standin::member

// ---- control API ----

using standin::member::Answer;
using standin::member::Form;
using standin::member::scripts;

extern "C" {

// Copies the whole script, so the caller may free its strings and arrays afterwards. A null type,
// member or script is ignored. The answer is built before the lock is taken and then replaces any
// earlier one for that member completely; fields are not merged.
void standin_set_script(const char* type, const char* member, const standin_script* script) {
  if (!type || !member || !script) return;
  Answer a;
  auto& v = a.value;
  switch (script->form) {
    case STANDIN_SCRIPT_NONE:
      v.form = Form::None;
      break;
    case STANDIN_SCRIPT_INT:
      v.form = Form::Int;
      v.number = script->integer;
      break;
    case STANDIN_SCRIPT_UINT:
      v.form = Form::UInt;
      v.number = script->integer;
      break;
    case STANDIN_SCRIPT_BOOL:
      v.form = Form::Bool;
      v.number = script->integer != 0;
      break;
    case STANDIN_SCRIPT_DOUBLE:
      v.form = Form::Real;
      v.real = script->real;
      break;
    case STANDIN_SCRIPT_TEXT:
      v.form = Form::Text;
      // Uses the given size and not a terminator, so text with embedded zero bytes is kept whole.
      if (script->data) v.text.assign(script->data, static_cast<size_t>(script->size));
      break;
    case STANDIN_SCRIPT_BYTES:
      v.form = Form::Bytes;
      if (script->data) v.bytes.assign(script->data, script->data + script->size);
      break;
    case STANDIN_SCRIPT_OBJECT:
      v.form = Form::Object;
      v.object.type_name = script->type_name ? script->type_name : "System.Object";
      for (int32_t i = 0; i < script->assignable_count; ++i)
        if (script->assignable && script->assignable[i]) v.object.assignable.emplace_back(script->assignable[i]);
      v.object.is_struct = script->is_struct != 0;
      if (script->text) v.object.text = script->text;
      for (int32_t i = 0; i < script->item_count; ++i) {
        void* item = script->items ? script->items[i] : nullptr;
        // The item's object is copied without its own elements, so scripted collections are one
        // level deep and the caller's handle is not taken over. A null item becomes None and later
        // a null element.
        standin::member::Value child = standin::member::value_of_handle(item);
        if (child.form == Form::Opaque) continue;  // not live: a ledger fault
        v.children.push_back(std::move(child));
      }
      break;
    default:
      // A script without a value is still stored, so that its exception, keep slots and out kind
      // take effect with the member's ordinary answer.
      v.form = Form::Default;
      break;
  }
  a.out_kind = script->out_kind;
  if (script->keep_slot) a.keep_slot = script->keep_slot;
  a.keep_arg = script->keep_arg;
  if (script->kept_slot) a.kept_slot = script->kept_slot;
  if (script->throw_type) {
    a.throw_after = true;
    a.exception_type = script->throw_type;
    a.message = script->throw_message ? script->throw_message : "";
  }
  auto& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  s.answers[{type, member}] = std::move(a);
}

// Removes the scripted answer alone; a value that a setter stored for the property stays and is
// what the getter returns next.
void standin_clear_script(const char* type, const char* member) {
  auto& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  s.answers.erase({type ? type : "", member ? member : ""});
}

// Forgets scripted answers and setter values together. Python objects held through keep_python are
// not in these maps and are not released here.
void standin_clear_scripts(void) {
  auto& s = scripts();
  std::lock_guard<std::mutex> lock(s.mu);
  s.answers.clear();
  s.stored.clear();
}

}  // extern "C"
