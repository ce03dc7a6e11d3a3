/*
 * Base of every motion: the effect owns its actions and a fixed list of pointers into the system's
 * pool. RunActions executes the actions in slot order; a source action calls AddParticle, which
 * reuses a dead listed particle or fills an empty slot from the pool. Particles are never deleted
 * here; destruction, SetCapacity and Reset only hand them back to the pool.
 */
#include "ParticleEffect.h"

#include "Particle.h"
#include "ParticleAction.h"
#include "ParticleSystemBase.h"
#include "SourceAction.h"

CParticleEffect::CParticleEffect() = default;

// Actions are owned and deleted; listed particles belong to the pool and are only handed back.
CParticleEffect::~CParticleEffect() {
  for (int i = 0; i < m_iActionCount; ++i) delete m_ppActions[i];
  delete[] m_ppActions;
  if (m_pSystem)
    for (int i = 0; i < m_iCapacity; ++i)
      if (m_ppParticles[i]) m_pSystem->ReturnToPool(m_ppParticles[i]);
  delete[] m_ppParticles;
}

HRESULT CParticleEffect::Update(float elapsed) { return m_byActive ? RunActions(elapsed) : 0; }

HRESULT CParticleEffect::RunActions(float elapsed) {
  // Stops at the first empty slot, so any actions after a gap never run.
  for (int i = 0; i < m_iActionCount && m_ppActions[i]; ++i) m_ppActions[i]->Execute(this, elapsed);
  return 0;
}

void CParticleEffect::Reset() {
  for (int i = 0; i < m_iCapacity; ++i) {
    CParticle* particle = m_ppParticles[i];
    if (!particle) continue;
    particle->Kill();
    if (m_pSystem) m_pSystem->ReturnToPool(particle);
  }
}

void CParticleEffect::Activate() {}

void CParticleEffect::SetCapacity(int capacity) {
  if (m_pSystem)
    for (int i = 0; i < m_iCapacity; ++i)
      if (m_ppParticles[i]) m_pSystem->ReturnToPool(m_ppParticles[i]);
  delete[] m_ppParticles;
  // A negative capacity becomes 0, which gives an empty list, and GetFreeParticle then always
  // returns null.
  m_iCapacity = capacity > 0 ? capacity : 0;
  m_ppParticles = new CParticle*[static_cast<std::size_t>(m_iCapacity)]();
}

void CParticleEffect::SetActionCount(int count) {
  // Deletes the earlier actions, so this call belongs before AddAction and AddSource.
  for (int i = 0; i < m_iActionCount; ++i) delete m_ppActions[i];
  delete[] m_ppActions;
  m_iActionCount = count > 0 ? count : 0;
  m_ppActions = new CParticleAction*[static_cast<std::size_t>(m_iActionCount)]();
}

HRESULT CParticleEffect::AddAction(CParticleAction* action) {
  for (int i = 0; i < m_iActionCount; ++i)
    if (!m_ppActions[i]) {
      m_ppActions[i] = action;
      return 0;
    }
  // On E_FAIL the caller still owns the action.
  return E_FAIL;
}

CParticle* CParticleEffect::GetFreeParticle() {
  // listed particles fill the slots from the front: a dead one, else the first empty slot
  for (int i = 0; i < m_iCapacity; ++i)
    if (!m_ppParticles[i] || !m_ppParticles[i]->IsAlive()) return TakeSlot(i);
  return nullptr;
}

CParticle* CParticleEffect::TakeSlot(int slot) {
  if (slot < 0 || slot >= m_iCapacity) return nullptr;
  if (CParticle* listed = m_ppParticles[slot]) {
    // Re-marked because Reset clears the mark while the pointer stays in this slot.
    listed->m_byInUse = 1;  // listed here, whatever a reset told the pool
    return listed;
  }
  CParticle* particle = m_pSystem ? m_pSystem->TakeFromPool() : nullptr;
  // With no system or no free pool particle, the slot stays empty.
  if (!particle) return nullptr;
  particle->m_pOwner = this;
  m_ppParticles[slot] = particle;
  return particle;
}

CParticle* CParticleEffect::AddParticle(const D3DXVECTOR3& position, float startSize, float endSize,
                                        const D3DXVECTOR3& velocity, const D3DXCOLOR& startColor,
                                        const D3DXCOLOR& endColor, float life) {
  CParticle* particle = GetFreeParticle();
  if (!particle) return nullptr;
  // Life comes first because SetColors and SetSize divide by it.
  particle->SetLife(life);
  particle->SetColors(startColor, endColor);
  particle->m_vPosition = position;
  particle->SetSize(startSize, endSize);
  particle->m_vVelocity = velocity;
  // Age 0 makes it alive for the actions that run after the source.
  particle->Start();
  return particle;
}

CSourceAction* CParticleEffect::AddSource(const CParticleDomain& velocity, float rate, float lifeMean,
                                          float lifeSpread) {
  auto* source = new CSourceAction;
  source->m_VelocityDomain = velocity;
  source->m_fRate = rate;
  source->m_fLifeMean = lifeMean;
  source->m_fLifeSpread = lifeSpread;
  // With no free action slot, the source is deleted, null is returned and m_pSource is left as it
  // was.
  if (FAILED(AddAction(source))) {
    delete source;
    return nullptr;
  }
  m_pSource = source;
  return source;
}

HRESULT CParticleEffect::EmitFrom(const D3DXVECTOR3& point, float elapsed) {
  if (m_pSource) m_pSource->m_PositionDomain = CParticleDomain(CParticleDomain::kPoint, point.x, point.y, point.z);
  return RunActions(elapsed);
}
