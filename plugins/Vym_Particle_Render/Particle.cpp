/*
 * Handles one particle's lifecycle; SetLife must come before SetColors and SetSize, because they
 * divide by the life to get per-second rates.
 */
#include "Particle.h"

#include <algorithm>

CParticle::CParticle() = default;
CParticle::~CParticle() = default;

void CParticle::OnKill() {}

void CParticle::Kill() {
  // A negative age is the dead mark that IsAlive reads.
  m_fAge = -1.0f;
  OnKill();
}

void CParticle::SetLife(float life) { m_fLife = std::max(life, 0.001f); }

void CParticle::SetColors(const D3DXCOLOR& start, const D3DXCOLOR& end) {
  m_StartColor = start;
  m_ColorRate = (end - start) / m_fLife;
}

void CParticle::SetSize(float start, float end) {
  m_fStartSize = start;
  m_fSizeRate = (end - start) / m_fLife;
}
