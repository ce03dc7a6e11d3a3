// Writes the bump-mapped layer's model into the engine's dynamic buffers with its tangent basis
// and issues the draws, one per attribute range.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8w52PrimObj_Mesh;
class DX8DynamicIB;
class DX8DynamicVB;

class CVym_Bump3DModel_Drawer {
 public:
  static constexpr DWORD kStride = 56;

  CVym_Bump3DModel_Drawer() = default;
  virtual ~CVym_Bump3DModel_Drawer();
  // Forgets the meshes of both pos. Returns 0.
  virtual HRESULT RestoreDeviceObjects(IDirect3DDevice8* device);
  virtual HRESULT InvalidateDeviceObjects(IDirect3DDevice8* device);
  // Draws the mesh of pos; nothing when it, a buffer or the room in a buffer is missing.
  virtual HRESULT Render(int pos, IDirect3DDevice8* device, float time, float elapsed);

  CVym_Bump3DModel_Drawer(const CVym_Bump3DModel_Drawer&) = delete;
  CVym_Bump3DModel_Drawer& operator=(const CVym_Bump3DModel_Drawer&) = delete;

  DX8DynamicVB* m_pDynamicVB = nullptr;  // the engine's
  DX8DynamicIB* m_pDynamicIB = nullptr;
  CDX8w52PrimObj_Mesh* m_pMesh[2] = {nullptr, nullptr};  // the model manager's
  DWORD m_dwVertexNum = 0;
  DWORD m_dwIndexNum = 0;
  DWORD m_dwVertexOffset = 0;  // bytes
  DWORD m_dwIndexOffset = 0;   // indices
  float* m_pSpectrum = nullptr;
  float m_fSoundLevel = 0.0f;
};
