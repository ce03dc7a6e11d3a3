// Sprays particles from the mouse point while the operator drags in the output window.
#pragma once

#include "ParticleEffect.h"

class CMouseEffect : public CParticleEffect {
 public:
  CMouseEffect();
  HRESULT Update(float elapsed) override;

  float m_fPrevX = 0.0f;
  float m_fPrevY = 0.0f;
};
