/*
 * Owns the particle pool and the point-sprite vertex buffer. Allocate creates every particle up
 * front, effects borrow particles by their in-use mark through TakeFromPool and ReturnToPool, and
 * Draw writes the live ones into the buffer and draws them as one point list. The buffer lives in
 * the default pool, so it is rebuilt in RestoreDeviceObjects and dropped in
 * InvalidateDeviceObjects.
 */
#include "ParticleSystemBase.h"

#include "DX8PointSpriteVertex.h"
#include "Particle.h"
#include "ParticleEffect.h"

CParticleSystemBase::CParticleSystemBase() = default;

CParticleSystemBase::~CParticleSystemBase() {
  delete m_pVertex;
  // The pool owns every particle; effects only list them.
  for (int i = 0; i < m_iParticleCount; ++i) delete m_ppParticles[i];
  delete[] m_ppParticles;
  delete[] m_ppEffects;
}

CParticle* CParticleSystemBase::CreateParticle() { return new CParticle; }

int CParticleSystemBase::FillVertices(ParticlePointVertex*) { return 0; }

void CParticleSystemBase::Allocate(int particleCount, int effectSlots) {
  m_iParticleCount = particleCount > 0 ? particleCount : 0;
  m_ppParticles = new CParticle*[static_cast<std::size_t>(m_iParticleCount)];
  for (int i = 0; i < m_iParticleCount; ++i) m_ppParticles[i] = CreateParticle();
  m_iEffectSlots = effectSlots > 0 ? effectSlots : 0;
  // Zeroed so that AddEffect can find free slots.
  m_ppEffects = new CParticleEffect*[static_cast<std::size_t>(m_iEffectSlots)]();
}

HRESULT CParticleSystemBase::AddEffect(CParticleEffect* effect) {
  for (int i = 0; i < m_iEffectSlots; ++i)
    if (!m_ppEffects[i]) {
      m_ppEffects[i] = effect;
      effect->m_pSystem = this;
      return 0;
    }
  return E_FAIL;
}

CParticle* CParticleSystemBase::TakeFromPool() {
  for (int i = 0; i < m_iParticleCount; ++i)
    if (!m_ppParticles[i]->m_byInUse) {
      m_ppParticles[i]->m_byInUse = 1;
      return m_ppParticles[i];
    }
  return nullptr;
}

void CParticleSystemBase::ReturnToPool(CParticle* particle) {
  if (particle) particle->m_byInUse = 0;
}

void CParticleSystemBase::RunEffects(float elapsed) {
  for (int i = 0; i < m_iEffectSlots; ++i)
    if (m_ppEffects[i]) m_ppEffects[i]->Update(elapsed);
}

HRESULT CParticleSystemBase::RestoreDeviceObjects(IDirect3DDevice8* device) {
  // Replaces any buffer left from an earlier restore.
  delete m_pVertex;
  m_pVertex = new CDX8PointSpriteVertex;
  m_pVertex->SetD3DFVF(kVertexFVF);
  // 2000 particles give 40000 bytes, one 20-byte vertex each.
  return m_pVertex->CreateVertexBuffer(device, static_cast<DWORD>(m_iParticleCount) * sizeof(ParticlePointVertex),
                                       D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
}

HRESULT CParticleSystemBase::InvalidateDeviceObjects(IDirect3DDevice8*) {
  delete m_pVertex;
  m_pVertex = nullptr;
  return 0;
}

HRESULT CParticleSystemBase::Draw(IDirect3DDevice8* device) {
  if (!device || !m_pVertex) return E_FAIL;
  BYTE* data = nullptr;
  // Offsets of 0 and 0 lock the whole buffer.
  if (FAILED(m_pVertex->Lock(0, 0, &data, 0)) || !data) return E_FAIL;
  const int count = FillVertices(reinterpret_cast<ParticlePointVertex*>(data));
  // Unlocked before drawing from it.
  m_pVertex->Unlock();
  if (count == 0) return 0;
  device->SetPixelShader(0);
  device->SetStreamSource(0, m_pVertex->m_pVB, sizeof(ParticlePointVertex));
  // Point sprites are on only for this draw and are switched off again after it.
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, TRUE);
  device->SetVertexShader(m_dwShader);
  device->DrawPrimitive(D3DPT_POINTLIST, 0, static_cast<UINT>(count));
  device->SetRenderState(D3DRS_POINTSPRITEENABLE, FALSE);
  return 0;
}
