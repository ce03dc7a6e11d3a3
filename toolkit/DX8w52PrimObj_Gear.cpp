/*
 * Writes a flat gear as six parts, each a contiguous run of vertices and indices. The front and
 * back rings are strips, the front and back tooth faces are quad lists, and the outer wall and the
 * hole wall are strips. Generate first fills the part table with each part's start and count, then
 * writes the parts in that order. Every index is the running vertex number, so no two parts share
 * a vertex. Drawable gates both the counts and Generate on at least one tooth and on 16-bit reach.
 */
#include "DX8w52PrimObj_Gear.h"

#include <cmath>

#include "DX8PrimLimits.h"

namespace {
constexpr float kTwoPi = 6.2831855f;

D3DXVECTOR3 Polar(float radius, float angle, float z) {
  return D3DXVECTOR3(radius * std::cos(angle), radius * std::sin(angle), z);
}

D3DXVECTOR3 Radial(float angle) { return D3DXVECTOR3(std::cos(angle), std::sin(angle), 0.0f); }
}  // namespace

CDX8w52PrimObj_Gear::CDX8w52PrimObj_Gear() = default;
CDX8w52PrimObj_Gear::~CDX8w52PrimObj_Gear() = default;

void CDX8w52PrimObj_Gear::SetGear(float r0, float r, float t, int n, float h) {
  m_fR0 = r0;
  m_fR = r;
  m_fT = t;
  m_nTeeth = n;
  m_fH = h;
}

bool CDX8w52PrimObj_Gear::Drawable() const {
  // 26n + 12 is the sum of the part vertex counts in Generate; n = 10 gives 272.
  return m_nTeeth >= 1 && dx8prim::FitsWordIndices(26 * static_cast<std::int64_t>(m_nTeeth) + 12);
}

DWORD CDX8w52PrimObj_Gear::GetNumVertices() { return Drawable() ? static_cast<DWORD>(26 * m_nTeeth + 12) : 0; }
DWORD CDX8w52PrimObj_Gear::GetNumIndices() { return Drawable() ? static_cast<DWORD>(30 * m_nTeeth + 12) : 0; }

