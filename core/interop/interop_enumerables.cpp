// _IDisposableWrapper, _IterWrapper and _IterableWrapper: .NET IDisposable, IEnumerator and
// IEnumerable objects.
#include <Python.h>

#include "core/convert/conversions.h"
#include "core/families/casts.h"
#include "core/families/sequence_steps.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/interop/interop_hosts.h"
#include "core/object/interop_types.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"
#include "core/py/ref.h"
#include "host/object_host.h"

namespace zorvik {
namespace {

using DisposableCasts = PyWrpInterfaceCasts<PyHost_ph_Disposable, &wrpPye_uafn_idisposable_get_aggregate_host_state,
                                            &wrpPye_tyds_IDisposableWrapper>;
using IterCasts =
    PyWrpInterfaceCasts<PyHost_ph_Iter, &wrpPye_uafn_iter_get_aggregate_host_state, &wrpPye_tyds_IterWrapper>;
using IterableCasts = PyWrpInterfaceCasts<PyHost_ph_Iterable, &wrpPye_uafn_iterable_get_aggregate_host_state,
                                          &wrpPye_tyds_IterableWrapper>;

// The same test as PyIter_Check. A non-null slot is not enough, because CPython uses
// _PyObject_NextNotImplemented as a filler for types that cannot be advanced. A list has an
// iterator but no tp_iternext, so it passes as an IEnumerable and not as an IEnumerator.
bool is_python_iterator(PyObject* obj) {
  const iternextfunc next = Py_TYPE(obj)->tp_iternext;
  return next != nullptr && next != &_PyObject_NextNotImplemented;
}

bool is_python_iterable(PyObject* obj) { return PyShlObject_HasIter(obj); }

// Sets the TypeError and returns 0, so a converter can return the call directly. The format must
// hold exactly one %s, which receives the type name.
int refuse(PyObject* obj, const char* format) {
  PyErr_Format(PyExc_TypeError, format, Py_TYPE(obj)->tp_name);
  return 0;
}

// A with statement calls __exit__ with three values for the exception, so that entry takes a
// tuple, while __enter__ gets nothing beyond self.
constinit auto wrpPygn_tymd_IDisposableWrapper =
    fn_method_table(std::to_array<PyMethodDef>({
                        {"__enter__", wrpPye_bltp_idisposable_enter, METH_NOARGS, nullptr},
                        {"__exit__", wrpPye_bltp_idisposable_exit, METH_VARARGS, nullptr},
                        kPyWrpGetTypeMethod,
                    }),
                    fn_cast_methods<DisposableCasts>(kPyWrpInteropCastOrder));

constinit auto wrpPye_tymd_IterWrapper =
    fn_method_table(std::array{kPyWrpGetTypeMethod}, fn_cast_methods<IterCasts>(kPyWrpInteropCastOrder));

constinit auto wrpPye_tymd_IterableWrapper =
    fn_method_table(std::array{kPyWrpGetTypeMethod}, fn_cast_methods<IterableCasts>(kPyWrpInteropCastOrder));

}  // namespace

// ---- construction ----

PyObject* wrpPye_tpsb_idisposable_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_idisposable_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_iter_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_iter_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_iterable_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_iterable_get_aggregate_host_state>(type, args, kwargs);
}

// ---- iteration ----

PyObject* wrpPye_bltp_iter_iter(PyObject* self) {
  // An iterator is its own iterator, so a for loop over it continues from the current position. An
  // instance without a .NET object fails here, before the first step.
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  Py_INCREF(self);
  return self;
}

PyObject* wrpPye_bltp_iter_iternext(PyObject* self) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  PyObject* out = nullptr;
  const int32_t status = PyHost_ph_Iter::get_instance()->move_next(handle, &out);
  // Takes ownership before the status is looked at, so a reference that comes with an error is
  // released on the failure path too.
  PyRef item = PyRef::steal(out);
  // A pending Python exception outranks the status, so a result of 0 counts as an element just
  // when no error is set. A null element has to become None, because returning nullptr would end
  // the loop or signal an error.
  if (status == 0 && !PyErr_Occurred()) {
    if (item) return item.release();
    Py_RETURN_NONE;  // a null .NET element
  }
  // Status 1 marks the end of the sequence. Other values, and either status with an exception
  // pending, go to the failure path below.
  if (status == 1 && !PyErr_Occurred()) {
    PyErr_SetNone(PyExc_StopIteration);
    return nullptr;
  }
  return fn_seq_failed();
}

