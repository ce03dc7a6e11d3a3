/*
 * Draws the panel wall. Render turns off depth and sets additive ONE/ONE blending. It writes one 2
 * x 2 quad into the engine's dynamic buffers, with UVs limited to the part of the capture texture
 * in use. It then picks tiles, row or column from m_byType. Each layout sets the view scale in
 * m_matView, the colour and each panel's texture, and draws the same quad again and again through
 * DrawAt, which uses the m_dwStartIndex and base vertex that BuildQuad stored. The owner must fill
 * m_pDynamicVB, m_pDynamicIB and m_pCaptureMovieManager first, or nothing is drawn.
 */
#include "PanelGridEffect.h"

#include <cmath>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Plane.h"
#include "DynamicShape.h"
#include "QelCaptureMovieManager.h"
#include "QelRenderEngine.h"
#include "Qel_PlugInCommValue.h"

namespace {
constexpr UINT kStride = sizeof(CDX8w52PrimObjectTexVertex);
}

CPanelGridEffect::CPanelGridEffect() {
  D3DXMatrixIdentity(&m_matView);
  D3DXMatrixIdentity(&m_matProjection);
  // Both pos start as tiles with an identity projection.
  Reset(0);
  Reset(1);
}

CPanelGridEffect::~CPanelGridEffect() = default;

void CPanelGridEffect::Reset(int pos) {
  CPanelEffectBase::Reset(pos);
  // The projection stays identity, so panels are placed in clip space by the world translation and
  // the view scale alone.
  D3DXMatrixIdentity(&m_matProjection);
}

HRESULT CPanelGridEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  // A device restore puts both columns back at scroll 0.
  m_fScroll[0] = m_fScroll[1] = 0.0f;
  return 0;
}

float CPanelGridEffect::ScrollStep(float scroll, float elapsed) {
  // Half a unit a second: 1.9 plus 0.4 s gives 2.1, which fmod brings back to 0.1. Exactly 2.0 is
  // kept, because the test is strict. NaN or infinity restarts at 0.
  scroll += 0.5f * elapsed;
  if (!std::isfinite(scroll)) return 0.0f;
  // a long stall wraps fully, so the column never opens a gap at its foot
  if (scroll > 2.0f) scroll = std::fmod(scroll, 2.0f);
  return scroll;
}

HRESULT CPanelGridEffect::Render(int pos, IDirect3DDevice8* device, float, float elapsed) {
  pos &= 1;
  if (!device) return 0;
  // The extents are reset to 1 every frame; only the capture input narrows them to the used part
  // of its texture.
  m_fUExtent = m_fVExtent = 1.0f;
  if (m_byCapture[pos] && m_pCaptureMovieManager) m_pCaptureMovieManager->GetUV(m_fUExtent, m_fVExtent);

  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);

  // If the quad cannot be built, nothing is drawn, but the states below are still restored.
  if (BuildQuad(device)) {
    const float b = m_fBrightness[pos];
    switch (m_byType[pos]) {
      case 0: DrawTiles(pos, device, b); break;
      case 1: DrawRow(pos, device, b); break;
      case 2: DrawColumn(pos, device, b, elapsed); break;
      default: break;
    }
  }

  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  device->SetTexture(0, nullptr);
  return 0;
}

bool CPanelGridEffect::BuildQuad(IDirect3DDevice8* device) {
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB || !m_pDynamicIB) return false;
  CDX8w52PrimObj_Plane plane;
  plane.SetPlane(2.0f, 2.0f, false);
  plane.m_fUMin = 0.0f;
  plane.m_fVMin = 0.0f;
  plane.m_fUMax = m_fUExtent;
  plane.m_fVMax = m_fVExtent;
  DWORD vertexOffset = 0;
  // The vertex offset comes back in bytes.
  if (!GenerateIntoDynamicBuffers(plane, m_pDynamicVB, m_pDynamicIB, kStride, PRIMVERTEX_POSTEX, vertexOffset,
                                  m_dwStartIndex))
    return false;
  // With 20-byte vertices, a byte offset of 200 gives base vertex 10.
  m_dwBaseVertexIndex = vertexOffset / kStride;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  // The base vertex lets the quad's indices count from its own first vertex, so DrawAt can draw
  // vertices 0 to 3.
  device->SetIndices(m_pDynamicIB->m_pIB, m_dwBaseVertexIndex);
  return true;
}

void CPanelGridEffect::SetColor(IDirect3DDevice8* device, float b) {
  const float color[4] = {b, b, b, b};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
}

