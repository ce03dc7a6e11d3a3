// The six entry points of a plug-in library, written once. A library instantiates them in one
// of its sources with its class, its display name and its icon id:
//
//   QEL_RENDER_PLUGIN_ENTRIES(CVym_GWheel_Render, "GWheel Render", 28000)
//   QEL_MIXER_PLUGIN_ENTRIES(CSoftBlur_Mixer, "SoftBlur Mixer", 2002)
//
// The build defines VELMORA_PLUGIN_MODULE, the library's file name under which its resources
// are registered ("Vym_GWheel_Render.dll").
#pragma once

#include "PlugInBitmap.h"
#include "QelMixerBase.h"
#include "QelPlugInEntry.h"
#include "QelRenderBase.h"

#ifndef VELMORA_PLUGIN_MODULE
#error "VELMORA_PLUGIN_MODULE must name the library's module file (set by velmora_add_plugin)"
#endif

#define QEL_PLUGIN_AUTHOR_CREDIT " By Velmora"

namespace qelplugin {

// The icon object of the library: loaded on the first call, kept until the library unloads.
// Null when the library holds no such bitmap.
inline CBitmap* LibraryIconBitmap(UINT id) {
  static CBitmap bitmap;
  static const bool loaded = bitmap.LoadBitmap(id, VELMORA_PLUGIN_MODULE) != FALSE;
  return loaded ? &bitmap : nullptr;
}

// A creation that fails (out of memory) gives no instance, which the plug-in manager reports,
// instead of an exception crossing the C entry point.
template <typename Base, typename Class>
Base* NewInstance() {
  try {
    return new Class;
  } catch (...) {
    return nullptr;
  }
}

}  // namespace qelplugin

#define QEL_PLUGIN_COMMON_ENTRIES(BASE, DISPLAY_NAME, ICON_ID)                                         \
  QEL_PLUGIN_ENTRY const char* AutherComment() { return DISPLAY_NAME QEL_PLUGIN_AUTHOR_CREDIT; }      \
  QEL_PLUGIN_ENTRY int Version() { return BASE::m_iVersionID; }                                        \
  QEL_PLUGIN_ENTRY HRESULT ConfirmDevice(D3DCAPS8*, DWORD, D3DFORMAT) { return 0; }                    \
  QEL_PLUGIN_ENTRY CBitmap* IconBitmap(int) { return qelplugin::LibraryIconBitmap(ICON_ID); }

#define QEL_RENDER_PLUGIN_ENTRIES(CLASS, DISPLAY_NAME, ICON_ID)                                        \
  QEL_PLUGIN_ENTRY CQelRenderBase* NewRender() { return qelplugin::NewInstance<CQelRenderBase, CLASS>(); } \
  QEL_PLUGIN_ENTRY void FreeRender(CQelRenderBase* instance) { delete instance; }                     \
  QEL_PLUGIN_COMMON_ENTRIES(CQelRenderBase, DISPLAY_NAME, ICON_ID)

#define QEL_MIXER_PLUGIN_ENTRIES(CLASS, DISPLAY_NAME, ICON_ID)                                         \
  QEL_PLUGIN_ENTRY CQelMixerBase* NewMixer() { return qelplugin::NewInstance<CQelMixerBase, CLASS>(); } \
  QEL_PLUGIN_ENTRY void FreeMixer(CQelMixerBase* instance) { delete instance; }                       \
  QEL_PLUGIN_COMMON_ENTRIES(CQelMixerBase, DISPLAY_NAME, ICON_ID)
