/*
 * An action that scales each live particle's velocity, axis by axis, by a factor worked out from
 * the frame time.
 */
#include "DampingAction.h"

#include "Particle.h"
#include "ParticleEffect.h"

CDampingAction::CDampingAction(const D3DXVECTOR3& damping, float lowSqr, float highSqr)
    : m_vDamping(damping), m_fLowSqr(lowSqr), m_fHighSqr(highSqr) {}

void CDampingAction::Execute(CParticleEffect* effect, float elapsed) {
  // A damping of 0.9 over 0.1 s gives a scale of 0.99 on that axis; a damping of 1 leaves the axis
  // unchanged.
  const D3DXVECTOR3 scale(1.0f - (1.0f - m_vDamping.x) * elapsed, 1.0f - (1.0f - m_vDamping.y) * elapsed,
                          1.0f - (1.0f - m_vDamping.z) * elapsed);
  for (int i = 0; i < effect->m_iCapacity; ++i) {
    CParticle* p = effect->m_ppParticles[i];
    if (!p || !p->IsAlive()) continue;
    const D3DXVECTOR3& v = p->m_vVelocity;
    const float speedSqr = v.x * v.x + v.y * v.y + v.z * v.z;
    // The bounds compare squared speeds and are inclusive: a speed squared equal to either bound
    // is still damped.
    if (speedSqr < m_fLowSqr || speedSqr > m_fHighSqr) continue;
    p->m_vVelocity = D3DXVECTOR3(v.x * scale.x, v.y * scale.y, v.z * scale.z);
  }
}
