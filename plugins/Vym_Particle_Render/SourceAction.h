// Emits new particles at a rate, from a position and a velocity domain.
#pragma once

#include "ParticleAction.h"
#include "ParticleDomain.h"

class CSourceAction : public CParticleAction {
 public:
  CSourceAction();
  void Execute(CParticleEffect* effect, float elapsed) override;

  CParticleDomain m_PositionDomain;
  CParticleDomain m_VelocityDomain;
  float m_fSize = 500.0f;
  D3DXCOLOR m_StartColor{1.0f, 1.0f, 1.0f, 1.0f};
  D3DXCOLOR m_EndColor{0.0f, 0.0f, 0.0f, 0.0f};
  float m_fRate = 0.0f;  // particles per second
  float m_fLifeMean = 1.0f;
  float m_fLifeSpread = 0.0f;
  float m_fColorJitter = 0.0f;
};
