// Slows the effect's live particles whose speed lies within a band.
#pragma once

#include "ParticleAction.h"
#include "d3dx/d3dx8math.h"

class CDampingAction : public CParticleAction {
 public:
  explicit CDampingAction(const D3DXVECTOR3& damping, float lowSqr = 0.0f, float highSqr = 1e32f);
  void Execute(CParticleEffect* effect, float elapsed) override;

  D3DXVECTOR3 m_vDamping;
  float m_fLowSqr;
  float m_fHighSqr;
};
