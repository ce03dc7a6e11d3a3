/*
 * Lays 512 particles on an animated superformula outline: Activate restarts the clock and takes
 * and colours the points, and Update advances the clock and moves each point onto the outline.
 */
#include "SuperShapeEffect.h"

#include <cmath>

#include "MoveAction.h"
#include "Particle.h"
#include "win/crt.h"

namespace {
constexpr float kTwoPi = 6.28318530718f;
}

CSuperShapeEffect::CSuperShapeEffect() {
  SetActionCount(1);
  AddAction(new CMoveAction);  // never run: the outline places the particles
}

void CSuperShapeEffect::Activate() {
  if (!m_byActive) return;
  m_fT = 0.0f;
  for (int i = 0; i < kPoints; ++i) {
    CParticle* p = TakeSlot(i);
    if (!p) continue;
    p->SetLife(9999.0f);
    // Dim random channels between 0.1 and 0.2.
    const float r = 0.1f + static_cast<float>(win::rand()) * 0.1f / 32767.0f;
    const float g = 0.1f + static_cast<float>(win::rand()) * 0.1f / 32767.0f;
    const float b = 0.1f + static_cast<float>(win::rand()) * 0.1f / 32767.0f;
    p->m_CurrentColor.r = r;
    p->m_CurrentColor.g = g;
    p->m_CurrentColor.b = b;
    p->Start();
  }
}

D3DXVECTOR3 CSuperShapeEffect::OutlinePoint(int i, float t) {
  // At t 0 the values are m 5, k1 0.21, k2 1.2 and k3 1.2.
  const float m = 4.0f * std::sin(0.1f * t) + 5.0f;
  const float k1 = 1.2f - 0.99f * std::cos(1.53f * t);
  const float k2 = k1 * std::sin(1.77f * t) + 1.2f;
  const float k3 = std::sin(1.47f * t) + 1.2f;
  const float phi = static_cast<float>(i) * kTwoPi / static_cast<float>(kPoints);
  const float a = m * phi / 4.0f;
  // Superformula with a and b of 1: s is (|sin a|^k3 + |cos a|^k2)^(1/k1), and the point's radius
  // is 8/s.
  const float s = std::pow(std::pow(std::fabs(std::sin(a)), k3) + std::pow(std::fabs(std::cos(a)), k2), 1.0f / k1);
  // An s of 0 maps to the origin rather than dividing by zero.
  if (s == 0.0f) return D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  return D3DXVECTOR3(8.0f * std::cos(phi) / s, 8.0f * std::sin(phi) / s, 0.0f);
}

HRESULT CSuperShapeEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  m_fT += elapsed;
  for (int i = 0; i < kPoints && i < m_iCapacity; ++i) {
    CParticle* p = m_ppParticles[i];
    if (!p) continue;
    p->m_vCurrentPosition = OutlinePoint(i, m_fT);
    // The size is fixed, and the colours stay as Activate set them.
    p->m_fCurrentSize = 300.0f;
  }
  return 0;
}
