// A small square noise image computed on the CPU and copied into the top-left corner of a
// lockable texture it does not own.
#pragma once

#include <vector>

#include "d3d8/d3d8.h"
#include "win/types.h"

class CNoiseTextureBase {
 public:
  // Builds the shared noise tables and sizes the image 64 x 64.
  CNoiseTextureBase();
  virtual HRESULT Generate() = 0;
  virtual HRESULT Upload() = 0;
  virtual ~CNoiseTextureBase();

  CNoiseTextureBase(const CNoiseTextureBase&) = delete;
  CNoiseTextureBase& operator=(const CNoiseTextureBase&) = delete;

  // Both buffers: size rows of size + 8 entries, cleared.
  void SetSize(int size);
  // The texture's u and v scales map the image's square onto a quad.
  void BindTexture(IDirect3DTexture8* texture, D3DFORMAT format, float uScale, float vScale);

  // Row stride of both buffers, in entries.
  int RowLength() const { return m_iSize + 8; }

  std::vector<float> m_Values;  // size rows of size + 8 values
  std::vector<DWORD> m_Pixels;  // size rows of size + 8 ARGB pixels
  IDirect3DTexture8* m_pTexture = nullptr;  // the engine's work texture
  int m_iSize = 0;
  D3DFORMAT m_Format = D3DFMT_UNKNOWN;
  float m_fTime = 0.0f;
  float m_fUScale = 0.0f;
  float m_fVScale = 0.0f;
};
