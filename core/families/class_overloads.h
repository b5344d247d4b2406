// Overloads of the class-wrapper families: the entry protocol, the parse over a per-overload
// PyWrpSignature, single methods and overload groups. Templates keep what must know the delegate's
// C signature (the records, the call, the result); the parse, the group driver and the error
// capture are functions of their own.
#pragma once

#include <Python.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <tuple>
#include <type_traits>
#include <utility>

#include "abi/clr_records.h"
#include "core/families/class_params.h"
#include "core/families/class_results.h"
#include "core/families/type_object.h"
#include "core/object/object_model.h"
#include "core/py/call_args.h"
#include "core/py/errors.h"

namespace zorvik {

// ---- overloads ----

struct PyWrpInstance {};
struct PyWrpStatic {};

// The entry shape of an overload in a group. It parses its own arguments; on success it calls .NET
// and returns the result (or null with the call's error). On a parse failure it returns null with
// no error pending and the error's value in *error_out (the caller owns it); an interrupt or
// MemoryError raised during the parse stays pending instead, which ends a group at once. With
// error_out null, a parse failure leaves its error pending (a single method). A slot that holds
// kPyWrpDeferred on entry is the `error` of a PyWrpGroupSlot, and the parse is speculative: the
// overload may skip a parse that is sure to fail without side effects (it then returns null with
// the slot unchanged, and is asked again with an empty slot should every overload fail), and a
// converter's refusal may be recorded in the slot's `refusal`, the slot then holding
// kPyWrpRefused.
using PyWrpGroupEntry = PyObject* (*)(PyObject* self, const PyWrpArgs& args, PyObject** error_out);

struct PyWrpTag {
  PyObject_HEAD
};
inline PyWrpTag py_wrp_deferred_tag{};
inline PyWrpTag py_wrp_refused_tag{};
inline PyObject* const kPyWrpDeferred = reinterpret_cast<PyObject*>(&py_wrp_deferred_tag);
inline PyObject* const kPyWrpRefused = reinterpret_cast<PyObject*>(&py_wrp_refused_tag);

struct PyWrpGroupSlot {
  PyObject* error;  // first: the entry's error_out points here
  PyShRefusal refusal;
};

// "O&" repeated N times.
template <size_t N>
struct PyWrpFormat {
  static constexpr auto text = [] {
    std::array<char, 2 * N + 1> f{};
    for (size_t i = 0; i < N; ++i) {
      f[2 * i] = 'O';
      f[2 * i + 1] = '&';
    }
    f[2 * N] = '\0';
    return f;
  }();
};

// What the parse of one overload needs: its keyword names (null-terminated), converters, probes,
// the general parser's format, and slots for the interned keyword names (filled at the first call
// with keywords).
inline constexpr size_t kPyWrpMaxParams = 16;
struct PyWrpSignature {
  const char* const* keywords;
  const PyArgConverter* converters;
  const PyWrpProbeFn* probes;
  const char* format;
  PyObject** interned;
  size_t count;
  uint32_t records_refusal;  // bit i: parameter i's converter may record its refusal
};

// Converts the arguments into targets[i], one per parameter, with the entry protocol above; true
// when every argument converted. Positional arguments and keywords that name distinct parameters
// (exact str, matched by identity first) go straight to the converters, in parameter order; any
// other shape goes through PyArg_ParseTupleAndKeywords, whose errors it keeps.
bool fn_parse_args(const PyWrpSignature& sig, const PyWrpArgs& args, void* const* targets, PyObject** error_out);
// Moves the pending parse error's value into *error_out (an interrupt or MemoryError stays pending).
void fn_capture_parse_error(PyObject** error_out);

template <const char* const* Kw, class... P>
struct PyWrpParams {
  using Records = std::tuple<typename P::Record...>;
  static constexpr size_t count = sizeof...(P);
  static_assert(count <= kPyWrpMaxParams, "more parameters than the general parser is given");

