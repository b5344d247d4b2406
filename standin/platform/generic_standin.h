// Stand-in delegates of the generic interop types "Zorvik.WrpGen.Generic.SiApi<Kind>_<H>" and of
// the built-ins of wrapped element types, as templates that the generated delegate source
// instantiates per interop type.
//
// A stand-in collection is an Object whose owned child handles are its elements; a null element
// is a child of type kNullElement. Scalars and strings are children too: "System.Int32"/"System.Int64" hold their
// value, "System.UInt64" and "System.Double" their bits, "System.String" the text, "System.Boolean" 0 or 1. A
// collection's version (moved on by every change, see generic_standin_data.h) is in the first 8 of its `bytes`. An
// enumerator is a new Object holding copies of the elements and its position in `value`, and in `bytes` the
// source it was made from with the source's version then; MoveNext fails once that source, still live, changed.
//
// Casts: an object casts to an instantiation when it is of that type or lists it as assignable;
// the status of a successful cast is 1, or the object's hash when it has one (so that tests can
// see any status passed on).
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "standin/platform/standin_api.h"
#include "standin/platform/standin_control.h"

namespace standin::generic {

// Form of the element that MoveNext writes.
enum class Out { Handle, Interface, Collection, PyObject, PyStr, Int32, Int64, Double };
// Form of the element that the Python-iterator callback writes.
enum class In { Handle, Variant, Double };

constexpr const char* kNullElement = "<null>";

// The element behind a child handle, or null for a null element.
inline Object* element_of(void* child) {
  Object* obj = child ? lookup(child) : nullptr;
  return obj && obj->type_name == kNullElement ? nullptr : obj;
}

inline void* null_element() {
  Object obj;
  obj.type_name = kNullElement;
  return new_handle(std::move(obj));
}

inline bool casts_to(const Object& obj, const char* inst) { return is_assignable(obj, inst); }

inline int32_t cast_status(const Object& obj) { return obj.has_hash ? obj.hash : 1; }

// The callbacks the module registered.
inline zorvik::CallbackTable write_table() {
  auto statics = callbacks().statics;
  return statics ? statics[1] : nullptr;
}

template <class Fn>
Fn table_fn(zorvik::CallbackTable table, int index) {
  return table ? reinterpret_cast<Fn>(table[index]) : nullptr;
}

inline void xdecref(zorvik::PyObjectPtr obj) {
  auto fn = table_fn<void (*)(zorvik::PyObjectPtr)>(callbacks().obj_api, 2);
  if (fn && obj) fn(obj);
}

inline void xincref(zorvik::PyObjectPtr obj) {
  auto fn = table_fn<void (*)(zorvik::PyObjectPtr)>(callbacks().obj_api, 1);
  if (fn && obj) fn(obj);
}

// The Python object of an object-typed element (through the write callbacks), or null.
inline zorvik::PyObjectPtr object_value(const Object* item) {
  if (!item) return nullptr;
  zorvik::CallbackTable w = write_table();
  if (item->type_name == "System.String") return make_py_str(item->text);
  if (item->type_name == "System.Int32" || item->type_name == "System.Int64") {
    auto fn = table_fn<zorvik::PyObjectPtr (*)(int64_t)>(w, 4);
    return fn ? fn(item->value) : nullptr;
  }
  if (item->type_name == "System.UInt64") {
    auto fn = table_fn<zorvik::PyObjectPtr (*)(uint64_t)>(w, 5);
    return fn ? fn(static_cast<uint64_t>(item->value)) : nullptr;
  }
  if (item->type_name == "System.Double") {
    auto fn = table_fn<zorvik::PyObjectPtr (*)(double)>(w, 6);
    return fn ? fn(std::bit_cast<double>(item->value)) : nullptr;
  }
  if (item->type_name == "System.Boolean") {
    auto fn = table_fn<zorvik::PyObjectPtr (*)(uint8_t)>(w, 1);
    return fn ? fn(item->value != 0) : nullptr;
  }
  auto fn = table_fn<zorvik::PyObjectPtr (*)(void*, uint64_t)>(w, 0);
  if (!fn) return nullptr;
  void* handle = clone_handle(*item);
  return fn(handle, lookup(handle)->type_key);
}

// ---- enumerable and enumerator ----

// Version of a collection (0 until its first change).
inline int64_t version_of(const Object& c) {
  int64_t v = 0;
  if (c.bytes.size() >= sizeof v) std::memcpy(&v, c.bytes.data(), sizeof v);
  return v;
}

// What an enumerator remembers of its source.
struct EnumSource {
  void* handle;
  uint64_t type_key;
  int64_t version;
};

// True (InvalidOperationException reported) when the enumerator's source is live and has changed.
inline bool source_changed(const Object& e) {
  EnumSource src;
  if (e.bytes.size() != sizeof src) return false;
  std::memcpy(&src, e.bytes.data(), sizeof src);
  if (!standin_is_live(src.handle)) return false;
  const Object* s = lookup(src.handle);
  if (!s || s->type_key != src.type_key || version_of(*s) == src.version) return false;
  raise_clr("System.InvalidOperationException", "Collection was modified; enumeration operation may not execute.");
  return true;
}

// GetEnumerator(handle, out): a new enumerator over copies of the elements (`element` names their
// .NET type).
[[gnu::noinline]] inline int32_t make_enumerator(void* handle, zorvik::PyObjectOutArg* out, const char* element) {
  Object* source = require(handle);
  if (!source) return -1;
  Object e;
  e.type_name = std::string("System.Collections.Generic.IEnumerator`1[") + element + "]";
  e.assignable = {"System.IDisposable", "System.Collections.IEnumerator"};
  for (void* item : source->items) {
    Object* child = lookup(item);
    e.items.push_back(child ? clone_handle(*child) : null_element());
  }
  const EnumSource src{handle, source->type_key, version_of(*source)};
  e.bytes.resize(sizeof src);
  std::memcpy(e.bytes.data(), &src, sizeof src);
  void* h = new_handle(std::move(e));
  out->handle = h;
  out->type_key = lookup(h)->type_key;
  return 0;
}

template <const char* Type, const char* Element>
int32_t get_enumerator(void* handle, zorvik::PyObjectOutArg* out) {
  STANDIN_ENTER(Type, "GetEnumerator", -1);
  return make_enumerator(handle, out, Element);
}

// MoveNext(handle, out): 0 with the next element written, 1 at the end, 2 after a .NET exception.
// `type` names the interop type of the enumerator.
[[gnu::noinline]] inline int32_t next_element(void* handle, void* out, Out form, const char* type) {
  Object* e = require(handle);
  if (!e) return 2;
  if (standin_is_disposed(handle)) {
    raise_clr("System.ObjectDisposedException", "Cannot access a disposed object.");
    return 2;
  }
  if (source_changed(*e)) return 2;
  if (e->value < 0 || static_cast<size_t>(e->value) >= e->items.size()) return 1;
  Object* child = element_of(e->items[static_cast<size_t>(e->value++)]);
  switch (form) {
    case Out::Handle:
      *static_cast<void**>(out) = child ? clone_handle(*child) : nullptr;
      break;
    case Out::Interface: {
      auto* arg = static_cast<zorvik::PyObjectOutArg*>(out);
      arg->handle = child ? clone_handle(*child) : nullptr;
      arg->type_key = child ? child->type_key : 0;
      break;
    }
    case Out::Collection: {
      auto* arg = static_cast<zorvik::PyCollectionArg*>(out);
      arg->kind = 0;
      arg->handle = child ? clone_handle(*child) : nullptr;
      arg->type_key = child ? child->type_key : 0;
      break;
    }
    case Out::PyStr:
      *static_cast<zorvik::PyObjectPtr*>(out) = child ? make_py_str(child->text) : nullptr;
      break;
    case Out::PyObject:
      *static_cast<zorvik::PyObjectPtr*>(out) = object_value(child);
      break;
    case Out::Int32:
      *static_cast<int32_t*>(out) = child ? static_cast<int32_t>(child->value) : 0;
      break;
    case Out::Int64:
      *static_cast<int64_t*>(out) = child ? child->value : 0;
      break;
    case Out::Double:
      *static_cast<double*>(out) = child ? std::bit_cast<double>(child->value) : 0.0;
      break;
  }
  // An injected late failure: the element is written, then .NET reports an exception.
  if (injected_throw(type, "MoveNext.afterwrite")) return 2;
  return 0;
}

template <const char* Type, Out Form>
int32_t move_next(void* handle, void* out) {
  STANDIN_ENTER(Type, "MoveNext", 2);
  return next_element(handle, out, Form, Type);
}

// ---- casts (interface kinds take records, class kinds handles) ----

inline int32_t cast_handle(void* handle, void** out, const char* inst) {
  *out = nullptr;
  if (!handle) return 1;
  Object* obj = require(handle);
  if (!obj) return -1;
  if (!casts_to(*obj, inst)) return 0;
  const int32_t status = cast_status(*obj);
  if (status != 0) *out = clone_handle(*obj);
  return status;
}

// A new run-time type object of the .NET type `name`.
[[gnu::noinline]] inline void* new_type_object(const char* name) {
  Object t;
  t.type_name = "System.RuntimeType";
  t.text = name;
  return new_handle(std::move(t));
}

template <const char* Type, const char* Inst>
int32_t type_of(void** out) {
  STANDIN_ENTER(Type, "btp_TypeOf", 0);
  *out = new_type_object(Inst);
  return 1;
}

template <const char* Type, const char* Inst>
int32_t cast_to(const zorvik::VariantArg* value, void** out) {
  STANDIN_ENTER(Type, "btp_CastTo", -1);
  return cast_handle(value ? value->value : nullptr, out, Inst);
}

template <const char* Type, const char* Inst>
int32_t cast_as_variant(const zorvik::VariantArg* value, void** out) {
  STANDIN_ENTER(Type, "btp_CastAs", -1);
  return cast_handle(value ? value->value : nullptr, out, Inst);
}

template <const char* Type, const char* Inst>
int32_t cast_as_handle(void* handle, void** out) {
  STANDIN_ENTER(Type, "btp_CastAs", -1);
  return cast_handle(handle, out, Inst);
}

template <const char* Type, const char* Inst>
int32_t is_assignable_variant(const zorvik::VariantArg* value) {
  STANDIN_ENTER(Type, "btp_IsAssignable", 0);
  if (!value || !value->value) return 0;
  Object* obj = require(value->value);
  return obj && casts_to(*obj, Inst) ? 1 : 0;
}

template <const char* Type, const char* Inst>
int32_t is_assignable_handle(void* handle) {
  STANDIN_ENTER(Type, "btp_IsAssignable", 0);
  if (!handle) return 0;
  Object* obj = require(handle);
  return obj && casts_to(*obj, Inst) ? 1 : 0;
}

template <const char* Type, const char* Inst>
int32_t reinterpret_obj(void* handle, void** out) {
  STANDIN_ENTER(Type, "btp_ReInterpretObj", 0);
  *out = nullptr;
  if (!handle) return 1;
  Object* obj = require(handle);
  if (!obj) return 0;
  *out = clone_handle(*obj);
  return 1;
}

// ---- IEnumerable<T> arguments ----

inline std::string describe_handle(void* handle) {
  if (!handle) return "null";
  Object* obj = element_of(handle);
  if (!obj) return "null";
  if (obj->type_name == "System.Double") {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.17g", std::bit_cast<double>(obj->value));
    return buf;
  }
  if (obj->type_name == "System.Int32" || obj->type_name == "System.Int64") return std::to_string(obj->value);
  if (obj->type_name == "System.UInt64") return std::to_string(static_cast<uint64_t>(obj->value));
  return obj->text.empty() ? obj->type_name : obj->type_name + "=" + obj->text;
}

// ReadEnumerable(arg): what .NET sees of an IEnumerable<T> argument, one line per element: a
// .NET enumerable (kind 0 or 1) is read from its elements; a Python iterable (kind 2) through the
// untyped get-enumerator callback and the Python-iterator callback at `Index` of the generic table.
// A Python error raised by the callbacks is left set and the result is null.
[[gnu::noinline]] inline zorvik::PyObjectPtr read_enumerable_text(const zorvik::VariantArg* arg, int index, In form) {
  std::string text = "kind=" + std::to_string(arg->kind) + "\n";
  if (arg->kind == 0 || arg->kind == 1) {
    if (!arg->value) return make_py_str(text + "null\n");
    Object* obj = require(arg->value);
    if (!obj) return nullptr;
    for (void* item : obj->items) text += describe_handle(item) + "\n";
    return make_py_str(text);
  }
  auto statics = callbacks().statics;
  auto generics = callbacks().generics;
  auto get_enumerator = table_fn<zorvik::PyObjectPtr (*)(zorvik::PyObjectPtr)>(statics ? statics[5] : nullptr, 6);
  auto next =
      table_fn<int32_t (*)(zorvik::PyObjectPtr, zorvik::PyObjectPtr*, void*)>(generics ? generics[index] : nullptr, 0);
  if (!get_enumerator || !next) {
    record_fault("ReadEnumerable: callbacks not registered");
    return nullptr;
  }
  zorvik::PyObjectPtr iterator = get_enumerator(arg->value);
  if (!iterator) return nullptr;
  for (;;) {
    zorvik::PyObjectPtr item = nullptr;
    void* handle = nullptr;
    zorvik::VariantArg variant{0, nullptr};
    double number = 0.0;
    void* element = form == In::Handle    ? static_cast<void*>(&handle)
                    : form == In::Variant ? static_cast<void*>(&variant)
                                          : static_cast<void*>(&number);
    const int32_t status = next(iterator, &item, element);
    if (status == 1) break;
    if (status != 0) {
      xdecref(iterator);
      return nullptr;
    }
    if (form == In::Handle) {
      text += describe_handle(handle) + "\n";
    } else if (form == In::Variant) {
      text += std::to_string(variant.kind) + ":";
      text += variant.kind <= 1 ? describe_handle(variant.value) : std::string("python");
      text += "\n";
    } else {
      char buf[64];
      std::snprintf(buf, sizeof buf, "%.17g\n", number);
      text += buf;
    }
    xdecref(item);
  }
  xdecref(iterator);
  return make_py_str(text);
}

template <const char* Type, int Index, In Form>
zorvik::PyObjectPtr read_enumerable(const zorvik::VariantArg* arg) {
  STANDIN_ENTER(Type, "ReadEnumerable", nullptr);
  return read_enumerable_text(arg, Index, Form);
}

}  // namespace standin::generic

// The parts below use everything above, and the data delegates the element forms.
#include "standin/platform/generic_standin_elements.h"

#include "standin/platform/generic_standin_data.h"

#include "standin/platform/generic_readers.h"
