// The spike ball layer's effect: ten balls for the output, two for the preview, their spikes
// moving with the sound and coloured by three bands of the spectrum.
#pragma once

#include <memory>

#include "SimpleLayerEffect.h"
#include "SpikeBallGroup.h"

class CSpikeBallEffect : public CSimpleLayerEffect {
 public:
  static constexpr int kOutputBalls = 10;
  static constexpr int kPreviewBalls = 2;

  CSpikeBallEffect();
  ~CSpikeBallEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  // The colour of pos's balls: three spectrum bands scaled by 6 x brightness.
  D3DXCOLOR BallColor(int pos) const;

  // Per pos: 刺の長さ, 1 - 刺の移動速度, 明るさ.
  float m_fSpikeLength[2] = {0.0f, 0.0f};
  float m_fSpikeSlowness[2] = {0.0f, 0.0f};
  float m_fBrightness[2] = {0.0f, 0.0f};
  std::unique_ptr<CSpikeBallGroup> m_pGroup[2];  // drawn for pos 0 and pos 1
};
