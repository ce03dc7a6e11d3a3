// An emitter that traces the butterfly curve.
#pragma once

#include "ParticleEffect.h"

class CButterflyEffect : public CParticleEffect {
 public:
  CButterflyEffect();
  HRESULT Update(float elapsed) override;
  static D3DXVECTOR3 CurvePoint(float t);

  float m_fT = 0.0f;
};