  static constexpr PyArgConverter converters[count + 1] = {P::convert..., nullptr};
  static constexpr PyWrpProbeFn probes[count + 1] = {&P::probe..., nullptr};
  static inline PyObject* interned[count + 1] = {};
  static constexpr uint32_t records_refusal = [] {
    constexpr bool records[count + 1] = {PyWrpRecordsRefusal<P>..., false};
    uint32_t bits = 0;
    for (size_t i = 0; i < count; ++i) bits |= records[i] ? 1u << i : 0u;
    return bits;
  }();
  static constexpr PyWrpSignature signature{
      Kw, converters, probes, PyWrpFormat<count>::text.data(), interned, count, records_refusal};

  // A call with one positional argument per parameter runs the converters here (unless a group
  // may skip this overload without converting); everything else goes through fn_parse_args.
  static bool parse(const PyWrpArgs& args, Records& records, PyObject** error_out) {
    if (args.kwnames == nullptr && args.nargs == static_cast<Py_ssize_t>(count) &&
        (count == 0 || error_out == nullptr || *error_out != kPyWrpDeferred)) {
      if (convert_positional(args.items, records, std::index_sequence_for<P...>{})) return true;
      if (error_out != nullptr) fn_capture_parse_error(error_out);
      return false;
    }
    return std::apply(
        [&](auto&... r) {
          void* const targets[count + 1] = {P::target(r)..., nullptr};
          return fn_parse_args(signature, args, targets, error_out);
        },
        records);
  }
  template <size_t... I>
  static bool convert_positional([[maybe_unused]] PyObject* const* items, [[maybe_unused]] Records& records,
                                 std::index_sequence<I...>) {
    if ((... && P::convert(items[I], P::target(std::get<I>(records))))) return true;
    return fn_converter_failed();
  }

  // Each parameter's arguments, then the release slots of the by-reference handles.
  static auto pass(Records& records) {
    return std::apply([](auto&... r) { return std::tuple_cat(P::pass(r)..., PyWrpReleaseOf<P>::get(r)...); },
                      records);
  }
  using Pass = decltype(std::tuple_cat(std::declval<typename P::Pass>()...,
                                       std::declval<typename PyWrpReleaseOf<P>::type>()...));
};

// Runs a group entry over a tuple and a dict (the exported form).
PyObject* fn_entry_with_tuple(PyWrpGroupEntry entry, PyObject* self, PyObject* args, PyObject* kwargs,
                              PyObject** error_out);

// One overload of a method: Kind PyWrpInstance (self's handle first) or PyWrpStatic.
template <class Host, int Slot, class Kind, class R, const char* const* Kw, class... P>
struct PyWrpOverload {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Params = PyWrpParams<Kw, P...>;
  static constexpr bool is_static = std::is_same_v<Kind, PyWrpStatic>;
  using Lead = std::conditional_t<is_static, std::tuple<>, std::tuple<void*>>;
  using Args = decltype(std::tuple_cat(std::declval<Lead>(), std::declval<typename Params::Pass>()));
  using Sig = typename PyWrpFnType<typename R::Ret, Args, typename R::Outs>::type;

  static constexpr bool by_ref = (PyWrpByRefParam<P> || ...);

  static PyObject* invoke(PyObject* self, typename Params::Records& records) {
    if constexpr (by_ref) {
      return fn_deliver_by_ref<P...>(call(self, records), records);
    } else {
      return call(self, records);
    }
  }

  static PyObject* call(PyObject* self, typename Params::Records& records) {
    Lead lead{};
    if constexpr (!is_static) {
      void* handle = fn_clr_self_handle(self);
      if (handle == nullptr) return nullptr;
      lead = Lead{handle};
    }
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    auto args = std::tuple_cat(lead, Params::pass(records));
    return R::call([&](auto*... outs) { return std::apply([&](auto... a) { return fn(a..., outs...); }, args); });
  }

