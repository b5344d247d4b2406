// Stand-in libcoreclr.so: only has to exist and load; the stand-in wrapper library does the work.
#include <cstdint>

extern "C" __attribute__((visibility("default"))) int32_t standin_coreclr_present() { return 1; }
