#include "RegularCurve.h"

CRegularSpectralCurve::CRegularSpectralCurve(const float* data, int count, float start, float end)
    : m_pData(data), m_iCount(count), m_fStart(start), m_fEnd(end) {}

// NaN fails the range test and returns 0.
float CRegularSpectralCurve::GetValue(float lambda) const {
  if (!m_pData || m_iCount <= 0 || !(lambda >= m_fStart && lambda <= m_fEnd) || m_fEnd <= m_fStart) return 0.0f;
  // The step is count / (end − start) × (lambda − start), truncated. For example, 54 values over
  // 300..830 nm put 500 nm at 20.38, which is step 20.
  int index = static_cast<int>(static_cast<float>(m_iCount) / (m_fEnd - m_fStart) * (lambda - m_fStart));
  // the end wavelength itself would index one past the table
  if (index >= m_iCount) index = m_iCount - 1;
  return m_pData[index];
}
