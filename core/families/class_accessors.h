// Accessors of the class-wrapper families: property getters and setters, static getters, and the
// extra type init that places static fields and mixed methods into a type's dict.
#pragma once

#include <Python.h>

#include <cstddef>
#include <tuple>
#include <utility>

#include "core/families/class_results.h"
#include "core/families/type_object.h"
#include "core/object/object_model.h"

namespace zorvik {

// ---- properties ----

template <class Host, int Slot, class R>
struct PyWrpGetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig = typename PyWrpFnType<typename R::Ret, std::tuple<void*>, typename R::Outs>::type;
  static PyObject* get(PyObject* self, void*) {
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    return R::call([&](auto*... outs) { return fn(handle, outs...); });
  }
};

// The exception a property deletion raises: a datum of the namespace's model file.
enum class PyWrpDeletion : int { kValueError, kTypeError };

// Sets ValueError (or TypeError) "elements removing not supported": a property or element cannot
// be deleted.
int fn_refuse_deletion(PyWrpDeletion error = PyWrpDeletion::kValueError);

template <class Host, int Slot, class P, PyWrpDeletion Deletion = PyWrpDeletion::kValueError>
struct PyWrpSetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig =
      typename PyWrpFnType<void, decltype(std::tuple_cat(std::tuple<void*>{}, std::declval<typename P::Pass>())),
                           std::tuple<>>::type;
  static int set(PyObject* self, PyObject* value, void*) {
    if (value == nullptr) return fn_refuse_deletion(Deletion);
    typename P::Record record;
    if (P::convert(value, P::target(record)) != 1) return -1;
    void* handle = fn_clr_self_handle(self);
    if (handle == nullptr) return -1;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    std::apply([&](auto... a) { fn(handle, a...); }, P::pass(record));
    return PyErr_Occurred() ? -1 : 0;
  }
};

// A static property, field or constant: no handle; every read asks .NET.
template <PyWrpHostStateFn State, class Host, int Slot, class R>
struct PyWrpStaticGetter {
  static_assert(Slot >= 0, "the host does not bind this delegate");
  using Sig = typename PyWrpFnType<typename R::Ret, std::tuple<>, typename R::Outs>::type;
  static PyObject* get(PyObject*, void*) {
    if (State().raise_if_not_valid()) return nullptr;
    Sig* fn = Host::get_instance()->template delegate<Slot, Sig>();
    return R::call([&](auto*... outs) { return fn(outs...); });
  }
};

// ---- extra type init: static fields and mixed methods placed into the type's dict ----

struct PyWrpStaticMember {
  const char* name;
  PyGetSetDef* field;       // a static field, or null
  PyMethodDef* static_def;  // a mixed method: its static and instance definitions
  PyMethodDef* instance_def;
};

// Stores a descriptor per member in declaration order; 0, or -1 with ImportError -1020 (type
// name, member name) chained on the cause. Earlier members stay.
int fn_extra_type_init(PyTypeObject* type, const PyWrpStaticMember* members, size_t count);

}  // namespace zorvik
