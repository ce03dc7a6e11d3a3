/*
 * Draws the change from the previous scene to the new one, both read from the engine's two
 * offscreen textures. Start records the type, resets progress and flips the engine's current
 * offscreen index, so the new scene renders into one target while the old scene stays in the
 * other. Render then draws one frame for m_fProgress, which the effects read as v running from 0
 * to 1. It uses flat billboards, quads built by CQelTileWriter and drawn by the engine, or a cube
 * in the dynamic buffers. RestoreDeviceObjects must run before Render so the billboard vertex
 * shader is set.
 */
#include "QelTransition.h"

#include <cmath>

#include "DX8DynamicVertexIndexManager.h"
#include "DX8Shader.h"
#include "DX8w52PrimObj_Cube.h"
#include "QelRenderEngine.h"
#include "QelTileWriter.h"
#include "Qel_EnumValue.h"

namespace {
constexpr float kPi = 3.14159265358979f;

// Identity view and projection put world positions straight into clip space, where -1..1 spans the
// screen, so an offset of 2 moves a scene by one full screen.
void SetTransform(IDirect3DDevice8* device, const D3DXMATRIXA16& world) {
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, identity, identity);
}

}  // namespace

CQelTransition::CQelTransition() = default;
CQelTransition::~CQelTransition() = default;

void CQelTransition::Start(int type) {
  m_iType = type;
  CQel_EnumValue* effect = m_pRenderEngine ? m_pRenderEngine->GetRootEffect() : nullptr;
  if (effect) effect->SetValue(0, 0);
  // Type 3 cycles the slide direction through 0, 1, 2 and 3. Type 5 inverts the low bit, which
  // gives 0 or 1.
  if (type == 3) m_iVariant = (m_iVariant + 1) % 4;
  if (type == 5) m_iVariant = ~m_iVariant & 1;
  if (effect) {
    if (type == 8) effect->SetValue(0, 4);
    if (type == 9) effect->SetValue(0, 6);
    if (type == 10) effect->SetValue(0, 5);
  }
  m_fProgress = 0.0f;
  if (type != 0 && m_pRenderEngine) m_pRenderEngine->m_iCurrentOffscreen ^= 1;
}

HRESULT CQelTransition::RestoreDeviceObjects(IDirect3DDevice8*) {
  if (!m_pRenderEngine) return 0;
  m_dwFlatBillboardVS = m_pRenderEngine->GetCommon_FlatBillboardVS();
  CDX8DynamicVertexIndexManager* buffers = m_pRenderEngine->GetDynamicVIManager();
  m_pVB = buffers ? buffers->QueryDynamicVB(20) : nullptr;
  m_pIB = buffers ? buffers->m_pIB : nullptr;
  return 0;
}

HRESULT CQelTransition::InvalidateDeviceObjects(IDirect3DDevice8*) {
  m_pVB = nullptr;
  m_pIB = nullptr;
  return 0;
}

void CQelTransition::SetColor(IDirect3DDevice8* device, float alpha) {
  const float color[4] = {1.0f, 1.0f, 1.0f, alpha};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, color, 1);
}

void CQelTransition::Billboard(IDirect3DDevice8* device, IDirect3DTexture8* texture, float alpha, float dx,
                               float dy) {
  D3DXMATRIXA16 world;
  D3DXMatrixTranslation(&world, dx, dy, 0.0f);
  SetTransform(device, world);
  SetColor(device, alpha);
  device->SetTexture(0, texture);
  m_pRenderEngine->RenderBillboard(device);
}

