// The common wrapper types of zorvik.gis._wrpgen._interop: type objects, validity queries,
// aggregate host states, argument converters and the slots other wrapper types reuse. They are
// defined in interop/, which builds them from the families.
#pragma once

#include <Python.h>

#include <string>

#include "abi/clr_records.h"
#include "core/object/clr_object.h"
#include "core/object/host_state.h"

namespace zorvik {

// ---- type objects ----
extern PyTypeObject wrpPye_tyds_IDisposableWrapper;
extern PyTypeObject wrpPye_tyds_IterWrapper;
extern PyTypeObject wrpPye_tyds_IterableWrapper;
extern PyTypeObject wrpPye_tyds_IColWrapper;
extern PyTypeObject wrpPye_tyds_IListWrapper;
extern PyTypeObject wrpPye_tyds_RoColBaseWrapper;
extern PyTypeObject wrpPye_tyds_ColBaseWrapper;
extern PyTypeObject wrpPye_tyds_ArrayWrapper;  // base type of the generic array wrappers
extern PyTypeObject wrpPye_tyds_ArrListWrapper;
extern PyTypeObject wrpPye_tyds_StreamWrapper;  // base type of the .NET stream class wrappers

// ---- validity queries: true, with the message copied, when not valid ----
// The host alone:
bool wrpPye_bltp_idisposable_is_not_valid(std::string& message);
bool wrpPye_bltp_iter_is_not_valid(std::string& message);
bool wrpPye_bltp_iterable_is_not_valid(std::string& message);
bool wrpPye_bltp_icollection_is_not_valid(std::string& message);
bool wrpPye_bltp_ilist_is_not_valid(std::string& message);
// The type's whole aggregate host state:
bool wrpPye_bltp_array_is_not_valid(std::string& message);
bool wrpPye_bltp_arrlist_is_not_valid(std::string& message);
bool wrpPye_bltp_colbase_is_not_valid(std::string& message);
bool wrpPye_bltp_rocolbase_is_not_valid(std::string& message);
bool wrpPye_bltp_stream_is_not_valid(std::string& message);

// ---- aggregate host states (computed once, on first use) ----
const PyHostState& wrpPye_uafn_idisposable_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_iter_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_iterable_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_icol_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_ilist_get_aggregate_host_state();
const PyHostState& wrpPye_aufn_array_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_arrlist_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_colbase_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_rocolbase_get_aggregate_host_state();
const PyHostState& wrpPye_uafn_stream_get_aggregate_host_state();

// ---- "O&" argument converters (VariantArg target; 1, or 0 with an exception set) ----
int wrpPye_conv_py_to_clr_idisposable(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_iter(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_iterable(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_icollection(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_ilist(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_array(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_arrlist(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_colbase(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_rocolbase(PyObject* obj, VariantArg* arg);
int wrpPye_conv_py_to_clr_stream(PyObject* obj, VariantArg* arg);

// ---- slots and members other wrapper types install ----
// iter() of an enumerable .NET object: an enumerator wrapper (None for a null enumerator).
PyObject* wrpPye_bltp_iterable_iter(PyObject* self);
PyObject* wrpPye_bltp_iter_iter(PyObject* self);
PyObject* wrpPye_bltp_iter_iternext(PyObject* self);
// __enter__ / __exit__ of .NET IDisposable objects.
PyObject* wrpPye_bltp_idisposable_enter(PyObject* self, PyObject* unused);
PyObject* wrpPye_bltp_idisposable_exit(PyObject* self, PyObject* args);
// Field initialisation of a new stream wrapper instance (the closed flag).
void wrpPye_init_fields_stream(PyObject* obj);

}  // namespace zorvik
