/*
 * SetParam clamps the level, sizes the position array to 24·4^level and fills it by subdividing an
 * octahedron on the unit sphere. Generate then writes those positions as an unindexed triangle
 * list, using each position as its own normal. With no SetParam call, both counts stay 0 and
 * nothing is written.
 */
#include "DX8w52PrimObj_WireSphere.h"

#include <algorithm>
#include <cmath>

namespace {
// At level 7 the array holds 24 << 14 = 393216 positions.
constexpr int kMaxLevel = 7;

D3DXVECTOR3 Mid(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 m = (a + b) * 0.5f;
  // Pushing the midpoint back to length 1 keeps every vertex on the unit sphere.
  D3DXVec3Normalize(&m, &m);
  return m;
}
}  // namespace

CDX8w52PrimObj_WireSphere::CDX8w52PrimObj_WireSphere() = default;
CDX8w52PrimObj_WireSphere::~CDX8w52PrimObj_WireSphere() = default;

DWORD CDX8w52PrimObj_WireSphere::GetNumVertices() { return m_nVertexCount; }

void CDX8w52PrimObj_WireSphere::SetParam(int level) {
  m_nLevel = std::clamp(level, 0, kMaxLevel);
  // Eight triangles of 3 vertices at level 0, four times as many per level; level 2 gives 384.
  m_nVertexCount = 24u << (2 * m_nLevel);
  m_Pos.assign(m_nVertexCount, D3DXVECTOR3(0, 0, 0));
  CreateNSphere();
}

int CDX8w52PrimObj_WireSphere::CreateNSphere() {
  const float s = std::sqrt(0.5f);
  const D3DXVECTOR3 bottom(0, 0, -1), top(0, 0, 1);
  const D3DXVECTOR3 e0(s, -s, 0), e1(s, s, 0), e2(-s, s, 0), e3(-s, -s, 0);
  // Four faces around each pole; the top four list their equator points in reverse order so both
  // halves wind the same way.
  std::vector<D3DXVECTOR3> list = {bottom, e0, e1, bottom, e1, e2, bottom, e2, e3, bottom, e3, e0,
                                   top,    e1, e0, top,    e2, e1, top,    e3, e2, top,    e0, e3};
  for (int level = 0; level < m_nLevel; ++level) {
    std::vector<D3DXVECTOR3> next;
    next.reserve(list.size() * 4);
    // Every middle triangle first, then every triangle's three corners.
    for (std::size_t t = 0; t < list.size(); t += 3) {
      const D3DXVECTOR3 &a = list[t], &b = list[t + 1], &c = list[t + 2];
      next.insert(next.end(), {Mid(a, b), Mid(b, c), Mid(c, a)});
    }
    for (std::size_t t = 0; t < list.size(); t += 3) {
      const D3DXVECTOR3 &a = list[t], &b = list[t + 1], &c = list[t + 2];
      const D3DXVECTOR3 ab = Mid(a, b), bc = Mid(b, c), ca = Mid(c, a);
      // Each parent yields its corner triangles (a, ab, ca), (ab, b, bc) and (bc, c, ca); with the
      // middle triangle, that makes 12 vertices for every 3.
      next.insert(next.end(), {a, ab, ca, ab, b, bc, bc, c, ca});
    }
    list.swap(next);
  }
  std::copy_n(list.begin(), std::min<std::size_t>(list.size(), m_Pos.size()), m_Pos.begin());
  return static_cast<int>(list.size() / 3);
}

void CDX8w52PrimObj_WireSphere::Generate(void* pVertex, WORD*, int stride, int kind) {
  void* out = pVertex;
  // The smaller count protects against m_nVertexCount and m_Pos being changed apart through the
  // public fields.
  const std::size_t n = std::min<std::size_t>(m_nVertexCount, m_Pos.size());
  for (std::size_t i = 0; i < n; ++i) out = SetVertex(kind, stride, out, m_Pos[i], m_Pos[i], D3DXVECTOR2(0, 0));
}
