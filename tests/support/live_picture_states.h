// What the layers that show the live picture share: stage 0 at a draw takes the picture clamped
// and linearly filtered, coloured by the diffuse colour, its alpha from the diffuse alone.
#pragma once

#include <gtest/gtest.h>

#include "layer_device.h"

namespace livepicturetest {

inline void ExpectPictureStage(const layertest::StateDevice::Snapshot& shot) {
  const struct {
    D3DTEXTURESTAGESTATETYPE type;
    DWORD value;
  } stage[] = {{D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP}, {D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP},
               {D3DTSS_MAGFILTER, D3DTEXF_LINEAR},   {D3DTSS_MINFILTER, D3DTEXF_LINEAR},
               {D3DTSS_MIPFILTER, D3DTEXF_LINEAR},   {D3DTSS_COLORARG1, D3DTA_TEXTURE},
               {D3DTSS_COLORARG2, D3DTA_DIFFUSE},    {D3DTSS_COLOROP, D3DTOP_MODULATE},
               {D3DTSS_ALPHAARG1, D3DTA_TEXTURE},    {D3DTSS_ALPHAARG2, D3DTA_DIFFUSE},
               {D3DTSS_ALPHAOP, D3DTOP_SELECTARG2}};
  for (const auto& s : stage) {
    const auto it = shot.stage.find({0, s.type});
    ASSERT_NE(it, shot.stage.end()) << s.type;
    EXPECT_EQ(it->second, s.value) << s.type;
  }
}

}  // namespace livepicturetest
