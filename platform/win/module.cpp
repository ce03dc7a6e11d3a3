/*
 * Emulates Win32 library loading over dlopen, dlsym and dlclose. LoadLibraryA opens a library and
 * records its handle, resolved path and load count in a process-wide table guarded by TableLock.
 * FreeLibrary lowers that count, drops the entry at zero and passes each free on to dlclose.
 * GetModuleHandleA and GetModuleFileNameString look libraries up in the table, while the program
 * itself is answered from /proc/self/exe. Failed loads and symbol lookups leave their reason in a
 * per-thread string.
 */
#include "win/module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "win/text.h"

namespace {

// One entry per distinct dlopen handle; count is how many LoadLibraryA calls returned that handle
// and have not yet been freed.
struct Loaded {
  void* handle;
  std::string path;
  int count;
};

std::mutex& TableLock() {
  static std::mutex lock;
  return lock;
}

std::vector<Loaded>& Table() {
  static auto* table = new std::vector<Loaded>;  // outlives the libraries' own destructors
  return *table;
}

thread_local std::string t_lastError;

// Both separators are accepted, so a Windows-style "dir\\name.dll" yields "name.dll".
std::string FileName(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// "NAME.dll" names the library "NAME.so" here.
std::string WithoutLibraryExtension(std::string_view name) {
  // Only a final .dll or .so is cut: "Foo.DLL" becomes "foo", "libx.so.1" stays whole, and a name
  // that is just ".so" is left as it is.
  const std::string lower = win::LowerAscii(name);
  for (std::string_view ext : {".dll", ".so"}) {
    if (lower.size() > ext.size() && lower.compare(lower.size() - ext.size(), ext.size(), ext) == 0)
      return lower.substr(0, lower.size() - ext.size());
  }
  return lower;
}

HMODULE ToModule(void* handle) { return static_cast<HMODULE>(handle); }
void* ToHandle(HMODULE module) { return static_cast<void*>(module); }

void* ProgramHandle() {
  // dlopen of null gives the main program's handle; it is opened once here and later compared
  // against to recognise the program.
  static void* self = ::dlopen(nullptr, RTLD_NOW);
  return self;
}

std::string ReadExePath() {
  std::error_code ec;
  const auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
  return ec ? std::string() : p.string();
}

// The full path of a library just opened, fixed now so that a later change of the current
// folder cannot change it.
std::string LoadedPath(void* handle, const std::string& opened) {
  std::error_code ec;
  // A path with a '/' is made absolute and normalised. A bare name was found by the loader's
  // search, so its path comes from the link map, falling back to the name as given.
  if (opened.find('/') != std::string::npos) {
    const auto absolute = std::filesystem::absolute(opened, ec);
    if (!ec) return absolute.lexically_normal().string();
  }
  link_map* map = nullptr;
  if (::dlinfo(handle, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name)
    return map->l_name;
  return opened;
}

}  // namespace

HMODULE LoadLibraryA(LPCSTR fileName) {
  t_lastError.clear();
  if (!fileName || !*fileName) {
    t_lastError = "no library name";
    return nullptr;
  }
  std::string path = fileName;
  // Only a bare name is tried in the program folder; when a file of that name exists there, its
  // full path is opened instead.
  if (path.find('/') == std::string::npos) {
    const std::string local = win::GetProgramFolder() + "/" + path;
    if (::access(local.c_str(), F_OK) == 0) path = local;
  }
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) {
    const char* why = ::dlerror();
    t_lastError = why ? why : "cannot load " + path;
    return nullptr;
  }
  // The table is searched after dlopen: loading the same library again returns the same handle,
  // which only raises that entry's count.
  std::lock_guard<std::mutex> hold(TableLock());
  for (auto& entry : Table()) {
    if (entry.handle == handle) {
      ++entry.count;
      return ToModule(handle);
    }
  }
  Table().push_back(Loaded{handle, LoadedPath(handle, path), 1});
  return ToModule(handle);
}

BOOL FreeLibrary(HMODULE module) {
  if (!module) return FALSE;
  {
    std::lock_guard<std::mutex> hold(TableLock());
    auto& table = Table();
    auto it = table.begin();
    while (it != table.end() && it->handle != ToHandle(module)) ++it;
    if (it == table.end()) return FALSE;  // not ours, or freed more often than loaded
    // At zero the entry goes, so lookups by name no longer find it. dlclose is still called once
    // for every free, outside the lock.
    if (--it->count == 0) table.erase(it);
  }
  return ::dlclose(ToHandle(module)) == 0 ? TRUE : FALSE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name) {
  t_lastError.clear();
  if (!module || !name) {
    t_lastError = "no module or no symbol name";
    return nullptr;
  }
  ::dlerror();
  void* symbol = ::dlsym(ToHandle(module), name);
  if (!symbol) {
    const char* why = ::dlerror();
    t_lastError = why ? why : std::string("no symbol ") + name;
    return nullptr;
  }
  return reinterpret_cast<FARPROC>(symbol);
}

HMODULE GetModuleHandleA(LPCSTR name) {
  // Null means the program itself.
  if (!name) return ToModule(ProgramHandle());
  const std::string wanted = WithoutLibraryExtension(FileName(name));
  std::lock_guard<std::mutex> hold(TableLock());
  for (const auto& entry : Table()) {
    // The first entry whose file name matches, ignoring case and extension, wins; the load count
    // is not raised.
    if (WithoutLibraryExtension(FileName(entry.path)) == wanted) return ToModule(entry.handle);
  }
  return nullptr;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size) {
  if (!buffer || size == 0) return 0;
  const std::string path = win::GetModuleFileNameString(module);
  if (path.empty()) {
    buffer[0] = '\0';
    return 0;
  }
  // When the buffer is too small, size - 1 bytes and a terminator are written and size is
  // returned. For "/a/b" and size 4, the buffer gets "/a/" and 4 comes back.
  if (path.size() + 1 > size) {
    std::memcpy(buffer, path.data(), size - 1);
    buffer[size - 1] = '\0';
    return size;
  }
  std::memcpy(buffer, path.c_str(), path.size() + 1);
  return static_cast<DWORD>(path.size());
}

namespace win {

std::string LastModuleError() { return t_lastError; }

std::string GetModuleFileNameString(HMODULE module) {
  // The program is answered from /proc/self/exe, since it never goes through the table.
  if (!module || ToHandle(module) == ProgramHandle()) return ReadExePath();
  std::lock_guard<std::mutex> hold(TableLock());
  for (const auto& entry : Table())
    if (entry.handle == ToHandle(module)) return entry.path;
  return std::string();
}

std::string GetProgramFolder() {
  const std::string exe = ReadExePath();
  const std::size_t slash = exe.find_last_of('/');
  if (slash == std::string::npos) return std::string();
  // A program at the root gives "/"; "/usr/bin/app" gives "/usr/bin".
  return slash == 0 ? std::string("/") : exe.substr(0, slash);
}

}  // namespace win
