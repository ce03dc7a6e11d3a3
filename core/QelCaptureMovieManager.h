// The live-input ring: the most recent frames of the video capture device, or of the engine's
// final output when no camera is selected, one sample every 1/24 s of pos-0 time. The engine
// publishes the newest and the previous sample as "NOWTIMETEXTURE" and "PREVTIMETEXTURE";
// layers that want history read older samples from the ring.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CQelRenderEngine;
class CQelLogger;
class CQelMixerBase;
class CDShowRenderTexture;

class CQelCaptureMovieManager {
 public:
  static constexpr int kDefaultRingSize = 16;

  CQelCaptureMovieManager();
  virtual ~CQelCaptureMovieManager();
  CQelCaptureMovieManager(const CQelCaptureMovieManager&) = delete;
  CQelCaptureMovieManager& operator=(const CQelCaptureMovieManager&) = delete;

  void SetRenderEngine(CQelRenderEngine* engine) { m_pRenderEngine = engine; }
  CQelRenderEngine* GetRenderEngine() const { return m_pRenderEngine; }
  // Off: no ring is made, and the live values stay null.
  void SetAvailable(bool available) { m_bAvailable = available; }
  bool IsAvailable() const { return m_bAvailable; }
  void SetInputMixer(CQelMixerBase* mixer) { m_pInputMixer = mixer; }
  bool IsExistsTextureBuffer() const { return m_ppRing != nullptr; }
  // The part of each ring texture that holds picture: camera size / texture size, or 1, 1.
  void GetUV(float& u, float& v) const {
    u = m_fU;
    v = m_fV;
  }
  int GetRingBufferNum() const { return m_iRingSize; }
  // Takes effect with the next InitDeviceObjects.
  void SetRingBufferNum(int n);

  // Connects a renderer to the engine's camera when one is selected (else samples the final
  // output) and makes the ring.
  HRESULT InitDeviceObjects(IDirect3DDevice8* device, CQelLogger* logger);
  HRESULT DeleteDeviceObjects(IDirect3DDevice8* device);
  // Every sample black and the next one written first, as the ring is made.
  void ClearRing();
  // Writes one sample into the ring and moves on; nothing moves when there was nothing to take.
  HRESULT DoRenderSample(IDirect3DDevice8* device);

  // current index - k - 1, wrapped into the ring: the slot k samples before the newest.
  int GetCurrentTextureIndex(int k) const;
  // k samples before the newest (0 the newest); null without a ring.
  IDirect3DTexture8* GetCurrentTexture(int k) const;
  // All ring textures, newest first, into out (ring size entries); the ring size, or -1
  // without a ring.
  int GetCurrentTextureList(IDirect3DTexture8** out) const;
  // Ring entry i; null outside the ring.
  IDirect3DTexture8* GetFixedIndexTexture(int i) const;

  bool IsCameraMode() const { return m_pRenderTexture != nullptr; }

 private:
  HRESULT ConnectCamera(UINT& width, UINT& height, CQelLogger* logger);
  HRESULT SampleCamera(IDirect3DTexture8* target);
  void FreeRing();
  // The ring's length: as made while a ring exists, else as set.
  int RingCount() const { return m_ppRing ? m_iRingAllocated : m_iRingSize; }

  CQelRenderEngine* m_pRenderEngine = nullptr;
  IDirect3DTexture8** m_ppRing = nullptr;
  CDShowRenderTexture* m_pRenderTexture = nullptr;
  int m_iRingSize = kDefaultRingSize;
  int m_iCurrent = 0;
  UINT m_uTextureWidth = 0;
  UINT m_uTextureHeight = 0;
  float m_fU = 1.0f;
  float m_fV = 1.0f;
  CQelMixerBase* m_pInputMixer = nullptr;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  bool m_bAvailable = true;
  // The ring's size as it was made; SetRingBufferNum may change the size for the next one.
  int m_iRingAllocated = 0;
};
