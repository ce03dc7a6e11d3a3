/*
 * Draws a line of status text as one textured quad in front of a layer's scene. QueryFont takes
 * the font from the engine, TargetOf gathers the buffers, shader, projection and font from an
 * effect, and Draw prints the text into the font texture. Draw then measures the quad, writes four
 * vertices and six indices into the dynamic buffers, and sets the states for alpha-blended,
 * unculled and depth-free drawing. After the draw it turns culling and depth back on.
 */
#include "HeadUpText.h"

#include "DX8AdvancedFont.h"
#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "LayerEffect.h"
#include "QelRenderBase.h"
#include "QelRenderEngine.h"

namespace headup {

namespace {

constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);

// Every vertex lies in z = 0 with its normal at -z, facing the eye that Draw places on the -z
// axis.
void PutVertex(CDX8w52PrimObjectVertex& v, float x, float y, float u, float tv) {
  v.p = D3DXVECTOR3(x, y, 0.0f);
  v.n = D3DXVECTOR3(0.0f, 0.0f, -1.0f);
  v.tu = u;
  v.tv = tv;
}

}  // namespace

HRESULT QueryFont(CQelRenderBase* layer, IDirect3DDevice8* device, CDX8AdvancedFont*& font) {
  font = nullptr;
  CQelRenderEngine* engine = layer ? layer->GetRenderEngine() : nullptr;
  if (!engine) return 0;
  const HRESULT hr = engine->QueryAdvancedFont(device, "Arial", 16, 256, 16, font);
  // A positive code from the cache is folded into 0.
  return hr < 0 ? hr : 0;
}

bool QuadOf(const CDX8AdvancedFont& font, Quad& quad) {
  if (font.m_TextSize.cy <= 0) return false;
  // The width is the text's pixel width over its height: for example, 120 x 16 pixels gives a quad
  // 7.5 units wide and 1 high.
  quad.width = static_cast<float>(font.m_TextSize.cx) / static_cast<float>(font.m_TextSize.cy);
  quad.umax = font.m_fUsedWidth;
  // The share of the 16-pixel-high texture that the glyphs fill down.
  quad.vmax = static_cast<float>(font.GetFontHeight()) / 16.0f;
  return true;
}

Target TargetOf(CLayerEffect& effect) {
  Target target;
  target.vb = effect.m_pDynamicVB;
  target.ib = effect.m_pDynamicIB;
  target.vertexShader = effect.m_dwShader[1];
  target.projection = &effect.m_matProjection;
  target.font = static_cast<CDX8AdvancedFont*>(effect.m_pSlot[1]);
  return target;
}

HRESULT Draw(IDirect3DDevice8* device, const Target& target, const D3DXVECTOR3& position, const char* text) {
  CDX8AdvancedFont* font = target.font;
  if (!device || !font || !target.vb || !target.vb->m_pVB || !target.ib || !target.ib->m_pIB || !target.projection)
    return E_FAIL;
  HRESULT hr = font->RenderTexture(text);
  if (FAILED(hr)) return hr;
  Quad quad;
  if (!QuadOf(*font, quad)) return E_FAIL;

  DWORD offset = 0, start = 0;
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(target.vb->Lock(4 * kStride, offset));
  if (!v) return E_FAIL;
  const float half = 0.5f * quad.width;
  // The bottom corners take vmax and the top corners take 0, so the texture's top row lands at the
  // top of the quad.
  PutVertex(v[0], -half, -0.5f, 0.0f, quad.vmax);
  PutVertex(v[1], -half, 0.5f, 0.0f, 0.0f);
  PutVertex(v[2], half, -0.5f, quad.umax, quad.vmax);
  PutVertex(v[3], half, 0.5f, quad.umax, 0.0f);
  target.vb->Unlock();
  // The byte offset of the lock becomes a vertex number: for example, 3200 bytes of 32-byte
  // vertices is vertex 100.
  const DWORD b = offset / kStride;
  // The highest index written is b + 3, and it must fit in a WORD.
  if (b + 3 > 0xFFFF) return E_FAIL;  // beyond what 16-bit indices reach
  WORD* index = target.ib->Lock(6, start);
  if (!index) return E_FAIL;
  const WORD first = static_cast<WORD>(b);
  const WORD order[6] = {0, 1, 3, 0, 3, 2};
  // The indices are absolute, first plus 0..3, forming the triangles (0, 1, 3) and (0, 3, 2) that
  // cover the quad.
  for (int i = 0; i < 6; ++i) index[i] = static_cast<WORD>(first + order[i]);
  target.ib->Unlock();

  device->SetStreamSource(0, target.vb->m_pVB, kStride);
  device->SetIndices(target.ib->m_pIB, 0);
  // With depth off, the text draws over the scene whatever lies in front.
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  device->SetVertexShader(target.vertexShader);
  device->SetPixelShader(0);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Culling is off so that neither winding hides the quad.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetTexture(0, font->GetTexture());
  const D3DXCOLOR white(1.0f, 1.0f, 1.0f, 1.0f);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, static_cast<const FLOAT*>(white), 1);

  D3DXMATRIXA16 world, view, wvp;
  // Only a translation to position: the quad keeps its size of width x 1 and faces the fixed eye
  // at (0, 0, -40).
  D3DXMatrixTranslation(&world, position.x, position.y, position.z);
  const D3DXVECTOR3 eye(0.0f, 0.0f, -40.0f), origin(0.0f, 0.0f, 0.0f), up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&view, &eye, &origin, &up);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, view, *target.projection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);
  // b is the lowest vertex the indices use, and 4 vertices are used from there.
  hr = device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, b, 4, start, 2);

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return FAILED(hr) ? hr : S_OK;
}

}  // namespace headup
