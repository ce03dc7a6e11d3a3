/*
 * Draws a chain of shrinking segments by repeatedly transforming an ID3DXMatrixStack.
 * RestoreDeviceObjects must create the stack before DrawTentacle draws anything, and
 * InvalidateDeviceObjects drops it again. FrameMove advances the phase and caches world × view and
 * the projection. DrawPrimitive combines those with the stack's top into shader constants for each
 * segment.
 */
#include "DX8w52PrimObj_Tentacle.h"

#include "DX8Shader.h"

CDX8w52PrimObj_Tentacle::CDX8w52PrimObj_Tentacle()
    : m_pLightDirection(std::make_unique<D3DXVECTOR3>(0.0f, 0.0f, 1.0f)),
      m_pAxis(std::make_unique<D3DXVECTOR3[]>(2)),
      m_pView(std::make_unique<D3DXMATRIXA16>()),
      m_pProj(std::make_unique<D3DXMATRIXA16>()) {
  // The two default axes used by DrawTentacle: y, and the diagonal (1, 1, 0).
  m_pAxis[0] = D3DXVECTOR3(0, 1, 0);
  m_pAxis[1] = D3DXVECTOR3(1, 1, 0);
  D3DXMatrixIdentity(m_pView.get());
  D3DXMatrixIdentity(m_pProj.get());
}

CDX8w52PrimObj_Tentacle::~CDX8w52PrimObj_Tentacle() { SafeRelease(m_pMatrixStack); }

HRESULT CDX8w52PrimObj_Tentacle::AllocatePrimitive(IDirect3DDevice8*) { return 0; }

HRESULT CDX8w52PrimObj_Tentacle::RestoreDeviceObjects(IDirect3DDevice8* pDevice) {
  // A repeated restore releases the previous stack first, so only one is held.
  SafeRelease(m_pMatrixStack);
  HRESULT hr = D3DXCreateMatrixStack(0, &m_pMatrixStack);
  if (FAILED(hr)) return hr;
  hr = AllocatePrimitive(pDevice);
  // Failures pass through; any other success code from the subclass is reported as S_OK.
  return hr < 0 ? hr : S_OK;
}

HRESULT CDX8w52PrimObj_Tentacle::InvalidateDeviceObjects(IDirect3DDevice8*) {
  SafeRelease(m_pMatrixStack);
  return S_OK;
}

HRESULT CDX8w52PrimObj_Tentacle::FrameMove(IDirect3DDevice8*, float dt, const D3DXMATRIXA16& world,
                                           const D3DXMATRIXA16& view, const D3DXMATRIXA16& proj) {
  m_fPhase += dt * m_fSpeed;
  // m_pView holds world × view, not the view alone, and that product is what DrawPrimitive
  // combines with each segment's stack matrix.
  D3DXMatrixMultiply(m_pView.get(), &world, &view);
  *m_pProj = proj;
  return S_OK;
}

HRESULT CDX8w52PrimObj_Tentacle::Render(IDirect3DDevice8*) { return 0; }

void CDX8w52PrimObj_Tentacle::DrawTentacle(IDirect3DDevice8* pDevice, int first, float angle1, float angle2) {
  // Before a restore or after an invalidate there is no stack, so nothing is drawn.
  if (!m_pMatrixStack) return;
  // Each segment is drawn before its scale is applied, so the scaling shrinks only the segments
  // after it and compounds: at 0.9 the third segment is 0.81 the size of the first. Nothing here
  // pushes or pops, so the stack's top is left at the last segment's frame.
  for (int i = first; i < m_nSegment; ++i) {
    m_pMatrixStack->Translate(m_fSegmentOffset, 0, 0);
    m_pMatrixStack->RotateAxis(&m_pAxis[0], angle1);
    m_pMatrixStack->RotateAxis(&m_pAxis[1], angle2);
    DrawPrimitive(pDevice);
    m_pMatrixStack->Scale(m_fSegmentScale, m_fSegmentScale, m_fSegmentScale);
  }
}

HRESULT CDX8w52PrimObj_Tentacle::DrawPrimitive(IDirect3DDevice8* pDevice) {
  D3DXMATRIXA16 top, m;
  top = *m_pMatrixStack->GetTop();
  CDX8Shader::Make_WORLDVIEWPROJ(m, top, *m_pView, *m_pProj);
  // The 4×4 matrix fills four constant registers.
  pDevice->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &m, 4);
  CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(pDevice, m, *m_pLightDirection);
  // Relies on the stream and indices the owner has set on the device.
  return pDevice->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, 0, 12);
}
