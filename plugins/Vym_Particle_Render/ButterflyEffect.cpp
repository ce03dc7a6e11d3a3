/*
 * An emitter whose source follows the butterfly curve, with the curve parameter running in seconds
 * of elapsed time.
 */
#include "ButterflyEffect.h"

#include <cmath>

#include "MoveAction.h"
#include "ParticleDomain.h"

CButterflyEffect::CButterflyEffect() {
  SetActionCount(2);
  AddSource(CParticleDomain(CParticleDomain::kPoint), 100.0f, 15.0f, 5.0f);
  AddAction(new CMoveAction);
}

D3DXVECTOR3 CButterflyEffect::CurvePoint(float t) {
  // At t = 0, r = e − 2 ≈ 0.718, so the first point is about (7.18, 0, 0); z is always at least 0
  // because of fabs.
  const float r = std::exp(std::cos(t)) - 2.0f * std::cos(4.0f * t) - std::pow(std::sin(t / 12.0f), 5.0f);
  return D3DXVECTOR3(10.0f * r * std::cos(t), 10.0f * r * std::sin(t), 5.0f * std::fabs(r * std::sin(t)));
}

HRESULT CButterflyEffect::Update(float elapsed) {
  if (!m_byActive) return 0;
  m_fT += elapsed;
  return EmitFrom(CurvePoint(m_fT), elapsed);
}
