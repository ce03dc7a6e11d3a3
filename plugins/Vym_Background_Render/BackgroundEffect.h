// One kind of background. The layer copies the values of the pos being drawn into it every
// frame and marks the pos changed when a value that shapes the picture changed.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;
class CNoiseTexture;

class CBackgroundEffect {
 public:
  CBackgroundEffect();
  virtual ~CBackgroundEffect();
  // Marks pos changed.
  virtual void Reset(int pos);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CBackgroundEffect(const CBackgroundEffect&) = delete;
  CBackgroundEffect& operator=(const CBackgroundEffect&) = delete;

  // The image of pos's generator stretched over the whole layer, added to what is there, with
  // c25 = color. Nothing is drawn while the generator has no texture or the buffers are full.
  HRESULT RenderNoiseQuad(int pos, IDirect3DDevice8* device, const D3DXCOLOR& color);

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, stride 32
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVBStart = 0;  // bytes
  DWORD m_dwIBStart = 0;  // indices
  float m_fAmount[2] = {0.5f, 0.5f};
  float m_fBrightness[2] = {0.5f, 0.5f};
  float m_fSkyParam[2] = {0.8f, 0.8f};
  D3DXCOLOR m_Color[2];
  DWORD m_dwEngineShader = 0;
  DWORD m_dwSkyShader = 0;
  CNoiseTexture* m_pNoise[2] = {nullptr, nullptr};
  BYTE m_byChanged[2] = {0, 0};
};
