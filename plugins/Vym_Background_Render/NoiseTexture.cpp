/*
 * Computes plasma or smoke noise into CPU buffers and copies the result into the bound texture.
 * Advance moves the clock, Generate fills m_Values and m_Pixels for the current mode, and Upload
 * locks the texture and converts row by row. The caller sets the colour scale and offset, the
 * octave count, the mode and the phase before each Advance; Generate reads them all.
 */
#include "NoiseTexture.h"

#include <algorithm>
#include <cmath>

#include "PerlinNoise.h"
#include "QelRenderEngine.h"

namespace {

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// The value is truncated, not rounded. For example, 0.5 gives 127.
DWORD Channel(float v) { return static_cast<DWORD>(Clamp01(v) * 255.0f); }

DWORD Argb(float r, float g, float b) { return 0xFF000000u | Channel(r) << 16 | Channel(g) << 8 | Channel(b); }

}  // namespace

CNoiseTexture::CNoiseTexture() = default;
CNoiseTexture::~CNoiseTexture() = default;

HRESULT CNoiseTexture::Advance(float elapsed) {
  m_fTime += elapsed;
  Generate();
  return Upload();
}

HRESULT CNoiseTexture::Generate() {
  // Any other mode leaves both buffers as they were, so Upload sends the previous image again.
  if (m_iMode == 0)
    GeneratePlasma();
  else if (m_iMode == 1)
    GenerateSmoke();
  return 0;
}

void CNoiseTexture::GeneratePlasma() {
  static const float kFrequency[9] = {0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f, 32.0f, 64.0f, 128.0f};
  const int n = m_iSize;
  const int row = RowLength();
  // With 0 octaves every value is 0, so each pixel is just the colour offset.
  const int octaves = std::clamp(m_iOctaves, 0, 9);
  const float size = static_cast<float>(n);
  for (int i = 0; i < n; ++i) {
    float* values = &m_Values[static_cast<std::size_t>(i) * row];
    const float y = static_cast<float>(i) / size;
    // The 8 extra columns are filled too, because the colour pass reads up to values[j + 7] with j
    // < n.
    for (int j = 0; j < row; ++j) {
      const float x = static_cast<float>(j) / size;
      float v = 0.0f;
      float amplitude = 1.0f;
      // Each octave doubles the frequency and halves the weight: 1, 0.5, 0.25 and 0.125 for four
      // octaves. The time is scaled by the same frequency, so the finer octaves also change
      // faster.
      for (int k = 0; k < octaves; ++k, amplitude *= 0.5f) {
        const float f = kFrequency[k];
        v += amplitude * PerlinNoise3(f * x, f * y, f * m_fTime);
      }
      values[j] = v;
    }
  }
  for (int i = 0; i < n; ++i) {
    const float* values = &m_Values[static_cast<std::size_t>(i) * row];
    DWORD* pixels = &m_Pixels[static_cast<std::size_t>(i) * row];
    for (int j = 0; j < n; ++j) {
      // Each channel is the offset plus the scaled slope against a neighbour 7, 3 or 1 columns to
      // the right. Flat noise therefore shows just the offset colour.
      const float r = m_fColorOffset[0] + m_fColorScale[0] * std::fabs(values[j] - values[j + 7]);
      const float g = m_fColorOffset[1] + m_fColorScale[1] * std::fabs(values[j] - values[j + 3]);
      const float b = m_fColorOffset[2] + m_fColorScale[2] * std::fabs(values[j] - values[j + 1]);
      pixels[j] = Argb(r, g, b);
    }
  }
}

// Smoke blends two four-octave sums at depth phase and phase − 1, each octave weighted 1/f. A
// phase of 0 shows only the first sum and a phase of 1 shows only the second.
void CNoiseTexture::GenerateSmoke() {
  static const float kFrequency[4] = {32.0f, 16.0f, 8.0f, 4.0f};
  const int n = m_iSize;
  const int row = RowLength();
  const float size = static_cast<float>(n);
  const float g = m_fPhase;
  for (int i = 0; i < n; ++i) {
    float* values = &m_Values[static_cast<std::size_t>(i) * row];
    DWORD* pixels = &m_Pixels[static_cast<std::size_t>(i) * row];
    // Rows run downward from y = 0.5. Since v = 0.5 − y − noise, the image brightens from about 0
    // at the top to about 1 at the bottom. Only m_fColorScale[0] scales it, and the offset is not
    // used.
    const float y = 0.5f - static_cast<float>(i) / size;
    for (int j = 0; j < n; ++j) {
      const float x = static_cast<float>(j) / size - 0.5f;
      float a = 0.0f, b = 0.0f;
      for (float f : kFrequency) {
        a += PerlinNoise3(f * x, f * y, f * g) / f;
        b += PerlinNoise3(f * x, f * y, f * (g - 1.0f)) / f;
      }
      const float v = 0.5f - (y + (1.0f - g) * a + g * b);
      values[j] = v;
      const DWORD grey = Channel(m_fColorScale[0] * v);
      pixels[j] = 0xFF000000u | grey << 16 | grey << 8 | grey;
    }
  }
}

HRESULT CNoiseTexture::Upload() {
  // Without a bound texture or with an empty image, nothing is locked.
  if (!m_pTexture || m_iSize <= 0) return E_FAIL;
  D3DSURFACE_DESC desc{};
  if (FAILED(m_pTexture->GetLevelDesc(0, &desc))) return E_FAIL;
  // the image's rows go out with their 8 extra columns where the texture is wide enough
  const int width = std::min(RowLength(), static_cast<int>(desc.Width));
  // Rows beyond the texture's height are not sent.
  const int height = std::min(m_iSize, static_cast<int>(desc.Height));
  const RECT rect{0, 0, m_iSize, m_iSize};
  D3DLOCKED_RECT locked{};
  if (FAILED(m_pTexture->LockRect(0, &locked, &rect, 0))) return E_FAIL;
  using Copy = void (*)(BYTE*, int, const BYTE*, int, int);
  // other formats keep whatever the texture holds
  const Copy copy = m_Format == D3DFMT_A8R8G8B8 ? &CQelRenderEngine::CopyDIB32_to_A8R8G8B8
                    : m_Format == D3DFMT_R5G6B5 ? &CQelRenderEngine::CopyDIB32_to_R5G6B5
                                                : nullptr;
  auto* bits = static_cast<BYTE*>(locked.pBits);
  const auto* source = reinterpret_cast<const BYTE*>(m_Pixels.data());
  if (copy)
    for (int i = 0; i < height; ++i)
      copy(bits + static_cast<std::ptrdiff_t>(i) * locked.Pitch, locked.Pitch,
           source + static_cast<std::size_t>(i) * RowLength() * 4, width, 1);
  m_pTexture->UnlockRect(0);
  return 0;
}
