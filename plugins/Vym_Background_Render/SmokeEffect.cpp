/*
 * Animates and draws the noise texture of a pos as smoke: FrameMove advances its phase by elapsed
 * times half the amount, wraps it, sets its colour scale and steps the noise; Render tints the
 * noise quad by the colour times twice the brightness.
 */
#include "SmokeEffect.h"

#include "NoiseTexture.h"

CSmokeEffect::CSmokeEffect() = default;
CSmokeEffect::~CSmokeEffect() = default;

void CSmokeEffect::Reset(int pos) {
  CBackgroundEffect::Reset(pos);
  if (CNoiseTexture* noise = m_pNoise[pos & 1]) noise->m_fPhase = 0.0f;
}

HRESULT CSmokeEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  CNoiseTexture* noise = m_pNoise[pos];
  if (!noise) return 0;
  // Phase 0.9, elapsed 0.4, amount 0.5 gives 0.9 + 0.1 = 1.0, which stays 1.
  noise->m_fPhase = WrapPhase(noise->m_fPhase + elapsed * m_fAmount[pos] * 0.5f);
  noise->m_fColorScale[0] = m_fAmount[pos];
  noise->m_iMode = 1;
  noise->Advance(elapsed);
  return 0;
}

HRESULT CSmokeEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  const float k = 2.0f * m_fBrightness[pos];
  const D3DXCOLOR& c = m_Color[pos];
  return RenderNoiseQuad(pos, device, D3DXCOLOR(c.r * k, c.g * k, c.b * k, c.a * k));
}
