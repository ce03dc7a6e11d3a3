/*
 * Draws a figure of cubes through the inherited matrix stack. DrawFigure places a body at the
 * identity followed by six arms, and DrawPrimitive turns the stack's top into a
 * world-view-projection constant and draws the cube that CGBlobEffect has streamed, either solid
 * or as an outline according to m_bWire.
 */
#include "CubeTentacle.h"

#include <cmath>

#include "DX8Shader.h"

CCubeTentacle::CCubeTentacle() = default;
CCubeTentacle::~CCubeTentacle() = default;

HRESULT CCubeTentacle::DrawPrimitive(IDirect3DDevice8* pDevice) {
  if (!m_pMatrixStack) return E_FAIL;
  D3DXMATRIXA16 top, wvp;
  top = *m_pMatrixStack->GetTop();
  // The product is computed before the device check, so a null device still returns 0 without
  // drawing.
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, top, *m_pView, *m_pProj);
  if (!pDevice) return 0;
  pDevice->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
  // The counts are fixed: 8 vertices and 16 lines for the outline, and 24 vertices and 12
  // triangles (two per face) for the solid, both starting at m_dwIndexStart.
  if (m_bWire) return pDevice->DrawIndexedPrimitive(D3DPT_LINELIST, 0, 8, m_dwIndexStart, 16);
  return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, m_dwIndexStart, 12);
}

void CCubeTentacle::DrawFigure(IDirect3DDevice8* pDevice) {
  ID3DXMatrixStack* stack = m_pMatrixStack;
  if (!stack) return;
  const float p = m_fPhase;
  const float k = 0.4363323f;  // 25 degrees
  const float halfPi = 1.5707964f;
  const D3DXVECTOR3 yAxis(0.0f, 1.0f, 0.0f), zAxis(0.0f, 0.0f, 1.0f);
  // Push and Pop keep each arm's own transforms off the stack, while the scale and the rotations
  // applied between arms stay on it and add up.
  auto arm = [&](float angle1, float angle2) {
    stack->Push();
    DrawTentacle(pDevice, 0, angle1, angle2);
    stack->Pop();
  };

  stack->LoadIdentity();
  DrawPrimitive(pDevice);  // the body
  stack->Scale(0.9f, 0.9f, 0.9f);
  arm(std::sin(0.8f * p) * k, std::sin(p) * k);
  stack->RotateAxis(&yAxis, halfPi);
  arm(std::cos(0.7f * p) * 1.4835299f, -std::sin(p) * k);
  stack->RotateAxis(&yAxis, halfPi);
  arm(std::sin(0.7f * p) * k, std::cos(0.8f * p) * k);
  stack->RotateAxis(&yAxis, halfPi);
  arm(std::sin(0.8f * p) * k, -std::sin(0.6f * p) * k);
  stack->RotateAxis(&zAxis, halfPi);
  arm(std::sin(0.8f * p) * k, std::cos(0.6f * p) * k);
  stack->RotateAxis(&zAxis, 2.0f * halfPi);
  arm(-std::sin(0.6f * p) * k, -std::cos(p) * k);
}
