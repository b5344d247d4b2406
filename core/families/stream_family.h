// The stream classes: wrapper types whose Python base is _StreamWrapper. Their instances have the
// stream layout (PyShStreamObject: the handle, then the closed flag) and every file-object member
// comes from the base; what the family adds is the constructor slot that initialises the stream
// fields.
//
//   constinit PyTypeObject wrpPy_tyds_0132EC9A_DelayedReadWriteStream = fn_wrapper_type({
//       .tp_name = "zorvik.gis.common.formats.DelayedReadWriteStream",
//       .tp_basicsize = sizeof(PyShStreamObject),
//       ...
//       .tp_base = &wrpPye_tyds_StreamWrapper,
//       .tp_new = fn_gated_stream_tp_new<&wrpPy_uafn_0132EC9A_DelayedReadWriteStream_get_aggregate_host_state>,
//   });
#pragma once

#include <Python.h>

#include "core/families/type_object.h"
#include "core/object/interop_types.h"

namespace zorvik {

// TypeError with the binding message when the type's aggregate host state (its own host, then the
// stream host) is not valid, else a new instance with a null handle and an open stream.
template <PyWrpHostStateFn State>
PyObject* fn_gated_stream_tp_new(PyTypeObject* type, PyObject* args, PyObject* kwargs) {
  PyObject* obj = fn_gated_tp_new<State>(type, args, kwargs);
  if (obj != nullptr) wrpPye_init_fields_stream(obj);
  return obj;
}

}  // namespace zorvik
