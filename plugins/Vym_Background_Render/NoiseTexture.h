// The noise generator of the plasma and smoke backgrounds.
#pragma once

#include "NoiseTextureBase.h"

class CNoiseTexture : public CNoiseTextureBase {
 public:
  CNoiseTexture();
  ~CNoiseTexture() override;
  // The image of the current mode and time.
  HRESULT Generate() override;
  // The image into the bound texture; E_FAIL when the texture cannot be locked.
  HRESULT Upload() override;

  // time += elapsed, then Generate and Upload.
  HRESULT Advance(float elapsed);
  void GeneratePlasma();
  void GenerateSmoke();

  // Pixel of row i, column j (0xAARRGGBB).
  DWORD PixelAt(int i, int j) const { return m_Pixels[static_cast<std::size_t>(i) * RowLength() + j]; }

  int m_iOctaves = 1;
  int m_iMode = 0;  // 0 plasma, 1 smoke
  float m_fColorScale[3] = {0.0f, 0.0f, 0.0f};
  float m_fColorOffset[3] = {0.0f, 0.0f, 0.0f};
  float m_fPhase = 0.0f;
};
