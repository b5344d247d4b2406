// _ArrayWrapper and _ArrListWrapper: .NET System.Array (fixed size) and ArrayList objects as Python
// sequences.
#include <Python.h>

#include "core/families/casts.h"
#include "core/families/collection_ops.h"
#include "core/families/sequence_algorithms.h"
#include "core/families/type_object.h"
#include "core/interop/interop_hosts.h"
#include "core/object/interop_types.h"
#include "core/object/object_model.h"

namespace zorvik {
namespace {

// Compile-time settings for the seqalg templates on the fixed-size Array. Slice deletion is
// refused, and kEnsureCapacity is false, so no ensure_capacity member is declared here.
struct ArrayOps : PyWrpHostSequenceOps<PyHost_ph_Array> {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kRefused;
  static constexpr bool kEnsureCapacity = false;
};

// The growable counterpart of ArrayOps: slice deletion follows the kLowestRun policy, and
// kEnsureCapacity being true goes with the ensure_capacity member below, so the two have to change
// together.
struct ArrListOps : PyWrpHostSequenceOps<PyHost_ph_ArrList> {
  static constexpr bool kEnumerating = false;
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kLowestRun;
  static constexpr bool kEnsureCapacity = true;
  // Passes the capacity on for the .NET object behind self. The count is an int32_t, so a caller
  // holding a Py_ssize_t has to check its range before narrowing it.
  static void ensure_capacity(PyObject* self, int32_t n) { host()->ensure_capacity(handle_of(self), n); }
};

using ArrayCasts =
    PyWrpClassCasts<PyHost_ph_Array, &wrpPye_aufn_array_get_aggregate_host_state, &wrpPye_tyds_ArrayWrapper>;
using ArrListCasts =
    PyWrpClassCasts<PyHost_ph_ArrList, &wrpPye_uafn_arrlist_get_aggregate_host_state, &wrpPye_tyds_ArrListWrapper>;

}  // namespace

// ---- construction ----

PyObject* wrpPye_tpsb_array_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  // The state getter is a template argument, which ties the gate to Array at compile time. The
  // ArrayList getter fits the same template, so a mix-up would still compile.
  return fn_gated_tp_new<&wrpPye_aufn_array_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_arrlist_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_arrlist_get_aggregate_host_state>(type, args, kwargs);
}

// ---- Array surface ----

Py_ssize_t wrpPye_bltp_array_sq_length(PyObject* self) { return seqalg::sq_length<ArrayOps>(self); }
PyObject* wrpPye_bltp_array_length(PyObject* self, void* c) { return seqalg::length_attr<ArrayOps>(self, c); }
// Python's a[key] comes here with the key untouched, be it an integer or a slice, because the
// mapping slot is tried before sq_item. With five elements, a[-1] arrives as -1, while
// PySequence_GetItem(a, -1) adds the length first and calls sq_item with 4.
PyObject* wrpPye_bltp_array_mp_subscript(PyObject* self, PyObject* key) {
  return seqalg::mp_subscript<ArrayOps>(self, key);
}
// A null v means deletion: CPython uses this one slot for both a[key] = v and del a[key]. The
// kRefused policy in ArrayOps covers the slice form of the latter.
int wrpPye_bltp_array_mp_ssubscript(PyObject* self, PyObject* key, PyObject* v) {
  return seqalg::mp_ass_subscript<ArrayOps>(self, key, v);
}
PyObject* wrpPye_bltp_array_sq_item(PyObject* self, Py_ssize_t i) { return seqalg::sq_item<ArrayOps>(self, i); }
// Also serves PySequence_DelItem, which passes a null v. A negative index has already had the
// length added once: with five elements, -7 arrives as -2 and is out of range.
int wrpPye_bltp_array_sq_ssitem(PyObject* self, Py_ssize_t i, PyObject* v) {
  return seqalg::sq_ass_item<ArrayOps>(self, i, v);
}
// Backs the in operator and follows the slot convention of 1, 0, or -1 with an error set, whereas
// the contains method below returns a Python object.
int wrpPye_bltp_array_sq_contains(PyObject* self, PyObject* v) { return seqalg::sq_contains<ArrayOps>(self, v); }
PyObject* wrpPye_bltp_array_sq_concat(PyObject* self, PyObject* y) { return seqalg::sq_concat<ArrayOps>(self, y); }
PyObject* wrpPye_bltp_array_sq_repeat(PyObject* self, Py_ssize_t n) { return seqalg::sq_repeat<ArrayOps>(self, n); }
PyObject* wrpPye_bltp_array_index(PyObject* self, PyObject* args) { return seqalg::index<ArrayOps>(self, args); }
PyObject* wrpPye_bltp_array_count(PyObject* self, PyObject* v) { return seqalg::count<ArrayOps>(self, v); }
PyObject* wrpPye_bltp_array_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
  return seqalg::sort<ArrayOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_array_reverse(PyObject* self, PyObject* u) { return seqalg::reverse<ArrayOps>(self, u); }
