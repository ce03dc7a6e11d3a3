// A texture the layer tests give their layers: 64 x 64 squares of white and half grey, so that
// a scroll, a sway or a turn shows in the picture.
#pragma once

#include <gtest/gtest.h>

#include "QelTextureManager.h"
#include "d3d8/d3d8.h"

namespace layertest {

// Made on the device and registered in the texture slot, which takes its reference.
inline void RegisterStripes(IDirect3DDevice8* device, CQelTextureManager* textures, int slot) {
  IDirect3DTexture8* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(64, 64, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture), D3D_OK);
  D3DLOCKED_RECT rect{};
  ASSERT_EQ(texture->LockRect(0, &rect, nullptr, 0), D3D_OK);
  for (int y = 0; y < 64; ++y) {
    auto* row = reinterpret_cast<DWORD*>(static_cast<BYTE*>(rect.pBits) + y * rect.Pitch);
    for (int x = 0; x < 64; ++x) row[x] = ((x / 8 + y / 8) % 2) ? 0xFFFFFFFF : 0xFF808080;
  }
  texture->UnlockRect(0);
  ASSERT_EQ(textures->RegisterTexture(slot, D3DPOOL_MANAGED, texture), 0);
}

}  // namespace layertest
