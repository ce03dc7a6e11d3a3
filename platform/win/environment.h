// The process environment: environment variables and the current directory.
#pragma once

#include <optional>
#include <string>

#include "win/types.h"

// Win32 contract: the length copied (without the terminator) when it fits; the size needed
// (with the terminator) when the buffer is too small, leaving the buffer untouched; 0 when the
// variable is not set.
DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);
inline DWORD GetEnvironmentVariable(LPCSTR name, LPSTR buffer, DWORD size) {
  return GetEnvironmentVariableA(name, buffer, size);
}

// Same contract as above; the folder uses '/' separators and has no trailing one (except "/").
DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer);
inline DWORD GetCurrentDirectory(DWORD size, LPSTR buffer) { return GetCurrentDirectoryA(size, buffer); }

namespace win {

std::optional<std::string> GetEnvironmentString(const char* name);
std::string GetCurrentFolder();

}  // namespace win
