// Debugger output. Here it goes to standard error; tests (and a log window) may take it instead.
#pragma once

#include <functional>
#include <string_view>

#include "win/types.h"

void OutputDebugStringA(LPCSTR text);
inline void OutputDebugString(LPCSTR text) { OutputDebugStringA(text); }

namespace win {

using DebugOutputSink = std::function<void(std::string_view)>;
// Replaces where debugger output goes; an empty sink restores standard error. Returns the old one.
DebugOutputSink SetDebugOutputSink(DebugOutputSink sink);

}  // namespace win
