// Start of the CLR host at import: runtime, ExchangeHost binding, callback registration,
// service initialisation and ObjectHost binding.
#pragma once

#include <string>

namespace zorvik {

// 0, or -1 with TypeError (a missing bridge delegate) or ImportError (the host failed to start).
int initialize_clr_host(std::string host_arg, const char* assembly_name, bool debug, std::string prefix,
                        std::string module_name);

}  // namespace zorvik
