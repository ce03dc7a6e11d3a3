// A unit cube around the camera for environment boxes: 8 corners, 12 triangles.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8CubeEnvBoxVertex {
 public:
  CDX8CubeEnvBoxVertex();
  virtual ~CDX8CubeEnvBoxVertex();
  CDX8CubeEnvBoxVertex(const CDX8CubeEnvBoxVertex&) = delete;
  CDX8CubeEnvBoxVertex& operator=(const CDX8CubeEnvBoxVertex&) = delete;

  // Managed buffers: 96 bytes of positions, 72 bytes of 16-bit indices.
  virtual HRESULT GenerateEnvBox(IDirect3DDevice8* pDevice);
  // Stream 0 (stride 12) and the indices; E_FAIL before GenerateEnvBox.
  HRESULT SetStreamIndices(IDirect3DDevice8* pDevice);
  HRESULT Draw(IDirect3DDevice8* pDevice);

  IDirect3DVertexBuffer8* m_pVB = nullptr;
  IDirect3DIndexBuffer8* m_pIB = nullptr;
};
