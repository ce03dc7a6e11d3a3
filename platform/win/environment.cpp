/*
 * Implements the Win32 environment-variable and current-directory calls over getenv and getcwd,
 * with CopyOut applying their shared buffer contract.
 */
#include "win/environment.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

DWORD CopyOut(const std::string& text, LPSTR buffer, DWORD size) {
  // A null buffer is treated like one that is too small and only gets the size needed. "abc" with
  // size 3 returns 4 and writes nothing; with size 4 it copies 4 bytes and returns 3.
  if (!buffer || text.size() + 1 > size) return static_cast<DWORD>(text.size() + 1);
  std::memcpy(buffer, text.c_str(), text.size() + 1);
  return static_cast<DWORD>(text.size());
}

}  // namespace

namespace win {

std::optional<std::string> GetEnvironmentString(const char* name) {
  // A null or empty name is treated as not set.
  if (!name || !*name) return std::nullopt;
  const char* value = std::getenv(name);
  if (!value) return std::nullopt;
  return std::string(value);
}

std::string GetCurrentFolder() {
  std::vector<char> buf(4096);
  // getcwd fails with ERANGE while the buffer is too short, so the buffer doubles from 4096 until
  // the path fits. Any other error gives an empty string, which GetCurrentDirectoryA reports as 0.
  while (!::getcwd(buf.data(), buf.size())) {
    if (errno != ERANGE) return std::string();
    buf.resize(buf.size() * 2);
  }
  return std::string(buf.data());
}

}  // namespace win

DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size) {
  const auto value = win::GetEnvironmentString(name);
  if (!value) return 0;
  return CopyOut(*value, buffer, size);
}

DWORD GetCurrentDirectoryA(DWORD size, LPSTR buffer) {
  const std::string folder = win::GetCurrentFolder();
  if (folder.empty()) return 0;
  return CopyOut(folder, buffer, size);
}
