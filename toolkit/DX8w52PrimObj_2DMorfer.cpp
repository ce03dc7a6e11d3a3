#include "DX8w52PrimObj_2DMorfer.h"

#include <cmath>

#include "DX8PrimLimits.h"

CDX8w52PrimObj_2DMorfer::CDX8w52PrimObj_2DMorfer() { SetParam(2.0f, 2.0f, 64, 48); }
CDX8w52PrimObj_2DMorfer::~CDX8w52PrimObj_2DMorfer() = default;

void CDX8w52PrimObj_2DMorfer::SetParam(float sizeX, float sizeY, int nx, int ny) {
  m_fSizeX = sizeX;
  m_fSizeY = sizeY;
  m_nX = nx;
  m_nY = ny;
  const bool ok = nx >= 2 && ny >= 2 && dx8prim::FitsWordIndices(static_cast<std::int64_t>(nx) * ny);
  m_nVertexCount = ok ? nx * ny : 0;
  // Two triangles per cell: 6 (nx - 1)(ny - 1), which is what the drawing of the grid covers.
  m_nIndexCount = ok ? (6 * nx - 6) * (ny - 1) : 0;
}

void CDX8w52PrimObj_2DMorfer::SetUV(float uScale, float vScale) {
  m_fUScale = uScale;
  m_fVScale = vScale;
}

DWORD CDX8w52PrimObj_2DMorfer::GetNumVertices() { return static_cast<DWORD>(m_nVertexCount); }
DWORD CDX8w52PrimObj_2DMorfer::GetNumIndices() { return static_cast<DWORD>(m_nIndexCount); }

void CDX8w52PrimObj_2DMorfer::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  // The counts are public; a grid whose counts do not match its sides is not written.
  if (!pIndex || m_nVertexCount == 0 || m_nVertexCount != static_cast<std::int64_t>(m_nX) * m_nY) return;
  const int nx = m_nX, ny = m_nY;
  const float stepX = m_fSizeX / static_cast<float>(nx - 1);
  const float stepY = m_fSizeY / static_cast<float>(ny - 1);
  const D3DXVECTOR3 normal(0, 0, 1);
  void* out = pVertex;
  for (int i = 0; i < ny; ++i) {
    for (int j = 0; j < nx; ++j) {
      const D3DXVECTOR3 pos(stepX * static_cast<float>(j - nx / 2), stepY * static_cast<float>(i - ny / 2), 0);
      const D3DXVECTOR2 uv(static_cast<float>(j) * m_fUScale / static_cast<float>(nx - 1),
                           (1.0f - static_cast<float>(i) / static_cast<float>(ny - 1)) * m_fVScale);
      out = SetVertex(kind, stride, out, pos, normal, uv);
    }
  }
  for (int j = 0; j < ny - 1; ++j) {
    for (int k = 0; k < nx - 1; ++k) {
      const WORD p = static_cast<WORD>(nx * j + k), q = static_cast<WORD>(nx * (j + 1) + k);
      const WORD tri[6] = {p, q, WORD(q + 1), p, WORD(q + 1), WORD(p + 1)};
      for (WORD idx : tri) *pIndex++ = idx;
    }
  }
}

void CDX8w52PrimObj_2DMorfer::Tunnel(void* pVertex, float a, float b, float c, float angle, float d, int stride,
                                     int kind, int nx, int ny) {
  if (nx < 1 || ny < 1 || !dx8prim::FitsWordIndices(static_cast<std::int64_t>(nx) * ny)) return;
  const float ca = std::cos(angle), sa = std::sin(angle);
  void* out = pVertex;
  for (int i = 0; i < ny; ++i) {
    const float x = static_cast<float>(i - ny / 2);
    for (int j = 0; j < nx; ++j) {
      const float e = static_cast<float>(j - nx / 2);
      const float y = e * ca + c * sa;
      const float u = std::atan2(y, x) / 3.1415927f + a;
      // The tunnel's centre lies infinitely deep; there (and for a depth factor that leaves no
      // real distance) the point keeps the offset alone instead of an infinite coordinate.
      const float r2 = d * y * y + x * x;
      const float v = r2 > 0.0f ? a + (c * ca - e * sa) * b / std::sqrt(r2) : a;
      out = SetUVVertex(kind, stride, out, D3DXVECTOR2(u, v));
    }
  }
}
