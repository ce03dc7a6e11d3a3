// The texture a layer's texture slot names this frame, looked up afresh every frame so that a
// texture loaded again into the slot is never drawn after the old one is freed.
#pragma once

#include "d3d8/d3d8.h"

class CQelRenderBase;
class CQel_PlugInCommValue;

// Null without an engine, a texture manager or a slot value, or for an empty slot.
IDirect3DTexture8* QuerySlotTexture(const CQelRenderBase* layer, const CQel_PlugInCommValue* slot, int pos);