PyObject* wrpPye_bltp_array_copy(PyObject* self, PyObject* u) { return seqalg::copy<ArrayOps>(self, u); }
PyObject* wrpPye_bltp_array_contains(PyObject* self, PyObject* v) { return seqalg::contains<ArrayOps>(self, v); }

// ---- ArrayList surface ----

Py_ssize_t wrpPye_bltp_arrlist_sq_length(PyObject* self) { return seqalg::sq_length<ArrListOps>(self); }
PyObject* wrpPye_bltp_arrlist_length(PyObject* self, void* c) { return seqalg::length_attr<ArrListOps>(self, c); }
PyObject* wrpPye_bltp_arrlist_mp_subscript(PyObject* self, PyObject* key) {
  return seqalg::mp_subscript<ArrListOps>(self, key);
}
// del x[i:j] arrives here with a null v, and ArrListOps selects kLowestRun for it where Array
// refuses.
int wrpPye_bltp_arrlist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* v) {
  return seqalg::mp_ass_subscript<ArrListOps>(self, key, v);
}
PyObject* wrpPye_bltp_arrlist_sq_item(PyObject* self, Py_ssize_t i) { return seqalg::sq_item<ArrListOps>(self, i); }
int wrpPye_bltp_arrlist_sq_ssitem(PyObject* self, Py_ssize_t i, PyObject* v) {
  return seqalg::sq_ass_item<ArrListOps>(self, i, v);
}
int wrpPye_bltp_arrlist_sq_contains(PyObject* self, PyObject* v) { return seqalg::sq_contains<ArrListOps>(self, v); }
PyObject* wrpPye_bltp_arrlist_sq_concat(PyObject* self, PyObject* y) { return seqalg::sq_concat<ArrListOps>(self, y); }
PyObject* wrpPye_bltp_arrlist_sq_repeat(PyObject* self, Py_ssize_t n) { return seqalg::sq_repeat<ArrListOps>(self, n); }
// Python binds the left-hand name of x += y to whatever this returns, so the result has to be a
// new reference, even when it is self.
PyObject* wrpPye_bltp_arrlist_sq_inplace_concat(PyObject* self, PyObject* y) {
  return seqalg::sq_inplace_concat<ArrListOps>(self, y);
}
PyObject* wrpPye_bltp_arrlist_sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
  return seqalg::sq_inplace_repeat<ArrListOps>(self, n);
}
PyObject* wrpPye_bltp_arrlist_extend(PyObject* self, PyObject* s) { return seqalg::extend<ArrListOps>(self, s); }
PyObject* wrpPye_bltp_arrlist_append(PyObject* self, PyObject* v) { return seqalg::append<ArrListOps>(self, v); }
PyObject* wrpPye_bltp_arrlist_insert(PyObject* self, PyObject* args) { return seqalg::insert<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_remove(PyObject* self, PyObject* v) { return seqalg::remove<ArrListOps>(self, v); }
PyObject* wrpPye_bltp_arrlist_pop(PyObject* self, PyObject* args) { return seqalg::pop<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_clear(PyObject* self, PyObject* u) { return seqalg::clear<ArrListOps>(self, u); }
PyObject* wrpPye_bltp_arrlist_index(PyObject* self, PyObject* args) { return seqalg::index<ArrListOps>(self, args); }
PyObject* wrpPye_bltp_arrlist_count(PyObject* self, PyObject* v) { return seqalg::count<ArrListOps>(self, v); }
PyObject* wrpPye_bltp_arrlist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
  return seqalg::sort<ArrListOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_arrlist_reverse(PyObject* self, PyObject* u) { return seqalg::reverse<ArrListOps>(self, u); }
PyObject* wrpPye_bltp_arrlist_copy(PyObject* self, PyObject* u) { return seqalg::copy<ArrListOps>(self, u); }
PyObject* wrpPye_bltp_arrlist_contains(PyObject* self, PyObject* v) { return seqalg::contains<ArrListOps>(self, v); }

// ---- argument converters ----

int wrpPye_conv_py_to_clr_array(PyObject* obj, VariantArg* arg) {
  // Host, state getter and type object have to belong to the same .NET class. The compiler can't
  // check the last of them, since both wrappers are plain PyTypeObject objects.
  return fn_convert_class_collection<PyHost_ph_Array, &wrpPye_aufn_array_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_ArrayWrapper, "can't build Array value from '%s'");
}

int wrpPye_conv_py_to_clr_arrlist(PyObject* obj, VariantArg* arg) {
  return fn_convert_class_collection<PyHost_ph_ArrList, &wrpPye_uafn_arrlist_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_ArrListWrapper, "can't build ArrayList value from '%s'");
}

