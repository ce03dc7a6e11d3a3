/*
 * Two independent piles of square tiles, one per pos: 800 tiles on a 16×16 grid of 0.0625 tiles
 * for pos 0, and 100 tiles on a 5×5 grid of 0.2 tiles for pos 1. Both grids span 1.0 on each side.
 * The layer fills the tempo, sound, opacity, speed, camera, extent, shader and buffer fields
 * before each call. FrameMove advances the beat clock and the followed sound level, throws the
 * pile anew after a beat with sound, and turns the camera angle. Render places the eye, builds the
 * transform, writes six vertices per tile into the dynamic vertex buffer and draws them as one
 * triangle list, then puts culling and depth back.
 */
#include "StackPanelEffect.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "SoundFollower.h"
#include "win/crt.h"

namespace {
// The same stride binds the stream, sizes the lock and turns the lock's byte offset into a first
// vertex index.
constexpr UINT kStride = sizeof(CDX8w52PrimObjectVertex);
}

CStackPanelEffect::CStackPanelEffect()
    : m_vEye{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)},
      m_vLookAt{D3DXVECTOR3(0, 0, 0), D3DXVECTOR3(0, 0, 0)},
      m_pTiles{new D3DXVECTOR3[kTiles[0]], nullptr} {
  // The second array is allocated inside try because a throwing constructor never runs the
  // destructor, so the first array must be freed here.
  try {
    m_pTiles[1] = new D3DXVECTOR3[kTiles[1]];
  } catch (...) {
    delete[] m_pTiles[0];
    throw;
  }
  // Both piles are thrown at once, so Render has tiles for either pos before any FrameMove.
  Reset(0);
  Reset(1);
}

CStackPanelEffect::~CStackPanelEffect() {
  delete[] m_pTiles[0];
  delete[] m_pTiles[1];
}

void CStackPanelEffect::ThrowTiles(int pos) {
  pos &= 1;
  const int side = kGridSide[pos];
  const float size = kTileSize[pos];
  // One counter per grid cell holds how many tiles already lie on that cell.
  std::vector<int> count(static_cast<std::size_t>(side * side), 0);
  for (int i = 0; i < kTiles[pos]; ++i) {
    const int c = win::rand() % side;
    const int r = win::rand() % side;
    int& pile = count[static_cast<std::size_t>(r * side + c)];
    // Each tile sits one layer above those already on its cell; the third tile on a cell gets z =
    // 2 × 0.05 = 0.1.
    m_pTiles[pos][i] = D3DXVECTOR3(static_cast<float>(c) * size, static_cast<float>(r) * size,
                                   static_cast<float>(pile) * kLayerDepth);
    ++pile;
  }
}

void CStackPanelEffect::Reset(int pos) {
  pos &= 1;
  m_fTime[pos] = 0.0f;
  m_fLevel[pos] = 0.0f;
  m_fAngle[pos] = 0.0f;
  ThrowTiles(pos);
}

HRESULT CStackPanelEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  m_fTime[pos] += elapsed;
  m_fLevel[pos] = FollowSoundLevel(m_fLevel[pos], m_fSoundLevel, elapsed);
  // the beat clock waits for sound
  if (60.0f / m_fTempo < m_fTime[pos] && m_fLevel[pos] > 0.1f) {
    m_fTime[pos] = 0.0f;
    ThrowTiles(pos);
  }
  // The camera turns only while sound is followed; at level 0 the angle stands still whatever the
  // speed.
  m_fAngle[pos] += m_fSpeed[pos] * m_fLevel[pos] * elapsed * 5.0f;
  return 0;
}

