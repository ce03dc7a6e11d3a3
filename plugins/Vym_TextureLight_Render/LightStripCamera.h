// The camera of the light strip: where the strip starts, how bright it is, and the motion that
// carries each copy one step further than the one before.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "d3dx/matrix_stack.h"

class CLightStripCamera {
 public:
  static constexpr int kTypes = 7;

  CLightStripCamera();
  virtual ~CLightStripCamera();
  // Multiplies the stack by the motion of the type at angle (degrees are a, as the motions
  // give them) and takes the stack top as the world matrix.
  virtual void ApplyMotion(IDirect3DDevice8* device, ID3DXMatrixStack* stack, float angle);

  D3DXMATRIXA16 m_matWorld;
  D3DXMATRIXA16 m_matView;
  D3DXMATRIXA16 m_matProjection;
  D3DXVECTOR3 m_vPosition{0.0f, 0.0f, 0.0f};
  D3DXCOLOR m_BaseColor{0.1f, 0.1f, 0.1f, 0.0f};
  int m_iType = 0;  // one motion for both pos
  float m_fScale = 1.02f;
  float m_fIntensity = 0.0f;
};
