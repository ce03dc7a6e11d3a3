/*
 * Builds the seven motions on one shared pool and keeps one of them active. SetType deactivates
 * and resets every effect before activating the chosen one; Update sets the current motion's
 * camera, steps every effect and passes the operator's colour on; FillVertices turns each live
 * pool particle into a point vertex.
 */
#include "ParticleSystem.h"

#include <cmath>

#include "AttractorEffect.h"
#include "ButterflyEffect.h"
#include "ChrysanthemumEffect.h"
#include "DX8Shader.h"
#include "EmitEffect.h"
#include "MouseEffect.h"
#include "Particle.h"
#include "SoundWaveEffect.h"
#include "SourceAction.h"
#include "SuperShapeEffect.h"

namespace {
constexpr float kPi = 3.14159265358979f;
// List sizes in table order; the last two match the 512 points those effects lay out.
const int kCapacity[CParticleSystem::kTypeCount] = {2000, 2000, 2000, 2000, 2000, 512, 512};
}  // namespace

CParticleSystem::CParticleSystem() {
  // One effect slot per motion, so each AddEffect below finds a free slot.
  Allocate(kParticleCount, kTypeCount);
  m_pEffectTable[0] = new CMouseEffect;
  m_pEffectTable[1] = new CEmitEffect;
  m_pEffectTable[2] = new CAttractorEffect;
  m_pEffectTable[3] = new CButterflyEffect;
  m_pEffectTable[4] = new CChrysanthemumEffect;
  m_pEffectTable[5] = new CSuperShapeEffect;
  m_pEffectTable[6] = new CSoundWaveEffect;
  for (int i = 0; i < kTypeCount; ++i) {
    // Capacity is set while m_pSystem is still null; AddEffect then links the effect to this pool.
    m_pEffectTable[i]->SetCapacity(kCapacity[i]);
    AddEffect(m_pEffectTable[i]);
  }
  D3DXMatrixPerspectiveFovLH(&m_matProjection, kPi / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matWorld);
  SetType(0);
}

CParticleSystem::~CParticleSystem() {
  // Effects are deleted while the pool still exists; their destructors return their particles to
  // it before the base destructor frees it.
  for (CParticleEffect*& effect : m_pEffectTable) {
    delete effect;
    effect = nullptr;
  }
  for (int i = 0; i < m_iEffectSlots; ++i) m_ppEffects[i] = nullptr;
}

void CParticleSystem::SetType(int type) {
  if (type < 0 || type >= kTypeCount) return;
  m_iType = type;
  // The flag is cleared before Activate, so the sound wave's and super shape's Activate return at
  // once; Reset then kills each effect's particles.
  for (CParticleEffect* effect : m_pEffectTable) {
    effect->m_byActive = 0;
    effect->Activate();
    effect->Reset();
  }
  // Activated after all the resets, so the particles its Activate takes stay alive.
  m_pEffectTable[type]->m_byActive = 1;
  m_pEffectTable[type]->Activate();
}

void CParticleSystem::Camera(int type, float t, D3DXMATRIXA16& world, D3DXVECTOR3& eye, D3DXVECTOR3& lookAt) {
  eye = D3DXVECTOR3(0.0f, 8.1f, -30.0f);
  lookAt = D3DXVECTOR3(0.0f, 15.0f, 0.0f);
  D3DXMatrixIdentity(&world);
  switch (type) {
    case 1:
      D3DXMatrixRotationY(&world, t);
      break;
    case 2:
      D3DXMatrixRotationY(&world, t);
      eye = D3DXVECTOR3(-50.0f * std::cos(0.65f * t), 15.0f * std::sin(0.5f * t), -80.0f * std::sin(0.5f * t));
      lookAt = D3DXVECTOR3(0.0f, 10.0f * std::cos(0.83f * t), 0.0f);
      break;
    case 3:
    case 4:
      D3DXMatrixRotationX(&world, 0.1f * t);
      eye = D3DXVECTOR3(-50.0f * std::cos(0.65f * t), 15.0f * std::sin(0.5f * t), -80.0f * std::sin(0.5f * t));
      lookAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
    case 5:
      D3DXMatrixRotationX(&world, 0.1f * t);
      eye = D3DXVECTOR3(-10.0f * std::cos(0.65f * t), 5.0f * std::sin(0.5f * t), -30.0f * std::sin(0.3f * t));
      lookAt = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      break;
    default:  // 0 and 6: the default camera, no rotation
      break;
  }
}

void CParticleSystem::Update(IDirect3DDevice8* device, float time, float elapsed) {
  D3DXVECTOR3 eye, lookAt;
  Camera(m_iType, time, m_matWorld, eye, lookAt);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &lookAt, &up);
  if (device) CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, m_matWorld, m_matView, m_matProjection);
  RunEffects(elapsed);
  CParticleEffect* current = m_pEffectTable[m_iType];
  if (current->m_pSource) {
    // Written after the step, so the colour and jitter only reach the next frame's emission; the
    // start colour's random walk restarts from the operator's colour each frame.
    current->m_pSource->m_fColorJitter = m_fColorful * 0.5f;
    current->m_pSource->m_StartColor = m_Color;
  } else {
    // Effects without a source read m_Color themselves, as the sound wave does.
    current->m_Color = m_Color;
  }
}

DWORD CParticleSystem::VertexColor(const D3DXCOLOR& color, float brightness) {
  const auto channel = [brightness](float c) {
    // For r 1.0 at brightness 0.5, 127.5 truncates to 127, which is 0x7F.
    return static_cast<DWORD>(static_cast<int>(c * brightness * 255.0f));
  };
  return (channel(color.a) << 24) | (channel(color.r) & 0xFF) << 16 | (channel(color.g) & 0xFF) << 8 |
         (channel(color.b) & 0xFF);
}

int CParticleSystem::FillVertices(ParticlePointVertex* vertices) {
  int count = 0;
  // Walks the whole pool, not one effect's list; the buffer has one vertex per pool particle, so
  // count never exceeds it.
  for (int i = 0; i < m_iParticleCount; ++i) {
    const CParticle* p = m_ppParticles[i];
    if (!p->IsAlive()) continue;
    ParticlePointVertex& v = vertices[count++];
    v.x = p->m_vCurrentPosition.x;
    v.y = p->m_vCurrentPosition.y;
    v.z = p->m_vCurrentPosition.z;
    v.size = p->m_fCurrentSize * m_fPointScale;
    v.color = VertexColor(p->m_CurrentColor, m_fBrightness);
  }
  return count;
}
