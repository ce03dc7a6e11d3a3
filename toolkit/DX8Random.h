// Pseudo-random source of the toolkit: the MT19937 Mersenne Twister with a 69069
// multiplicative seeding, and uniform and normal getters built on it.
#pragma once

#include "win/types.h"

class CDX8Random {
 public:
  CDX8Random();
  explicit CDX8Random(DWORD seed);

  // The lowest bit of the seed is forced to 1, so seeds 2k and 2k + 1 give the same sequence.
  void SetSeed(DWORD seed);
  DWORD GetInteger();
  // Uniform in [0, 1).
  double Get();
  // Uniform in [a, b).
  double GetInRange(double a, double b);
  // Normally distributed (polar method).
  double GetGauss(double mean, double deviation);

  static constexpr int kStateSize = 624;

 protected:
  // Position of the next state word; kStateSize means the state must be regenerated.
  int m_iIndex;
  DWORD m_dwState[kStateSize];

 private:
  void Reload();
  static DWORD TemperingShiftU(DWORD y) { return y >> 11; }
  static DWORD TemperingShiftS(DWORD y) { return y << 7; }
  static DWORD TemperingShiftT(DWORD y) { return y << 15; }
  static DWORD TemperingShiftL(DWORD y) { return y >> 18; }
};
