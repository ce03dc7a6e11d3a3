// An emitter that traces the chrysanthemum curve, slowly.
#pragma once

#include "ParticleEffect.h"

class CChrysanthemumEffect : public CParticleEffect {
 public:
  CChrysanthemumEffect();
  HRESULT Update(float elapsed) override;
  static D3DXVECTOR3 CurvePoint(float t);

  float m_fT = 0.0f;
};
