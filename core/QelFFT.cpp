#include "QelFFT.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace {

// Twiddles e^(-2 pi i j / N) for j < N/2 and the bit reversal of N/2 indices; made once per size
// and kept, shared by every transform of that size.
struct FFTTables {
  std::vector<float> cosine, sine;
  std::vector<int> reverse;
};

const FFTTables& TablesFor(int n) {
  static std::mutex mutex;
  static auto* tables = new std::map<int, FFTTables>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = tables->find(n);
  if (it != tables->end()) return it->second;
  FFTTables& t = (*tables)[n];
  const int half = n / 2;
  t.cosine.resize(half);
  t.sine.resize(half);
  for (int j = 0; j < half; ++j) {
    const double a = 2.0 * 3.14159265358979323846 * j / n;
    t.cosine[j] = static_cast<float>(std::cos(a));
    t.sine[j] = static_cast<float>(std::sin(a));
  }
  t.reverse.resize(half);
  int bits = 0;
  while ((1 << bits) < half) ++bits;
  for (int i = 0; i < half; ++i) {
    int r = 0;
    for (int b = 0; b < bits; ++b)
      if (i & (1 << b)) r |= 1 << (bits - 1 - b);
    t.reverse[i] = r;
  }
  return t;
}

}  // namespace

CQelFFT::CQelFFT(int size) { SetSize(size); }

CQelFFT::~CQelFFT() = default;

HRESULT CQelFFT::SetSize(int size) {
  if (size < 4 || (size & (size - 1)) != 0) return E_INVALIDARG;
  m_pBuffer.reset();
  m_pBuffer.reset(static_cast<float*>(std::calloc(static_cast<size_t>(size), sizeof(float))));
  if (!m_pBuffer) {
    m_iSize = m_iLog2 = 0;
    return E_OUTOFMEMORY;
  }
  m_iSize = size;
  m_iLog2 = 0;
  while ((1 << m_iLog2) < size) ++m_iLog2;
  m_work.assign(static_cast<size_t>(size), 0.0f);
  TablesFor(size);
  return S_OK;
}

void CQelFFT::Transform() {
  const int n = m_iSize;
  if (n == 0) return;
  const int half = n / 2;
  const FFTTables& t = TablesFor(n);
  float* x = m_pBuffer.get();

  // The real block read as half as many complex values z[m] = x[2m] + i x[2m+1].
  for (int i = 0; i < half; ++i) {
    const int r = t.reverse[i];
    if (r > i) {
      std::swap(x[2 * i], x[2 * r]);
      std::swap(x[2 * i + 1], x[2 * r + 1]);
    }
  }
  for (int len = 2; len <= half; len <<= 1) {
    const int step = n / len;
    for (int start = 0; start < half; start += len) {
      for (int k = 0; k < len / 2; ++k) {
        const float wr = t.cosine[k * step], wi = -t.sine[k * step];
        float* a = x + 2 * (start + k);
        float* b = x + 2 * (start + k + len / 2);
        const float br = b[0] * wr - b[1] * wi;
        const float bi = b[0] * wi + b[1] * wr;
        b[0] = a[0] - br;
        b[1] = a[1] - bi;
        a[0] += br;
        a[1] += bi;
      }
    }
  }

  // Split the half-size transform into the even and odd samples' spectra and join them.
  float* out = m_work.data();
  out[0] = x[0] + x[1];
  out[half] = x[0] - x[1];
  for (int k = 1; k < half; ++k) {
    const float ar = x[2 * k], ai = x[2 * k + 1];
    const float br = x[2 * (half - k)], bi = -x[2 * (half - k) + 1];  // conj(Z[half - k])
    const float er = 0.5f * (ar + br), ei = 0.5f * (ai + bi);
    const float orr = 0.5f * (ai - bi), oi = -0.5f * (ar - br);  // (a - b) / 2i
    const float c = t.cosine[k], s = t.sine[k];                  // e^(-2 pi i k / N) = c - i s
    out[k] = er + c * orr + s * oi;
    out[n - k] = -(ei + c * oi - s * orr);  // Im X[N - k] = -Im X[k]
  }
  std::copy(out, out + n, x);
}
