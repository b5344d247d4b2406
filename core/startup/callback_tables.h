// Fixed-order callback tables handed to .NET at start-up.
#pragma once

#include "abi/bridge_abi.h"

namespace zorvik {

extern void* const m_py_obj_api_callbacks[3];
CallbackTableSet get_all_py_wrapper_callbacks();    // nine static tables
CallbackTableSet get_all_pygn_generic_callbacks();  // 56 generic tables

}  // namespace zorvik
