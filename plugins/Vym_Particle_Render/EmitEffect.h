// A fountain whose emitter bounces inside a box; its particles circle two attracting points.
#pragma once

#include "ParticleEffect.h"

class CEmitEffect : public CParticleEffect {
 public:
  CEmitEffect();
  HRESULT Update(float elapsed) override;

  D3DXVECTOR3 m_vEmitter{-4.0f, 15.0f, -2.4f};
  D3DXVECTOR3 m_vEmitterVelocity{6.0f, 5.6f, 8.7f};
};
