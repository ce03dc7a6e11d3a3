/*
 * Runs an in-place radix-2 FFT over each row and then each column of an N x N array of interleaved
 * complex values. Init must come first: it sizes the data and builds the twiddle and bit-reversal
 * tables that Transform1D reads.
 */
#include "FFT2D.h"

#include <cmath>
#include <utility>

void CFFT2D::Init(int n) {
  m_iN = n;
  // Holds 2*n*n floats, the real and imaginary parts of each value side by side.
  m_Data.assign(static_cast<std::size_t>(2 * n * n), 0.0f);
  m_Cos.resize(static_cast<std::size_t>(n / 2));
  m_Sin.resize(static_cast<std::size_t>(n / 2));
  for (int k = 0; k < n / 2; ++k) {
    // double angles keep the 64-point twiddles exact to float precision
    const double angle = 2.0 * 3.14159265358979323846 * k / n;
    m_Cos[k] = static_cast<float>(std::cos(angle));
    m_Sin[k] = static_cast<float>(std::sin(angle));
  }
  m_BitReverse.resize(static_cast<std::size_t>(n));
  int bits = 0;
  while ((1 << bits) < n) ++bits;
  for (int i = 0; i < n; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    m_BitReverse[i] = r;
  }
}

void CFFT2D::Transform1D(float* data, int stride) {
  const int n = m_iN;
  auto re = [&](int i) -> float& { return data[i * stride]; };
  auto im = [&](int i) -> float& { return data[i * stride + 1]; };
  for (int i = 0; i < n; ++i) {
    const int j = m_BitReverse[i];
    // Swapping only when j > i exchanges each pair once instead of twice.
    if (j > i) {
      std::swap(re(i), re(j));
      std::swap(im(i), im(j));
    }
  }
  for (int len = 2; len <= n; len <<= 1) {
    // step takes every (n/len)-th twiddle, so the last stage, with len = n, uses all N/2 of them.
    const int half = len / 2, step = n / len;
    for (int start = 0; start < n; start += len) {
      for (int k = 0; k < half; ++k) {
        const float wr = m_Cos[k * step], wi = m_Sin[k * step];
        const int a = start + k, b = a + half;
        const float tr = re(b) * wr - im(b) * wi;
        const float ti = re(b) * wi + im(b) * wr;
        re(b) = re(a) - tr;
        im(b) = im(a) - ti;
        re(a) += tr;
        im(a) += ti;
      }
    }
  }
}

void CFFT2D::Transform() {
  // A size below 2, including an uninitialised one, leaves the data untouched.
  if (m_iN < 2) return;
  for (int row = 0; row < m_iN; ++row) Transform1D(&m_Data[2 * row * m_iN], 2);
  // A column's entries are a whole row apart, 2N floats.
  for (int column = 0; column < m_iN; ++column) Transform1D(&m_Data[2 * column], 2 * m_iN);
}
