// A self-contained wobbling blob: the sphere, its buffers and its animation together.
#pragma once

#include <memory>
#include <vector>

#include "DX8Vertex.h"
#include "DX8w52PrimObj_Blob.h"

class CDX8w52Shape_Blob {
 public:
  CDX8w52Shape_Blob();
  virtual ~CDX8w52Shape_Blob();
  CDX8w52Shape_Blob(const CDX8w52Shape_Blob&) = delete;
  CDX8w52Shape_Blob& operator=(const CDX8w52Shape_Blob&) = delete;

  void SetVertexKind(int stride, int kind);
  void SetScaleRadius(float radius) { m_fScaleRadius = radius; }
  // The sphere of a slices and b stacks, with each vertex's wobble phases.
  void Allocate(int a, int b);

  HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* pDevice);
  // Moves every vertex for absolute time t and recomputes the normals in the vertex buffer.
  HRESULT FrameMove(float t);
  HRESULT Render(IDirect3DDevice8* pDevice);

  int m_nStride = 0;
  int m_nKind = 0;
  float m_fScaleRadius = 0.1f;
  int m_nVertexCount = 0;
  int m_nIndexCount = 0;
  std::unique_ptr<CDX8w52PrimObj_Blob> m_pBlob;
  std::unique_ptr<CDX8Vertex> m_pVertex;
  std::vector<float> m_Phase;           // three per vertex
  std::vector<D3DXVECTOR3> m_Position;  // current positions
};
