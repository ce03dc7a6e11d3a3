/*
 * Adds to each live particle's velocity a pull towards a fixed centre, scaled by the frame time.
 */
#include "OrbitPointAction.h"

#include <cmath>

#include "Particle.h"
#include "ParticleEffect.h"

COrbitPointAction::COrbitPointAction(const D3DXVECTOR3& centre, float magnitude, float epsilon, float maxRadius)
    : m_vCentre(centre), m_fMagnitude(magnitude), m_fEpsilon(epsilon), m_fMaxRadius(maxRadius) {}

void COrbitPointAction::Execute(CParticleEffect* effect, float elapsed) {
  const float k = m_fMagnitude * elapsed;
  const float maxRadiusSqr = m_fMaxRadius * m_fMaxRadius;
  for (int i = 0; i < effect->m_iCapacity; ++i) {
    CParticle* p = effect->m_ppParticles[i];
    if (!p || !p->IsAlive()) continue;
    const D3DXVECTOR3 d = m_vCentre - p->m_vPosition;
    const float r2 = d.x * d.x + d.y * d.y + d.z * d.z;
    // A max radius of 1e8 or more makes its square reach 1e16, which disables the cut-off.
    if (maxRadiusSqr < 1e16f && r2 >= maxRadiusSqr) continue;
    // The pull is d·k/(r + r² + ε); at r 1 and ε 0.1 it adds d·k/2.1.
    p->m_vVelocity += d * (k / (std::sqrt(r2) + r2 + m_fEpsilon));
  }
}
