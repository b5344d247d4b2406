// _IColWrapper, _IListWrapper, _ColBaseWrapper and _RoColBaseWrapper: .NET ICollection, IList,
// CollectionBase and ReadOnlyCollectionBase objects as Python sequences. A CollectionBase object is
// used through the IList delegates and a ReadOnlyCollectionBase object through the ICollection ones.
#include <Python.h>

#include "core/families/casts.h"
#include "core/families/collection_ops.h"
#include "core/families/sequence_algorithms.h"
#include "core/families/type_object.h"
#include "core/families/wrapper_common.h"
#include "core/interop/interop_hosts.h"
#include "core/object/interop_types.h"
#include "core/object/mark_attrs.h"
#include "core/object/object_model.h"

namespace zorvik {
namespace {

// In .NET, ICollection offers Count and an enumerator but no indexer, so kEnumerating has the
// shared algorithms walk the elements instead of reading them by position.
struct IColOps : PyWrpHostSequenceOps<PyHost_ph_ICol> {
  static constexpr bool kEnumerating = true;
};

// The length comes from the ICollection host.
struct IListOps : PyWrpHostSequenceOps<PyHost_ph_IList> {
  // IList has an indexer, so elements are read by position and no enumerator has to stay valid
  // while the list changes.
  static constexpr bool kEnumerating = false;
  // Removing an item moves the later ones down by one, so a slice is deleted from its highest
  // index. For del x[1:4] on five items the order is 3, 2, 1 and each index still means the
  // original item; going upwards, the old item 2 would already sit at 1 after the first removal.
  static constexpr PyWrpSliceDeletion kDeletion = PyWrpSliceDeletion::kHighestFirst;
  // IList has no capacity member, so an operation that grows the list has nothing to reserve
  // beforehand.
  static constexpr bool kEnsureCapacity = false;
  // IList inherits Count from ICollection in .NET, so list operations depend on the ICollection
  // host as well. The aggregate states of IList and CollectionBase include that host's query to
  // match.
  static Py_ssize_t length(PyObject* self) { return IColOps::length(self); }
};

using IColCasts =
    PyWrpInterfaceCasts<PyHost_ph_ICol, &wrpPye_uafn_icol_get_aggregate_host_state, &wrpPye_tyds_IColWrapper>;
using IListCasts =
    PyWrpInterfaceCasts<PyHost_ph_IList, &wrpPye_uafn_ilist_get_aggregate_host_state, &wrpPye_tyds_IListWrapper>;
using ColBaseCasts =
    PyWrpClassCasts<PyHost_ph_ColBase, &wrpPye_uafn_colbase_get_aggregate_host_state, &wrpPye_tyds_ColBaseWrapper>;
using RoColBaseCasts = PyWrpClassCasts<PyHost_ph_RoColBase, &wrpPye_uafn_rocolbase_get_aggregate_host_state,
                                       &wrpPye_tyds_RoColBaseWrapper>;

// The refusal of both interface converters (ICollection's too).
constexpr char kCantBuildList[] = "can't build List value from '%s'";

}  // namespace

// ---- construction ----

PyObject* wrpPye_tpsb_icol_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  // The gate takes the aggregate state rather than that of the ICollection host alone, because
  // iterating an instance goes through the IEnumerable host too.
  return fn_gated_tp_new<&wrpPye_uafn_icol_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_ilist_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_ilist_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_colbase_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_colbase_get_aggregate_host_state>(type, args, kwargs);
}
PyObject* wrpPye_tpsb_rocolbase_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  return fn_gated_tp_new<&wrpPye_uafn_rocolbase_get_aggregate_host_state>(type, args, kwargs);
}

// ---- ICollection surface (also of _RoColBaseWrapper) ----

Py_ssize_t wrpPye_bltp_icol_sq_length(PyObject* self) { return seqalg::sq_length<IColOps>(self); }
PyObject* wrpPye_bltp_icol_length(PyObject* self, void* closure) { return seqalg::length_attr<IColOps>(self, closure); }
int wrpPye_bltp_icol_sq_contains(PyObject* self, PyObject* v) { return seqalg::sq_contains<IColOps>(self, v); }
PyObject* wrpPye_bltp_icol_contains(PyObject* self, PyObject* v) { return seqalg::contains<IColOps>(self, v); }
PyObject* wrpPye_bltp_icol_count(PyObject* self, PyObject* v) { return seqalg::count<IColOps>(self, v); }
PyObject* wrpPye_bltp_icol_sq_concat(PyObject* self, PyObject* y) { return seqalg::sq_concat<IColOps>(self, y); }
PyObject* wrpPye_bltp_icol_sq_repeat(PyObject* self, Py_ssize_t n) { return seqalg::sq_repeat<IColOps>(self, n); }
PyObject* wrpPye_bltp_icol_copy(PyObject* self, PyObject* unused) { return seqalg::copy<IColOps>(self, unused); }

