/*
 * An emitter whose source point moves one fixed step of three coupled equations per Update, at
 * most once a frame, emitting from where it stood before the step.
 */
#include "AttractorEffect.h"

#include "MoveAction.h"
#include "ParticleDomain.h"

CAttractorEffect::CAttractorEffect() {
  SetActionCount(2);
  AddSource(CParticleDomain(CParticleDomain::kPoint), 100.0f, 15.0f, 5.0f);
  AddAction(new CMoveAction);
}

HRESULT CAttractorEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  // Emission uses the point before this step.
  const D3DXVECTOR3 from(m_fX, m_fY, m_fZ);
  const float x = m_fX, y = m_fY, z = m_fZ;
  // The step size does not depend on elapsed. From (−1, 1, 1) one step gives about (−0.8, 0.72,
  // 0.963).
  m_fX = x + (y - x) * 0.1f;
  m_fY = y + ((28.0f - z) * x - y) * 0.01f;
  m_fZ = z + (x * y - 8.0f / 3.0f * z) * 0.01f;
  return EmitFrom(from, elapsed);
}
