// In-place two-dimensional complex discrete Fourier transform of N rows of N complex values
// (row-column method, N a power of two), unscaled.
#pragma once

#include <vector>

class CFFT2D {
 public:
  // Sizes the tables and the data for n x n values, all zero. n must be a power of two.
  void Init(int n);
  int GetSize() const { return m_iN; }

  float& Re(int row, int column) { return m_Data[2 * (row * m_iN + column)]; }
  float& Im(int row, int column) { return m_Data[2 * (row * m_iN + column) + 1]; }
  float Re(int row, int column) const { return m_Data[2 * (row * m_iN + column)]; }
  float Im(int row, int column) const { return m_Data[2 * (row * m_iN + column) + 1]; }

  // X[k] = sum over n of x[n] exp(+2 pi i k n / N) along the rows, then along the columns.
  void Transform();

 private:
  // One transform of n values, stride floats apart (interleaved real, imaginary).
  void Transform1D(float* data, int stride);

  int m_iN = 0;
  std::vector<float> m_Data;       // rows of interleaved real, imaginary
  std::vector<float> m_Cos, m_Sin;  // twiddles of N/2 angles
  std::vector<int> m_BitReverse;
};
