// The fractal landscape of both pos: a surface per pos mirrored into a tileable grid, drawn as
// 3 x 5 tiles under a camera that flies forward and wraps by one tile.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CFractalSurface;
class DX8DynamicVB;
class DX8DynamicIB;

class CFractalTerrain {
 public:
  CFractalTerrain();
  virtual ~CFractalTerrain();
  CFractalTerrain(const CFractalTerrain&) = delete;
  CFractalTerrain& operator=(const CFractalTerrain&) = delete;

  virtual void Reset(int pos);
  virtual void FrameMove(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual void Render(int pos, IDirect3DDevice8* device, float time, float elapsed);
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);

  void Regenerate(int pos);
  // Positions and normals of pos from its stored heights, then written into the dynamic vertex
  // buffer; false when the buffer gave no room.
  bool BuildVertices(int pos);

  static int GridSize(int pos) { return pos ? 16 : 64; }
  static int IndexCount(int pos) { return 6 * (GridSize(pos) - 1) * (GridSize(pos) - 1); }

  enum { kRoughness, kSeed, kSpeed, kScale, kSwing, kValueCount };

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's
  DX8DynamicIB* m_pDynamicIB = nullptr;  // the engine's
  DWORD m_dwVertexStart = 0;             // bytes
  DWORD m_dwIndexStart = 0;
  float m_fValue[2][kValueCount];
  D3DXMATRIXA16 m_matProjection;
  D3DXMATRIXA16 m_matView;
  DWORD m_dwShader = 0;
  IDirect3DTexture8* m_pTexture[2] = {nullptr, nullptr};  // the texture manager's
  CFractalSurface* m_pSurface[2];
  D3DXVECTOR3* m_pPosition[2];
  D3DXVECTOR3* m_pNormal[2];
  WORD* m_pIndex[2];
  float m_fScroll[2] = {0.0f, 0.0f};
  float m_fHeightScale[2];
  float m_fBeta[2];
  int m_iSeed[2];
};
