// Shared ground of the plug-in tests: the libraries built into the program folder's DLLs/ and
// their entry points, bound the way the plug-in manager binds them.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "QelPlugInEntry.h"
#include "win/module.h"

namespace plugintest {

// The plug-in libraries this build makes, by name.
inline std::vector<std::string> BuiltPlugIns() {
  std::vector<std::string> names;
  std::stringstream list(VELMORA_PLUGIN_LIST);
  for (std::string name; std::getline(list, name, ',');)
    if (!name.empty()) names.push_back(name);
  return names;
}

inline std::string PlugInPath(const std::string& name) {
  return std::string(VELMORA_PROGRAM_DIR) + "/DLLs/" + name + ".so";
}

// One load of a plug-in library with its entry points.
struct PlugInLibrary {
  explicit PlugInLibrary(const std::string& name) : module(PlugInPath(name)) {
    newRender = module.GetProc<QEL_NEWRENDER>("NewRender");
    freeRender = module.GetProc<QEL_FREERENDER>("FreeRender");
    newMixer = module.GetProc<QEL_NEWMIXER>("NewMixer");
    freeMixer = module.GetProc<QEL_FREEMIXER>("FreeMixer");
    autherComment = module.GetProc<QEL_AUTHERCOMMENT>("AutherComment");
    version = module.GetProc<QEL_VERSION>("Version");
    confirmDevice = module.GetProc<QEL_CONFIRMDEVICE>("ConfirmDevice");
    iconBitmap = module.GetProc<QEL_ICONBITMAP>("IconBitmap");
  }
  bool IsMixer() const { return newMixer != nullptr; }

  win::ModuleHolder module;
  QEL_NEWRENDER newRender = nullptr;
  QEL_FREERENDER freeRender = nullptr;
  QEL_NEWMIXER newMixer = nullptr;
  QEL_FREEMIXER freeMixer = nullptr;
  QEL_AUTHERCOMMENT autherComment = nullptr;
  QEL_VERSION version = nullptr;
  QEL_CONFIRMDEVICE confirmDevice = nullptr;
  QEL_ICONBITMAP iconBitmap = nullptr;
};

}  // namespace plugintest
