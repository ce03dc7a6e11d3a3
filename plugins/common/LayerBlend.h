// The blend operation a layer's "合成" choice names: the list runs in Direct3D's own order from
// ADD; an index beyond it (a damaged record) adds.
#pragma once

#include "Qel_EnumValue.h"
#include "d3d8/d3d8.h"

inline DWORD LayerBlendOperation(BYTE index) {
  return index < 5 ? static_cast<DWORD>(index) + D3DBLENDOP_ADD : static_cast<DWORD>(D3DBLENDOP_ADD);
}

// A device without blend operations draws every choice as an add: the choice is offered no more.
inline void DisableBlendChoiceWithoutBlendOp(IDirect3DDevice8* device, CQel_EnumValue* blend) {
  D3DCAPS8 caps{};
  if (device && blend && SUCCEEDED(device->GetDeviceCaps(&caps)) && !(caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP))
    blend->SetAvailable(false);
}
