// An emitter that walks along a strange attractor, one step a frame.
#pragma once

#include "ParticleEffect.h"

class CAttractorEffect : public CParticleEffect {
 public:
  CAttractorEffect();
  HRESULT Update(float elapsed) override;

  float m_fX = -1.0f;
  float m_fY = 1.0f;
  float m_fZ = 1.0f;
};