// ---- type objects ----

namespace {

// The flags decide what CPython passes: METH_O hands over the bare object, METH_VARARGS a tuple,
// METH_NOARGS null. These functions share one signature, so a wrong flag compiles and then
// misreads its argument. sort has a third parameter and goes through fn_kw_method to fit the
// table.
auto array_methods =
    fn_method_table(std::to_array<PyMethodDef>({
                        {"index", wrpPye_bltp_array_index, METH_VARARGS, nullptr},
                        {"count", wrpPye_bltp_array_count, METH_O, nullptr},
                        {"sort", fn_kw_method(wrpPye_bltp_array_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
                        {"reverse", wrpPye_bltp_array_reverse, METH_NOARGS, nullptr},
                        {"copy", wrpPye_bltp_array_copy, METH_NOARGS, nullptr},
                        {"contains", wrpPye_bltp_array_contains, METH_O, nullptr},
                        kPyWrpGetTypeMethod,
                    }),
                    fn_cast_methods<ArrayCasts>(kPyWrpInteropCastOrder));

// The rows from extend to clear, which can change the size, have no counterpart in array_methods.
// The cast entries use the same order as for Array but are instantiated with ArrListCasts, so they
// work on the ArrayList host and type.
auto arrlist_methods =
    fn_method_table(std::to_array<PyMethodDef>({
                        {"extend", wrpPye_bltp_arrlist_extend, METH_O, nullptr},
                        {"append", wrpPye_bltp_arrlist_append, METH_O, nullptr},
                        {"insert", wrpPye_bltp_arrlist_insert, METH_VARARGS, nullptr},
                        {"remove", wrpPye_bltp_arrlist_remove, METH_O, nullptr},
                        {"pop", wrpPye_bltp_arrlist_pop, METH_VARARGS, nullptr},
                        {"clear", wrpPye_bltp_arrlist_clear, METH_NOARGS, nullptr},
                        {"index", wrpPye_bltp_arrlist_index, METH_VARARGS, nullptr},
                        {"count", wrpPye_bltp_arrlist_count, METH_O, nullptr},
                        {"sort", fn_kw_method(wrpPye_bltp_arrlist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
                        {"reverse", wrpPye_bltp_arrlist_reverse, METH_NOARGS, nullptr},
                        {"copy", wrpPye_bltp_arrlist_copy, METH_NOARGS, nullptr},
                        {"contains", wrpPye_bltp_arrlist_contains, METH_O, nullptr},
                        kPyWrpGetTypeMethod,
                    }),
                    fn_cast_methods<ArrListCasts>(kPyWrpInteropCastOrder));

// The null setter makes length read-only, so assigning to it raises AttributeError. The all-null
// row ends the table; without it CPython would read past the array.
PyGetSetDef array_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_array_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

PyGetSetDef arrlist_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_arrlist_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// The in-place slots are left null, so a += b falls back to sq_concat and binds a to the result
// instead of growing the fixed-size Array.
PySequenceMethods array_as_sequence = {
    .sq_length = wrpPye_bltp_array_sq_length,
    .sq_concat = wrpPye_bltp_array_sq_concat,
    .sq_repeat = wrpPye_bltp_array_sq_repeat,
    .sq_item = wrpPye_bltp_array_sq_item,
    .sq_ass_item = wrpPye_bltp_array_sq_ssitem,
    .sq_contains = wrpPye_bltp_array_sq_contains,
};

PyMappingMethods array_as_mapping = {
    .mp_length = wrpPye_bltp_array_sq_length,
    .mp_subscript = wrpPye_bltp_array_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_array_mp_ssubscript,
};

// Designated initializers have to follow the member order of PySequenceMethods in C++, so a new
// slot can't simply be added at the end.
PySequenceMethods arrlist_as_sequence = {
    .sq_length = wrpPye_bltp_arrlist_sq_length,
    .sq_concat = wrpPye_bltp_arrlist_sq_concat,
    .sq_repeat = wrpPye_bltp_arrlist_sq_repeat,
    .sq_item = wrpPye_bltp_arrlist_sq_item,
    .sq_ass_item = wrpPye_bltp_arrlist_sq_ssitem,
    .sq_contains = wrpPye_bltp_arrlist_sq_contains,
    .sq_inplace_concat = wrpPye_bltp_arrlist_sq_inplace_concat,
    .sq_inplace_repeat = wrpPye_bltp_arrlist_sq_inplace_repeat,
};

// Needed besides the sequence slots because slices reach a type through mp_subscript and
// mp_ass_subscript; sq_item and sq_ass_item take a plain integer.
PyMappingMethods arrlist_as_mapping = {
    .mp_length = wrpPye_bltp_arrlist_sq_length,
    .mp_subscript = wrpPye_bltp_arrlist_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_arrlist_mp_ssubscript,
};

}  // namespace

// constinit rejects an initializer that needs run-time work, so the type object is filled before
// dynamic initialization starts. CPython splits tp_name at the last dot: _ArrayWrapper becomes
// __name__ and the rest __module__. PyType_Ready still has to run before the type is used.
constinit PyTypeObject wrpPye_tyds_ArrayWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._ArrayWrapper",
    .tp_as_sequence = &array_as_sequence,
    .tp_as_mapping = &array_as_mapping,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = array_methods.data(),
    .tp_getset = array_getset,
    .tp_new = wrpPye_tpsb_array_tp_new,
});

// Setting tp_iter keeps iter() from falling back to calling sq_item with 0, 1, 2 and so on; both
// wrappers share one iterator function.
constinit PyTypeObject wrpPye_tyds_ArrListWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._ArrListWrapper",
    .tp_as_sequence = &arrlist_as_sequence,
    .tp_as_mapping = &arrlist_as_mapping,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = arrlist_methods.data(),
    .tp_getset = arrlist_getset,
    .tp_new = wrpPye_tpsb_arrlist_tp_new,
});

}  // namespace zorvik
