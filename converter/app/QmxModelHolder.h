// A Qmx model loaded for the preview: the model itself and its geometry in device buffers.
#pragma once

#include "DX8w52PrimObj_Mesh.h"
#include "d3d8/d3d8.h"
#include "win/types.h"

class CQmxModelHolder {
 public:
  CQmxModelHolder() = default;
  ~CQmxModelHolder();
  CQmxModelHolder(const CQmxModelHolder&) = delete;
  CQmxModelHolder& operator=(const CQmxModelHolder&) = delete;

  // Reads the file and builds the buffers; E_FAIL leaves nothing behind.
  HRESULT LoadFromFile(IDirect3DDevice8* pDevice, const char* pPath);
  // Draws with m_dwShader; with materials when m_bUseMaterials is set.
  HRESULT Render(IDirect3DDevice8* pDevice);
  void Release();

  CDX8w52PrimObj_Mesh m_Mesh;
  IDirect3DVertexBuffer8* m_pVB = nullptr;  // 32-byte vertices, write-only
  IDirect3DIndexBuffer8* m_pIB = nullptr;   // 16-bit indices
  DWORD m_dwShader = 0;
  bool m_bUseMaterials = false;
};
