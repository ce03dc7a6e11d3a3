// The sky gradation: a daylight model on a half dome, recomputed when its values change.
#pragma once

#include "BackgroundEffect.h"

class CSkyDome;

class CSkyEffect : public CBackgroundEffect {
 public:
  CSkyEffect();
  ~CSkyEffect() override;
  void Reset(int pos) override;
  HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed) override;
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device) override;
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device) override;

  CSkyDome* m_pDome[2];  // 24 slices for pos 0, 12 for pos 1
};
