/*
 * Advances each live particle of an effect by one frame; age, position, colour and size all follow
 * from the start values and the per-second rates.
 */
#include "MoveAction.h"

#include "Particle.h"
#include "ParticleEffect.h"

void CMoveAction::Execute(CParticleEffect* effect, float elapsed) {
  for (int i = 0; i < effect->m_iCapacity; ++i) {
    CParticle* p = effect->m_ppParticles[i];
    if (!p || !p->IsAlive()) continue;
    // With life 2, age 1.9 and elapsed 0.2, the particle is killed rather than moved.
    if (p->m_fAge + elapsed >= p->m_fLife) {
      p->Kill();  // stays listed and in use: the effect reuses it
      continue;
    }
    p->m_fAge += elapsed;
    p->m_vPosition += p->m_vVelocity * elapsed;
    p->m_vCurrentPosition = p->m_vPosition;
    p->m_CurrentColor = p->m_StartColor + p->m_ColorRate * p->m_fAge;
    p->m_fCurrentSize = p->m_fStartSize + p->m_fSizeRate * p->m_fAge;
  }
}
