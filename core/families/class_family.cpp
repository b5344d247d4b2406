// Out-of-line steps of the class-wrapper families.
#include "core/families/class_family.h"

#include <string>

#include "core/families/namespace_module.h"
#include "core/object/descriptors.h"
#include "core/object/interop_types.h"
#include "core/object/mark_attrs.h"

namespace zorvik {

// The error's type and traceback are dropped; a value that is not already the message is
// normalised first, so that str() of it is the message.
void fn_capture_parse_error(PyObject** error_out) {
  PyObject* type = PyErr_Occurred();
  if (type != nullptr && (!PyErr_GivenExceptionMatches(type, PyExc_Exception) ||
                          PyErr_GivenExceptionMatches(type, PyExc_MemoryError)))
    return;
  PyObject *value = nullptr, *traceback = nullptr;
  PyErr_Fetch(&type, &value, &traceback);
  if (value == nullptr || !PyUnicode_CheckExact(value)) PyErr_NormalizeException(&type, &value, &traceback);
  Py_XDECREF(type);
  Py_XDECREF(traceback);
  if (value == nullptr) {
    value = Py_None;
    Py_INCREF(value);
  }
  *error_out = value;
}

namespace {

bool intern_keywords(const PyWrpSignature& sig) {
  for (size_t i = 0; i < sig.count; ++i) {
    if (sig.interned[i] != nullptr) continue;
    sig.interned[i] = PyUnicode_InternFromString(sig.keywords[i]);
    if (sig.interned[i] == nullptr) return false;
  }
  return true;
}

// The parameter a keyword names, or -1.
Py_ssize_t keyword_index(const PyWrpSignature& sig, PyObject* name) {
  for (size_t i = 0; i < sig.count; ++i)
    if (sig.interned[i] == name) return static_cast<Py_ssize_t>(i);
  for (size_t i = 0; i < sig.count; ++i)
    if (PyUnicode_Compare(name, sig.interned[i]) == 0) return static_cast<Py_ssize_t>(i);
  return -1;
}

// The argument of each parameter into slots: 1 when every parameter has exactly one and nothing
// else was given; 0 for any other shape (the general parser decides); -1 with an error.
int match_args(const PyWrpSignature& sig, const PyWrpArgs& args, PyObject** slots) {
  const Py_ssize_t nkw = args.keyword_count();
  if (args.nargs + nkw != static_cast<Py_ssize_t>(sig.count)) return 0;
  for (Py_ssize_t i = 0; i < args.nargs; ++i) slots[i] = args.items[i];
  if (nkw == 0) return 1;
  if (sig.interned[0] == nullptr && !intern_keywords(sig)) return -1;
  for (size_t i = args.nargs; i < sig.count; ++i) slots[i] = nullptr;
  for (Py_ssize_t j = 0; j < nkw; ++j) {
    PyObject* name = PyTuple_GET_ITEM(args.kwnames, j);
    if (!PyUnicode_CheckExact(name)) return 0;
    const Py_ssize_t i = keyword_index(sig, name);
    if (i < args.nargs || slots[i] != nullptr) return 0;
    slots[i] = args.items[args.nargs + j];
  }
  return 1;
}

// True when the parse is sure to fail before any conversion with a side effect: too many
// positional arguments, or a positional argument refused or missing after pure ones only
// (keywords: never sure).
bool sure_to_fail(const PyWrpSignature& sig, const PyWrpArgs& args) {
  if (args.keyword_count() != 0) return false;
  if (args.nargs > static_cast<Py_ssize_t>(sig.count)) return true;
  for (size_t i = 0; i < sig.count; ++i) {
    if (static_cast<Py_ssize_t>(i) >= args.nargs) return true;
    const int probe = sig.probes[i](args.items[i]);
    if (probe == kPyWrpProbeRefused) return true;
    if (probe == kPyWrpProbeImpure) return false;
  }
  return false;
}

// In a speculative parse (`group` non-null), a converter that may record its refusal gets the
// slot's record armed: false with no exception when it recorded its refusal there.
bool convert_slots(const PyWrpSignature& sig, PyObject* const* slots, void* const* targets, PyWrpGroupSlot* group) {
  for (size_t i = 0; i < sig.count; ++i) {
    const bool armed = group != nullptr && (sig.records_refusal >> i & 1u) != 0;
    if (armed) PyShRefusal::armed = &group->refusal;
    const int converted = sig.converters[i](slots[i], targets[i]);
    PyShRefusal::armed = nullptr;
    if (converted) continue;
    if (armed && group->refusal.name != nullptr) return false;
    return fn_converter_failed();
  }
  return true;
}

// PyArg_ParseTupleAndKeywords over a tuple and a dict of the arguments (the dict holds the keyword
// values for the parse); unused converter pairs are passed but never read.
bool parse_general(const PyWrpSignature& sig, const PyWrpArgs& args, void* const* targets) {
  PyRef tuple, dict;
  if (!fn_args_to_tuple_and_dict(args, tuple, dict)) return false;
  PyArgConverter c[kPyWrpMaxParams] = {};
  void* t[kPyWrpMaxParams] = {};
  for (size_t i = 0; i < sig.count; ++i) {
    c[i] = sig.converters[i];
    t[i] = targets[i];
  }
  return PyArg_ParseTupleAndKeywords(tuple.get(), dict.get(), sig.format, const_cast<char**>(sig.keywords), c[0],
                                     t[0], c[1], t[1], c[2], t[2], c[3], t[3], c[4], t[4], c[5], t[5], c[6], t[6],
                                     c[7], t[7], c[8], t[8], c[9], t[9], c[10], t[10], c[11], t[11], c[12], t[12],
                                     c[13], t[13], c[14], t[14], c[15], t[15]) != 0;
}

}  // namespace

bool fn_converter_failed() {
  if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "an argument converter failed without an error");
  return false;
}

