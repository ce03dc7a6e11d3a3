// The base of the texture layer's two motions: the image's extents in its texture per pos, the
// tempo, and the one textured quad both motions draw through the engine's dynamic buffers.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class DX8DynamicVB;
class DX8DynamicIB;

class CTextureEffect {
 public:
  CTextureEffect();
  virtual ~CTextureEffect();
  virtual LONG Render(int pos, IDirect3DDevice8* device, const D3DXMATRIXA16& view, const D3DXMATRIXA16& projection,
                      float time, float elapsed);
  virtual void Reset(int pos);

  CTextureEffect(const CTextureEffect&) = delete;
  CTextureEffect& operator=(const CTextureEffect&) = delete;

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's, for 20-byte vertices
  DX8DynamicIB* m_pDynamicIB = nullptr;
  float m_fTempo = 0.0f;                 // beats per minute
  float m_fUExtent[2] = {1.0f, 1.0f};
  float m_fVExtent[2] = {1.0f, 1.0f};

 protected:
  // Writes the 2 x 2 quad showing (0, 0)-(u, v) of pos and binds the buffers; false when they
  // cannot take it this frame.
  bool BuildQuad(int pos, IDirect3DDevice8* device, DWORD& startIndex);
  static void DrawQuad(IDirect3DDevice8* device, DWORD startIndex);
};
