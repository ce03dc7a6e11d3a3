/*
 * Builds a closed ring polyline and draws it as a textured band. SetUp places the points on the
 * unit circle. RecalcWidth ties the band's width to the radius, point count, u step and v extent.
 * GenerateShift emits an outer and an inner vertex for each point. Draw writes them once into the
 * dynamic buffer so DrawAgain can repeat the same strip.
 */
#include "TextureRingLine.h"

#include <cmath>

#include "DX8DynamicVB.h"

CTextureRingLine::CTextureRingLine() = default;
CTextureRingLine::~CTextureRingLine() = default;

void CTextureRingLine::SetUp(int count, float radius, float vExtent) {
  SetPolyLineNum(count);
  // Dividing by count - 1 puts the last point at 2π, on top of the first: 64 points give a step of
  // 2π/63.
  const float step = 2.0f * D3DX_PI / static_cast<float>(m_nNum - 1);
  for (int i = 0; i < m_nNum; ++i) {
    const float angle = step * static_cast<float>(i);
    m_pPoints[i] = D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f);
  }
  m_fRadius = radius;
  m_fVExtent = vExtent;
  RecalcWidth();
}

void CTextureRingLine::SetRadius(float radius) {
  m_fRadius = radius;
  RecalcWidth();
}

void CTextureRingLine::SetVExtent(float vExtent) {
  m_fVExtent = vExtent;
  RecalcWidth();
}

void CTextureRingLine::RecalcWidth() {
  // Radius 1, 64 points, u step 0.125 and v extent 1 give 2π / 64 / 0.125 ≈ 0.785.
  m_fWidth = m_fRadius * 2.0f * D3DX_PI / static_cast<float>(m_nNum) / m_fUStep * m_fVExtent;
}

void* CTextureRingLine::GenerateShift(int i, void* out, int stride, int kind) {
  const D3DXVECTOR3& p = m_pPoints[i];
  const D3DXVECTOR3 normal(0.0f, 0.0f, -1.0f);
  const float outer = m_fRadius + m_fWidth / 2.0f;
  const float inner = m_fRadius - m_fWidth / 2.0f;
  // u grows 0.125 per point plus the scroll offset; the outer edge takes v 0 and the inner edge
  // the v extent.
  const float u = static_cast<float>(i) * m_fUStep + m_fUOffset;
  out = SetVertex(kind, stride, out, p * outer, normal, D3DXVECTOR2(u, 0.0f));
  return SetVertex(kind, stride, out, p * inner, normal, D3DXVECTOR2(u, m_fVExtent));
}

bool CTextureRingLine::Draw(IDirect3DDevice8* device) {
  if (!m_pDynamicVB || !m_pDynamicVB->m_pVB) return false;
  const DWORD vertices = GetNumVertices();
  DWORD offset = 0;
  void* out = m_pDynamicVB->Lock(vertices * kStride, offset);
  if (!out) return false;  // no room this frame: the ring is left out
  // No index buffer is written; the strip is drawn straight from the vertices.
  Generate(out, nullptr, static_cast<int>(kStride), PRIMVERTEX_POSTEX);
  m_pDynamicVB->Unlock();
  // The byte offset divided by the 20-byte stride is the first vertex that DrawAgain draws from.
  m_dwStartVertex = offset / kStride;
  DrawAgain(device);
  return true;
}

void CTextureRingLine::DrawAgain(IDirect3DDevice8* device) const {
  device->SetStreamSource(0, m_pDynamicVB->m_pVB, kStride);
  device->SetIndices(nullptr, 0);
  // Two vertices per point give 2n - 2 triangles, e.g. 126 for 64 points; it relies on an earlier
  // successful Draw for m_dwStartVertex.
  device->DrawPrimitive(D3DPT_TRIANGLESTRIP, m_dwStartVertex, static_cast<UINT>(2 * m_nNum - 2));
}
