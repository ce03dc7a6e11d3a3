/*
 * Holds per-position noise textures and a tint color, and draws them as an additive textured quad
 * through RenderNoiseQuad. FrameMove, Render and the device hooks do nothing, and Reset only marks
 * a position as changed. Each RenderNoiseQuad call rebuilds the quad in the dynamic vertex and
 * index buffers, keeps their start offsets in m_dwVBStart and m_dwIBStart, and restores depth and
 * culling state after drawing.
 */
#include "BackgroundEffect.h"

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"
#include "NoiseTexture.h"

namespace {
// Bytes per vertex of the position-normal-texture layout the plane generates.
constexpr DWORD kStride = 32;
constexpr DWORD kQuadVertices = 4;
constexpr DWORD kQuadIndices = 6;
}  // namespace

CBackgroundEffect::CBackgroundEffect() {
  // Colors start white with zero alpha.
  for (D3DXCOLOR& color : m_Color) color = D3DXCOLOR(1.0f, 1.0f, 1.0f, 0.0f);
}

CBackgroundEffect::~CBackgroundEffect() = default;

void CBackgroundEffect::Reset(int pos) { m_byChanged[pos & 1] = 1; }
HRESULT CBackgroundEffect::FrameMove(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CBackgroundEffect::Render(int, IDirect3DDevice8*, float, float) { return 0; }
HRESULT CBackgroundEffect::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CBackgroundEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

HRESULT CBackgroundEffect::RenderNoiseQuad(int pos, IDirect3DDevice8* device, const D3DXCOLOR& color) {
  pos &= 1;
  const CNoiseTexture* noise = m_pNoise[pos];
  // an unbound generator would show as a white sheet over the whole layer
  if (!device || !noise || !noise->m_pTexture || !m_pDynamicVB || !m_pDynamicIB) return 0;

  CDX8w52PrimObj_Plane plane;
  // A 2 by 2 plane whose texture coordinates run from 0 to the noise texture's own U and V scales.
  plane.SetPlane(2.0f, 2.0f, false);
  plane.m_fUMin = 0.0f;
  plane.m_fVMin = 0.0f;
  plane.m_fUMax = noise->m_fUScale;
  plane.m_fVMax = noise->m_fVScale;

  DWORD vbStart = 0, ibStart = 0;
  void* vertices = m_pDynamicVB->Lock(kQuadVertices * kStride, vbStart);
  if (!vertices) return 0;
  WORD* indices = m_pDynamicIB->Lock(kQuadIndices, ibStart);
  // If the index lock fails, the vertex buffer is unlocked before returning so it is not left
  // locked.
  if (!indices) {
    m_pDynamicVB->Unlock();
    return 0;
  }
  plane.Generate(vertices, indices, static_cast<int>(kStride), PRIMVERTEX_POSNORMTEX);
  m_pDynamicIB->Unlock();
  m_pDynamicVB->Unlock();
  m_dwVBStart = vbStart;
  m_dwIBStart = ibStart;

  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  // The base vertex is the byte offset over the stride, so an offset of 128 gives vertex 4 and the
  // plane's indices, which start at 0, reach this call's vertices.
  device->SetIndices(m_pDynamicIB->m_pIB, vbStart / kStride);
  device->SetTexture(0, noise->m_pTexture);
  // ONE/ONE adds the tinted noise onto what is drawn already; depth test and writes are off so the
  // quad neither hides nor is hidden, and both are turned back on afterwards.
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  device->SetVertexShader(m_dwEngineShader);
  device->SetPixelShader(0);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device);
  // The tint goes in as the shader color constant, and stage 0 multiplies the noise by the diffuse
  // result.
  device->SetVertexShaderConstant(SHADER_CV_COLOR, &color, 1);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, kQuadVertices, ibStart, 2);
  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}