HRESULT CQelTransition::Render(IDirect3DDevice8* device) {
  if (!m_pRenderEngine) return E_FAIL;
  HRESULT hr = device->BeginScene();
  if (FAILED(hr)) return hr;
  const int index = m_pRenderEngine->GetCurrentOffscreenIndex();
  IDirect3DTexture8* newScene = m_pRenderEngine->GetOffscreenTexture(0, index);
  IDirect3DTexture8* oldScene = m_pRenderEngine->GetOffscreenTexture(0, index ^ 1);
  const float v = m_fProgress;

  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
  device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
  device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
  device->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
  // Alpha comes from the diffuse input only, so texture alpha never makes a scene see-through.
  device->SetTextureStageState(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
  device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
  device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
  device->SetVertexShader(m_dwFlatBillboardVS);
  device->SetPixelShader(0);

  switch (m_iType) {
    case 1:
      // Cross-fade: at v 0.25 the old scene is drawn at alpha 0.75 and the new scene at 0.25 over
      // it.
      Billboard(device, oldScene, 1.0f - v);
      Billboard(device, newScene, v);
      break;
    case 2:
      // Fades out, then in: at v 0.25 only the old scene is drawn, at alpha 0.5, and at v 0.75
      // only the new scene, at alpha 0.5.
      if (v < 0.5f)
        Billboard(device, oldScene, (0.5f - v) * 2.0f);
      else
        Billboard(device, newScene, (v - 0.5f) * 2.0f);
      break;
    case 3: {
      static const float kOld[4][2] = {{0, -2}, {0, 2}, {-2, 0}, {2, 0}};
      const float (&d)[2] = kOld[m_iVariant & 3];
      // With variant 0, d is (0, -2). The old scene moves down by 2v while the new scene starts 2
      // above and lands at 0 when v reaches 1.
      Billboard(device, oldScene, 1.0f, d[0] * v, d[1] * v);
      // the new scene follows two screens behind the old one
      Billboard(device, newScene, 1.0f, d[0] * v - d[0], d[1] * v - d[1]);
      break;
    }
    case 4:
      Billboard(device, oldScene, 1.0f);
      Bands(device, newScene);
      break;
    case 5:
      Cube(device, oldScene, newScene);
      break;
    case 6:
      // The new scene is drawn whole underneath, and then the old scene on top of it as shrinking
      // squares.
      Billboard(device, newScene, 1.0f);
      Squares(device, oldScene);
      break;
    case 7:
      // The cells coarsen, then refine: 64 columns at v 0, 40 at 0.2, 4 at 0.5 and back to 64 at
      // 1. There are never fewer than 4 columns, so there are always at least 3 rows.
      if (v < 0.5f)
        Mosaic(device, oldScene, 64 - static_cast<int>(120.0f * v));
      else
        Mosaic(device, newScene, 64 - static_cast<int>(60.0f * (1.0f - 2.0f * (v - 0.5f))));
      break;
    case 8:
    case 9:
    case 10:
      // Additive: the new scene is added to what the target holds rather than blended over it.
      device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_ONE);
      device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_ONE);
      Billboard(device, newScene, 1.0f);
      break;
    default:
      break;
  }

  device->SetTexture(0, nullptr);
  device->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  return device->EndScene();
}

void CQelTransition::DrawTiles(IDirect3DDevice8* device, IDirect3DTexture8* texture, const CQelTileWriter& tiles) {
  D3DXMATRIXA16 identity;
  D3DXMatrixIdentity(&identity);
  SetTransform(device, identity);
  SetColor(device, 1.0f);
  device->SetTexture(0, texture);
  m_pRenderEngine->DrawTiles(device, tiles);
}

void CQelTransition::Bands(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  const float v = m_fProgress;
  CQelTileWriter bands;
  for (int i = 0; i < 7; ++i) {
    const float s = std::sin(i / 600.0f + v / 100.0f);
    // Bands alternate sides with i plus the variant. An odd band's left edge moves from about -3
    // to -1 and an even band's from about 1 to -1, so every band covers the screen at v 1; s adds
    // at most about 0.02.
    const float left = ((i + m_iVariant) & 1) ? s - 3.0f + 2.0f * v : 1.0f - 2.0f * v - s;
    bands.Add(left, -1.0f + i / 3.0f, left + 2.0f, -1.0f + (i + 1) / 3.0f, 0.0f, 1.0f - i / 6.0f, 1.0f,
              1.0f - (i + 1) / 6.0f);
  }
  DrawTiles(device, texture, bands);
}

