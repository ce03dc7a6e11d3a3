#include "SourceAction.h"

#include <algorithm>

#include "ParticleEffect.h"
#include "win/crt.h"

CSourceAction::CSourceAction() = default;

void CSourceAction::Execute(CParticleEffect* effect, float elapsed) {
  // a long stall cannot ask for more than the pool could ever give
  int n = static_cast<int>(std::min(m_fRate * elapsed, 1e6f));
  if (m_fRate > 0.0f && n <= 0) n = 1;
  for (int i = 0; i < n; ++i) {
    const D3DXVECTOR3 position = m_PositionDomain.Generate();
    const D3DXVECTOR3 velocity = m_VelocityDomain.Generate();
    const float life = m_fLifeMean + NormalRandom(m_fLifeSpread);
    // the stored start colour walks, so the particles of one frame differ from each other
    for (float* channel : {&m_StartColor.r, &m_StartColor.g, &m_StartColor.b}) {
      const int a = win::rand();
      const int b = win::rand();
      *channel += static_cast<float>(a - b) / 32767.0f * m_fColorJitter;
      if (*channel > 1.0f) *channel = 1.0f;
      if (*channel < 0.0f) *channel = 0.0f;
    }
    if (!effect->AddParticle(position, m_fSize, m_fSize, velocity, m_StartColor, m_EndColor, life)) break;
  }
}
