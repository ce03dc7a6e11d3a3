#include "QelPlugInName.h"

// The plug-in objects belong to the plug-in manager library; while it is not part of the build
// the detail line stays empty.
#if __has_include("QelRenderPlugInBase.h") && __has_include("QelMixerPlugInBase.h")
#include "QelMixerPlugInBase.h"
#include "QelRenderPlugInBase.h"

const char* QelPlugInName(const CQelRenderPlugInBase* plugIn) {
  const char* name = plugIn ? plugIn->GetPlugInName() : nullptr;
  return name ? name : "";
}
const char* QelPlugInName(const CQelMixerPlugInBase* plugIn) {
  const char* name = plugIn ? plugIn->GetPlugInName() : nullptr;
  return name ? name : "";
}
#else
const char* QelPlugInName(const CQelRenderPlugInBase*) { return ""; }
const char* QelPlugInName(const CQelMixerPlugInBase*) { return ""; }
#endif