void CPanelGridEffect::SetFinalOutput(int, IDirect3DDevice8* device) {
  CQelRenderEngine* engine = m_pCaptureMovieManager ? m_pCaptureMovieManager->GetRenderEngine() : nullptr;
  CQel_PlugInCommValue* final = engine ? engine->QueryPlugInCommunication("FINALMIXEROUT") : nullptr;
  // the output's picture on the preview too
  device->SetTexture(0, final ? engine->CommDataToTexture(final->GetData(0)) : nullptr);
}

void CPanelGridEffect::SetPanelImage(int pos, IDirect3DDevice8* device, int i) {
  // In final-output mode the texture set once by SetFinalOutput is left in place.
  if (!m_byCapture[pos]) return;
  device->SetTexture(0, m_pCaptureMovieManager ? m_pCaptureMovieManager->GetCurrentTexture(i) : nullptr);
}

void CPanelGridEffect::DrawAt(IDirect3DDevice8* device, float x, float y) {
  D3DXMATRIXA16 world;
  D3DXMatrixTranslation(&world, x, y, 0.0f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
  // Two triangles over the quad's four vertices.
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, m_dwStartIndex, 2);
}

void CPanelGridEffect::DrawPanel(IDirect3DDevice8* device, int k, int r, float d) {
  const float fk = static_cast<float>(k), fr = static_cast<float>(r);
  // The position reduces to x = 2k + 1 − d and y = d − 1 − 2r. At d = 4 the x values −3, −1, 1, 3,
  // scaled by 1/4, make the 0.5-wide tiles fill the screen exactly. At d = 14 they are −13 to −7,
  // a small grid near the top-left corner.
  DrawAt(device, d * (fk * 2.0f / d + 1.0f / d - 1.0f), d * (1.0f - 1.0f / d - fr * 2.0f / d));
}

void CPanelGridEffect::DrawTiles(int pos, IDirect3DDevice8* device, float b) {
  // Only the tiles clamp brightness to 1; the row and the column take it as it is.
  if (b > 1.0f) b = 1.0f;
  SetColor(device, b);
  // Adjustment 0.5 gives a divisor of 9.
  const float d = TileDivisor(m_fAdjustment[pos]);
  D3DXMatrixScaling(&m_matView, 1.0f / d, 1.0f / d, 1.0f);
  if (!m_byCapture[pos]) SetFinalOutput(pos, device);
  int i = 0;
  // i runs in reading order, 0 to 15, and picks capture frame i for each tile.
  for (int r = 0; r < kTileRows; ++r)
    for (int k = 0; k < kTileColumns; ++k) {
      SetPanelImage(pos, device, i++);
      DrawPanel(device, k, r, d);
    }
}

void CPanelGridEffect::DrawRow(int pos, IDirect3DDevice8* device, float b) {
  SetColor(device, b);
  // At a third of the scale, the x values −2, 0 and 2 give three 2/3-wide panels side by side
  // across the screen.
  D3DXMatrixScaling(&m_matView, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f);
  // Adjustment 0 puts the row at the top (2 × 1/3), 0.5 at the centre and 1 at the bottom.
  const float y = 2.0f - 4.0f * m_fAdjustment[pos];
  if (!m_byCapture[pos]) SetFinalOutput(pos, device);
  for (int i = 0; i < kRowPanels; ++i) {
    SetPanelImage(pos, device, i);
    DrawAt(device, 2.0f * static_cast<float>(i) - 2.0f, y);
  }
}

void CPanelGridEffect::DrawColumn(int pos, IDirect3DDevice8* device, float b, float elapsed) {
  // The scroll only moves while the column is shown; the other layouts leave it where it stopped.
  m_fScroll[pos] = ScrollStep(m_fScroll[pos], elapsed);
  D3DXMatrixScaling(&m_matView, 1.0f / 3.0f, 1.0f / 3.0f, 1.0f);
  SetColor(device, b);
  const float x = 4.0f * m_fAdjustment[pos] - 2.0f;
  if (!m_byCapture[pos]) SetFinalOutput(pos, device);
  for (int i = 0; i < kColumnPanels; ++i) {
    SetPanelImage(pos, device, i);
    // Before the scroll, the five panels sit at y = 2, 0, −2, −4 and −6; a scroll of 2 moves each
    // panel to where the one above it stood.
    DrawAt(device, x, 2.0f - 2.0f * static_cast<float>(i) + m_fScroll[pos]);
  }
}