bool fn_filled_list_refused(PyObject* obj) {
  if (obj == Py_None || PyList_Check(obj) || fn_get_type_host_markattr_kind(Py_TYPE(obj)) >= 0) return false;
  PyShErr_CantBuild("List", obj, false);
  return true;
}

PyObject* fn_conv_clr_capsule_handle(void* handle, PyShCapsClrToPy conv) {
  if (PyErr_Occurred()) {
    if (handle != nullptr) PyTrPinHandle_Release(handle);
    return nullptr;
  }
  PyObject* obj = conv(handle);
  if (obj == nullptr) {
    if (handle != nullptr) PyTrPinHandle_Release(handle);
    if (!PyErr_Occurred()) PyErr_SetString(PyExc_SystemError, "a sibling converter failed without an error");
  }
  return obj;
}

bool fn_parse_args(const PyWrpSignature& sig, const PyWrpArgs& args, void* const* targets, PyObject** error_out) {
  PyWrpGroupSlot* group =
      error_out != nullptr && *error_out == kPyWrpDeferred ? reinterpret_cast<PyWrpGroupSlot*>(error_out) : nullptr;
  if (group != nullptr && sure_to_fail(sig, args)) return false;
  bool parsed = false;
  if (args.kwnames == nullptr && args.nargs == static_cast<Py_ssize_t>(sig.count)) {
    parsed = convert_slots(sig, args.items, targets, group);
  } else {
    PyObject* slots[kPyWrpMaxParams];
    const int shape = match_args(sig, args, slots);
    if (shape < 0) return false;
    parsed = shape == 1 ? convert_slots(sig, slots, targets, group) : parse_general(sig, args, targets);
  }
  if (parsed) return true;
  if (group != nullptr && group->refusal.name != nullptr) {
    *error_out = kPyWrpRefused;
    return false;
  }
  if (error_out != nullptr) fn_capture_parse_error(error_out);
  return false;
}

PyObject* fn_entry_with_tuple(PyWrpGroupEntry entry, PyObject* self, PyObject* args, PyObject* kwargs,
                              PyObject** error_out) {
  PyWrpTupleArgs converted;
  if (!converted.init(args, kwargs)) return nullptr;
  return entry(self, converted.get(), error_out);
}

