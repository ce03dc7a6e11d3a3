/*
 * Turns a daylight chromaticity into a sampled spectrum, and a spectrum into CIE XYZ. The three
 * daylight component tables are resampled once, on first use, onto the same 35-sample grid as the
 * colour-matching tables. ChromaticityToSpectrum then mixes the sampled components with two
 * weights derived from x and y. SpectrumToXYZ multiplies a spectrum by the matching functions
 * sample by sample and sums the products. The sampled components are shared global state, and only
 * the once flag guards their filling.
 */
#include "DaylightColour.h"

#include <mutex>

#include "RegularCurve.h"

namespace {

// CIE daylight components, 300 to 830 nm in 10 nm steps.
constexpr int kDaylightCount = 54;
// Each table holds 54 values spaced 10 nm apart, so 380 nm is entry 8 and 720 nm is entry 42, and
// that is where GetValue lands. For example, 54 / 530 × (380 − 300) = 8.15, which truncates to 8.
const float kS0[kDaylightCount] = {
    0.04f,  6.0f,   29.6f,  55.3f,  57.3f,  61.8f,  61.5f,  68.8f,  63.4f,  65.8f,  94.8f,  104.8f, 105.9f, 96.8f,
    113.9f, 125.6f, 125.5f, 121.3f, 121.3f, 113.5f, 113.1f, 110.8f, 106.5f, 108.8f, 105.3f, 104.4f, 100.0f, 96.0f,
    95.1f,  89.1f,  90.5f,  90.3f,  88.4f,  84.0f,  85.1f,  81.9f,  82.6f,  84.9f,  81.3f,  71.9f,  74.3f,  76.4f,
    63.3f,  71.7f,  77.0f,  65.2f,  47.7f,  68.6f,  65.0f,  66.0f,  61.0f,  53.3f,  58.9f,  61.9f};
const float kS1[kDaylightCount] = {
    0.02f,  4.5f,   22.4f,  42.0f,  40.6f,  41.6f,  38.0f,  42.4f,  38.5f,  35.0f,  43.4f,  46.3f,  43.9f,  37.1f,
    36.7f,  35.9f,  32.6f,  27.9f,  24.3f,  20.1f,  16.2f,  13.2f,  8.6f,   6.1f,   4.2f,   1.9f,   0.0f,   -1.6f,
    -3.5f,  -3.5f,  -5.8f,  -7.2f,  -8.6f,  -9.5f,  -10.9f, -10.7f, -12.0f, -14.0f, -13.6f, -12.0f, -13.3f, -12.9f,
    -10.6f, -11.6f, -12.2f, -10.2f, -7.8f,  -11.2f, -10.4f, -10.6f, -9.7f,  -8.3f,  -9.3f,  -9.8f};
const float kS2[kDaylightCount] = {
    0.0f,  2.0f,  4.0f,  8.5f,  7.8f,  6.7f,  5.3f,  6.1f,  3.0f,  1.2f,  -1.1f, -0.5f, -0.7f, -1.2f,
    -2.6f, -2.9f, -2.8f, -2.6f, -2.6f, -1.8f, -1.5f, -1.3f, -1.2f, -1.0f, -0.5f, -0.3f, 0.0f,  0.2f,
    0.5f,  2.1f,  3.2f,  4.1f,  4.7f,  5.1f,  6.7f,  7.3f,  8.6f,  9.8f,  10.2f, 8.3f,  9.6f,  8.5f,
    7.0f,  7.6f,  8.0f,  6.7f,  5.2f,  7.4f,  6.8f,  7.0f,  6.4f,  5.5f,  6.1f,  6.5f};

// CIE 1931 colour-matching functions, 380 to 720 nm in 10 nm steps.
const float kCieX[kSpectrumSamples] = {
    0.0014f, 0.0042f, 0.0143f, 0.0435f, 0.1344f, 0.2839f, 0.3483f, 0.3362f, 0.2908f, 0.1954f, 0.0956f, 0.0320f,
    0.0049f, 0.0093f, 0.0633f, 0.1655f, 0.2904f, 0.4334f, 0.5945f, 0.7621f, 0.9163f, 1.0263f, 1.0622f, 1.0026f,
    0.8544f, 0.6424f, 0.4479f, 0.2835f, 0.1649f, 0.0874f, 0.0468f, 0.0227f, 0.0114f, 0.0058f, 0.0029f};
const float kCieY[kSpectrumSamples] = {
    0.0000f, 0.0001f, 0.0004f, 0.0012f, 0.0040f, 0.0116f, 0.0230f, 0.0380f, 0.0600f, 0.0910f, 0.1390f, 0.2080f,
    0.3230f, 0.5030f, 0.7100f, 0.8620f, 0.9540f, 0.9950f, 0.9950f, 0.9520f, 0.8700f, 0.7570f, 0.6310f, 0.5030f,
    0.3810f, 0.2650f, 0.1750f, 0.1070f, 0.0610f, 0.0320f, 0.0170f, 0.0082f, 0.0041f, 0.0021f, 0.0010f};
const float kCieZ[kSpectrumSamples] = {
    0.0065f, 0.0201f, 0.0679f, 0.2074f, 0.6456f, 1.3856f, 1.7471f, 1.7721f, 1.6692f, 1.2876f, 0.8130f, 0.4652f,
    0.2720f, 0.1582f, 0.0782f, 0.0422f, 0.0203f, 0.0087f, 0.0039f, 0.0021f, 0.0017f, 0.0011f, 0.0008f, 0.0003f,
    0.0002f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f, 0.0000f};

// The components resampled at 380, 390, ..., 720 nm. Only SampleDaylightBasis writes them.
SkySpectrum g_S0, g_S1, g_S2;
std::once_flag g_basisOnce;

void SampleDaylightBasis() {
  // The curves only point into the constant tables, so they need to live only as long as this
  // loop.
  const CRegularSpectralCurve s0(kS0, kDaylightCount, 300.0f, 830.0f);
  const CRegularSpectralCurve s1(kS1, kDaylightCount, 300.0f, 830.0f);
  const CRegularSpectralCurve s2(kS2, kDaylightCount, 300.0f, 830.0f);
  for (int i = 0; i < kSpectrumSamples; ++i) {
    // Sample i lies at 380 + 10 i nm, so i = 34 gives 720 nm, the last matching-function entry.
    const float lambda = kSpectrumFirstWavelength + kSpectrumStep * static_cast<float>(i);
    g_S0[i] = s0.GetValue(lambda);
    g_S1[i] = s1.GetValue(lambda);
    g_S2[i] = s2.GetValue(lambda);
  }
}

}  // namespace

