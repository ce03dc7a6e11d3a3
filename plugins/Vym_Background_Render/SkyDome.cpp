/*
 * Builds a grid of rings by slices and stores each vertex's viewing angles on the CPU, so colours
 * can be recomputed without reading the write-only buffer back. The order is: the constructor
 * picks a random site, RestoreDeviceObjects creates the buffers and the geometry, UpdateSky
 * rebuilds the sun/sky model, UpdateColors writes XYZ into the existing vertices, and Draw issues
 * one indexed triangle list. After InvalidateDeviceObjects, every buffer method returns E_FAIL
 * until the next restore.
 */
#include "SkyDome.h"

#include <algorithm>
#include <cmath>
#include <ctime>

#include "DX8Vertex.h"
#include "SunSky.h"
#include "win/crt.h"

namespace {
constexpr float kPi = 3.14159265358979f;
}

// Slices are at least 8 and rings are slices / 4. For example, 24 slices give 6 rings, 144
// vertices and 6 × 5 × 23 = 690 indices, and 12 slices give 3 rings, 36 vertices and 132 indices.
CSkyDome::CSkyDome(int slices)
    : m_iRings(std::max(slices, 8) / 4),
      m_iSlices(std::max(slices, 8)),
      m_iVertexCount(m_iRings * m_iSlices),
      m_iIndexCount(6 * (m_iRings - 1) * (m_iSlices - 1)),
      m_Theta(static_cast<std::size_t>(m_iVertexCount), 0.0f),
      m_Phi(static_cast<std::size_t>(m_iVertexCount), 0.0f) {
  // This reseeds the C runtime generator shared with the Perlin tables, so tables built after a
  // dome follow the clock.
  win::srand(static_cast<unsigned int>(std::time(nullptr)));
  // The ranges are latitude 0..359, longitude 0..85, turbidity 2..6 and day 1..364.
  m_fLatitude = static_cast<float>(win::rand() % 360);
  m_fLongitude = static_cast<float>(win::rand() % 86);
  m_fTurbidity = static_cast<float>(win::rand() % 5 + 2);
  m_iJulianDay = win::rand() % 364 + 1;
  m_pSunSky = new CSunSky(m_fLatitude, m_fLongitude, 2002, m_iJulianDay, 0.0f, m_fTurbidity, 0);
  m_fTimeOfDay = 0.0f;
}

CSkyDome::~CSkyDome() {
  delete m_pVertex;
  delete m_pSunSky;
}

