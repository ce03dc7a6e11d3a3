// A model imported from an X or DXF file: a system-memory D3DX mesh and a copy of it in the
// device's default pool, which is dropped on device loss and made again from the system copy.
#pragma once

#include "d3dx/d3dx8.h"
#include "win/types.h"

class CImportMesh {
 public:
  CImportMesh();
  ~CImportMesh();
  CImportMesh(const CImportMesh&) = delete;
  CImportMesh& operator=(const CImportMesh&) = delete;

  // Loads an X file with its materials and optimises the mesh; load errors are returned as they
  // are (E_ABORT when the thread's stop ended the read), and the object then holds nothing.
  HRESULT CreateFromX(IDirect3DDevice8* pDevice, const char* pPath);
  // Reads a DXF file of 3DFACE entities; E_FAIL when it cannot be opened or is not recognised,
  // E_ABORT when the thread's stop (win::WorkStopped) ended the read; no mesh either way.
  HRESULT CreateFromDXF(IDirect3DDevice8* pDevice, const char* pPath);
  // Both copies to another vertex format, normals recomputed; E_FAIL keeps the old copies.
  HRESULT SetFVF(IDirect3DDevice8* pDevice, DWORD dwFVF);
  // The device copy made anew from the system copy.
  HRESULT RestoreDeviceObjects(IDirect3DDevice8* pDevice);
  HRESULT InvalidateDeviceObjects();
  // Draws the device copy with the caller's vertex shader: all faces at once, or subset by
  // subset when there are materials.
  HRESULT Render(IDirect3DDevice8* pDevice);
  HRESULT Destroy();

  LPD3DXMESH GetSysMemMesh() const { return m_pSysMemMesh; }
  LPD3DXMESH GetLocalMesh() const { return m_pLocalMesh; }

  LPD3DXMESH m_pSysMemMesh;
  LPD3DXMESH m_pLocalMesh;
  DWORD m_dwNumMaterials;
  D3DMATERIAL8* m_pMaterials;
  // One per material; the import loads no textures, so all stay null.
  IDirect3DTexture8** m_pTextures;
  BOOL m_bUseMaterials;
};
