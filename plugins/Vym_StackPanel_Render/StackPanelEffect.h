// The stack panel layer's effect: small square tiles cut from the live picture, thrown onto a
// grid and piled up in depth, thrown anew on a beat with sound, under a camera that moves with
// the sound.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;

class CStackPanelEffect {
 public:
  static constexpr int kTiles[2] = {800, 100};
  static constexpr int kGridSide[2] = {16, 5};
  static constexpr float kTileSize[2] = {0.0625f, 0.2f};
  static constexpr float kLayerDepth = 0.05f;

  CStackPanelEffect();
  virtual ~CStackPanelEffect();
  virtual void Reset(int pos);
  virtual HRESULT FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  CStackPanelEffect(const CStackPanelEffect&) = delete;
  CStackPanelEffect& operator=(const CStackPanelEffect&) = delete;

  // A new pile for pos: each tile on a random cell, on top of those already there.
  void ThrowTiles(int pos);

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 32-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  DWORD m_dwVBOffset = 0;
  float m_fTempo = 120.0f;
  float m_fSoundLevel = 0.0f;  // level / 65535
  float m_fTime[2] = {0.0f, 0.0f};   // beat clock
  float m_fLevel[2] = {0.0f, 0.0f};  // sound follower
  D3DXVECTOR3 m_vEye[2];
  D3DXVECTOR3 m_vLookAt[2];
  DWORD m_dwShader = 0;
  float m_fUExtent[2] = {1.0f, 1.0f};  // the share of the source texture that holds picture
  float m_fVExtent[2] = {1.0f, 1.0f};
  float m_fOpacity[2] = {0.5f, 0.5f};
  float m_fSpeed[2] = {0.5f, 0.5f};
  int m_iCamera[2] = {0, 0};
  D3DXVECTOR3* m_pTiles[2];
  float m_fAngle[2] = {0.0f, 0.0f};
};