void CDX8w52PrimObj_Gear::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  // Cleared first, so a refused gear leaves an empty table rather than the previous gear's.
  for (int p = 0; p < 6; ++p) m_nStartVertex[p] = m_nNumVertex[p] = m_nStartIndex[p] = m_nNumIndex[p] = 0;
  if (!Drawable() || !pIndex) return;
  const int n = m_nTeeth;
  // Teeth rise from root to tip around the pitch radius: r = 10, h = 2 gives root 9 and tip 11.
  const float root = m_fR - m_fH / 2, tip = m_fR + m_fH / 2, hole = m_fR0;
  const float front = m_fT / 2, back = -m_fT / 2;
  // q is a quarter of one tooth's angle. A tooth runs from root at th to tip at th + q and th +
  // 2q, then back to root at th + 3q, and the last quarter is the gap.
  const float q = kTwoPi / static_cast<float>(4 * n);
  auto theta = [n](int j) { return kTwoPi * static_cast<float>(j) / static_cast<float>(n); };

  // Each start is the running sum of the counts before it; for example, part 2 starts at (4n + 4)
  // + 4n.
  const int startVertex[6] = {0, 4 * n + 4, 8 * n + 4, 12 * n + 8, 16 * n + 8, 24 * n + 10};
  const int numVertex[6] = {4 * n + 4, 4 * n, 4 * n + 4, 4 * n, 8 * n + 2, 2 * n + 2};
  const int startIndex[6] = {0, 4 * n + 4, 10 * n + 4, 14 * n + 8, 20 * n + 8, 28 * n + 10};
  const int numIndex[6] = {4 * n + 2, 6 * n, 4 * n + 2, 6 * n, 8 * n + 2, 2 * n + 2};
  for (int p = 0; p < 6; ++p) {
    m_nStartVertex[p] = startVertex[p];
    m_nNumVertex[p] = numVertex[p];
    m_nStartIndex[p] = startIndex[p];
    m_nNumIndex[p] = numIndex[p];
  }

  void* out = pVertex;
  WORD next = 0;  // number of the next vertex written
  auto put = [&](const D3DXVECTOR3& pos, const D3DXVECTOR3& normal) {
    out = SetVertex(kind, stride, out, pos, normal);
    return next++;
  };
  // Strip parts index their vertices in order; list parts make two triangles of each four.
  auto putQuad = [&](const D3DXVECTOR3 (&pos)[4], const D3DXVECTOR3& normal) {
    const WORD b = next;
    for (const D3DXVECTOR3& p : pos) put(p, normal);
    // Two triangles, b, b + 1, b + 2 and b + 2, b + 3, b, over the corners in the order given.
    const WORD tri[6] = {b, WORD(b + 1), WORD(b + 2), WORD(b + 2), WORD(b + 3), b};
    for (WORD k : tri) *pIndex++ = k;
  };

  const D3DXVECTOR3 up(0, 0, 1), down(0, 0, -1);
  // Table entry 0: front ring.
  for (int j = 0; j <= n; ++j) {
    const float th = theta(j);
    for (const D3DXVECTOR3& p :
         {Polar(hole, th, front), Polar(root, th, front), Polar(hole, th, front), Polar(root, th + 3 * q, front)})
      *pIndex++ = put(p, up);
  }
  // Table entry 1: front tooth faces.
  for (int i = 0; i < n; ++i) {
    const float th = theta(i);
    putQuad({Polar(root, th, front), Polar(tip, th + q, front), Polar(tip, th + 2 * q, front),
             Polar(root, th + 3 * q, front)},
            up);
  }
  // Table entry 2: back ring.
  for (int j = 0; j <= n; ++j) {
    const float th = theta(j);
    // The front ring's points with each pair swapped, which reverses the strip's winding for the
    // face looking down -z.
    for (const D3DXVECTOR3& p :
         {Polar(root, th, back), Polar(hole, th, back), Polar(root, th + 3 * q, back), Polar(hole, th, back)})
      *pIndex++ = put(p, down);
  }
  // Table entry 3: back tooth faces.
  for (int i = 0; i < n; ++i) {
    const float th = theta(i);
    // The front tooth corners in reverse order, reversing the winding the same way.
    putQuad({Polar(root, th + 3 * q, back), Polar(tip, th + 2 * q, back), Polar(tip, th + q, back),
             Polar(root, th, back)},
            down);
  }
  // Table entry 4: outer wall, every outline point front then back.
  auto pair = [&](const D3DXVECTOR3& flat, const D3DXVECTOR3& normal) {
    *pIndex++ = put(D3DXVECTOR3(flat.x, flat.y, front), normal);
    *pIndex++ = put(D3DXVECTOR3(flat.x, flat.y, back), normal);
  };
  for (int i = 0; i < n; ++i) {
    const float th = theta(i);
    const D3DXVECTOR3 p1 = Polar(root, th, 0), p2 = Polar(tip, th + q, 0);
    const D3DXVECTOR3 p3 = Polar(tip, th + 2 * q, 0), p4 = Polar(root, th + 3 * q, 0);
    pair(p1, i == 0 ? down : Radial(theta(i - 1)));
    const D3DXVECTOR3 d12 = p2 - p1;
    // Turning the flank direction (dx, dy) into (dy, -dx) gives its perpendicular in the plane.
    D3DXVECTOR3 n12(d12.y, -d12.x, 0);
    D3DXVec3Normalize(&n12, &n12);
    pair(p2, n12);
    pair(p3, Radial(th));
    const D3DXVECTOR3 d34 = p4 - p3;
    pair(p4, D3DXVECTOR3(d34.y, -d34.x, 0));
  }
  // Closes the wall with the root point at angle 0 again: 4n + 1 pairs, or 8n + 2 vertices.
  pair(Polar(root, 0.0f, 0), Radial(theta(n - 1)));
  // Table entry 5: hole wall, back then front, facing the axis.
  for (int j = 0; j <= n; ++j) {
    const float th = theta(j);
    // j = n repeats angle 0 to close the wall, giving 2(n + 1) vertices.
    const D3DXVECTOR3 inward(-std::cos(th), -std::sin(th), 0);
    *pIndex++ = put(Polar(hole, th, back), inward);
    *pIndex++ = put(Polar(hole, th, front), inward);
  }
}
