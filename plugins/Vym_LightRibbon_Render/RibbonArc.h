// One ribbon: a circular arc of a fixed radius in its own orientation and place.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

class CRibbonArc {
 public:
  static constexpr int kPointNum = 32;

  CRibbonArc();
  virtual ~CRibbonArc();

  // The arc's 32 points from the start angle on, m_fStep apart, on the circle in the y-z plane.
  void MakePoints(int pos, IDirect3DDevice8* device, float start, D3DXVECTOR3* points) const;

  float m_fRadius = 1.0f;
  float m_fStep = 0.0f;  // radians
  D3DXMATRIXA16 m_matWorld;
};