void CQelTransition::Squares(IDirect3DDevice8* device, IDirect3DTexture8* texture) {
  const float v = m_fProgress;
  CQelTileWriter tiles;
  // There are 32 x 24 tiles, spaced 2/31 and 2/23 apart. Each shows its own cell of the texture
  // and shrinks toward its lower-left corner until it vanishes at v 1.
  const float w = 2.0f / 31.0f, h = 2.0f / 23.0f;
  for (int i = 0; i < 24; ++i)
    for (int j = 0; j < 32; ++j) {
      const float x = (j - 16) * w, y = (i - 12) * h;
      tiles.Add(x, y, x + w * (1.0f - v), y + h * (1.0f - v), j / 32.0f, 1.0f - i / 24.0f, (j + 1) / 32.0f,
                1.0f - (i + 1) / 24.0f);
    }
  DrawTiles(device, texture, tiles);
}

void CQelTransition::Mosaic(IDirect3DDevice8* device, IDirect3DTexture8* texture, int columns) {
  CQelTileWriter tiles;
  const int rows = (columns / 4) * 3;
  tiles.AddMosaic(columns, rows, 1.0f);
  DrawTiles(device, texture, tiles);
}

void CQelTransition::Cube(IDirect3DDevice8* device, IDirect3DTexture8* oldScene, IDirect3DTexture8* newScene) {
  const float v = m_fProgress;
  device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0x00000000, 1.0f, 0);
  CDX8DynamicVertexIndexManager* buffers = m_pRenderEngine->GetDynamicVIManager();
  DX8DynamicVB* vb = buffers ? buffers->QueryDynamicVB(20) : nullptr;
  // The buffers are fetched here rather than taken from m_pVB and m_pIB. Without either buffer,
  // nothing is drawn after the clear.
  if (!vb || !buffers->m_pIB) return;
  CDX8w52PrimObj_Cube cube;
  DWORD offset = 0, start = 0;
  void* vertices = vb->Lock(cube.GetNumVertices() * 20, offset);
  if (!vertices) return;
  WORD* indices = buffers->m_pIB->Lock(cube.GetNumIndices(), start);
  if (!indices) {
    vb->Unlock();
    return;
  }
  cube.Generate(vertices, indices, 20, PRIMVERTEX_POSTEX);
  vb->Unlock();
  buffers->m_pIB->Unlock();

  static const D3DXVECTOR3 kAxis[4] = {{-1, 1, -1}, {0, -1, 0.3f}, {0.3f, -0.1f, -0.6f}, {-0.8f, 0.1f, 0.9f}};
  D3DXMATRIXA16 spin, tilt, world, view, proj;
  // Over the transition the cube makes a full turn about the variant's axis, plus a quarter turn
  // about x.
  D3DXMatrixRotationAxis(&spin, &kAxis[m_iVariant & 3], 2.0f * kPi * v);
  D3DXMatrixRotationX(&tilt, kPi * v / 2.0f);
  D3DXMatrixMultiply(&world, &spin, &tilt);
  // The eye backs off from 2.2 to 9.0 at v 0.5 and returns to 2.2 at v 1.
  const D3DXVECTOR3 eye(0, 0, -(6.8f * std::sin(kPi * v) + 2.2f)), at(0, 0, 0), up(0, 1, 0);
  D3DXMatrixLookAtLH(&view, &eye, &at, &up);
  D3DXMatrixPerspectiveFovLH(&proj, kPi / 2.0f, 1.0f, 0.1f, 50.0f);
  CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, view, proj);
  SetColor(device, 1.0f);
  device->SetStreamSource(0, vb->m_pVB, 20);
  // Dividing the locked byte offset by 20 turns it into the base vertex index that the indices
  // count from.
  device->SetIndices(buffers->m_pIB->m_pIB, offset / 20);
  device->SetTexture(0, oldScene);
  // The first 18 indices, six triangles, take the old scene; the next six triangles take the new
  // one.
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, start, 6);
  device->SetTexture(0, newScene);
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 24, start + 18, 6);
}