// ---- IList surface (also of _ColBaseWrapper) ----

PyObject* wrpPye_bltp_ilist_mp_subscript(PyObject* self, PyObject* key) {
  // CPython hands x[key] to this mapping slot before it looks at sq_item, so slices and raw
  // negative indices arrive here. x[-1] comes in as the key -1, whereas PySequence_GetItem(x, -1)
  // on five items first adds the length and calls sq_item with 4.
  return seqalg::mp_subscript<IListOps>(self, key);
}
int wrpPye_bltp_ilist_mp_ssubscript(PyObject* self, PyObject* key, PyObject* v) {
  // Assignment and deletion share this slot: by CPython's convention a null v means del x[key].
  return seqalg::mp_ass_subscript<IListOps>(self, key, v);
}
PyObject* wrpPye_bltp_ilist_sq_item(PyObject* self, Py_ssize_t i) { return seqalg::sq_item<IListOps>(self, i); }
int wrpPye_bltp_ilist_sq_ssitem(PyObject* self, Py_ssize_t i, PyObject* v) {
  return seqalg::sq_ass_item<IListOps>(self, i, v);
}
int wrpPye_bltp_ilist_sq_contains(PyObject* self, PyObject* v) { return seqalg::sq_contains<IListOps>(self, v); }
PyObject* wrpPye_bltp_ilist_sq_concat(PyObject* self, PyObject* y) { return seqalg::sq_concat<IListOps>(self, y); }
PyObject* wrpPye_bltp_ilist_sq_repeat(PyObject* self, Py_ssize_t n) { return seqalg::sq_repeat<IListOps>(self, n); }
PyObject* wrpPye_bltp_ilist_sq_inplace_concat(PyObject* self, PyObject* y) {
  return seqalg::sq_inplace_concat<IListOps>(self, y);
}
PyObject* wrpPye_bltp_ilist_sq_inplace_repeat(PyObject* self, Py_ssize_t n) {
  return seqalg::sq_inplace_repeat<IListOps>(self, n);
}
PyObject* wrpPye_bltp_ilist_append(PyObject* self, PyObject* v) { return seqalg::append<IListOps>(self, v); }
PyObject* wrpPye_bltp_ilist_insert(PyObject* self, PyObject* args) { return seqalg::insert<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_extend(PyObject* self, PyObject* s) { return seqalg::extend<IListOps>(self, s); }
PyObject* wrpPye_bltp_ilist_remove(PyObject* self, PyObject* v) { return seqalg::remove<IListOps>(self, v); }
PyObject* wrpPye_bltp_ilist_pop(PyObject* self, PyObject* args) { return seqalg::pop<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_clear(PyObject* self, PyObject* unused) { return seqalg::clear<IListOps>(self, unused); }
PyObject* wrpPye_bltp_ilist_index_by(PyObject* self, PyObject* args) { return seqalg::index<IListOps>(self, args); }
PyObject* wrpPye_bltp_ilist_count(PyObject* self, PyObject* v) { return seqalg::count<IListOps>(self, v); }
PyObject* wrpPye_bltp_ilist_contains(PyObject* self, PyObject* v) { return seqalg::contains<IListOps>(self, v); }
PyObject* wrpPye_bltp_ilist_sort(PyObject* self, PyObject* args, PyObject* kwargs) {
  // CPython passes kwargs as null when the call has no keywords, so null is a normal value here.
  return seqalg::sort<IListOps>(self, args, kwargs);
}
PyObject* wrpPye_bltp_ilist_reverse(PyObject* self, PyObject* unused) {
  return seqalg::reverse<IListOps>(self, unused);
}
PyObject* wrpPye_bltp_ilist_copy(PyObject* self, PyObject* unused) { return seqalg::copy<IListOps>(self, unused); }

// ---- argument converters ----

int wrpPye_conv_py_to_clr_icollection(PyObject* obj, VariantArg* arg) {
  // A non-negative rc is the final answer, 1 for converted and 0 for refused. A negative one
  // leaves the object undecided, and the plain Python cases below are tried.
  const int rc = fn_convert_interface<PyHost_ph_ICol, &wrpPye_uafn_icol_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_IColWrapper, kCantBuildList, nullptr);
  if (rc >= 0) return rc;
  // Both a length and an iterator are required, as ICollection promises Count and enumeration. A
  // list or a set qualifies; a generator can be iterated but has no length, so it is refused.
  if (PyShlObject_HasLength(obj) && PyShlObject_HasIter(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  // A converter that returns 0 must leave an exception set, or the caller fails without a reason.
  PyErr_Format(PyExc_TypeError, kCantBuildList, Py_TYPE(obj)->tp_name);
  return 0;
}

int wrpPye_conv_py_to_clr_ilist(PyObject* obj, VariantArg* arg) {
  const int rc = fn_convert_interface<PyHost_ph_IList, &wrpPye_uafn_ilist_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_IListWrapper, kCantBuildList, nullptr);
  if (rc >= 0) return rc;
  // Tested before the general sequence check because the two cases are marked differently, 2 for a
  // list and 3 for another sized sequence. PyList_Check accepts subclasses of list, so they are
  // marked 2 as well.
  if (PyList_Check(obj)) {
    fn_set_variant(arg, 2, obj);
    return 1;
  }
  if (fn_seq_is_sized_sequence(obj)) {
    fn_set_variant(arg, 3, obj);
    return 1;
  }
  PyErr_Format(PyExc_TypeError, kCantBuildList, Py_TYPE(obj)->tp_name);
  return 0;
}

int wrpPye_conv_py_to_clr_colbase(PyObject* obj, VariantArg* arg) {
  // The helper's result goes back unchanged. Unlike the two interface converters, there is no
  // branch here for a plain Python list or sequence, so the helper alone decides.
  return fn_convert_class_collection<PyHost_ph_ColBase, &wrpPye_uafn_colbase_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_ColBaseWrapper, "can't build CollectionBase value from '%s'");
}

int wrpPye_conv_py_to_clr_rocolbase(PyObject* obj, VariantArg* arg) {
  return fn_convert_class_collection<PyHost_ph_RoColBase, &wrpPye_uafn_rocolbase_get_aggregate_host_state>(
      obj, arg, &wrpPye_tyds_RoColBaseWrapper, "can't build ReadOnlyCollectionBase value from '%s'");
}

// ---- type objects ----

namespace {

// The own methods of the ICollection and IList surfaces, each shared by two types.
constexpr auto kIColOwnMethods = std::to_array<PyMethodDef>({
    {"count", wrpPye_bltp_icol_count, METH_O, nullptr},
    {"copy", wrpPye_bltp_icol_copy, METH_NOARGS, nullptr},
    {"contains", wrpPye_bltp_icol_contains, METH_O, nullptr},
    kPyWrpGetTypeMethod,
});

// These entries have no closing null, so the array is input for fn_method_table and cannot serve
// as tp_methods itself. Each flag has to match its C function: METH_O passes one object,
// METH_VARARGS a tuple. The sort function takes a third parameter, hence fn_kw_method and both
// flags.
const auto kIListOwnMethods = std::to_array<PyMethodDef>({
    {"append", wrpPye_bltp_ilist_append, METH_O, nullptr},
    {"insert", wrpPye_bltp_ilist_insert, METH_VARARGS, nullptr},
    {"extend", wrpPye_bltp_ilist_extend, METH_O, nullptr},
    {"remove", wrpPye_bltp_ilist_remove, METH_O, nullptr},
    {"pop", wrpPye_bltp_ilist_pop, METH_VARARGS, nullptr},
    {"clear", wrpPye_bltp_ilist_clear, METH_NOARGS, nullptr},
    {"index", wrpPye_bltp_ilist_index_by, METH_VARARGS, nullptr},
    {"count", wrpPye_bltp_ilist_count, METH_O, nullptr},
    {"contains", wrpPye_bltp_ilist_contains, METH_O, nullptr},
    {"sort", fn_kw_method(wrpPye_bltp_ilist_sort), METH_VARARGS | METH_KEYWORDS, nullptr},
    {"reverse", wrpPye_bltp_ilist_reverse, METH_NOARGS, nullptr},
    {"copy", wrpPye_bltp_ilist_copy, METH_NOARGS, nullptr},
    kPyWrpGetTypeMethod,
});

// Types with the same own methods still need separate tables, since the cast methods are built for
// one host, state getter and type object. The tables are mutable and static because tp_methods is
// a non-const pointer that the type keeps using.
auto icol_methods = fn_method_table(kIColOwnMethods, fn_cast_methods<IColCasts>(kPyWrpInteropCastOrder));
auto rocolbase_methods = fn_method_table(kIColOwnMethods, fn_cast_methods<RoColBaseCasts>(kPyWrpInteropCastOrder));
auto ilist_methods = fn_method_table(kIListOwnMethods, fn_cast_methods<IListCasts>(kPyWrpInteropCastOrder));
auto colbase_methods = fn_method_table(kIListOwnMethods, fn_cast_methods<ColBaseCasts>(kPyWrpInteropCastOrder));

// The null setter makes length read-only, so assigning to it raises AttributeError. The all-null
// entry ends the table.
PyGetSetDef length_getset[] = {
    {const_cast<char*>("length"), wrpPye_bltp_icol_length, nullptr, nullptr, nullptr},
    {nullptr, nullptr, nullptr, nullptr, nullptr},
};

// With no sq_item and no mapping table, x[0] raises TypeError on these types. With no
// sq_inplace_concat, x += y falls back to sq_concat and binds x to its result.
PySequenceMethods icol_as_sequence = {
    .sq_length = wrpPye_bltp_icol_sq_length,
    .sq_concat = wrpPye_bltp_icol_sq_concat,
    .sq_repeat = wrpPye_bltp_icol_sq_repeat,
    .sq_contains = wrpPye_bltp_icol_sq_contains,
};

PySequenceMethods ilist_as_sequence = {
    .sq_length = wrpPye_bltp_icol_sq_length,
    .sq_concat = wrpPye_bltp_ilist_sq_concat,
    .sq_repeat = wrpPye_bltp_ilist_sq_repeat,
    .sq_item = wrpPye_bltp_ilist_sq_item,
    .sq_ass_item = wrpPye_bltp_ilist_sq_ssitem,
    .sq_contains = wrpPye_bltp_ilist_sq_contains,
    .sq_inplace_concat = wrpPye_bltp_ilist_sq_inplace_concat,
    .sq_inplace_repeat = wrpPye_bltp_ilist_sq_inplace_repeat,
};

// Slices need this table, because the sequence slots take a Py_ssize_t index and cannot carry a
// slice object.
PyMappingMethods ilist_as_mapping = {
    .mp_length = wrpPye_bltp_icol_sq_length,
    .mp_subscript = wrpPye_bltp_ilist_mp_subscript,
    .mp_ass_subscript = wrpPye_bltp_ilist_mp_ssubscript,
};

}  // namespace

// constinit needs a constant initializer, and data() meets that by giving just the address of the
// static table. The table's contents must be in place before the type is readied, since CPython
// reads the methods then.
constinit PyTypeObject wrpPye_tyds_IColWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._IColWrapper",
    .tp_as_sequence = &icol_as_sequence,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = icol_methods.data(),
    .tp_getset = length_getset,
    .tp_new = wrpPye_tpsb_icol_tp_new,
});

