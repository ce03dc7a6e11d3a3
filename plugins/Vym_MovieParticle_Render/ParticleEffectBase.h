// The base of the movie particle layer's effect: the frame steps, and the tempo, sound level,
// running time and a decaying level per pos that a particle effect may follow.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CParticleEffectBase {
 public:
  CParticleEffectBase();
  virtual ~CParticleEffectBase();
  virtual void Reset(int pos);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CParticleEffectBase(const CParticleEffectBase&) = delete;
  CParticleEffectBase& operator=(const CParticleEffectBase&) = delete;

  float m_fTempo = 120.0f;
  float m_fSoundLevel = 0.0f;
  float m_fTime[2] = {0.0f, 0.0f};
  float m_fLevel[2] = {0.0f, 0.0f};
};
