// 512 particles laid out on the live sound samples.
#pragma once

#include "ParticleEffect.h"

class CSoundWaveEffect : public CParticleEffect {
 public:
  static constexpr int kPoints = 512;

  CSoundWaveEffect();
  HRESULT Update(float elapsed) override;
  void Activate() override;
};
