// Real-input FFT of the sound analysis, in place on its own float buffer.
#pragma once

#include <cstdlib>
#include <memory>
#include <vector>

#include "win/types.h"

class CQelFFT {
 public:
  explicit CQelFFT(int size = 1024);
  virtual ~CQelFFT();

  // A power of two from 4 up; anything else leaves the transform as it was.
  HRESULT SetSize(int size);
  int GetSize() const { return m_iSize; }
  int GetLog2Size() const { return m_iLog2; }
  float* GetBuffer() { return m_pBuffer.get(); }

  // X[k] = sum x[n] e^(-2 pi i k n / N), unscaled. Element k holds Re X[k] for k = 0..N/2 and
  // Im X[k] for k = N/2+1..N-1.
  void Transform();

 private:
  struct FreeDeleter {
    void operator()(float* p) const { std::free(p); }
  };

  int m_iSize = 0;
  int m_iLog2 = 0;
  std::unique_ptr<float, FreeDeleter> m_pBuffer;
  std::vector<float> m_work;  // the output is arranged here before it goes back to the buffer
};
