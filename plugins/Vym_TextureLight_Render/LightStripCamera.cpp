/*
 * A camera for the light strip that holds world, view and projection matrices. ApplyMotion pushes
 * one of seven motions onto a matrix stack and copies the stack's top into the world matrix.
 */
#include "LightStripCamera.h"

#include <cmath>

namespace {

float Radians(float degrees) { return degrees * D3DX_PI / 180.0f; }

void Rotate(ID3DXMatrixStack* stack, float x, float y, float z, float degrees) {
  const D3DXVECTOR3 axis(x, y, z);
  stack->RotateAxis(&axis, Radians(degrees));
}

}  // namespace

CLightStripCamera::CLightStripCamera() {
  D3DXMatrixIdentity(&m_matWorld);
  D3DXMatrixIdentity(&m_matView);
  // The symmetric frustum is 1.2 by 0.9 at the near plane, a 4:3 shape, with depth from 1 to 300.
  D3DXMatrixPerspectiveOffCenterLH(&m_matProjection, -0.6f, 0.6f, -0.45f, 0.45f, 1.0f, 300.0f);
}

CLightStripCamera::~CLightStripCamera() = default;

void CLightStripCamera::ApplyMotion(IDirect3DDevice8*, ID3DXMatrixStack* stack, float a) {
  // With no stack the world matrix keeps its last value.
  if (!stack) return;
  const float s = m_fScale, c = m_fIntensity;
  switch (m_iType) {
    case 0:
      Rotate(stack, 1.0f, -0.2f, 0.3f, std::sin(0.9f * a) * 10.0f + 5.0f);
      // x is scaled by intensity squared; intensity 0.5 and scale 2 give an x scale of 0.5.
      stack->Scale(c * c * s, s, 1.0f);
      break;
    case 1:
      Rotate(stack, 1.0f, -0.2f, 0.3f, std::sin(0.9f * a) * 10.0f + 5.0f);
      stack->Scale(s, s, 1.0f);
      break;
    case 2:
      Rotate(stack, 1.0f, -0.2f, -0.3f, 3.0f * a + 5.0f);
      // The x scale passes through zero whenever a is an even whole number and turns negative
      // between, so the strip flips.
      stack->Scale(std::sin(a * D3DX_PI / 2.0f) * s, s, 1.0f);
      break;
    case 3:
      Rotate(stack, 1.0f, -0.2f, -0.3f, 3.0f * a + 5.0f);
      stack->Scale(s, s, 1.0f);
      break;
    // Type 4 only rotates and keeps its size.
    case 4:
      Rotate(stack, 1.0f, 0.0f, 0.0f, 22.0f * a + 5.0f);
      Rotate(stack, 0.0f, 0.0f, 1.0f, 2.0f * a + 5.0f);
      break;
    case 5:
    case 6:
      Rotate(stack, 1.0f, -0.2f, 0.3f, std::sin(a) * 10.0f + 5.0f);
      Rotate(stack, 0.0f, 0.5f, 1.0f, std::cos(a / 2.0f) * 10.0f + std::cos(a) * 5.0f);
      stack->Scale(m_iType == 5 ? c * s : s, s, 1.0f);
      break;
    default:
      break;
  }
  // The world matrix is the whole stack top, so whatever the stack already held is included.
  m_matWorld = *stack->GetTop();
}
