/*
 * Moves a square grid of picture tiles per pos and draws them as textured quads three times side
 * by side. Regenerate puts the tiles back on the grid with fresh accelerations. FrameMove runs a
 * state machine on the arc ball drag: it grows the flight time while the drag is held and, on
 * release, starts a timed return, snaps the tiles back or leaves them out. FlightTime turns that
 * state into t, BuildParticles evaluates each tile at t into the dynamic vertex buffer, and Render
 * sets the camera and states and draws. The buffer and arc ball pointers are set from outside;
 * while they are null, nothing flies or draws.
 */
#include "TileParticleEffect.h"

#include "DX8ArcBall.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "win/crt.h"

namespace {
constexpr UINT kStride = sizeof(CDX8w52PrimObjectVertex);  // 32 bytes
constexpr int kCorners = 6;                                 // two triangles per tile
// the corners of a tile, in units of its width and height
constexpr float kCornerX[kCorners] = {0, 1, 0, 0, 1, 1};
constexpr float kCornerY[kCorners] = {0, 1, 1, 0, 0, 1};

// Maps a rand value of 0 to 32767 onto -2 to 2: 0 gives -2, 16383 gives about 0, and 32767 gives
// 2.
float Centred(int rnd) { return (static_cast<float>(rnd) / 32767.0f - 0.5f) * 4.0f; }
}  // namespace

CTileParticleEffect::CTileParticleEffect() {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
  for (int pos = 0; pos < 2; ++pos) {
    // Sizes every per-tile array from the side of pos: 64 × 64 = 4096 tiles for pos 0 and 16 for
    // pos 1. The texture coordinates take six corners × two floats per tile.
    const std::size_t n = static_cast<std::size_t>(ParticleCount(pos));
    m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -8.0f);
    m_vTarget[pos] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
    m_vGrid[pos].assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_vLast[pos].assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_vAcceleration[pos].assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_vVelocity[pos].assign(n, D3DXVECTOR3(0.0f, 0.0f, 0.0f));
    m_fTexCoord[pos].assign(n * kCorners * 2, 0.0f);
    Reset(pos);
  }
}

CTileParticleEffect::~CTileParticleEffect() = default;

void CTileParticleEffect::Reset(int pos) {
  pos &= 1;
  CParticleEffectBase::Reset(pos);
  m_bReturning[pos] = false;
  m_byType[pos] = 1;
  m_fFlight[pos] = 0.0f;
}

void CTileParticleEffect::Regenerate(int pos) {
  pos &= 1;
  // Needs n of at least 2 because of the division by n - 1; kSide holds 64 and 4.
  const int n = kSide[pos];
  const float step = 1.0f / static_cast<float>(n - 1);
  int i = 0;
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k, ++i) {
      // Spreads the grid over x -1 to 1 and y -0.75 to 0.75 at z 0. With n = 4 the step is 1/3, so
      // k = 0..3 gives x = -1, -1/3, 1/3, 1. Index i is r × n + k, the same order in which
      // SetPictureExtents writes the texture coordinates.
      m_vGrid[pos][i] = D3DXVECTOR3((static_cast<float>(k) * step - 0.5f) * 2.0f,
                                    (static_cast<float>(r) * step - 0.5f) * 1.5f, 0.0f);
      m_vLast[pos][i] = m_vGrid[pos][i];
      if (m_byType[pos] == 0) {
        // Type 0 draws each axis from -2 to 2 and sets the velocity to twice the acceleration, so
        // the tiles scatter in all directions.
        const float z = Centred(win::rand());
        const float y = Centred(win::rand());
        const float x = Centred(win::rand());
        m_vAcceleration[pos][i] = D3DXVECTOR3(x, y, z);
        m_vVelocity[pos][i] = 2.0f * m_vAcceleration[pos][i];
      } else {
        // Any other type moves only along negative z, towards the eye at z = -8. The acceleration
        // lies between -1 and -5 and there is no initial velocity.
        m_vAcceleration[pos][i] = D3DXVECTOR3(0.0f, 0.0f, -1.0f - static_cast<float>(win::rand()) * 4.0f / 32767.0f);
        m_vVelocity[pos][i] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      }
    }
}

