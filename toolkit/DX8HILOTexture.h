// A texture of two signed 16-bit channels (the "NVHS" four-character-code format).
#pragma once

#include "DX8BaseTexture.h"

inline constexpr D3DFORMAT D3DFMT_NVHS = static_cast<D3DFORMAT>(MAKEFOURCC('N', 'V', 'H', 'S'));

class CDX8HILOTexture : public CDX8BaseTexture {
 public:
  CDX8HILOTexture();
  ~CDX8HILOTexture() override;
  CDX8HILOTexture(const CDX8HILOTexture&) = delete;
  CDX8HILOTexture& operator=(const CDX8HILOTexture&) = delete;

  // Usage 0, default pool; the device's failure when it lacks the format.
  virtual HRESULT CreateTexture(IDirect3DDevice8* pDevice, UINT width, UINT height, UINT mipLevels);

  IDirect3DTexture8* GetTexture() const { return m_pTexture; }

  IDirect3DTexture8* m_pTexture = nullptr;
};
