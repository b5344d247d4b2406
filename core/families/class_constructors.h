// Constructors of the class-wrapper families: one overload, and the tp_init and tp_vectorcall of
// a type over its constructors.
#pragma once

#include <Python.h>

#include <tuple>

#include "core/families/class_overloads.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"
#include "core/py/call_args.h"
#include "core/py/ref.h"

namespace zorvik {

// ---- constructors ----

// Releases the handle a second __init__ replaced: -1 with the error of that release.
int fn_release_old_handle(PyObject* self, void* old);

// Stores a new handle in self, releasing the one it held (a second __init__); -1 with the error
// of that release (the new handle stays stored). A new instance holds none: nothing to release.
inline int fn_store_new_handle(PyObject* self, void* handle) {
  PyClrObject* obj = reinterpret_cast<PyClrObject*>(self);
  void* old = obj->handle;
  obj->handle = handle;
  return old == nullptr ? 0 : fn_release_old_handle(self, old);
}

template <class Host, int Slot, const char* const* Kw, class... P>
struct PyWrpCtor {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Params = PyWrpParams<Kw, P...>;
  using Sig = typename PyWrpFnType<void*, typename Params::Pass, std::tuple<>>::type;

  // Py_None (borrowed meaning "done") on success, per the entry protocol otherwise.
  static PyObject* entry(PyObject* self, const PyWrpArgs& args, PyObject** error_out) {
    typename Params::Records records;
    if (!Params::parse(args, records, error_out)) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    void* handle = std::apply([&](auto... a) { return fn(a...); }, Params::pass(records));
    if (PyErr_Occurred()) {
      if (handle != nullptr) PyTrPinHandle_Release(handle);
      return nullptr;
    }
    return fn_store_new_handle(self, handle) < 0 ? nullptr : Py_None;
  }
};

// The constructors of Type (one, or a group tried in order) run on self: 0, or -1 with the error.
// An instance of another wrapper type (a derived one) is refused; Python subclasses of Type are not.
int fn_run_init(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, const PyWrpArgs& args);
int fn_run_init_with_tuple(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* self, PyObject* args,
                           PyObject* kwargs);
// A call of another type than Type that reached Type's tp_vectorcall: its tp_new, then Type's
// constructors with the type test (PyWrpInit makes the calls of Type itself).
PyObject* fn_construct(PyTypeObject* type, const PyWrpGroupTable& table, PyObject* callable, const PyWrpArgs& args);

template <PyTypeObject* Type, class Counts, PyWrpGroupEntry... E>
struct PyWrpInit {
  using Rows = PyWrpGroupRows<Counts, E...>;
  static int tp_init(PyObject* self, PyObject* args, PyObject* kwargs) {
    return fn_run_init_with_tuple(Type, Rows::table, self, args, kwargs);
  }
  // Type(...) itself: its tp_new, then the constructors on an instance that needs no type test.
  static PyObject* tp_vectorcall(PyObject* callable, PyObject* const* args, size_t nargsf, PyObject* kwnames) {
    const PyWrpArgs call{args, PyVectorcall_NARGS(nargsf), kwnames};
    if (callable != reinterpret_cast<PyObject*>(Type)) return fn_construct(Type, Rows::table, callable, call);
    PyRef obj = PyRef::steal(Type->tp_new(Type, nullptr, nullptr));
    if (!obj) return nullptr;
    if (run(obj.get(), call) == nullptr) return nullptr;
    return obj.release();
  }
  // The one constructor, or the only candidate of a positional call, here; else the group.
  static PyObject* run(PyObject* self, const PyWrpArgs& call) {
    if constexpr (Rows::count == 1) {
      return Rows::entries[0](self, call, nullptr);
    } else {
      // A call without arguments: its candidate is known here, called directly.
      if constexpr (Rows::sole[0] >= 0) {
        if (call.nargs == 0 && call.kwnames == nullptr) return run_sole(Rows::sole[0], self, call);
      }
      const int row = call.kwnames == nullptr && call.nargs <= Rows::max_given ? Rows::sole[call.nargs] : -1;
      if (row < 0) return fn_run_group(Rows::table, self, call);
      return run_sole(row, self, call);
    }
  }
  [[gnu::always_inline]] static PyObject* run_sole(int row, PyObject* self, const PyWrpArgs& call) {
    PyObject* error = nullptr;
    PyObject* done = Rows::entries[row](self, call, &error);
    if (done != nullptr || PyErr_Occurred()) return done;
    return fn_group_sole_failed(Rows::table, static_cast<size_t>(row), error, self, call);
  }
};

}  // namespace zorvik
