/*
 * Keeps one fractal surface per pos. FrameMove points a swaying camera down the scroll and
 * regenerates the surface when scale, roughness or seed moves past a threshold. Render uploads the
 * index list and a vertex grid mirrored from the surface's quarter, then draws it as 3 tiles
 * across by 5 deep. RestoreDeviceObjects must have filled the index lists before Render runs.
 */
#include "FractalTerrain.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "DX8DynamicIB.h"
#include "DX8DynamicVB.h"
#include "DX8Shader.h"
#include "DX8w52PrimObject.h"
#include "FractalSurface.h"

namespace {

// The top of the normalised heights; the camera also sits at height 15.
constexpr float kHeight = 15.0f;
// The vertex shader constant register that receives the fade values.
constexpr DWORD kFadeConstant = 60;
constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);

// A stored value no parameter comes near, so the first frame regenerates.
constexpr float kUnset = -FLT_MAX;
// SeedOf stays within ±1e9, so this can never match a real seed.
constexpr int kUnsetSeed = -2147483647 - 1;

// The integer part of a seed value; values beyond any sensible range are held to it.
int SeedOf(float value) {
  const float scaled = value * 200.0f;
  // The negated test also catches NaN and maps it to the low bound.
  if (!(scaled > -1.0e9f)) return -1000000000;
  if (scaled > 1.0e9f) return 1000000000;
  // For example, a value of 0.5 becomes seed 100.
  return static_cast<int>(scaled);
}

}  // namespace

CFractalTerrain::CFractalTerrain() {
  D3DXMatrixIdentity(&m_matProjection);
  D3DXMatrixIdentity(&m_matView);
  for (int pos = 0; pos < 2; ++pos) {
    const int n = GridSize(pos);
    m_pSurface[pos] = new CFractalSurface(n);
    m_pPosition[pos] = new D3DXVECTOR3[n * n];
    m_pNormal[pos] = new D3DXVECTOR3[n * n];
    m_pIndex[pos] = new WORD[IndexCount(pos)];
    for (float& value : m_fValue[pos]) value = 0.0f;
    // The unset markers make the first FrameMove regenerate.
    Reset(pos);
  }
}

CFractalTerrain::~CFractalTerrain() {
  for (int pos = 0; pos < 2; ++pos) {
    delete m_pSurface[pos];
    delete[] m_pPosition[pos];
    delete[] m_pNormal[pos];
    delete[] m_pIndex[pos];
  }
}

void CFractalTerrain::Reset(int pos) {
  pos &= 1;
  m_fScroll[pos] = 0.0f;
  m_fHeightScale[pos] = kUnset;
  m_fBeta[pos] = kUnset;
  m_iSeed[pos] = kUnsetSeed;
}

HRESULT CFractalTerrain::RestoreDeviceObjects(IDirect3DDevice8*) {
  D3DXMatrixPerspectiveFovLH(&m_matProjection, D3DX_PI / 6.0f, 4.0f / 3.0f, 0.1f, 1000.0f);
  for (int pos = 0; pos < 2; ++pos) {
    const int n = GridSize(pos);
    WORD* index = m_pIndex[pos];
    for (int k = 0; k < n - 1; ++k)
      for (int l = 0; l < n - 1; ++l) {
        // Two triangles per grid cell; for n = 4 and cell (0,0), e = 0 and f = 4 give (0,4,5) and
        // (0,5,1).
        const WORD e = static_cast<WORD>(n * k + l), f = static_cast<WORD>(n * (k + 1) + l);
        *index++ = e;
        *index++ = f;
        *index++ = static_cast<WORD>(f + 1);
        *index++ = e;
        *index++ = static_cast<WORD>(f + 1);
        *index++ = static_cast<WORD>(e + 1);
      }
  }
  return 0;
}

HRESULT CFractalTerrain::InvalidateDeviceObjects(IDirect3DDevice8*) { return 0; }

void CFractalTerrain::FrameMove(int pos, IDirect3DDevice8*, float time, float) {
  pos &= 1;
  const float* value = m_fValue[pos];
  const float s = value[kSwing], z = m_fScroll[pos];
  // The swing value scales the sway; the eye looks 10 units ahead along z from the scroll
  // position.
  const D3DXVECTOR3 eye(2.0f * s * std::sin(0.3f * time), 15.0f, z);
  const D3DXVECTOR3 at(4.0f * s * std::sin(time), 2.0f * s * std::sin(1.7f * time) + 14.0f, z + 10.0f);
  const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
  D3DXMatrixLookAtLH(&m_matView, &eye, &at, &up);

  bool changed = false;
  const float heightScale = value[kScale] * 3.0f;
  // The thresholds skip regeneration for small moves, and the unset markers always exceed them.
  if (std::fabs(m_fHeightScale[pos] - heightScale) > 0.1f) {
    m_fHeightScale[pos] = heightScale;
    changed = true;
  }
  // Roughness r gives beta = 0.5 + 1.5r, so r = 1 gives 2.
  const float beta = value[kRoughness] * 1.5f + 0.5f;
  if (std::fabs(m_fBeta[pos] - beta) > 0.01f) {
    m_fBeta[pos] = beta;
    changed = true;
  }
  const int seed = SeedOf(value[kSeed]);
  if (seed != m_iSeed[pos]) {
    m_iSeed[pos] = seed;
    changed = true;
  }
  if (!changed) return;
  // The shared generator is reseeded before each synthesis, so the same seed and beta give the
  // same surface.
  m_pSurface[pos]->Seed(static_cast<DWORD>(m_iSeed[pos]));
  Regenerate(pos);
}