void CTileParticleEffect::SetPictureExtents(int pos, float su, float sv) {
  pos &= 1;
  m_fUExtent[pos] = su;
  m_fVExtent[pos] = sv;
  const int n = kSide[pos];
  const float d = 1.0f / static_cast<float>(n - 1);
  float* uv = m_fTexCoord[pos].data();
  for (int r = 0; r < n; ++r)
    for (int k = 0; k < n; ++k)
      for (int c = 0; c < kCorners; ++c) {
        // Each corner's u, v is the tile's place plus the corner offset in units of d. With n = 4,
        // tile k = 0 spans u 0 to 1/3, which is written as su and su × 2/3 after mirroring. v is
        // flipped the same way, so row 0, the lowest, takes the far v edge.
        const float u = static_cast<float>(k) * d + kCornerX[c] * d;
        const float v = static_cast<float>(r) * d + kCornerY[c] * d;
        *uv++ = su * (1.0f - u);  // mirrored left to right
        *uv++ = sv * (1.0f - v);
      }
}

void CTileParticleEffect::SetType(int pos, BYTE type) {
  pos &= 1;
  // Render calls this every frame; the early return keeps an unchanged type from regenerating the
  // tiles each frame.
  if (type == m_byType[pos]) return;
  m_byType[pos] = type;
  m_bReturning[pos] = false;
  Regenerate(pos);
  m_fFlight[pos] = 0.0f;
}

void CTileParticleEffect::SetStop(int pos, bool stop) {
  pos &= 1;
  // Like SetType, a change either way puts the tiles back on the grid and clears the flight.
  if (stop == m_bStopped[pos]) return;
  m_bStopped[pos] = stop;
  m_bReturning[pos] = false;
  Regenerate(pos);
  m_fFlight[pos] = 0.0f;
}

bool CTileParticleEffect::Held() { return m_pArcBall && m_pArcBall->IsBeingDragged(); }

HRESULT CTileParticleEffect::FrameMove(int pos, IDirect3DDevice8*, float, float elapsed) {
  pos &= 1;
  // A stopped pos neither grows nor returns; FlightTime takes the stop position instead.
  if (m_bStopped[pos]) return 0;
  const bool held = Held();
  if (!m_bReturning[pos]) {
    if (held) {
      m_fFlight[pos] += elapsed;
    } else if (m_fFlight[pos] > 0.0f) {
      switch (m_byMouse[pos]) {
        case 0:  // fly back
          m_bReturning[pos] = true;
          // The flight time reached is saved as S, and P restarts at zero to time the return.
          m_fSavedFlight[pos] = m_fFlight[pos];
          m_fFlight[pos] = 0.0f;
          break;
        case 1:  // jump back
          Regenerate(pos);
          m_fFlight[pos] = 0.0f;
          break;
        default:  // the tiles stay where they are
          break;
      }
    }
    // Jump back, stay and no flight all end here; only fly back falls through into the return in
    // this same frame.
    if (!m_bReturning[pos]) return 0;
    // the return starts with this frame
  }
  // A new press during the return snaps the tiles to the grid. The next frame, still held, starts
  // a fresh flight from zero.
  if (held) {
    m_bReturning[pos] = false;
    Regenerate(pos);
    m_fFlight[pos] = 0.0f;
    return 0;
  }
  m_fFlight[pos] += elapsed;
  // The return lasts until the scaled time reaches S: with speed 0.5 and S = 3 s, it ends once P ≥
  // 3 / 0.51 ≈ 5.9 s.
  if ((m_fSpeed[pos] + 0.01f) * m_fFlight[pos] >= m_fSavedFlight[pos]) {
    m_fFlight[pos] = 0.0f;
    m_bReturning[pos] = false;
    Regenerate(pos);
  }
  return 0;
}

float CTileParticleEffect::FlightTime(int pos) const {
  pos &= 1;
  // The 0.01 keeps t growing at speed 0, so a return still ends; with speed 0.5 and P = 2, t is
  // 1.02. Stopped tiles sit at twice the stop position.
  return m_bStopped[pos] ? 2.0f * m_fStopPosition[pos] : (m_fSpeed[pos] + 0.01f) * m_fFlight[pos];
}

