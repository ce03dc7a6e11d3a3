// A region new particles take their positions or velocities from: a point, or a Gaussian blob.
#pragma once

#include "d3dx/d3dx8math.h"

// A normally distributed number of deviation sigma, drawn from the C runtime's rand().
float NormalRandom(float sigma);

class CParticleDomain {
 public:
  enum Kind { kPoint = 0, kBlob = 8 };

  CParticleDomain(int kind = kPoint, float a0 = 0.0f, float a1 = 0.0f, float a2 = 0.0f, float a3 = 0.0f,
                  float a4 = 0.0f, float a5 = 0.0f, float a6 = 0.0f, float a7 = 0.0f, float a8 = 0.0f);

  D3DXVECTOR3 Generate() const;

  int m_iKind;
  D3DXVECTOR3 m_vPoint1{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vPoint2{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vU{0.0f, 0.0f, 0.0f};
  D3DXVECTOR3 m_vV{0.0f, 0.0f, 0.0f};
  float m_fRadius1 = 0.0f;
  float m_fRadius2 = 0.0f;
  float m_fRadius1Sqr = 0.0f;
  float m_fRadius2Sqr = 0.0f;
};
