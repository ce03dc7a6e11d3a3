// A sphere cut into quads, each of which can rise as a closed box along its own outward
// direction. Only the raised boxes are drawn; the sphere itself never is.
#pragma once

#include <vector>

#include "DX8w52PrimObject.h"
#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

// The motion of one spike: it moves straight from its start height by `change` over `duration`
// seconds from `start`; a negative start time marks a spike at rest.
struct SpikeState {
  float height;
  float startHeight;
  float change;
  float start;
  float duration;
};

// The directions a quad's box is built along: c outward, n_s and n_r its side normals.
struct SpikeQuad {
  D3DXVECTOR3 c;
  D3DXVECTOR3 ns;
  D3DXVECTOR3 nr;
};

class CSpikeMesh {
 public:
  static constexpr UINT kVerticesPerSpike = 36;
  static constexpr UINT kVertexBytesPerSpike = kVerticesPerSpike * sizeof(CDX8w52PrimObjectVertex);  // 1152
  static constexpr UINT kIndexBytesPerSpike = kVerticesPerSpike * sizeof(WORD);                     // 72
  // Spikes at this height or lower are not built.
  static constexpr float kMinHeight = 0.01f;

  CSpikeMesh();
  virtual ~CSpikeMesh();
  CSpikeMesh(const CSpikeMesh&) = delete;
  CSpikeMesh& operator=(const CSpikeMesh&) = delete;

  // b = slices / 2 stacks; sizes the system-memory arrays.
  void Init(UINT slices, float radius, UINT quads);
  // The mesh's own buffers (E_FAIL when either cannot be made), then the sphere.
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  // Sphere vertices and the quads' directions, in system memory.
  void BuildSphere(float radius);
  // Rebuilds the raised boxes into the own buffers (discarding them).
  void BuildSpikes();
  // Writes the boxes of the quads higher than kMinHeight; returns the vertices written (36 a box).
  UINT WriteSpikes(CDX8w52PrimObjectVertex* vertices, WORD* indices) const;
  void Draw(IDirect3DDevice8* device);

  // Vertex of ring i (1 .. b - 2), slice j.
  const CDX8w52PrimObjectVertex& RingVertex(UINT i, UINT j) const { return m_Vertices[2 + (i - 1) * m_nSlices + j]; }

  UINT m_nStacks = 0;  // b
  UINT m_nSlices = 0;  // a
  UINT m_nVertexNum = 0;
  UINT m_nSpikeVertexNum = 0;  // written by the last build
  IDirect3DVertexBuffer8* m_pVB = nullptr;
  IDirect3DIndexBuffer8* m_pIB = nullptr;
  std::vector<SpikeState> m_Spikes;
  UINT m_nQuadNum = 0;
  std::vector<SpikeQuad> m_Quads;
  float m_fRadius = 1.0f;
  std::vector<CDX8w52PrimObjectVertex> m_Vertices;

 private:
  // The corners A, B, C, D of quad q (see BuildSphere).
  void QuadCorners(UINT q, const CDX8w52PrimObjectVertex* corner[4]) const;
};
