// Bump mapping with the 56-byte bump vertex: the per-vertex tangent basis the bump shaders
// need, the dot-product texture-stage set-up, and the specular look-up texture.
#pragma once

#include "DX8w52PrimObject.h"
#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8BumpUtil {
 public:
  virtual ~CDX8BumpUtil() = default;

  // Fills S (d position / d u, unit length) and T = N x S of every vertex. S_OK, or E_ABORT
  // with the basis half made when the thread's stop (win::WorkStopped) ends a model's load.
  static HRESULT CreateBasisVectors(int nVertices, CDX8w52PrimObjectBumpVertex* pVertices, int nIndices,
                                    const WORD* pIndices);
  // The same on the whole contents of a vertex buffer of bump vertices and its index buffer.
  static HRESULT CreateBasisVectors(int nVertices, IDirect3DVertexBuffer8* pVB, int nIndices,
                                    IDirect3DIndexBuffer8* pIB);
  // Stage 0 dots the normal map with the diffuse colour, stage 1 modulates the base texture.
  static HRESULT SetTextureStage_NoEnvCubeMap(IDirect3DDevice8* pDevice, IDirect3DTexture8* pNormalMap,
                                              IDirect3DTexture8* pBaseTexture);
  // Every level: colour (x, x, x) with x = v^power, alpha u, at the texel centres.
  static HRESULT CreateSpecularMap(float fPower, IDirect3DTexture8* pTexture);
};