HRESULT CSkyDome::RestoreDeviceObjects(IDirect3DDevice8* device, DWORD shader) {
  m_dwShader = shader;
  // Any previous wrapper is dropped before new buffers are created.
  delete m_pVertex;
  m_pVertex = new CDX8Vertex;
  const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
  HRESULT hr = m_pVertex->CreateVertexBuffer(device, static_cast<DWORD>(m_iVertexCount) * sizeof(SkyDomeVertex),
                                             usage, D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  hr = m_pVertex->CreateIndexBuffer(device, static_cast<DWORD>(m_iIndexCount) * sizeof(WORD), usage,
                                    D3DPOOL_DEFAULT);
  if (FAILED(hr)) return hr;
  // The geometry must be rebuilt after each restore because the default-pool buffers start empty.
  return BuildGeometry(m_fRadius);
}

HRESULT CSkyDome::InvalidateDeviceObjects() {
  delete m_pVertex;
  m_pVertex = nullptr;
  return 0;
}

void CSkyDome::DirectionToAngles(float x, float y, float z, float& theta, float& phi) const {
  const float length = std::sqrt(x * x + y * y + z * z);
  if (length > 0.0f) {  // a zero direction counts as the horizon
    x /= length;
    y /= length;
    z /= length;
  }
  // Theta is measured from straight up, less the horizon offset in radians. With an offset of 10°,
  // the zenith gets theta = −0.1745.
  theta = std::acos(std::clamp(y, -1.0f, 1.0f)) - m_fHorizonOffset * kPi / 180.0f;
  // Phi is the azimuth of (x, z) from +x. It is forced to 0 where theta is within 1e-5 of zero.
  phi = std::fabs(theta) < 0.00001f ? 0.0f : std::atan2(z, x);
}

HRESULT CSkyDome::BuildGeometry(float radius) {
  if (!m_pVertex) return E_FAIL;
  BYTE* data = nullptr;
  HRESULT hr = m_pVertex->Lock(0, 0, &data, D3DLOCK_DISCARD);
  if (FAILED(hr)) return hr;
  auto* vertex = reinterpret_cast<SkyDomeVertex*>(data);
  const int rings = m_iRings;
  const int slices = m_iSlices;
  for (int k = 0; k < rings; ++k) {
    // Ring angles run from 0 at the top to pi at the bottom; 6 rings step by 36°. d is the ring's
    // horizontal radius and h its height.
    const float a = kPi * static_cast<float>(k) / static_cast<float>(rings - 1);
    const float d = radius * std::sin(a);
    const float h = radius * std::cos(a);
    for (int m = 0; m < slices; ++m) {
      // With a span of 1, the slices sweep −90° to +90° around +z, so the dome covers only the
      // half in front of the viewer.
      const float az = static_cast<float>(m) * (m_fSpan * kPi / static_cast<float>(slices - 1)) - kPi / 2.0f;
      const int index = k * slices + m;
      SkyDomeVertex& v = vertex[index];
      v.x = d * std::sin(az);
      v.y = h * m_fHeightScale + m_fHeightOffset;
      v.z = d * std::cos(az);
      // The colours stay zero until UpdateColors fills them.
      v.X = v.Y = v.Z = 0.0f;
      // The angles use the unscaled direction with the height clamped at 0, so vertices below the
      // horizon take the horizon's colour.
      DirectionToAngles(d * std::sin(az), std::max(h, 0.0f), d * std::cos(az), m_Theta[index], m_Phi[index]);
    }
  }
  m_pVertex->Unlock();

  WORD* indices = nullptr;
  hr = m_pVertex->IndexLock(0, 0, reinterpret_cast<BYTE**>(&indices), D3DLOCK_DISCARD);
  if (FAILED(hr)) return hr;
  for (int k = 0; k < rings - 1; ++k)
    for (int m = 0; m < slices - 1; ++m) {
      // Each grid cell becomes two triangles, (a, a+1, below) and (below, a+1, below+1). Vertex
      // numbers must fit in a WORD.
      const WORD a = static_cast<WORD>(k * slices + m);
      const WORD below = static_cast<WORD>((k + 1) * slices + m);
      *indices++ = a;
      *indices++ = static_cast<WORD>(a + 1);
      *indices++ = below;
      *indices++ = below;
      *indices++ = static_cast<WORD>(a + 1);
      *indices++ = static_cast<WORD>(below + 1);
    }
  m_pVertex->IndexUnlock();
  return 0;
}

void CSkyDome::UpdateSky(float elapsed) {
  // The model is rebuilt with the time as it stands before this step, so elapsed takes effect on
  // the next call.
  m_pSunSky->Init(m_fLatitude, m_fLongitude, 2000, m_iJulianDay, m_fTimeOfDay, m_fTurbidity, 0);
  m_fTimeOfDay += elapsed;
  // After 23.99 hours the time wraps to 0 and the day advances, with day 365 followed by day 1.
  if (m_fTimeOfDay > 23.99f) {
    m_fTimeOfDay = 0.0f;
    if (++m_iJulianDay > 365) m_iJulianDay = 1;
  }
}

HRESULT CSkyDome::UpdateColors() {
  if (!m_pVertex) return E_FAIL;
  BYTE* data = nullptr;
  // The no-overwrite lock keeps the positions from BuildGeometry; only the colour fields are
  // rewritten.
  const HRESULT hr = m_pVertex->Lock(0, 0, &data, D3DLOCK_NOOVERWRITE);
  if (FAILED(hr)) return hr;
  auto* vertex = reinterpret_cast<SkyDomeVertex*>(data);
  for (int i = 0; i < m_iVertexCount; ++i) {
    const D3DXVECTOR3 xyz = SpectrumToXYZ(m_pSunSky->GetSkySpectralRadiance(m_Theta[i], m_Phi[i]));
    vertex[i].X = xyz.x;
    vertex[i].Y = xyz.y;
    vertex[i].Z = xyz.z;
  }
  m_pVertex->Unlock();
  return 0;
}

HRESULT CSkyDome::Draw(IDirect3DDevice8* device) {
  if (!m_pVertex || !m_pVertex->m_pVB || !m_pVertex->m_pIB) return E_FAIL;
  // The texture is ignored and the interpolated vertex colour is taken as it is.
  device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
  device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
  device->SetStreamSource(0, m_pVertex->m_pVB, sizeof(SkyDomeVertex));
  device->SetIndices(m_pVertex->m_pIB, 0);
  device->SetVertexShader(m_dwShader);
  device->SetPixelShader(0);
  // The last argument is the triangle count: indices / 3.
  return device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(m_iVertexCount), 0,
                                      static_cast<UINT>(m_iIndexCount / 3));
}
