/*
 * Builds a UV sphere into arrays kept on the object. Allocate sizes the position, uv and index
 * arrays from the slice and ring counts, then calls CreateSphere to fill them. Generate copies
 * those arrays into the caller's vertex and index buffers. When Allocate refuses the sizes, the
 * counts stay 0 and the arrays stay null, so Generate writes no vertices or indices.
 */
#include "DX8w52PrimObj_Blob.h"

#include <cmath>

#include "DX8PrimLimits.h"

CDX8w52PrimObj_Blob::CDX8w52PrimObj_Blob() { Allocate(32, 16); }
CDX8w52PrimObj_Blob::~CDX8w52PrimObj_Blob() = default;

DWORD CDX8w52PrimObj_Blob::GetNumVertices() { return static_cast<DWORD>(m_nVertexCount); }
DWORD CDX8w52PrimObj_Blob::GetNumIndices() { return static_cast<DWORD>(3 * m_nTriangleCount); }

void CDX8w52PrimObj_Blob::Allocate(int a, int b) {
  m_nA = a;
  m_nB = b;
  m_pPos.reset();
  m_pUV.reset();
  m_pIndex.reset();
  m_nVertexCount = m_nTriangleCount = 0;
  if (a < 1 || b < 0) return;
  // One pole vertex at each end plus 2b + 1 rings of a vertices; a = 32, b = 16 gives 32 * 33 + 2
  // = 1058.
  const std::int64_t v = static_cast<std::int64_t>(a) * (2 * static_cast<std::int64_t>(b) + 1) + 2;
  if (!dx8prim::FitsWordIndices(v)) return;
  m_nVertexCount = static_cast<int>(v);
  // Each pole has a fan of a triangles, and each of the 2b bands between rings has two triangles
  // per slice: 2a + 4ab = a(4b + 2).
  m_nTriangleCount = a * (4 * b + 2);
  m_pPos = std::make_unique<D3DXVECTOR3[]>(static_cast<std::size_t>(m_nVertexCount));
  m_pUV = std::make_unique<D3DXVECTOR2[]>(static_cast<std::size_t>(m_nVertexCount));
  m_pIndex = std::make_unique<WORD[]>(3 * static_cast<std::size_t>(m_nTriangleCount));
  CreateSphere();
}

void CDX8w52PrimObj_Blob::CreateSphere() {
  const int a = m_nA, b = m_nB, last = m_nVertexCount - 1;
  const float R = m_fRadius;
  const float pi = 3.1415927f;
  m_pPos[0] = D3DXVECTOR3(0, -R, 0);
  m_pUV[0] = D3DXVECTOR2(0.5f, 0);
  for (int k = 1; k <= 2 * b + 1; ++k) {
    // phi takes k / (2b + 2) of a half turn, so the rings stop short of both poles at phi 0 and
    // pi.
    const float phi = static_cast<float>(k) * pi / static_cast<float>(2 * b + 2);
    const float r = R * std::sin(phi), y = -R * std::cos(phi);
    for (int j = 0; j < a; ++j) {
      const float th = 2.0f * pi * static_cast<float>(j) / static_cast<float>(a);
      // Ring k starts right after the south pole vertex, at 1 + (k - 1)a.
      const int at = 1 + (k - 1) * a + j;
      m_pPos[at] = D3DXVECTOR3(r * std::sin(th), y, r * std::cos(th));
      // The seam column j = 0 carries the far end of the texture.
      const float u = j == 0 ? 3.0f : 3.0f / static_cast<float>(a) * static_cast<float>(j);
      m_pUV[at] = D3DXVECTOR2(u, 3.0f / static_cast<float>(2 * b + 3) * static_cast<float>(k));
    }
  }
  m_pPos[last] = D3DXVECTOR3(0, R, 0);
  m_pUV[last] = D3DXVECTOR2(0.5f, 1);

  WORD* out = m_pIndex.get();
  auto tri = [&out](int i0, int i1, int i2) {
    *out++ = static_cast<WORD>(i0);
    *out++ = static_cast<WORD>(i1);
    *out++ = static_cast<WORD>(i2);
  };
  // Fan from the south pole to ring 1; (i + 1) % a wraps the last slice back to column 0.
  for (int i = 0; i < a; ++i) tri(0, (i + 1) % a + 1, i + 1);
  for (int m = 0; m < 2 * b; ++m) {
    for (int j = 0; j < a; ++j) {
      const int p = m * a + j + 1, p2 = m * a + (j + 1) % a + 1;
      const int q = (m + 1) * a + j + 1, q2 = (m + 1) * a + (j + 1) % a + 1;
      tri(p, p2, q);
      tri(p2, q2, q);
    }
  }
  // Ring 2b + 1 begins at 2ba + 1 and fans into the north pole at last.
  for (int j = 0; j < a; ++j) tri(2 * b * a + j + 1, 2 * b * a + (j + 1) % a + 1, last);
}

void CDX8w52PrimObj_Blob::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  if (!pIndex) return;
  const D3DXVECTOR3 normal(0, 0, 1);
  void* out = pVertex;
  for (int i = 0; i < m_nVertexCount; ++i) out = SetVertex(kind, stride, out, m_pPos[i], normal, m_pUV[i]);
  for (int i = 0; i < 3 * m_nTriangleCount; ++i) pIndex[i] = m_pIndex[i];
}
