// Shared libraries by the Win32 names: loading, finding a loaded one again by its file name,
// resolving symbols and freeing, and the program's own file name.
#pragma once

#include <string>

#include "win/types.h"

// void (*)() converts to any function type without a cast warning, which callers rely on.
using FARPROC = void (*)();

// A path with a '/' is opened as given; a bare file name is looked for in the program folder
// first (as Windows does), then where the dynamic loader looks. Each load counts; the library
// is closed by the FreeLibrary that matches the first load. On failure win::LastModuleError
// tells why.
HMODULE LoadLibraryA(LPCSTR fileName);
inline HMODULE LoadLibrary(LPCSTR fileName) { return LoadLibraryA(fileName); }
BOOL FreeLibrary(HMODULE module);
FARPROC GetProcAddress(HMODULE module, LPCSTR name);

// A library loaded with LoadLibraryA, by its file name without case and with or without a
// folder; "NAME.dll" also finds "NAME.so". Null names the program. Does not count as a load.
HMODULE GetModuleHandleA(LPCSTR name);
inline HMODULE GetModuleHandle(LPCSTR name) { return GetModuleHandleA(name); }

// Null is the program (/proc/self/exe); else a library loaded with LoadLibraryA. Returns the
// length copied; when the buffer is too small the path is cut, terminated, and size returned.
DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPSTR buffer, DWORD size) {
  return GetModuleFileNameA(module, buffer, size);
}

namespace win {

// Why the last LoadLibraryA or GetProcAddress of this thread failed ("" when it did not).
std::string LastModuleError();
// "" when the module is unknown.
std::string GetModuleFileNameString(HMODULE module = nullptr);
// The folder of the program file, without a trailing '/'.
std::string GetProgramFolder();

// Owns one load of a library; frees it when it goes.
class ModuleHolder {
 public:
  ModuleHolder() = default;
  explicit ModuleHolder(const std::string& fileName) : m_hModule(LoadLibraryA(fileName.c_str())) {}
  ~ModuleHolder() { Reset(); }
  ModuleHolder(const ModuleHolder&) = delete;
  ModuleHolder& operator=(const ModuleHolder&) = delete;
  ModuleHolder(ModuleHolder&& other) noexcept : m_hModule(other.Release()) {}
  ModuleHolder& operator=(ModuleHolder&& other) noexcept {
    if (this != &other) {
      Reset();
      m_hModule = other.Release();
    }
    return *this;
  }

  HMODULE Get() const { return m_hModule; }
  explicit operator bool() const { return m_hModule != nullptr; }
  HMODULE Release() {
    HMODULE h = m_hModule;
    m_hModule = nullptr;
    return h;
  }
  void Reset() {
    if (m_hModule) FreeLibrary(m_hModule);
    m_hModule = nullptr;
  }
  // Null when the library does not export the name.
  template <typename Fn>
  Fn GetProc(const char* name) const {
    return m_hModule ? reinterpret_cast<Fn>(GetProcAddress(m_hModule, name)) : nullptr;
  }

 private:
  HMODULE m_hModule = nullptr;
};

}  // namespace win
