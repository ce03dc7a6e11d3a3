// What the stub plug-in libraries did, in order: "new NAME", "free NAME", "unload NAME". Lives
// in its own shared library so that it outlasts every stub.
#pragma once

#include <string>
#include <vector>

#define STUB_PROBE_API __attribute__((visibility("default")))

STUB_PROBE_API void StubProbeRecord(const std::string& event);
STUB_PROBE_API std::vector<std::string> StubProbeEvents();
STUB_PROBE_API void StubProbeClear();
