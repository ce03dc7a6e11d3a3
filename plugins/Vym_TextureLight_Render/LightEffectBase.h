// The inputs a light effect takes from its layer every frame, and per pos a running time, a
// decaying sound level and the picture being drawn.
#pragma once

#include "d3d8/d3d8.h"

class CLightEffectBase {
 public:
  CLightEffectBase();
  virtual ~CLightEffectBase();
  virtual void Reset(int pos);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CLightEffectBase(const CLightEffectBase&) = delete;
  CLightEffectBase& operator=(const CLightEffectBase&) = delete;

  float m_fTempo = 120.0f;
  float m_fSoundLevel = 0.0f;
  const float* m_pSpectrum = nullptr;
  float m_fTime[2] = {0.0f, 0.0f};
  float m_fLevel[2] = {0.0f, 0.0f};
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // the texture manager's, not counted
};
