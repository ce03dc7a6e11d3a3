// A spectral curve tabulated at equal steps between two wavelengths.
#pragma once

class CRegularSpectralCurve {
 public:
  // data holds count values from start to end nm; the curve keeps the pointer.
  CRegularSpectralCurve(const float* data, int count, float start, float end);

  // The tabulated value whose step holds lambda; 0 outside [start, end].
  float GetValue(float lambda) const;

  const float* m_pData;
  int m_iCount;
  float m_fStart;
  float m_fEnd;
};
