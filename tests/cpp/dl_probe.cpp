// A library that can be unloaded again (no unique symbols), for the DynamicLibrary tests.
extern "C" __attribute__((visibility("default"))) int dl_probe_symbol() { return 1; }
