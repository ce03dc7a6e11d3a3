/*
 * Lays 512 particles on the sound samples: Activate takes and starts them once, and Update places
 * each one directly instead of running the actions.
 */
#include "SoundWaveEffect.h"

#include "MoveAction.h"
#include "Particle.h"
#include "ParticleSystem.h"

CSoundWaveEffect::CSoundWaveEffect() {
  SetActionCount(1);
  AddAction(new CMoveAction);  // never run: the samples place the particles
}

void CSoundWaveEffect::Activate() {
  if (!m_byActive) return;
  for (int i = 0; i < kPoints; ++i) {
    CParticle* p = TakeSlot(i);
    if (!p) continue;
    // A life of 9999 s keeps them alive, since MoveAction never runs on them.
    p->SetLife(9999.0f);
    p->m_CurrentColor = m_Color * 0.2f;
    p->Start();
  }
}

HRESULT CSoundWaveEffect::Update(float) {
  if (!m_byActive) return 0;
  const auto* system = static_cast<const CParticleSystem*>(m_pSystem);
  const short* samples = system ? system->m_pSampleBuffer : nullptr;
  const float level = system ? system->m_fSoundLevel : 0.0f;
  for (int i = 0; i < kPoints && i < m_iCapacity; ++i) {
    CParticle* p = m_ppParticles[i];
    if (!p) continue;
    const float sample = samples ? static_cast<float>(samples[i]) : 0.0f;
    p->m_vCurrentPosition =
        D3DXVECTOR3((static_cast<float>(i) / 512.0f - 0.5f) * 22.0f, sample / 7120.0f + 15.0f, 0.0f);
    // Level 0 gives size 50, and level 1 gives 500.
    p->m_fCurrentSize = 50.0f + 450.0f * level;
    p->m_CurrentColor = m_Color * 0.2f;
  }
  return 0;
}