namespace {

// The messages of a failed group, one per overload tried (kPyWrpDeferred: not asked yet;
// kPyWrpRefused: a refusal recorded in the slot).
class GroupErrors {
 public:
  explicit GroupErrors(size_t count) : count_(count) {}
  GroupErrors(const GroupErrors&) = delete;
  GroupErrors& operator=(const GroupErrors&) = delete;
  ~GroupErrors() {
    for (size_t i = 0; i < used_; ++i) {
      PyObject* error = slots_[i].error;
      if (error != kPyWrpDeferred && error != kPyWrpRefused) Py_XDECREF(error);
      Py_XDECREF(reinterpret_cast<PyObject*>(slots_[i].refusal.type));
    }
    if (slots_ != inline_) PyMem_Free(slots_);
  }
  bool init() {
    if (count_ <= kInline) return true;
    slots_ = PyMem_New(PyWrpGroupSlot, count_);
    if (slots_ != nullptr) return true;
    slots_ = inline_;
    PyErr_NoMemory();
    return false;
  }
  // The slot of the next overload, holding `initial`.
  PyObject*& next(PyObject* initial) {
    slots_[used_] = PyWrpGroupSlot{initial, {}};
    return slots_[used_++].error;
  }
  PyObject*& operator[](size_t i) { return slots_[i].error; }

  // TypeError with the list of str() of each message.
  PyObject* raise() {
    PyRef list = PyRef::steal(PyList_New(static_cast<Py_ssize_t>(count_)));
    if (!list) return nullptr;
    for (size_t i = 0; i < count_; ++i) {
      const PyWrpGroupSlot& slot = slots_[i];
      PyObject* text = slot.error == kPyWrpRefused ? PyShErr_CantBuildText(slot.refusal.name, slot.refusal.type->tp_name)
                                                   : PyObject_Str(slot.error);
      if (text == nullptr) return nullptr;
      PyList_SET_ITEM(list.get(), i, text);
    }
    PyErr_SetObject(PyExc_TypeError, list.get());
    return nullptr;
  }

 private:
  static constexpr size_t kInline = 16;
  size_t count_;
  size_t used_ = 0;
  PyWrpGroupSlot inline_[kInline];
  PyWrpGroupSlot* slots_ = inline_;
};

// Asks every overload whose slot is still deferred for its message, in order; then the group's
// TypeError (or what an overload returned or raised instead).
PyObject* ask_skipped_and_raise(const PyWrpGroupRow* rows, size_t count, PyObject* self, const PyWrpArgs& args,
                                GroupErrors& errors) {
  for (size_t i = 0; i < count; ++i) {
    if (errors[i] != kPyWrpDeferred) continue;
    errors[i] = nullptr;
    PyObject* result = rows[i].entry(self, args, &errors[i]);
    if (result != nullptr || PyErr_Occurred()) return result;
    if (errors[i] == nullptr) {
      PyErr_SetString(PyExc_SystemError, "an overload refused its arguments without a message");
      return nullptr;
    }
  }
  return errors.raise();
}

// A row given more arguments than it takes, or none of its parameters, fails before converting.
bool skipped(const PyWrpGroupRow& row, Py_ssize_t given) { return given > row.count || (given == 0 && row.count > 0); }

// The candidates lie in [first, last): each but the last may skip a parse that is sure to fail.
[[gnu::noinline]] PyObject* run_candidates(const PyWrpGroupTable& t, size_t first, size_t last, Py_ssize_t given,
                                           PyObject* self, const PyWrpArgs& args) {
  GroupErrors errors(t.count);
  if (!errors.init()) return nullptr;
  for (size_t i = 0; i < t.count; ++i) {
    if (i < first || i >= last || skipped(t.rows[i], given)) {
      errors.next(kPyWrpDeferred);
      continue;
    }
    // The last candidate's message is needed anyway once it fails: no pre-check for it.
    PyObject*& error = errors.next(i + 1 < last ? kPyWrpDeferred : nullptr);
    PyObject* result = t.rows[i].entry(self, args, &error);
    if (result != nullptr || PyErr_Occurred()) return result;
  }
  return ask_skipped_and_raise(t.rows, t.count, self, args, errors);
}

}  // namespace

