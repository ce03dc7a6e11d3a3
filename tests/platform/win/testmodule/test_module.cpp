// Exports for the module-table tests: a constant, and a counter whose reset after the last
// free shows that the library was really unloaded.
namespace {
int g_calls = 0;
}

extern "C" int WinTestAnswer() { return 42; }
extern "C" int WinTestCount() { return ++g_calls; }