HRESULT CStackPanelEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  if (!device) return 0;
  // Without a dynamic buffer the stream is left unbound, and no vertices are written further down.
  if (m_pDynamicVB && m_pDynamicVB->m_pVB) device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  const D3DXVECTOR4 color(1.0f, 1.0f, 1.0f, m_fOpacity[pos]);
  device->SetVertexShaderConstant(SHADER_CV_COLOR, &color, 1);

  // The look-at point is the middle of the unit grid after y is scaled by 0.75: (0.5, 1.0 × 0.75 /
  // 2).
  m_vLookAt[pos] = D3DXVECTOR3(0.5f, 0.375f, 0.0f);
  const float a = m_fAngle[pos];
  switch (m_iCamera[pos]) {
    case 1:  // close up
      m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.5f * std::sin(0.7f * a) + 1.0f);
      break;
    case 2:  // circling near the pile
      m_vEye[pos] = D3DXVECTOR3(0.3f * std::sin(a), 0.9f * std::cos(0.3f * a), 0.3f * std::cos(a));
      break;
    default:  // looking around
      m_vEye[pos] = D3DXVECTOR3(1.25f, 2.5f * std::sin(0.7f * a), 2.5f * std::cos(0.57f * a));
      break;
  }
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMATRIXA16 view, projection, identity, wvp;
  D3DXMatrixLookAtLH(&view, &m_vEye[pos], &m_vLookAt[pos], &up);
  // Thirty-degree field of view, 4:3 aspect, depth range 0.1 to 500.
  D3DXMatrixPerspectiveFovLH(&projection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  D3DXMatrixIdentity(&identity);
  CDX8Shader::Make_WORLDVIEWPROJ(wvp, identity, view, projection);
  device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, &wvp, 4);

  device->SetVertexShader(m_dwShader);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  const int tiles = kTiles[pos];
  const float s = kTileSize[pos];
  const float u = m_fUExtent[pos], v = m_fVExtent[pos];
  // The lock asks for room for six vertices per tile, for example 4800 vertices for pos 0. It
  // stores the start of the locked region in m_dwVBOffset.
  auto* out = m_pDynamicVB && m_pDynamicVB->m_pVB
                  ? static_cast<CDX8w52PrimObjectVertex*>(m_pDynamicVB->Lock(tiles * 6 * kStride, m_dwVBOffset))
                  : nullptr;
  if (out) {
    // the picture is mirrored in both directions; the normal stays unwritten (not read)
    auto put = [&out](float x, float y, float z, float tu, float tv) {
      // Only y is scaled by 0.75, turning the unit grid into a 4:3 panel.
      out->p = D3DXVECTOR3(x, 0.75f * y, z);
      out->tu = tu;
      out->tv = tv;
      ++out;
    };
    for (int i = 0; i < tiles; ++i) {
      const D3DXVECTOR3& t = m_pTiles[pos][i];
      // Texture coordinates run from 1 downward, so a tile at x = 0 with a U extent of 1 samples u
      // from 1.0 to 0.9375.
      const float u0 = (1.0f - t.x) * u, u1 = (1.0f - t.x - s) * u;
      const float v0 = (1.0f - t.y) * v, v1 = (1.0f - t.y - s) * v;
      // Two triangles per tile, both sharing the corner at (x, y) and the corner at (x+s, y+s).
      put(t.x, t.y, t.z, u0, v0);
      put(t.x, t.y + s, t.z, u0, v1);
      put(t.x + s, t.y + s, t.z, u1, v1);
      put(t.x, t.y, t.z, u0, v0);
      put(t.x + s, t.y + s, t.z, u1, v1);
      put(t.x + s, t.y, t.z, u1, v0);
    }
    m_pDynamicVB->Unlock();
    // Each tile contributes two triangles, drawn from the vertex index where the lock began.
    device->DrawPrimitive(D3DPT_TRIANGLELIST, m_dwVBOffset / kStride, static_cast<UINT>(tiles * 2));
  }

  // Culling and depth are put back to CCW and on, which the layer's other drawing expects after
  // this pass.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}

HRESULT CStackPanelEffect::RestoreDeviceObjects(IDirect3DDevice8*) { return 0; }
HRESULT CStackPanelEffect::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }
