// Stand-in readers of List<T>, T[] and IReadOnlyList<T> arguments: what .NET sees of a .NET
// collection or of a Python list or sequence, which it reads through the untyped length callbacks
// and the item callback of its element's list or sequence table. One line per element, as
// read_enumerable writes them.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <string>

#include "standin/platform/generic_standin.h"

namespace standin::generic {

// Form of the element record that a list or sequence item callback writes.
enum class ReadForm { Handle, Variant, String, Int32, Double, Float32 };

namespace detail {

// The element record of one item, of any form.
struct ReadRecord {
  void* handle = nullptr;
  zorvik::VariantArg variant{0, nullptr};
  zorvik::PyStringArg str{-1, 1, nullptr};
  int32_t int32 = 0;
  double number = 0.0;
  float float32 = 0.0f;

  template <ReadForm F>
  void* slot() {
    switch (F) {
      case ReadForm::Handle:
        return &handle;
      case ReadForm::Variant:
        return &variant;
      case ReadForm::String:
        return &str;
      case ReadForm::Int32:
        return &int32;
      case ReadForm::Double:
        return &number;
      case ReadForm::Float32:
        return &float32;
    }
    return nullptr;
  }

  template <ReadForm F>
  std::string describe() const {
    char buf[64];
    switch (F) {
      case ReadForm::Handle:
        return describe_handle(handle);
      case ReadForm::Variant:
        return std::to_string(variant.kind) + ":" +
               (variant.kind <= 1 ? describe_handle(variant.value) : std::string("python"));
      case ReadForm::String:
        return str.length < 0 ? std::string("null") : "'" + utf8_of(str) + "'";
      case ReadForm::Int32:
        return std::to_string(int32);
      case ReadForm::Double:
        std::snprintf(buf, sizeof buf, "%.17g", number);
        return buf;
      case ReadForm::Float32:
        std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(float32));
        return buf;
    }
    return {};
  }
};

// The elements of a .NET collection (kind 0 or 1), or null after a .NET exception.
inline zorvik::PyObjectPtr describe_clr_collection(const zorvik::VariantArg* arg, std::string text) {
  if (!arg->value) return make_py_str(text + "null\n");
  Object* obj = require(arg->value);
  if (!obj) return nullptr;
  for (void* item : obj->items) text += describe_handle(item) + "\n";
  return make_py_str(text);
}

// Length callback of the untyped collection table: 0 list_length, 4 sequence_length.
inline auto untyped_length(int position) {
  auto statics = callbacks().statics;
  return table_fn<int32_t (*)(zorvik::PyObjectPtr)>(statics ? statics[5] : nullptr, position);
}

template <class Fn>
Fn item_callback(int index) {
  auto generics = callbacks().generics;
  return table_fn<Fn>(generics ? generics[index] : nullptr, 0);
}

}  // namespace detail

// ReadList(arg): a List<T> or T[] argument. A Python list (kind 2) is read by index through the
// list item callback at `Index` of the generic table. A Python error raised by a callback is left
// set and the result is null.
template <const char* Type, int Index, ReadForm F>
zorvik::PyObjectPtr read_list(const zorvik::VariantArg* arg) {
  STANDIN_ENTER(Type, "ReadList", nullptr);
  std::string text = "kind=" + std::to_string(arg->kind) + "\n";
  if (arg->kind == 0 || arg->kind == 1) return detail::describe_clr_collection(arg, text);
  auto length = detail::untyped_length(0);
  auto get_item = detail::item_callback<int32_t (*)(zorvik::PyObjectPtr, int32_t, void*)>(Index);
  if (!length || !get_item) {
    record_fault("ReadList: callbacks not registered");
    return nullptr;
  }
  const int32_t count = length(arg->value);
  if (count < 0) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    detail::ReadRecord record;
    if (get_item(arg->value, i, record.slot<F>()) != 0) return nullptr;
    text += record.describe<F>() + "\n";
  }
  return make_py_str(text);
}

// ReadSequence(arg): an IReadOnlyList<T>, List<T> or T[] argument. A Python sequence (kind 3, or a
// list, kind 2) is read by index through the sequence item callback at `Index`; each item
// reference handed over is released once its record is read.
template <const char* Type, int Index, ReadForm F>
zorvik::PyObjectPtr read_sequence(const zorvik::VariantArg* arg) {
  STANDIN_ENTER(Type, "ReadSequence", nullptr);
  std::string text = "kind=" + std::to_string(arg->kind) + "\n";
  if (arg->kind == 0 || arg->kind == 1) return detail::describe_clr_collection(arg, text);
  auto length = detail::untyped_length(4);
  auto get_item = detail::item_callback<int32_t (*)(zorvik::PyObjectPtr, int32_t, zorvik::PyObjectPtr*, void*)>(Index);
  if (!length || !get_item) {
    record_fault("ReadSequence: callbacks not registered");
    return nullptr;
  }
  const int32_t count = length(arg->value);
  if (count < 0) return nullptr;
  for (int32_t i = 0; i < count; ++i) {
    detail::ReadRecord record;
    zorvik::PyObjectPtr item = nullptr;
    if (get_item(arg->value, i, &item, record.slot<F>()) != 0) {
      xdecref(item);
      return nullptr;
    }
    text += record.describe<F>() + "\n";
    xdecref(item);
  }
  return make_py_str(text);
}

}  // namespace standin::generic