// With call_once, a second caller blocks until the first has finished sampling, and the basis is
// filled exactly once.
void InitDaylightBasis() { std::call_once(g_basisOnce, SampleDaylightBasis); }

SkySpectrum ChromaticityToSpectrum(float x, float y) {
  InitDaylightBasis();
  // k is the shared denominator of the CIE daylight weights M1 and M2, taken once and multiplied
  // into both.
  const float k = 1.0f / (0.0241f + 0.2562f * x - 0.7341f * y);
  const float m1 = (-1.3515f - 1.7703f * x + 5.9114f * y) * k;
  const float m2 = (0.03f - 31.4424f * x + 30.0717f * y) * k;
  SkySpectrum spectrum;
  // Each output sample is S0 + M1 S1 + M2 S2 at the same wavelength.
  for (int i = 0; i < kSpectrumSamples; ++i) spectrum[i] = g_S0[i] + m1 * g_S1[i] + m2 * g_S2[i];
  return spectrum;
}

// The result is a plain sum, with no 10 nm step width and no normalising factor. The XYZ values
// therefore scale directly with the spectrum's units.
D3DXVECTOR3 SpectrumToXYZ(const SkySpectrum& spectrum) {
  D3DXVECTOR3 xyz(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < kSpectrumSamples; ++i) {
    xyz.x += spectrum[i] * kCieX[i];
    xyz.y += spectrum[i] * kCieY[i];
    xyz.z += spectrum[i] * kCieZ[i];
  }
  return xyz;
}
