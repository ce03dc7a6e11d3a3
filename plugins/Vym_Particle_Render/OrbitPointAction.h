// Pulls the effect's live particles towards a point, less the farther they are.
#pragma once

#include "ParticleAction.h"
#include "d3dx/d3dx8math.h"

class COrbitPointAction : public CParticleAction {
 public:
  COrbitPointAction(const D3DXVECTOR3& centre, float magnitude, float epsilon, float maxRadius);
  void Execute(CParticleEffect* effect, float elapsed) override;

  D3DXVECTOR3 m_vCentre;
  float m_fMagnitude;
  float m_fEpsilon;
  float m_fMaxRadius;
};
