// The fixed-order callback tables handed to .NET. .NET indexes them by position.
#include "core/startup/callback_tables.h"

#include "core/callbacks/wrapper_callbacks.h"
#include "core/convert/conversions.h"
#include "core/convert/string_builders.h"
#include "core/object/object_model.h"
#include "core/py/string_arg.h"
#include "generated/generic/generic.h"

namespace zorvik {
namespace {

// Erases the signature so functions of different types fit one array. Nothing checks it
// afterwards: changing a callback's parameters still compiles here, and the .NET side must be
// changed with it.
template <typename F>
void* fn(F* f) {
  return reinterpret_cast<void*>(f);
}

// Python values held by .NET as object, in the order of the variant kinds 3, 5 to 14.
void* const m_py_read_callbacks[11] = {
    fn(&fn_conv_py_string_to_clr_string_value),  // fn_read_py_string
    fn(&fn_read_py_bool),
    fn(&fn_read_py_vers_long),
    fn(&fn_read_py_double),
    fn(&fn_read_py_decimal),
    fn(&fn_read_py_decimal_tuple),
    fn(&fn_read_py_vers_datetime),
    fn(&fn_read_py_vers_date),
    fn(&fn_read_py_vers_time),
    fn(&fn_read_py_datetimedelta),
    fn(&fn_read_py_guid),
};

// Python values built for .NET results.
void* const m_py_write_callbacks[14] = {
    fn(&fn_write_py_tpo),           fn(&fn_write_py_bool),
    fn(&fn_write_py_long),          fn(&fn_write_py_ulong),
    fn(&fn_write_py_longlong),      fn(&fn_write_py_ulonglong),
    fn(&fn_write_py_double),        fn(&fn_write_py_decimal),
    fn(&fn_write_py_date_time),     fn(&fn_write_py_date_time_offset),
    fn(&fn_write_py_datetimedelta), fn(&fn_write_py_timezone),
    fn(&fn_write_py_guid),          fn(&fn_write_py_char),
};

// The explicit bound rejects a fifth entry, but a dropped one would compile and leave a null last
// slot. The same holds for the other tables.
void* const m_py_buffer_callbacks[4] = {
    fn(&fn_get_sizeof_py_byffer),
    fn(&fn_create_py_byffer),
    fn(&fn_read_py_buffer_view),
    fn(&fn_release_py_buffer),
};

void* const m_py_tpo_api_callbacks[1] = {
    fn(&fn_try_write_py_tpo),
};

void* const m_py_iter_callbacks[1] = {
    fn(&fn_clbk_iter_next),
};

// Read the rows left to right, two slots a line: fn_clbk_ucol_remove_at is slot 2 and
// fn_clbk_ucol_get_unicode_bytes slot 10.
void* const m_py_ucol_callbacks[11] = {
    fn(&fn_clbk_ucol_list_length),       fn(&fn_clbk_ucol_list_longlength),
    fn(&fn_clbk_ucol_remove_at),         fn(&fn_clbk_ucol_clear),
    fn(&fn_clbk_ucol_sequence_length),   fn(&fn_clbk_ucol_sequence_longlength),
    fn(&fn_clbk_ucol_get_enumerator),    fn(&fn_clbk_ucol_object_length),
    fn(&fn_clbk_ucol_create_fast_list),  fn(&fn_clbk_ucol_create_fast_longlist),
    fn(&fn_clbk_ucol_get_unicode_bytes),
};

// Inserting an entry in the middle renumbers those below it: a new one after fn_clbk_olist_add
// (slot 2) would move fn_clbk_olist_insert from 3 to 4, and .NET would reach the wrong function.
void* const m_py_olist_callbacks[11] = {
    fn(&fn_clbk_olist_get_item),
    fn(&fn_clbk_olist_set_item),
    fn(&fn_clbk_olist_add),
    fn(&fn_clbk_olist_insert),
    fn(&fn_clbk_olist_remove),
    fn(&fn_clbk_olist_contains),
    fn(&fn_clbk_olist_index_of),
    fn(&fn_clbk_olist_set_fast_item),
    fn(&fn_clbk_olist_write_clr_ilist),
    fn(&fn_clbk_olist_write_clr_arrlist),
    fn(&fn_clbk_olist_write_clr_array),
};

void* const m_py_oseq_callbacks[3] = {
    fn(&fn_clbk_oseq_get_item),
    fn(&fn_clbk_oseq_contains),
    fn(&fn_clbk_oseq_index_of),
};

// Three slots a line, so fn_clbk_rawio_seek is slot 4 and fn_clbk_rawio_length, alone on the last
// line, slot 12.
void* const m_py_rawio_callbacks[13] = {
    fn(&fn_clbk_rawio_write),    fn(&fn_clbk_rawio_write_byte), fn(&fn_clbk_rawio_read),
    fn(&fn_clbk_rawio_readbyte), fn(&fn_clbk_rawio_seek),       fn(&fn_clbk_rawio_truncate),
    fn(&fn_clbk_rawio_flush),    fn(&fn_clbk_rawio_close),      fn(&fn_clbk_rawio_readable),
    fn(&fn_clbk_rawio_writable), fn(&fn_clbk_rawio_seekable),   fn(&fn_clbk_rawio_tell),
    fn(&fn_clbk_rawio_length),
};

// The first index picks a table, the second a function in it: [7][2] is fn_clbk_oseq_index_of.
// Only start pointers are stored, not lengths, so the reader must know how many slots a table has.
CallbackTable const m_all_py_wrapper_callbacks[9] = {
    m_py_read_callbacks, m_py_write_callbacks, m_py_buffer_callbacks, m_py_tpo_api_callbacks, m_py_iter_callbacks,
    m_py_ucol_callbacks, m_py_olist_callbacks, m_py_oseq_callbacks,   m_py_rawio_callbacks,
};

}  // namespace

// Outside the unnamed namespace because clr_host_start.cpp registers it directly, apart from the
// nine tables; the extern declaration in the header gives this const array external linkage.
void* const m_py_obj_api_callbacks[3] = {
    reinterpret_cast<void*>(&fn_get_py_none),
    reinterpret_cast<void*>(&fn_xinc_ref),
    reinterpret_cast<void*>(&fn_xdec_ref),
};

// Hands out static storage: the caller must not free it.
CallbackTableSet get_all_py_wrapper_callbacks() { return m_all_py_wrapper_callbacks; }
// Per-element tables of the generic iterator, list and sequence kinds, generated with the generic
// wrappers: 19 list, 15 iterator and 22 sequence tables in their fixed positions.
CallbackTableSet get_all_pygn_generic_callbacks() { return wrpPygn_all_generic_callbacks; }

}  // namespace zorvik