PyObject* fn_group_sole_failed(const PyWrpGroupTable& t, size_t row, PyObject* error, PyObject* self,
                               const PyWrpArgs& args) {
  GroupErrors errors(t.count);
  if (!errors.init()) {
    Py_XDECREF(error);
    return nullptr;
  }
  for (size_t i = 0; i < t.count; ++i) errors.next(i == row ? error : kPyWrpDeferred);
  return ask_skipped_and_raise(t.rows, t.count, self, args, errors);
}

PyObject* fn_run_group(const PyWrpGroupTable& t, PyObject* self, const PyWrpArgs& args) {
  size_t first = 0;
  if (args.kwnames == nullptr && args.nargs <= t.max_given && t.sole[args.nargs] >= 0) {
    first = static_cast<size_t>(t.sole[args.nargs]);
  } else {
    const Py_ssize_t given = args.nargs + args.keyword_count();
    size_t last = t.count;
    while (last > 0 && skipped(t.rows[last - 1], given)) --last;
    while (first < last && skipped(t.rows[first], given)) ++first;
    if (first + 1 != last) return run_candidates(t, first, last, given, self, args);
  }
  // One candidate (the usual case): its message is needed anyway should it fail.
  PyObject* error = nullptr;
  PyObject* result = t.rows[first].entry(self, args, &error);
  if (result != nullptr || PyErr_Occurred()) return result;
  return fn_group_sole_failed(t, first, error, self, args);
}

int fn_conv_py_stream_record(PyObject* obj, void* target) {
  return wrpPye_conv_py_to_clr_stream(obj, static_cast<VariantArg*>(target));
}

int fn_release_old_handle(PyObject* self, void* old) {
  fn_release_replaced_handle(self, old);
  return PyErr_Occurred() ? -1 : 0;
}

int fn_run_init(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, const PyWrpArgs& args) {
  PyTypeObject* own = Py_TYPE(self);
  while (own != nullptr && (own->tp_flags & Py_TPFLAGS_HEAPTYPE)) own = own->tp_base;
  if (own != type) {
    PyErr_Format(PyExc_TypeError, "descriptor '__init__' requires a '%.100s' object but received a '%.100s'",
                 type->tp_name, Py_TYPE(self)->tp_name);
    return -1;
  }
  PyObject* done = table.count == 1 ? table.rows[0].entry(self, args, nullptr) : fn_run_group(table, self, args);
  return done != nullptr ? 0 : -1;
}

int fn_run_init_with_tuple(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, PyObject* args,
                           PyObject* kwargs) {
  PyWrpTupleArgs converted;
  if (!converted.init(args, kwargs)) return -1;
  return fn_run_init(type, table, self, converted.get());
}

PyObject* fn_construct(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* callable, const PyWrpArgs& args) {
  PyTypeObject* target = reinterpret_cast<PyTypeObject*>(callable);
  static PyObject* const empty = PyTuple_New(0);
  if (empty == nullptr) return nullptr;
  PyRef obj = PyRef::steal(target->tp_new(target, empty, nullptr));
  if (!obj) return nullptr;
  if (fn_run_init(type, table, obj.get(), args) < 0) return nullptr;
  return obj.release();
}

int fn_refuse_deletion(PyWrpDeletion error) {
  PyErr_SetString(error == PyWrpDeletion::kTypeError ? PyExc_TypeError : PyExc_ValueError,
                  "elements removing not supported");
  return -1;
}

int fn_extra_type_init(PyTypeObject* type, const PyWrpStaticMember* members, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    const PyWrpStaticMember& m = members[i];
    // The testing build may fail a member's store ("<tp_name>.<member>").
    const bool injected =
        module_init_fault != nullptr &&
        fn_module_init_fault(init_code::static_member, (std::string(type->tp_name) + "." + m.name).c_str());
    PyRef descr = PyRef::steal(m.field != nullptr ? PyShDescr_NewStaticField(type, m.field)
                                                  : PyShDescr_NewMixedMethod(type, m.static_def, m.instance_def));
    if (injected || !descr || PyDict_SetItemString(type->tp_dict, m.name, descr.get()) < 0) {
      PyShlErr_TypeInitializationInternalError(init_code::static_member, type->tp_name, m.name);
      PyType_Modified(type);
      return -1;
    }
  }
  PyType_Modified(type);
  return 0;
}

}  // namespace zorvik
