/*
 * Keeps a running time and a level per pos, with pos taken modulo two: Reset zeroes both,
 * FrameMove adds elapsed to the time and drains the level, and the other steps do nothing.
 */
#include "ParticleEffectBase.h"

CParticleEffectBase::CParticleEffectBase() = default;
CParticleEffectBase::~CParticleEffectBase() = default;

void CParticleEffectBase::Reset(int pos) {
  m_fTime[pos & 1] = 0.0f;
  m_fLevel[pos & 1] = 0.0f;
}

HRESULT CParticleEffectBase::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  m_fTime[pos] += elapsed;
  // Clamped at zero: a level of 0.3 with elapsed 0.5 gives 0, not -0.2.
  m_fLevel[pos] = m_fLevel[pos] > elapsed ? m_fLevel[pos] - elapsed : 0.0f;
  return 0;
}

HRESULT CParticleEffectBase::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CParticleEffectBase::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CParticleEffectBase::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }
