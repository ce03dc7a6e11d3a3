// The wobbling blob: a sphere whose every vertex is pushed out along its base position by three
// sine waves with phases of its own, renormalised on the CPU and streamed through the engine's
// dynamic buffers each frame.
#pragma once

#include <memory>

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CDX8w52PrimObj_Blob;
class DX8DynamicVB;
class DX8DynamicIB;

class CBlobShape {
 public:
  CBlobShape(DX8DynamicVB* vertices, DX8DynamicIB* indices);
  ~CBlobShape();
  CBlobShape(const CBlobShape&) = delete;
  CBlobShape& operator=(const CBlobShape&) = delete;

  // A new sphere of slices x stacks, phases (5, 6, 8), positions at rest.
  void SetDivisions(int slices, int stacks);
  // Per vertex with base position (x, y, z): (a atan2(x, y), b atan2(x, z), c atan2(y, z)).
  void SetPhases(float a, float b, float c);
  // Positions at time t with amplitude A: base x (1 + A x the three waves' (1 - cos)).
  void Displace(float t, float amplitude);
  // Displace, then the vertices, their normals and the indices into the dynamic buffers and one
  // indexed triangle list. Nothing is drawn when a buffer has no room.
  void Render(IDirect3DDevice8* device, float t, float amplitude);

  int GetVertexCount() const;
  int GetIndexCount() const;
  CDX8w52PrimObj_Blob* GetSphere() const { return m_pSphere.get(); }
  const D3DXVECTOR3* GetPhases() const { return m_pPhase.get(); }
  const D3DXVECTOR3* GetPositions() const { return m_pPosition.get(); }

 private:
  DX8DynamicVB* m_pVB;  // the engine's, not owned
  DX8DynamicIB* m_pIB;
  std::unique_ptr<CDX8w52PrimObj_Blob> m_pSphere;
  std::unique_ptr<D3DXVECTOR3[]> m_pPhase;
  std::unique_ptr<D3DXVECTOR3[]> m_pPosition;
};
