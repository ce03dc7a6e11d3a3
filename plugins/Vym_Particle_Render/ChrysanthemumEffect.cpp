/*
 * An emitter whose source follows a chrysanthemum-shaped curve, with its parameter running at 0.3
 * times elapsed seconds.
 */
#include "ChrysanthemumEffect.h"

#include <cmath>

#include "MoveAction.h"
#include "ParticleDomain.h"

CChrysanthemumEffect::CChrysanthemumEffect() {
  SetActionCount(2);
  AddSource(CParticleDomain(CParticleDomain::kPoint), 10.0f, 180.0f, 0.0f);
  AddAction(new CMoveAction);
}

D3DXVECTOR3 CChrysanthemumEffect::CurvePoint(float t) {
  const float u = 0.3f * t;
  const float s = std::sin(17.0f * u / 3.0f);
  const float w = std::sin(2.0f * std::cos(3.0f * u) - 28.0f * u);
  const float s2 = s * s, w2 = w * w, w4 = w2 * w2;
  // At t = 0, s = 0, so r = 5 and the point is (30, 0, about −2.63).
  const float r = 5.0f * (1.0f + std::sin(2.2f * u)) - 4.0f * s2 * s2 * w4 * w4;
  return D3DXVECTOR3(6.0f * r * std::cos(u), 6.0f * r * std::sin(u),
                     6.0f * std::sin(0.8975979f * r) * (0.05f * r + 0.2f));
}

HRESULT CChrysanthemumEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  m_fT += elapsed;
  return EmitFrom(CurvePoint(m_fT), elapsed);
}
