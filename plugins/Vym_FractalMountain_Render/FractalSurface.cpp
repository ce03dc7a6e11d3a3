/*
 * Builds one height field in a fixed order: Seed, SetExponent, Synthesize, FindRange, Normalize.
 * All random numbers come from a single static generator that every instance shares, so the
 * results depend on the order in which surfaces draw.
 */
#include "FractalSurface.h"

#include <cmath>
#include <limits>

#include "DX8Random.h"

CFractalSurface::CFractalSurface(int n)
    : m_fBeta(std::numeric_limits<float>::quiet_NaN()),
      m_iN(n),
      m_Amplitude(static_cast<std::size_t>((n / 2 + 1) * (n / 2 + 1)), 0.0f),
      m_iHalf1(n / 2 + 1) {
  m_FFT.Init(n);
}

CFractalSurface::~CFractalSurface() = default;

CDX8Random& CFractalSurface::Random() {
  static CDX8Random generator;  // 4357 until someone seeds it
  return generator;
}

void CFractalSurface::SeedMT(DWORD seed) { Random().SetSeed(seed); }
DWORD CFractalSurface::RandomMT() { return Random().GetInteger(); }
// Scaling by 2^-32 maps the integer into [0, 1).
float CFractalSurface::RandomUnit() { return static_cast<float>(RandomMT() * (1.0 / 4294967296.0)); }

void CFractalSurface::Seed(DWORD seed) {
  m_fRandomOffset = std::sqrt(12.0f);
  // RandomValue becomes r * 2*sqrt(12)/(2^32 - 1) - sqrt(12), so r = 0 gives -sqrt(12) and the
  // largest r gives +sqrt(12).
  m_fRandomScale = 2.0f * std::sqrt(12.0f) / (4.0f * 4294967295.0f);
  SeedMT(seed);
}

float CFractalSurface::RandomValue() {
  return 4.0f * static_cast<float>(RandomMT()) * m_fRandomScale - m_fRandomOffset;
}

void CFractalSurface::SetExponent(float beta) {
  if (beta == m_fBeta) return;
  m_fBeta = beta;
  // For beta = 2 the power is -1.5: frequency (1,0) keeps amplitude 1, while (2,0) gets 2^-1.5 ≈
  // 0.354.
  const float power = -(beta + 1.0f) / 2.0f;
  for (int j = 0; j < m_iHalf1; ++j)
    for (int i = 0; i < m_iHalf1; ++i)
      m_Amplitude[j * m_iHalf1 + i] = std::pow(static_cast<float>(i * i + j * j), power);
  m_Amplitude[0] = 0.0f;  // no constant term: the mean height is set by the normalisation
}

void CFractalSurface::Synthesize() {
  // Only the real parts are filled; the imaginary parts stay zero.
  const int N = m_iN, n = N / 2;
  for (int j = 0; j < N; ++j)
    for (int i = 0; i < N; ++i) {
      m_FFT.Re(j, i) = 0.0f;
      m_FFT.Im(j, i) = 0.0f;
    }
  auto draw = [this](int j, int i) {
    const float value = RandomValue();  // the value first, then the sign and size
    const float unit = RandomUnit();
    return m_Amplitude[j * m_iHalf1 + i] * value * (1.0f - 2.0f * unit);
  };
  // point-symmetric coefficients give a real surface
  for (int i = 0; i <= n; ++i)
    for (int j = 0; j <= n; ++j) {
      const float e = draw(j, i);
      m_FFT.Re(j, i) = e;
      // The modulo maps j = 0 or i = 0 back to 0, so row and column 0 mirror onto themselves.
      m_FFT.Re((N - j) % N, (N - i) % N) = e;
    }
  // The two mixed quadrants get fresh draws, each mirrored the same way.
  for (int i = 1; i < n; ++i)
    for (int j = 1; j < n; ++j) {
      const float e = draw(j, i);
      m_FFT.Re(N - j, i) = e;
      m_FFT.Re(j, N - i) = e;
    }
  m_FFT.Transform();
}

void CFractalSurface::FindRange() {
  const int n = m_iN / 2;
  m_fMinimum = m_fMaximum = m_FFT.Re(0, 0);
  // Only the quarter below N/2 is searched, the part Height reads.
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      const float v = m_FFT.Re(j, i);
      if (v < m_fMinimum) m_fMinimum = v;
      if (v > m_fMaximum) m_fMaximum = v;
    }
}

void CFractalSurface::Normalize(float height, float power) {
  // A flat surface is left as it is, avoiding a division by zero.
  if (m_fMaximum == m_fMinimum) return;
  const int n = m_iN / 2;
  const float range = m_fMaximum - m_fMinimum;
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      float& v = m_FFT.Re(j, i);
      const float t = (v - m_fMinimum) / range;
      // t runs from 0 to 1; for example t = 0.5 with power 2 gives 0.25 times the height.
      v = power > 0.0f ? height * std::pow(t, power) : height * t;
    }
  m_fMinimum = 0.0f;
  m_fMaximum = height;
}
