// Coloured relief of fractal noise that drifts with the time.
#pragma once

#include "BackgroundEffect.h"

class CPlasmaEffect : public CBackgroundEffect {
 public:
  CPlasmaEffect();
  ~CPlasmaEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;

  float m_fColorScale[2][3] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
};