constinit PyTypeObject wrpPye_tyds_IListWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._IListWrapper",
    .tp_as_sequence = &ilist_as_sequence,
    .tp_as_mapping = &ilist_as_mapping,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = ilist_methods.data(),
    .tp_getset = length_getset,
    .tp_new = wrpPye_tpsb_ilist_tp_new,
});

// Shares its slots and length attribute with _IColWrapper; the casts in its method table and the
// state checked by tp_new are its own.
constinit PyTypeObject wrpPye_tyds_RoColBaseWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._RoColBaseWrapper",
    .tp_as_sequence = &icol_as_sequence,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = rocolbase_methods.data(),
    .tp_getset = length_getset,
    .tp_new = wrpPye_tpsb_rocolbase_tp_new,
});

// Iteration hands the object's handle to the IEnumerable host, which works for a CollectionBase
// because the .NET class implements that interface along with IList.
constinit PyTypeObject wrpPye_tyds_ColBaseWrapper = fn_wrapper_type({
    .tp_name = "zorvik.gis._wrpgen._interop._ColBaseWrapper",
    .tp_as_sequence = &ilist_as_sequence,
    .tp_as_mapping = &ilist_as_mapping,
    .tp_iter = wrpPye_bltp_iterable_iter,
    .tp_methods = colbase_methods.data(),
    .tp_getset = length_getset,
    .tp_new = wrpPye_tpsb_colbase_tp_new,
});

}  // namespace zorvik
