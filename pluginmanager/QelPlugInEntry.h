// The entry points every plug-in library exports under plain C names, and their types as the
// plug-in manager binds them. A render library exports NewRender and FreeRender, a mixer library
// NewMixer and FreeMixer; both kinds export AutherComment, Version, ConfirmDevice and IconBitmap.
#pragma once

#include "d3d8/d3d8caps.h"
#include "d3d8/d3d8types.h"
#include "win/types.h"

class CQelRenderBase;
class CQelMixerBase;
class CBitmap;

// Marks an entry point of a plug-in library: C linkage, visible from the library.
#define QEL_PLUGIN_ENTRY extern "C" __attribute__((visibility("default")))

extern "C" {
using QEL_NEWRENDER = CQelRenderBase* (*)();
using QEL_FREERENDER = void (*)(CQelRenderBase* instance);
using QEL_NEWMIXER = CQelMixerBase* (*)();
using QEL_FREEMIXER = void (*)(CQelMixerBase* instance);
using QEL_AUTHERCOMMENT = const char* (*)();
using QEL_VERSION = int (*)();
// 0 accepts the device; anything else rejects it.
using QEL_CONFIRMDEVICE = HRESULT (*)(D3DCAPS8* caps, DWORD behavior, D3DFORMAT backBufferFormat);
// The library's own icon bitmap object, loaded on the first call; lives until the library goes.
using QEL_ICONBITMAP = CBitmap* (*)(int reserved);
}

namespace qelplugin {
// The interface version the plug-ins of this program report through Version.
constexpr int kInterfaceVersion = 1;
}  // namespace qelplugin
