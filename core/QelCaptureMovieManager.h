// The live-input ring: the most recent frames of the engine's final output, sampled every
// 1/24 s of pos-0 time. The camera source comes with the capture issue; until then the ring
// always takes the final output.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelLogger;
class CQelMixerBase;

class CQelCaptureMovieManager {
 public:
  CQelCaptureMovieManager();
  virtual ~CQelCaptureMovieManager();
  CQelCaptureMovieManager(const CQelCaptureMovieManager&) = delete;
  CQelCaptureMovieManager& operator=(const CQelCaptureMovieManager&) = delete;

  void SetRenderEngine(CQelRenderEngine* engine) { m_pRenderEngine = engine; }
  CQelRenderEngine* GetRenderEngine() const { return m_pRenderEngine; }
  void SetAvailable(bool available) { m_bAvailable = available; }
  void SetInputMixer(CQelMixerBase* mixer) { m_pInputMixer = mixer; }
  bool IsExistsTextureBuffer() const { return m_ppRing != nullptr; }
  void GetUV(float& u, float& v) const {
    u = m_fU;
    v = m_fV;
  }
  int GetRingBufferNum() const { return m_iRingSize; }
  void SetRingBufferNum(int n);

  HRESULT InitDeviceObjects(IDirect3DDevice8* device, CQelLogger* logger);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  HRESULT DoRenderSample(IDirect3DDevice8* device);

  int GetCurrentTextureIndex(int k) const;
  // k samples before the newest (0 the newest); null without a ring.
  IDirect3DTexture8* GetCurrentTexture(int k) const;
  int GetCurrentTextureList(IDirect3DTexture8** out) const;
  IDirect3DTexture8* GetFixedIndexTexture(int i) const;

 private:
  CQelRenderEngine* m_pRenderEngine = nullptr;
  IDirect3DTexture8** m_ppRing = nullptr;
  void* m_pRenderTexture = nullptr;  // the camera renderer, with the capture issue
  int m_iRingSize = 16;
  int m_iCurrent = 0;
  UINT m_uTextureWidth = 0;
  UINT m_uTextureHeight = 0;
  float m_fU = 1.0f;
  float m_fV = 1.0f;
  CQelMixerBase* m_pInputMixer = nullptr;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  bool m_bAvailable = true;
};