  static PyObject* entry(PyObject* self, const PyWrpArgs& args, PyObject** error_out) {
    typename Params::Records records;
    if (!Params::parse(args, records, error_out)) return nullptr;
    return invoke(self, records);
  }
  static PyObject* entry_tuple(PyObject* self, PyObject* args, PyObject* kwargs, PyObject** error_out) {
    return fn_entry_with_tuple(&entry, self, args, kwargs, error_out);
  }
  static PyObject* call_noargs(PyObject* self) {
    typename Params::Records records;
    return invoke(self, records);
  }
};

// ---- methods (METH_FASTCALL | METH_KEYWORDS, or METH_NOARGS) ----

template <class Ov>
PyObject* fn_method(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  return Ov::entry(self, PyWrpArgs{args, nargs, kwnames}, nullptr);
}
template <class Ov>
PyObject* fn_method_noargs(PyObject* self, PyObject*) {
  return Ov::call_noargs(self);
}
// Static methods consult the declaring type's host state before anything else.
template <PyWrpHostStateFn State, class Ov>
PyObject* fn_static_method(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if (fn_host_state_of<State>().raise_if_not_valid()) return nullptr;
  return Ov::entry(nullptr, PyWrpArgs{args, nargs, kwnames}, nullptr);
}

// An overload of a group: its entry and its parameter count.
struct PyWrpGroupRow {
  PyWrpGroupEntry entry;
  Py_ssize_t count;
};

// The parameter counts of a group's overloads, in order.
template <Py_ssize_t... C>
struct PyWrpCounts {
  static constexpr Py_ssize_t values[] = {C...};
};

// A group's rows, and per count of positional arguments (no keywords) the only row that can take
// them (-1: none or several), by the rule of fn_run_group below.
struct PyWrpGroupTable {
  const PyWrpGroupRow* rows;
  size_t count;
  const int8_t* sole;  // indexed 0..max_given
  Py_ssize_t max_given;
};

template <class Counts, PyWrpGroupEntry... E>
struct PyWrpGroupRows {
  static constexpr size_t count = sizeof...(E);
  static_assert(sizeof(Counts::values) / sizeof(Py_ssize_t) == count, "a count per overload");
  static_assert(count < 128, "row indices fit the sole table");
  static constexpr PyWrpGroupEntry entries[] = {E...};
  static constexpr std::array<PyWrpGroupRow, count> rows = [] {
    std::array<PyWrpGroupRow, count> r{};
    for (size_t i = 0; i < count; ++i) r[i] = PyWrpGroupRow{entries[i], Counts::values[i]};
    return r;
  }();
  static constexpr Py_ssize_t max_given = [] {
    Py_ssize_t m = 0;
    for (Py_ssize_t c : Counts::values) m = c > m ? c : m;
    return m;
  }();
  static constexpr std::array<int8_t, max_given + 1> sole = [] {
    std::array<int8_t, max_given + 1> s{};
    for (Py_ssize_t given = 0; given <= max_given; ++given) {
      int found = -1, candidates = 0;
      for (size_t i = 0; i < count; ++i) {
        const Py_ssize_t c = Counts::values[i];
        if (given > c || (given == 0 && c > 0)) continue;
        ++candidates;
        found = static_cast<int>(i);
      }
      s[given] = static_cast<int8_t>(candidates == 1 ? found : -1);
    }
    return s;
  }();
  static constexpr PyWrpGroupTable table{rows.data(), count, sole.data(), max_given};
};

// Tries the rows in order; the first that parses decides (its result, or its call's error). A row
// given more arguments than it has parameters, or none of its parameters, is sure to fail before
// converting anything: it is not called until its message is needed. When none parses: TypeError
// with the list of str() of each message, in the order of the rows.
PyObject* fn_run_group(const PyWrpGroupTable& table, PyObject* self, const PyWrpArgs& args);
// The group's error after its only candidate `row` refused with `error` (owned).
PyObject* fn_group_sole_failed(const PyWrpGroupTable& table, size_t row, PyObject* error, PyObject* self,
                               const PyWrpArgs& args);

// An overload group; State non-null for a static group.
template <PyWrpHostStateFn State, class Counts, PyWrpGroupEntry... E>
PyObject* fn_group(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kwnames) {
  if constexpr (State != nullptr) {
    if (State().raise_if_not_valid()) return nullptr;
  }
  return fn_run_group(PyWrpGroupRows<Counts, E...>::table, self, PyWrpArgs{args, nargs, kwnames});
}

}  // namespace zorvik
