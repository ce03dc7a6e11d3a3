/*
 * Draws an animated ribbon several times from one vertex buffer and a D3DX matrix stack. Each
 * Render locks the buffer, lets the FrameMove hook move the ribbon's points, regenerates the
 * vertices, then draws m_nRepeat triangle strips. Each strip uses the world matrix that
 * SetWorldMatrix leaves on top of the stack. The base hooks do nothing, so a plain instance draws
 * every copy under the identity. RestoreDeviceObjects must succeed before Render draws anything.
 */
#include "DX8w52Shape_FlashArt.h"

#include "DX8PrimLimits.h"
#include "DX8Shader.h"

CDX8w52Shape_FlashArt::CDX8w52Shape_FlashArt()
    : m_pLine(std::make_unique<CDX8w52PrimObj_FlashArtLine>()), m_pVertex(std::make_unique<CDX8Vertex>()) {
  m_pLine->SetPolyLineNum(16);
}

CDX8w52Shape_FlashArt::~CDX8w52Shape_FlashArt() { SafeRelease(m_pMatrixStack); }

// Empty defaults for the subclass hooks.
void CDX8w52Shape_FlashArt::SetInitWorldMatrix(float, float) {}
void CDX8w52Shape_FlashArt::SetWorldMatrix(float, float) {}
void CDX8w52Shape_FlashArt::FrameMove(float, float, D3DXVECTOR3*) {}

void CDX8w52Shape_FlashArt::SetVertexKind(int stride, int kind) {
  m_nStride = stride;
  m_nKind = kind;
}

void CDX8w52Shape_FlashArt::SetThin(float thickness) { m_pLine->m_fThickness = thickness; }
int CDX8w52Shape_FlashArt::GetPolyLineNum() const { return m_pLine->GetPolyLineNum(); }

HRESULT CDX8w52Shape_FlashArt::RestoreDeviceObjects(IDirect3DDevice8* pDevice) {
  if (!dx8prim::StrideHoldsKind(m_nStride, m_nKind)) return D3DERR_INVALIDCALL;
  // The vertex count at restore fixes the buffer size; there is no index buffer.
  m_nVertexCount = static_cast<int>(m_pLine->GetNumVertices());
  const HRESULT hr = m_pVertex->CreateVertexBuffer(pDevice, static_cast<DWORD>(m_nVertexCount * m_nStride),
                                                   D3DUSAGE_WRITEONLY, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  // Any earlier stack is released before a new one is created, so repeated restores hold only one.
  SafeRelease(m_pMatrixStack);
  return D3DXCreateMatrixStack(0, &m_pMatrixStack);
}

HRESULT CDX8w52Shape_FlashArt::InvalidateDeviceObjects(IDirect3DDevice8*) {
  SafeRelease(m_pVertex->m_pVB);
  SafeRelease(m_pMatrixStack);
  return S_OK;
}

HRESULT CDX8w52Shape_FlashArt::Render(IDirect3DDevice8* pDevice, float a, float b, const D3DXMATRIX& m1,
                                      const D3DXMATRIX& m2, const D3DXMATRIX& m3) {
  // Without its device objects (a reset that failed) the shape draws nothing.
  if (!m_pMatrixStack) return E_FAIL;
  BYTE* data = nullptr;
  if (FAILED(m_pVertex->Lock(0, 0, &data, 0))) return E_FAIL;
  // The hook moves the points before Generate reads them; it runs even when regeneration is then
  // skipped.
  FrameMove(a, b, m_pLine->m_pPoints.get());
  // The buffer was sized for the line as it was at restore time.
  if (static_cast<int>(m_pLine->GetNumVertices()) == m_nVertexCount)
    m_pLine->Generate(data, nullptr, m_nStride, m_nKind);
  m_pVertex->Unlock();

  pDevice->SetStreamSource(0, m_pVertex->m_pVB, static_cast<UINT>(m_nStride));
  pDevice->SetIndices(nullptr, 0);
  // Culling is off so both faces of the ribbon show; afterwards it is set to CCW, not to its
  // earlier value.
  pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);

  m_pMatrixStack->LoadIdentity();
  SetInitWorldMatrix(a, b);
  D3DXMATRIXA16 view, proj;
  // In D3DX row-vector order, m2 is applied before m1.
  D3DXMatrixMultiply(&view, &m2, &m1);
  proj = m3;
  for (int i = 0; i < m_nRepeat; ++i) {
    SetWorldMatrix(a, b);
    D3DXMATRIXA16 world;
    world = *m_pMatrixStack->GetTop();
    CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(pDevice, world, view, proj);
    // A strip of n vertices has n - 2 triangles; 32 vertices give 30, and fewer than 3 give
    // nothing.
    if (m_nVertexCount >= 3) pDevice->DrawPrimitive(D3DPT_TRIANGLESTRIP, 0, static_cast<UINT>(m_nVertexCount - 2));
  }
  pDevice->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  return S_OK;
}
