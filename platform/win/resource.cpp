/*
 * A process-wide registry maps a module, a resource type and a name to the data that module
 * registered. Registering, unregistering and finding all go through one map under one mutex.
 * Module names are lower-cased and names lose a leading '#', so lookups match however the caller
 * spells them. The registry is created on first use and never deleted.
 */
#include "win/resource.h"

#include <map>
#include <mutex>
#include <tuple>

#include "win/text.h"

namespace win {
namespace {

// A leading '#' is dropped only when something follows it, so "#12" and "12" share a key while a
// lone "#" stays "#".
std::string NormalName(const std::string& name) {
  if (name.size() > 1 && name[0] == '#') return name.substr(1);
  return name;
}

using Key = std::tuple<std::string, std::string, std::string>;

struct Registry {
  std::mutex lock;
  std::map<Key, ResourceData> items;
};

// Constructed on first use, so that registrars in other libraries may run in any order.
Registry& TheRegistry() {
  static Registry* registry = new Registry;
  return *registry;
}

}  // namespace

void RegisterResource(const char* module, const char* type, const char* name, const void* data,
                      std::size_t size) {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  // Registering the same key again replaces the entry; only the pointer and size are kept, not the
  // bytes.
  r.items[Key{LowerAscii(module), type, NormalName(name)}] = ResourceData{data, size};
}

void UnregisterModuleResources(const char* module) {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  const std::string m = LowerAscii(module);
  // erase returns the next entry, so the iterator advances by hand only when nothing was removed.
  for (auto it = r.items.begin(); it != r.items.end();) {
    if (std::get<0>(it->first) == m)
      it = r.items.erase(it);
    else
      ++it;
  }
}

ResourceData FindResourceData(const std::string& module, const std::string& type,
                              const std::string& name) {
  auto& r = TheRegistry();
  std::lock_guard<std::mutex> hold(r.lock);
  auto it = r.items.find(Key{LowerAscii(module), type, NormalName(name)});
  return it == r.items.end() ? ResourceData{} : it->second;
}

ResourceData FindResourceData(const std::string& module, const std::string& type, int id) {
  // Id 7 is looked up as "7", which also finds data registered under "#7".
  return FindResourceData(module, type, std::to_string(id));
}

}  // namespace win
