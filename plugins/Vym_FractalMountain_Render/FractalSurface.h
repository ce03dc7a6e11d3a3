// A height field made by spectral synthesis: random coefficients shaped by a power law of the
// frequency, turned into heights by a 2-D Fourier transform, then stretched to a height and
// bent by a power curve. Only the quarter of rows and columns below N/2 is used.
#pragma once

#include <vector>

#include "FFT2D.h"
#include "win/types.h"

class CDX8Random;

class CFractalSurface {
 public:
  explicit CFractalSurface(int n);
  virtual ~CFractalSurface();
  CFractalSurface(const CFractalSurface&) = delete;
  CFractalSurface& operator=(const CFractalSurface&) = delete;

  void Seed(DWORD seed);
  // Uniform from -sqrt(12) to sqrt(12).
  float RandomValue();
  // Rebuilds the amplitude table when beta is new.
  void SetExponent(float beta);
  void Synthesize();
  void FindRange();
  void Normalize(float height, float power);

  // The height at row j, column i of the used quarter (j, i < N/2).
  float Height(int j, int i) const { return m_FFT.Re(j, i); }
  float& Coefficient(int j, int i) { return m_FFT.Re(j, i); }

  // The generator the whole library shares: both pos and every layer draw from it.
  static CDX8Random& Random();
  static void SeedMT(DWORD seed);
  static DWORD RandomMT();
  static float RandomUnit();

  float m_fBeta;  // NaN until the first SetExponent
  int m_iN;
  float m_fMaximum = 0.0f;
  float m_fMinimum = 0.0f;
  std::vector<float> m_Amplitude;  // (N/2 + 1) rows of N/2 + 1
  int m_iHalf1;                    // N/2 + 1
  float m_fRandomOffset = 0.0f;
  float m_fRandomScale = 0.0f;
  CFFT2D m_FFT;  // holds the coefficient rows
};
