/*
 * Owns two spiked ball groups, ten balls for pos 0 and two for pos 1, and feeds each one per
 * frame. FrameMove turns the spike parameters into the group's height limit and move time, then
 * animates it with the sound level. Render sets up the lit shader in the spectrum colour and draws
 * that group with the shared view and projection.
 */
#include "SpikeBallEffect.h"

CSpikeBallEffect::CSpikeBallEffect() {
  m_pGroup[0] = std::make_unique<CSpikeBallGroup>(kOutputBalls);
  m_pGroup[1] = std::make_unique<CSpikeBallGroup>(kPreviewBalls);
  Reset(0);
  Reset(1);
}

CSpikeBallEffect::~CSpikeBallEffect() = default;

void CSpikeBallEffect::Reset(int pos) { CSimpleLayerEffect::Reset(pos); }

HRESULT CSpikeBallEffect::RestoreDeviceObjects(IDirect3DDevice8* device) {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  for (int pos = 0; pos < 2; ++pos) {
    m_pTexture[pos] = nullptr;
    const HRESULT hr = m_pGroup[pos]->RestoreDeviceObjects(device);
    // The first failure returns at once, leaving any later group unrestored.
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CSpikeBallEffect::InvalidateDeviceObjects(IDirect3DDevice8* device) {
  for (int pos = 0; pos < 2; ++pos) {
    const HRESULT hr = m_pGroup[pos]->InvalidateDeviceObjects(device);
    if (FAILED(hr)) return hr;
  }
  return 0;
}

HRESULT CSpikeBallEffect::FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) {
  pos &= 1;
  CSimpleLayerEffect::FrameMove(pos, device, time, elapsed);
  CSpikeBallGroup& group = *m_pGroup[pos];
  // Length 0.5 allows spikes up to 7.5; slowness 0.2 makes each move last 1 second.
  group.m_fMaxHeight = m_fSpikeLength[pos] * 15.0f;
  group.m_fDuration = m_fSpikeSlowness[pos] * 5.0f;
  group.Animate(device, time, m_fSoundLevel);
  return 0;
}

D3DXCOLOR CSpikeBallEffect::BallColor(int pos) const {
  const float k = m_fBrightness[pos & 1] * 6.0f;
  // Each channel keeps 0.1 × k even in silence: at brightness 0.5, k = 3 and silence gives 0.3.
  return D3DXCOLOR((Spectrum(96) * 0.4f + 0.1f) * k, (Spectrum(224) * 0.3f + 0.1f) * k,
                   (Spectrum(384) * 0.4f + 0.1f) * k, 1.0f);
}

HRESULT CSpikeBallEffect::Render(int pos, IDirect3DDevice8* device, float time, float) {
  pos &= 1;
  if (!device) return 0;
  BeginDraw(pos, device, m_dwShader[0], BallColor(pos));  // the lit shader
  m_pGroup[pos]->Draw(device, time, m_matView, m_matProjection);
  EndDraw(device);
  return 0;
}
