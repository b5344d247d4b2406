// Callbacks through which .NET uses the Python objects it was given during a delegate call:
// buffers, iterators, untyped collections, object lists and sequences, and raw I/O objects.
// Status values: item access 0 / -2 IndexError / -1 error; searches 1 / 0 / -1; index searches
// index / -1 not found / -2 error; iteration 0 item / 1 end / 2 error. The exception stays set.
#pragma once

#include <Python.h>

#include <cstdint>

#if defined(_MSC_VER) && !defined(__clang__)
#include <intrin.h>
#endif

#include "abi/clr_records.h"

namespace zorvik {

// ---- items handed out by the list and sequence read callbacks (see wrapper_callbacks.cpp) ----

// The frame of the callback that .NET called: taken in that function (or in one inlined into it),
// so that callbacks called from the same .NET frame compare equal.
#if defined(_MSC_VER) && !defined(__clang__)
#define ZORVIK_FRAME_ADDRESS() reinterpret_cast<uintptr_t>(_AddressOfReturnAddress())
#else
#define ZORVIK_FRAME_ADDRESS() reinterpret_cast<uintptr_t>(__builtin_frame_address(0))
#endif

// Entered by a read callback at `frame`: releases the items handed out at that frame or deeper and
// bounds the nesting depth by the recursion limit. The depth of the list or tuple being read (the
// callback then ends with Py_LeaveRecursiveCall), or -1 with RecursionError.
int fn_enter_nested_read(PyThreadState* thread, uintptr_t frame);
// Notes an item handed out by the read callback at `frame`: `held` (a reference, taken over, or
// null) is kept until .NET has read the item's record; `nests` marks a list or tuple whose items
// .NET reads next.
void fn_note_read_item(PyThreadState* thread, uintptr_t frame, int depth, PyObject* held, bool nests);

// Buffers
int32_t fn_get_sizeof_py_byffer();
int32_t fn_create_py_byffer(Py_buffer* view);
void fn_release_py_buffer(Py_buffer* view);

// Iterator
int32_t fn_clbk_iter_next(PyObject* iterator, PyObject** item, VariantArg* arg);
// Called by the iterator callbacks when the enumeration of `iterator` ended: at its end, or by an
// error (the iterator's own, or an item refused). A one-shot iterator (an object that is its own
// iterator) that get_enumerator handed out is then known as used up, and get_enumerator refuses it
// from then on instead of letting it read as empty or as the rest after the failure.
void fn_note_iterator_end(PyObject* iterator);

// Untyped collections
int32_t fn_clbk_ucol_list_length(PyObject* list);
int64_t fn_clbk_ucol_list_longlength(PyObject* list);
int32_t fn_clbk_ucol_remove_at(PyObject* obj, int32_t index);
int32_t fn_clbk_ucol_clear(PyObject* obj);
int32_t fn_clbk_ucol_sequence_length(PyObject* seq);
int64_t fn_clbk_ucol_sequence_longlength(PyObject* seq);
// iter(obj); RuntimeError for a one-shot iterator .NET already read to its end.
PyObject* fn_clbk_ucol_get_enumerator(PyObject* obj);
int32_t fn_clbk_ucol_object_length(PyObject* obj);
PyObject** fn_clbk_ucol_create_fast_list(int32_t count, PyObject** list);
PyObject** fn_clbk_ucol_create_fast_longlist(int64_t count, PyObject** list);
int32_t fn_clbk_ucol_get_unicode_bytes(PyObject* str, PyObject** holder, int32_t* count, const uint16_t** units);

// Object lists (values are consumed)
int32_t fn_clbk_olist_get_item(PyObject* list, int32_t index, VariantArg* arg);
int32_t fn_clbk_olist_set_item(PyObject* list, int32_t index, PyObject* value);
int32_t fn_clbk_olist_add(PyObject* list, PyObject* value);
int32_t fn_clbk_olist_insert(PyObject* list, int32_t index, PyObject* value);
int32_t fn_clbk_olist_remove(PyObject* obj, PyObject* value);
int32_t fn_clbk_olist_contains(PyObject* obj, PyObject* value);
int32_t fn_clbk_olist_index_of(PyObject* obj, PyObject* value);
void fn_clbk_olist_set_fast_item(PyObject** items, int32_t index, PyObject* value);
PyObject* fn_clbk_olist_write_clr_ilist(void* handle);
PyObject* fn_clbk_olist_write_clr_arrlist(void* handle);
PyObject* fn_clbk_olist_write_clr_array(void* handle);

// Object sequences (values are consumed)
int32_t fn_clbk_oseq_get_item(PyObject* seq, int32_t index, VariantArg* arg);
int32_t fn_clbk_oseq_contains(PyObject* seq, PyObject* value);
int32_t fn_clbk_oseq_index_of(PyObject* seq, PyObject* value);

// Raw I/O over Python file objects
int32_t fn_clbk_rawio_write(PyObject* file, const uint8_t* data, int32_t count);
int32_t fn_clbk_rawio_write_byte(PyObject* file, int32_t value);
int32_t fn_clbk_rawio_read(PyObject* file, uint8_t* data, int32_t count);
int32_t fn_clbk_rawio_readbyte(PyObject* file);
int64_t fn_clbk_rawio_seek(PyObject* file, int64_t offset, int32_t whence);
int32_t fn_clbk_rawio_truncate(PyObject* file, int64_t length);
int32_t fn_clbk_rawio_flush(PyObject* file);
void fn_clbk_rawio_close(PyObject* file);
int32_t fn_clbk_rawio_readable(PyObject* file);
int32_t fn_clbk_rawio_writable(PyObject* file);
int32_t fn_clbk_rawio_seekable(PyObject* file);
int64_t fn_clbk_rawio_tell(PyObject* file);
int64_t fn_clbk_rawio_length(PyObject* file);

}  // namespace zorvik
