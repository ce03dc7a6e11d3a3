/*
 * Makes random draws for particle domains: NormalRandom gives signed Gaussian-like values, and
 * Generate returns the point, or the point plus one draw per axis.
 */
#include "ParticleDomain.h"

#include <cmath>

#include "win/crt.h"

float NormalRandom(float sigma) {
  if (sigma == 0.0f) return 0.0f;
  float y;
  for (;;) {
    // Rejection sampling: an exponential y is kept with probability exp(-(y-1)²/2), then scaled
    // and given a random sign.
    y = -std::log(static_cast<float>(win::rand()) / 32767.0f);
    const float u = static_cast<float>(win::rand()) / 32767.0f;
    // a draw of 0 gives an infinite y, which no particle could live with
    if (std::exp(-(y - 1.0f) * (y - 1.0f) / 2.0f) >= u && std::isfinite(y)) break;
  }
  const float value = y * sigma * 1.2539185f;
  return win::rand() % 2 == 0 ? -value : value;
}

CParticleDomain::CParticleDomain(int kind, float a0, float a1, float a2, float a3, float, float, float, float, float)
    : m_iKind(kind) {
  m_vPoint1 = D3DXVECTOR3(a0, a1, a2);
  // Only a blob reads a3; the last five arguments are never read.
  if (kind == kBlob) {
    m_fRadius1 = a3;
    // A zero radius leaves these at zero instead of dividing by it.
    m_fRadius2 = a3 != 0.0f ? 0.3989423f / a3 : 0.0f;
    m_fRadius2Sqr = a3 != 0.0f ? -0.5f / (a3 * a3) : 0.0f;
  }
}

D3DXVECTOR3 CParticleDomain::Generate() const {
  if (m_iKind != kBlob) return m_vPoint1;
  const float x = NormalRandom(m_fRadius1);
  const float y = NormalRandom(m_fRadius1);
  const float z = NormalRandom(m_fRadius1);
  return m_vPoint1 + D3DXVECTOR3(x, y, z);
}
