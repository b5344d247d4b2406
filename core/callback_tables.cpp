// Placeholder tables: every entry is filled as its callbacks are built.
#include "core/callback_tables.h"

namespace zorvik {
namespace {
void* const m_py_read_callbacks[11] = {};
void* const m_py_write_callbacks[14] = {};
void* const m_py_buffer_callbacks[4] = {};
void* const m_py_tpo_api_callbacks[1] = {};
void* const m_py_iter_callbacks[1] = {};
void* const m_py_ucol_callbacks[11] = {};
void* const m_py_olist_callbacks[11] = {};
void* const m_py_oseq_callbacks[3] = {};
void* const m_py_rawio_callbacks[13] = {};
// Position selects the table: index 0 gives the read callbacks and index 8 the raw I/O ones, so
// reordering rows changes what an index means. Row lengths differ, from 1 to 14 entries, and are
// not recorded here.
CallbackTable const m_all_py_wrapper_callbacks[9] = {
    m_py_read_callbacks,  m_py_write_callbacks, m_py_buffer_callbacks, m_py_tpo_api_callbacks,
    m_py_iter_callbacks,  m_py_ucol_callbacks,  m_py_olist_callbacks,  m_py_oseq_callbacks,
    m_py_rawio_callbacks,
};
// Zero-initialized, so all 56 rows are null and have no table behind them.
CallbackTable const m_all_py_generic_callbacks[56] = {};
}  // namespace

CallbackTableSet get_all_py_wrapper_callbacks() { return m_all_py_wrapper_callbacks; }
CallbackTableSet get_all_pygn_generic_callbacks() { return m_all_py_generic_callbacks; }

}  // namespace zorvik
