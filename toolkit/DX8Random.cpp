#include "DX8Random.h"

#include <cmath>

namespace {
constexpr int kShift = 397;
constexpr DWORD kMatrixA = 0x9908B0DFu;
constexpr DWORD kUpperMask = 0x80000000u;
constexpr DWORD kLowerMask = 0x7FFFFFFFu;
constexpr DWORD kTemperingMaskB = 0x9D2C5680u;
constexpr DWORD kTemperingMaskC = 0xEFC60000u;
constexpr double kTwoPowMinus32 = 1.0 / 4294967296.0;
}  // namespace

CDX8Random::CDX8Random() { SetSeed(4357); }

CDX8Random::CDX8Random(DWORD seed) { SetSeed(seed); }

void CDX8Random::SetSeed(DWORD seed) {
  m_dwState[0] = seed | 1u;
  for (int i = 1; i < kStateSize; ++i) m_dwState[i] = m_dwState[i - 1] * 69069u;
  m_iIndex = kStateSize;
}

void CDX8Random::Reload() {
  for (int k = 0; k < kStateSize; ++k) {
    const DWORD z = (m_dwState[k] & kUpperMask) | (m_dwState[(k + 1) % kStateSize] & kLowerMask);
    m_dwState[k] = m_dwState[(k + kShift) % kStateSize] ^ (z >> 1) ^ ((z & 1u) ? kMatrixA : 0u);
  }
  m_iIndex = 0;
}

DWORD CDX8Random::GetInteger() {
  // Anything outside 0..623 (a state never seeded or overwritten) regenerates rather than
  // reading past the state words.
  if (m_iIndex < 0 || m_iIndex >= kStateSize) Reload();
  DWORD y = m_dwState[m_iIndex++];
  y ^= TemperingShiftU(y);
  y ^= TemperingShiftS(y) & kTemperingMaskB;
  y ^= TemperingShiftT(y) & kTemperingMaskC;
  y ^= TemperingShiftL(y);
  return y;
}

double CDX8Random::Get() { return GetInteger() * kTwoPowMinus32; }

double CDX8Random::GetInRange(double a, double b) { return a + GetInteger() * kTwoPowMinus32 * (b - a); }

double CDX8Random::GetGauss(double mean, double deviation) {
  double u, s;
  do {
    u = 2.0 * Get() - 1.0;
    const double v = 2.0 * Get() - 1.0;
    s = u * u + v * v;
    // s = 0 would divide by zero below; it is as unlikely as any other pair, so draw again.
  } while (s >= 1.0 || s == 0.0);
  return u * std::sqrt(-2.0 * std::log(s) / s) * deviation + mean;
}
