/*
 * Drives one noise generator per pos in plasma mode and draws its image as an additive quad over
 * the whole layer. A pos with no generator is skipped.
 */
#include "PlasmaEffect.h"

#include "NoiseTexture.h"

CPlasmaEffect::CPlasmaEffect() = default;
CPlasmaEffect::~CPlasmaEffect() = default;

void CPlasmaEffect::Reset(int pos) {
  CBackgroundEffect::Reset(pos);
  // Only the lowest bit is kept, so any pos picks one of the two slots.
  pos &= 1;
  for (float& s : m_fColorScale[pos]) s = 0.0f;
  if (CNoiseTexture* noise = m_pNoise[pos])
    for (float& s : noise->m_fColorScale) s = 0.0f;
}

HRESULT CPlasmaEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  CNoiseTexture* noise = m_pNoise[pos];
  if (!noise) return 0;
  // For example, amount 0.5 gives s = 5, so a red of 1 scales to 5, and brightness 0.5 gives an
  // offset of 0.4 in every channel.
  const float s = m_fAmount[pos] * 10.0f;
  noise->m_fColorScale[0] = m_Color[pos].r * s;
  noise->m_fColorScale[1] = m_Color[pos].g * s;
  noise->m_fColorScale[2] = m_Color[pos].b * s;
  for (float& offset : noise->m_fColorOffset) offset = m_fBrightness[pos] * 0.8f;
  noise->m_iMode = 0;
  // The mode and octave count are rewritten every frame, so settings from elsewhere last only
  // until the next FrameMove.
  noise->m_iOctaves = 4;
  noise->Advance(elapsed);  // a texture that cannot be locked keeps its last image
  return 0;
}

HRESULT CPlasmaEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  return RenderNoiseQuad(pos, device, D3DXCOLOR(1.0f, 1.0f, 1.0f, 1.0f));
}
