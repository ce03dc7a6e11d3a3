// Resources embedded in each library or program, registered under the module's file name
// ("QelCore.dll", "SoftBlur_Mixer.dll", ...) when it is loaded, found by module, type and name.
#pragma once

#include <cstddef>
#include <string>

#include "win/types.h"

namespace win {

struct ResourceData {
  const void* data = nullptr;
  std::size_t size = 0;
  explicit operator bool() const { return data != nullptr; }
};

// Registered data must outlive the registration (the embedded arrays are static).
void RegisterResource(const char* module, const char* type, const char* name, const void* data,
                      std::size_t size);
void UnregisterModuleResources(const char* module);

// Module names compare without case (Windows does); type and name exactly, except that a
// numeric id may be given as its decimal text or as "#id".
ResourceData FindResourceData(const std::string& module, const std::string& type,
                              const std::string& name);
ResourceData FindResourceData(const std::string& module, const std::string& type, int id);

}  // namespace win
