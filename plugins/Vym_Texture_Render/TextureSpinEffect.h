// The spin motion of the texture layer: five copies of the image turning about their own random
// axes at a speed set by the tempo.
#pragma once

#include "TextureEffect.h"

class CTextureSpinEffect : public CTextureEffect {
 public:
  static constexpr int kCopies = 5;

  // Draws the axes of pos 0, then of pos 1, from the process generator.
  CTextureSpinEffect();
  ~CTextureSpinEffect() override;
  LONG Render(int pos, IDirect3DDevice8* device, const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection,
              float time, float elapsed) override;
  // Both pos start their spin again, whichever asked.
  void Reset(int pos) override;

  D3DXVECTOR3 m_vAxis[2][kCopies];
  float m_fAngle[2] = {0.0f, 0.0f};  // radians
};