void CFractalTerrain::Regenerate(int pos) {
  pos &= 1;
  CFractalSurface& surface = *m_pSurface[pos];
  surface.SetExponent(m_fBeta[pos]);
  surface.Synthesize();
  surface.FindRange();
  // The height-bending power comes from the scale value, while the stored height scale only
  // decides when to regenerate.
  surface.Normalize(kHeight, m_fValue[pos][kScale] * 4.0f + 0.01f);
}

bool CFractalTerrain::BuildVertices(int pos) {
  pos &= 1;
  const int N = GridSize(pos), n = N / 2;
  const CFractalSurface& surface = *m_pSurface[pos];
  D3DXVECTOR3* position = m_pPosition[pos];
  D3DXVECTOR3* normal = m_pNormal[pos];
  // the quarter mirrored: the grid's first and last rows and columns meet their neighbours
  auto mirror = [N, n](int k) { return k < n ? k : N - 1 - k; };
  for (int h = 0; h < N; ++h)
    for (int i = 0; i < N; ++i)
      position[h * N + i] = D3DXVECTOR3(static_cast<float>(i - n), surface.Height(mirror(h), mirror(i)),
                                        static_cast<float>(h - n));

  std::memset(static_cast<void*>(normal), 0, sizeof(D3DXVECTOR3) * N * N);
  const WORD* index = m_pIndex[pos];
  // Each vertex accumulates the cross products of every triangle that uses it.
  for (int t = 0; t < 2 * (N - 1) * (N - 1); ++t, index += 3) {
    const D3DXVECTOR3 &pa = position[index[0]], &pb = position[index[1]], &pc = position[index[2]];
    const D3DXVECTOR3 ab = pa - pb, bc = pb - pc;
    D3DXVECTOR3 face;
    D3DXVec3Cross(&face, &ab, &bc);
    normal[index[0]] += face;
    normal[index[1]] += face;
    normal[index[2]] += face;
  }
  for (int v = 0; v < N * N; ++v) {
    normal[v] *= 1.0f / 6.0f;
    D3DXVec3Normalize(&normal[v], &normal[v]);
  }

  if (!m_pDynamicVB) return false;
  // Lock returns a byte offset, later divided by kStride to give the base vertex for SetIndices.
  void* out = m_pDynamicVB->Lock(static_cast<DWORD>(N * N) * kStride, m_dwVertexStart);
  if (!out) return false;
  const float last = static_cast<float>(N - 1);
  for (int h = 0; h < N; ++h)
    for (int i = 0; i < N; ++i)
      out = CDX8w52PrimObject::SetVertex(PRIMVERTEX_POSNORMTEX, kStride, out, position[h * N + i], normal[h * N + i],
                                         D3DXVECTOR2(static_cast<float>(i) / last, static_cast<float>(h) / last));
  m_pDynamicVB->Unlock();
  return true;
}

void CFractalTerrain::Render(int pos, IDirect3DDevice8* device, float, float elapsed) {
  pos &= 1;
  const int N = GridSize(pos);
  bool ready = false;
  if (device) {
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetVertexShader(m_dwShader);
    device->SetPixelShader(0);
    const FLOAT fade[4] = {180.0f, 0.025f, 1.0f, 0.0f};
    device->SetVertexShaderConstant(kFadeConstant, fade, 1);
    const FLOAT white[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    device->SetVertexShaderConstant(SHADER_CV_COLOR, white, 1);

    // The index list is copied again each frame into the dynamic buffer at m_dwIndexStart.
    WORD* indices = m_pDynamicIB ? m_pDynamicIB->Lock(static_cast<DWORD>(IndexCount(pos)), m_dwIndexStart) : nullptr;
    if (indices) {
      std::memcpy(indices, m_pIndex[pos], sizeof(WORD) * IndexCount(pos));
      m_pDynamicIB->Unlock();
    }
    // a frame whose buffers gave no room is not drawn from stale contents
    ready = BuildVertices(pos) && indices;
    if (ready) {
      device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
      device->SetIndices(m_pDynamicIB->m_pIB, m_dwVertexStart / kStride);
    }
    CDX8Shader::SetSHADER_CV_LIGHT_DIRECTION(device, D3DXVECTOR3(0.3f, 0.5f, -1.0f));
    device->SetTexture(0, m_pTexture[pos]);
  }

  // pos 0 scrolls ten times faster than pos 1. Wrapping by N-1, one tile length, keeps the tiled
  // ground continuous.
  m_fScroll[pos] += elapsed * m_fValue[pos][kSpeed] * (pos ? 10.0f : 100.0f);
  if (m_fScroll[pos] > static_cast<float>(N - 1)) m_fScroll[pos] -= static_cast<float>(N - 1);

  if (!ready) return;
  // For N = 64 the tiles sit at x = -63, 0, 63 and z from -63 to 189.
  const float tile = static_cast<float>(N - 1), first = static_cast<float>(1 - N);
  for (int k = 0; k < 5; ++k)
    for (int l = 0; l < 3; ++l) {
      D3DXMATRIXA16 world;
      D3DXMatrixTranslation(&world, first + l * tile, 0.0f, first + k * tile);
      CDX8Shader::SetSHADER_CV_WORLDVIEWPROJ(device, world, m_matView, m_matProjection);
      device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(N * N), m_dwIndexStart,
                                   static_cast<UINT>(2 * (N - 1) * (N - 1)));
    }
}
