// What every texture owner of the toolkit knows about its texture: size and format.
#pragma once

#include "d3d8/d3d8.h"
#include "win/types.h"

class CDX8BaseTexture {
 public:
  virtual ~CDX8BaseTexture() = default;

  DWORD GetWidth() const { return m_dwWidth; }
  DWORD GetHeight() const { return m_dwHeight; }
  D3DFORMAT GetFormat() const { return m_Format; }

  DWORD m_dwWidth = 0;
  DWORD m_dwHeight = 0;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;

 protected:
  // Takes width, height and format from level 0 of a texture just made.
  void ReadLevel0(IDirect3DTexture8* pTexture);
};
