/*
 * Checks the module emulation over shared libraries. LoadLibraryA loads the test library and
 * GetProcAddress resolves its exports. GetModuleHandleA finds a loaded module by file name without
 * case, takes a ".dll" ending for the library's own one, and ignores a Windows folder part. Loads
 * are counted so that only the last FreeLibrary unloads, and ModuleHolder frees exactly once
 * however it is moved. Failures leave readable text in LastModuleError.
 */
#include "win/module.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

namespace {

using IntFn = int (*)();
// The path to the test library comes from the build as VELMORA_TEST_MODULE_PATH.
const std::string kModulePath = VELMORA_TEST_MODULE_PATH;

TEST(Module, LoadResolveFindAndFree) {
  const HMODULE h = LoadLibraryA(kModulePath.c_str());
  ASSERT_NE(h, nullptr) << win::LastModuleError();
  auto answer = reinterpret_cast<IntFn>(GetProcAddress(h, "WinTestAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);

  EXPECT_EQ(GetProcAddress(h, "NoSuchExport"), nullptr);
  EXPECT_FALSE(win::LastModuleError().empty());

  // found again by file name without case, a ".dll" name included, with or without a folder
  EXPECT_EQ(GetModuleHandleA("wintestmodule.SO"), h);
  EXPECT_EQ(GetModuleHandleA("WinTestModule.dll"), h);
  EXPECT_EQ(GetModuleHandleA("DLLs\\WINTESTMODULE.DLL"), h);
  EXPECT_EQ(GetModuleHandleA("Other.dll"), nullptr);

  char path[4096];
  const DWORD n = GetModuleFileNameA(h, path, sizeof path);
  // The return value is the path length without the terminating null.
  EXPECT_EQ(n, std::strlen(path));
  EXPECT_EQ(std::filesystem::path(path), std::filesystem::canonical(kModulePath));

  EXPECT_TRUE(FreeLibrary(h));
  EXPECT_EQ(GetModuleHandleA("WinTestModule.so"), nullptr);
  // The one load is already freed, so this extra free fails.
  EXPECT_FALSE(FreeLibrary(h));  // freed more often than loaded
}

TEST(Module, EveryLoadCountsAndTheLastFreeUnloads) {
  const HMODULE a = LoadLibraryA(kModulePath.c_str());
  const HMODULE b = LoadLibraryA(kModulePath.c_str());
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(a, b);
  auto count = reinterpret_cast<IntFn>(GetProcAddress(a, "WinTestCount"));
  // WinTestCount counts its own calls in the library's data, starting from 1.
  EXPECT_EQ(count(), 1);
  EXPECT_EQ(count(), 2);
  EXPECT_TRUE(FreeLibrary(a));
  EXPECT_EQ(GetModuleHandleA("WinTestModule.so"), b);  // one load left
  EXPECT_TRUE(FreeLibrary(b));

  // loaded afresh, its data starts over
  win::ModuleHolder again(kModulePath);
  ASSERT_TRUE(again);
  // Two loads and two frees unloaded the library fully, so its counter starts over at 1.
  EXPECT_EQ(again.GetProc<IntFn>("WinTestCount")(), 1);
}

TEST(Module, BareNameIsFoundInTheProgramFolder) {
  // the test program and the library share a folder, which is not where dlopen looks
  win::ModuleHolder lib("WinTestModule.so");
  ASSERT_TRUE(lib) << win::LastModuleError();
  EXPECT_EQ(lib.GetProc<IntFn>("WinTestAnswer")(), 42);
}

TEST(Module, HolderFreesOnceWhenMovedAndDestroyed) {
  {
    win::ModuleHolder first(kModulePath);
    ASSERT_TRUE(first);
    win::ModuleHolder second(std::move(first));
    // The moved-from holder is empty and tests false, so only the moved-to holder will free.
    EXPECT_FALSE(first);
    EXPECT_EQ(GetModuleHandleA("WinTestModule.so"), second.Get());
    win::ModuleHolder third;
    // Move assignment into an empty holder leaves only third owning the load. Its destruction is
    // the single free that unloads the module at the end of the block.
    third = std::move(second);
    EXPECT_EQ(GetModuleHandleA("WinTestModule.so"), third.Get());
  }
  EXPECT_EQ(GetModuleHandleA("WinTestModule.so"), nullptr);
}

TEST(Module, MissingLibrarySaysWhy) {
  EXPECT_EQ(LoadLibraryA("/nonexistent/NoSuch.so"), nullptr);
  EXPECT_NE(win::LastModuleError().find("NoSuch"), std::string::npos);
  // A null name is refused rather than loading anything.
  EXPECT_EQ(LoadLibraryA(nullptr), nullptr);
  EXPECT_EQ(GetProcAddress(nullptr, "x"), nullptr);
}

TEST(Module, ProgramFileNameAndFolder) {
  const auto exe = std::filesystem::canonical("/proc/self/exe");
  char path[4096];
  const DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  EXPECT_EQ(n, exe.string().size());
  EXPECT_EQ(std::string(path), exe.string());
  EXPECT_EQ(win::GetProgramFolder(), exe.parent_path().string());
  EXPECT_NE(GetModuleHandleA(nullptr), nullptr);

  // too small: cut and terminated, and the buffer size returned, as Windows does
  char small[8];
  EXPECT_EQ(GetModuleFileNameA(nullptr, small, sizeof small), 8u);
  // The 8-byte buffer holds the first 7 characters and the terminator.
  EXPECT_EQ(std::string(small), exe.string().substr(0, 7));
}

}  // namespace
