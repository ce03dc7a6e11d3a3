// 512 particles laid out on an animated superformula outline.
#pragma once

#include "ParticleEffect.h"

class CSuperShapeEffect : public CParticleEffect {
 public:
  static constexpr int kPoints = 512;

  CSuperShapeEffect();
  HRESULT Update(float elapsed) override;
  void Activate() override;
  // Point i of the outline at time t.
  static D3DXVECTOR3 OutlinePoint(int i, float t);

  float m_fT = 0.0f;
};
