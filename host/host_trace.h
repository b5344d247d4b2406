// Host tracing, switched on by COREHOST_TRACE.
#pragma once

namespace zorvik::trace {

// Reads the environment variable only while tracing is off; 0 or a value without a leading number
// leaves it off.
void initialize();
void enable();
void disable();
bool is_enabled();

// Printed whether tracing is on or not.
void error(const char* format, ...) __attribute__((format(printf, 1, 2)));
void warning(const char* format, ...) __attribute__((format(printf, 1, 2)));
void info(const char* format, ...) __attribute__((format(printf, 1, 2)));
void verbose(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace zorvik::trace