PyObject* wrpPye_bltp_iterable_iter(PyObject* self) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  PyObjectOutArg out{nullptr, 0};
  const int32_t status = PyHost_ph_Iterable::get_instance()->get_enumerator(handle, &out);
  if (status < 0 || PyErr_Occurred()) {
    // A call can succeed and still leave a Python exception. The enumerator handle has then been
    // handed over and must be released here, as no wrapper will be made for it; after a negative
    // status the handle is not touched.
    if (status >= 0 && out.handle != nullptr) PyTrPinHandle_Release(out.handle);
    return fn_seq_failed();
  }
  return fn_conv_clr_ifcimpl_to_py_ifcimpl(out, &wrpPye_tyds_IterWrapper);
}

// ---- disposal ----

// A with block does not start on an instance without a .NET object.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject*) {
  if (fn_clr_self_handle(self) == nullptr) return nullptr;
  Py_INCREF(self);
  return self;
}

// The exception details are ignored, so disposal happens whether or not the block raised. None is
// a false result, which lets an exception from the block carry on; an error set by the disposal
// itself is raised from here.
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject*) {
  void* handle = fn_clr_self_handle(self);
  if (handle == nullptr) return nullptr;
  ObjectHost::get_instance().dispose(handle);
  if (PyErr_Occurred()) return nullptr;
  Py_RETURN_NONE;
}

// ---- argument converters ----

int wrpPye_conv_py_to_clr_idisposable(PyObject* obj, VariantArg* arg) {
  // No Python predicate is given, unlike in the two converters below, so there is no test here by
  // which a plain Python object could count as an IDisposable.
  const int rc = fn_convert_interface<PyHost_ph_Disposable, &wrpPye_uafn_idisposable_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_IDisposableWrapper, nullptr, nullptr, "can't build IDisposable value from '%s'");
  return rc >= 0 ? rc : refuse(obj, "can't build IDisposable value from '%s'");
}

int wrpPye_conv_py_to_clr_iter(PyObject* obj, VariantArg* arg) {
  // The predicate lets Python iterators be considered besides .NET objects. A negative rc means
  // that nothing matched, and refuse then turns it into a TypeError and 0.
  const int rc = fn_convert_interface<PyHost_ph_Iter, &wrpPye_uafn_iter_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_IterWrapper, nullptr, &is_python_iterator, "can't build IEnumerator value from '%s'");
  return rc >= 0 ? rc : refuse(obj, "can't build IEnumerator value from '%s'");
}

int wrpPye_conv_py_to_clr_iterable(PyObject* obj, VariantArg* arg) {
  const int rc = fn_convert_interface<PyHost_ph_Iterable, &wrpPye_uafn_iterable_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_IterableWrapper, nullptr, &is_python_iterable, "can't build IEnumerable value from '%s'");
  return rc >= 0 ? rc : refuse(obj, "can't build IEnumerable value from '%s'");
}

// ---- type objects ----

constinit PyTypeObject wrpPye_tyds_IDisposableWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._IDisposableWrapper",
    .tp_methods = wrpPygn_tymd_IDisposableWrapper.data(),
    .tp_new = wrpPye_tpsb_idisposable_tp_new,
});

// Both slots are needed for the iterator protocol: tp_iter lets the object stand in a for loop,
// and tp_iternext advances it.
constinit PyTypeObject wrpPye_tyds_IterWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._IterWrapper",
    .tp_iter = wrpPye_bltp_iter_iter,
    .tp_iternext = wrpPye_bltp_iter_iternext,
    .tp_methods = wrpPye_tymd_IterWrapper.data(),
    .tp_new = wrpPye_tpsb_iter_tp_new,
});

// Without tp_iternext, next() on an instance raises TypeError. Each iter() call asks .NET for an
// enumerator, so separate loops do not share a position through this wrapper.
constinit PyTypeObject wrpPye_tyds_IterableWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._IterableWrapper",
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = wrpPye_tymd_IterableWrapper.data(),
    .tp_new = wrpPye_tpsb_iterable_tp_new,
});

}  // namespace zorvik
