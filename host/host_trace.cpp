/*
 * Prints printf-style messages through pal, gated by one process-wide flag. initialize() can turn
 * the flag on from the environment, enable() and disable() set it directly, and warning, info and
 * verbose drop their text while it is off; error ignores the flag.
 */
#include "host/host_trace.h"

#include <cstdarg>

#include "host/pal.nix.h"

namespace zorvik::trace {

namespace {
bool g_enabled = false;
}  // namespace

void initialize() {
  if (g_enabled) return;
  pal::string_t value;
  if (pal::getenv("COREHOST_TRACE", value)) {
    g_enabled = pal::to_int(value.c_str()) > 0;
    // The flag is set first, because info() itself prints nothing while it is off.
    if (g_enabled) info("%s", "CLR host tracing enabled");
  }
}

void enable() { g_enabled = true; }
void disable() { g_enabled = false; }
bool is_enabled() { return g_enabled; }

void error(const char* format, ...) {
  va_list args;
  va_start(args, format);
  pal::err_vprintf(format, args);
  va_end(args);
}

#define ZORVIK_TRACE_TO_OUT(name)      \
  void name(const char* format, ...) { \
    if (!g_enabled) return;            \
    va_list args;                      \
    va_start(args, format);            \
    pal::out_vprintf(format, args);    \
    va_end(args);                      \
  }

ZORVIK_TRACE_TO_OUT(warning)
ZORVIK_TRACE_TO_OUT(info)
ZORVIK_TRACE_TO_OUT(verbose)

#undef ZORVIK_TRACE_TO_OUT

}  // namespace zorvik::trace
