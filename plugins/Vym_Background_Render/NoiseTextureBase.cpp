/*
 * Sizes the image buffers and records the texture they are copied into. Constructing any generator
 * rebuilds the shared Perlin tables, which changes the noise every existing generator draws from.
 */
#include "NoiseTextureBase.h"

#include "PerlinNoise.h"

CNoiseTextureBase::CNoiseTextureBase() {
  InitPerlinTables();
  SetSize(64);
}

CNoiseTextureBase::~CNoiseTextureBase() = default;

void CNoiseTextureBase::SetSize(int size) {
  m_iSize = size > 0 ? size : 0;
  const std::size_t count = static_cast<std::size_t>(m_iSize) * static_cast<std::size_t>(RowLength());
  std::vector<float>(count, 0.0f).swap(m_Values);
  std::vector<DWORD>(count, 0u).swap(m_Pixels);
}

void CNoiseTextureBase::BindTexture(IDirect3DTexture8* texture, D3DFORMAT format, float uScale, float vScale) {
  m_pTexture = texture;
  m_Format = format;
  m_fUScale = uScale;
  m_fVScale = vScale;
}