bool CTileParticleEffect::BuildParticles(int pos, float t) {
  pos &= 1;
  if (!m_pDynamicVB) return false;
  const int n = kSide[pos];
  const int count = ParticleCount(pos);
  // Each tile is one grid step wide and high, so neighbouring tiles meet edge to edge; n = 4 gives
  // 2/3 by 0.5.
  const float w = 2.0f / static_cast<float>(n - 1), h = 1.5f / static_cast<float>(n - 1);
  DWORD offset = 0;
  auto* vertex = static_cast<CDX8w52PrimObjectVertex*>(
      m_pDynamicVB->Lock(static_cast<DWORD>(count) * kCorners * kStride, offset));
  if (!vertex) return false;
  m_dwStartVertex = offset / kStride;
  // e runs from 0 to 1 over the return; with no saved flight it is 1, which places the tiles on
  // the grid.
  const float e = m_fSavedFlight[pos] > 0.0f ? t / m_fSavedFlight[pos] : 1.0f;
  const float* uv = m_fTexCoord[pos].data();
  for (int i = 0; i < count; ++i) {
    D3DXVECTOR3 x;
    if (m_bReturning[pos]) {
      // The return blends from where the flight last drew each tile to its grid spot.
      x = (1.0f - e) * m_vLast[pos][i] + e * m_vGrid[pos][i];
    } else {
      // The flight position is G + A t² + B t; storing it as the last position gives a later
      // return its starting point.
      x = m_vGrid[pos][i] + m_vAcceleration[pos][i] * (t * t) + m_vVelocity[pos][i] * t;
      m_vLast[pos][i] = x;
    }
    for (int c = 0; c < kCorners; ++c, ++vertex) {
      vertex->p = D3DXVECTOR3(x.x + kCornerX[c] * w, x.y + kCornerY[c] * h, x.z);
      vertex->n = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
      // The texture coordinates are read in the same row, column and corner order in which they
      // were written.
      vertex->tu = *uv++;
      vertex->tv = *uv++;
    }
  }
  m_pDynamicVB->Unlock();
  return true;
}

HRESULT CTileParticleEffect::Render(int pos, IDirect3DDevice8* device, float, float) {
  pos &= 1;
  if (!device) return 0;
  const float white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  device->SetVertexShaderConstant(SHADER_CV_COLOR, white, 1);
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB) return 0;
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  if (!BuildParticles(pos, FlightTime(pos))) return 0;

  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
  device->SetRenderState(D3DRS_ZENABLE, FALSE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
  // The eye is put back every frame, so only the target can move the view.
  m_vEye[pos] = D3DXVECTOR3(0.0f, 0.0f, -8.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &m_vEye[pos], &m_vTarget[pos], &up);
  device->SetVertexShader(m_dwPosNormTextNoNLVS);
  device->SetPixelShader(0);
  device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);

  const UINT triangles = static_cast<UINT>(ParticleCount(pos)) * 2;
  // Draws three copies at x -2, 0 and 2, spaced by the grid's span from -1 to 1, all from the same
  // vertex range.
  for (float x : {-2.0f, 0.0f, 2.0f}) {
    D3DXMATRIXA16 world, wvp;
    D3DXMatrixTranslation(&world, x, 0.0f, 0.0f);
    CDX8Shader::Make_WORLDVIEWPROJ(wvp, world, m_matView, m_matProjection);
    device->SetVertexShaderConstant(SHADER_CV_WORLDVIEWPROJ, static_cast<const FLOAT*>(wvp), 4);
    device->DrawPrimitive(D3DPT_TRIANGLELIST, m_dwStartVertex, triangles);
  }

  // Puts culling and depth back to counter-clockwise and enabled after the unculled, depthless
  // tiles.
  device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CCW);
  device->SetRenderState(D3DRS_ZENABLE, TRUE);
  device->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
  return 0;
}

HRESULT CTileParticleEffect::RestoreDeviceObjects(IDirect3DDevice8*) {
  // A 30 degree field of view at 4:3, with near 0.1 and far 500; the eye at z -8 looks at the grid
  // around the origin.
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 500.0f);
  m_vTarget[0] = m_vTarget[1] = D3DXVECTOR3(0.0f, 0.0f, 0.0f);
  // a restored device starts with every tile on the grid, not mid-flight with new accelerations
  for (int pos = 0; pos < 2; ++pos) {
    m_bReturning[pos] = false;
    m_fFlight[pos] = 0.0f;
    Regenerate(pos);
  }
  return 0;
}

HRESULT CTileParticleEffect::InvalidateDeviceObjects(IDirect3DDevice8*) {
  // the engine frees its dynamic buffers with the device objects
  m_pDynamicVB = nullptr;
  // With both null, BuildParticles returns false and Render draws nothing until they are set
  // again.
  m_pDynamicIB = nullptr;
  return 0;
}
