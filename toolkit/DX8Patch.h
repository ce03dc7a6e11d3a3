// A CDX8Vertex whose vertex buffer feeds rectangle patches.
#pragma once

#include "DX8Vertex.h"

class CDX8Patch : public CDX8Vertex {
 public:
  CDX8Patch();
  ~CDX8Patch() override;

  // usage | D3DUSAGE_RTPATCHES, FVF 0.
  HRESULT CreateVertexBuffer(IDirect3DDevice8* pDevice, DWORD bytes, DWORD usage, D3DPOOL pool) override;
  // segments: four floats.
  HRESULT DrawRectPatch(IDirect3DDevice8* pDevice, const float* pNumSegs);
  // The device's result; 0 without a device call when there is no handle.
  HRESULT DeletePatch(IDirect3DDevice8* pDevice);
  D3DRECTPATCH_INFO* GetPatchInfo() { return &m_PatchInfo; }
  DWORD GetPatchHandle() { return m_dwPatchHandle; }

  D3DRECTPATCH_INFO m_PatchInfo{};
  DWORD m_dwPatchHandle = 0;
};
