/*
 * Builds a tapering tube around a chain of points and bends that chain from the turning of a
 * frame. SetSegmentPoly fixes the ring and side counts, and SetRadius fills one radius per ring.
 * Generate writes the index list once, straightens the chain through SetVelocity and writes the
 * vertices. After that, each FrameMove turns the frame's change of direction into a velocity,
 * rebuilds the points and rewrites only the vertices. m_Points holds a point one segment below the
 * root, then the root, then one point past each ring; CreateVine reads up to m_Points[m_nSegment +
 * 2].
 */
#include "DX8w52PrimObj_Vine.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "DX8PrimLimits.h"

namespace {
// SetVelocity writes m_Points up to index m_nSegment + 2, so m_nSegment + 3 points must fit in
// kMaxPoints: 40 - 3 = 37.
constexpr int kMaxSegment = CDX8w52PrimObj_Vine::kMaxPoints - 3;
}  // namespace

CDX8w52PrimObj_Vine::CDX8w52PrimObj_Vine() {
  SetSegmentPoly(10, 8, 30.0f);
  SetRadius(1.0f);
}

CDX8w52PrimObj_Vine::~CDX8w52PrimObj_Vine() = default;

void CDX8w52PrimObj_Vine::SetSegmentPoly(int segments, int sides, float length) {
  m_nSegment = std::clamp(segments, 1, kMaxSegment);
  // Every ring's vertices must stay within reach of 16-bit indices.
  m_nSide = std::clamp(sides, 2, static_cast<int>(dx8prim::kMaxIndexedVertices) / (m_nSegment + 1));
  m_fLength = length;
  m_fSegmentLength = length / static_cast<float>(m_nSegment);
  // The negated test also catches a NaN or negative length. Example: length 30 over 10 segments
  // gives 3, but length 5 over 10 segments gives 0.5, which is raised to 1.
  if (!(m_fSegmentLength >= 1.0f)) m_fSegmentLength = 1.0f;
  // Two triangles of three indices for each side of each segment; 10 segments of 8 sides give 480.
  m_nIndexCount = 6 * m_nSide * m_nSegment;
}

void CDX8w52PrimObj_Vine::SetRadius(float radius) {
  m_fRadius = radius;
  for (int i = 0; i <= m_nSegment; ++i)
    m_fRingRadius[i] = radius - radius * static_cast<float>(i) / static_cast<float>(m_nSegment);
}

DWORD CDX8w52PrimObj_Vine::GetNumVertices() { return static_cast<DWORD>((m_nSegment + 1) * m_nSide); }
DWORD CDX8w52PrimObj_Vine::GetNumIndices() { return static_cast<DWORD>(m_nIndexCount); }

void CDX8w52PrimObj_Vine::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {
  // Without index memory nothing at all is written, not even vertices.
  if (!pIndex) return;
  Initialization(pIndex);
  CreateVine(pVertex, stride, kind);
}

void CDX8w52PrimObj_Vine::Initialization(WORD* pIndex) {
  const int n = m_nSide;
  for (int j = 0; j < m_nSegment; ++j) {
    for (int k = 0; k < n; ++k) {
      // k2 wraps the last side back to the ring's first vertex, so each quad between rings j and j
      // + 1 becomes the triangles (k, k2, k') and (k', k2, k2').
      const int k2 = (k + 1) % n;
      const int tri[6] = {j * n + k, j * n + k2, (j + 1) * n + k, (j + 1) * n + k, j * n + k2, (j + 1) * n + k2};
      for (int i : tri) *pIndex++ = static_cast<WORD>(i);
    }
  }
  SetVelocity(D3DXVECTOR3(0, 0, 0));
}

void CDX8w52PrimObj_Vine::SetVelocity(D3DXVECTOR3 v) {
  const float L = m_fSegmentLength;
  // The axis is v turned in the xz-plane with its y dropped, so bending happens about a horizontal
  // axis across the motion.
  D3DXVECTOR3 axis(-v.z, 0, v.x);
  // As the platform's normalisation does: too short a vector has no direction.
  const float lengthSq = D3DXVec3LengthSq(&axis);
  axis = lengthSq <= FLT_MIN ? D3DXVECTOR3(0, 0, 0) : axis * (1.0f / std::sqrt(lengthSq));
  const float m = D3DXVec3Length(&v);
  m_Points[0] = D3DXVECTOR3(0, -L, 0);
  m_Points[1] = D3DXVECTOR3(0, 0, 0);
  if (axis.x == 0.0f && axis.y == 0.0f && axis.z == 0.0f) {
    // With no axis (v has no x or z), the points form a straight column up y, one segment length
    // apart.
    for (int k = 1; k <= m_nSegment + 1; ++k) m_Points[k + 1] = D3DXVECTOR3(0, static_cast<float>(k) * L, 0);
    return;
  }
  float angle = 0.0f;
  D3DXVECTOR3 p = m_Points[1];
  const D3DXVECTOR3 step(0, L, 0);
  for (int k = 1; k <= m_nSegment + 1; ++k) {
    // The angle grows with every point, so the vine curls more toward its tip. At speed 10 each
    // step adds 0.3926991, which reaches the 1.5707964 cap at the fourth point; every later point
    // turns by the capped angle.
    angle = std::min(angle + 0.03926991f * m, 1.5707964f);
    D3DXMATRIXA16 rot;
    D3DXMatrixRotationAxis(&rot, &axis, angle);
    D3DXVECTOR3 turned;
    D3DXVec3TransformCoord(&turned, &step, &rot);
    p += turned;
    m_Points[k + 1] = p;
  }
}

D3DXVECTOR3 CDX8w52PrimObj_Vine::SomethingCross(D3DXVECTOR3& d) {
  // r must be perpendicular to d. When d.z is 0, (0, 0, 1) already is; otherwise (1, 1, -(dx +
  // dy)/dz) has a dot product of dx + dy - (dx + dy) = 0 with d.
  if (d.z == 0.0f) return D3DXVECTOR3(0, 0, 1);
  D3DXVECTOR3 r(1, 1, -(d.x + d.y) / d.z);
  D3DXVec3Normalize(&r, &r);
  return r;
}

D3DXMATRIXA16 CDX8w52PrimObj_Vine::UnitaryMatrix(D3DXMATRIXA16 m) {
  // Clears the translation row so that only the rotation and scale of the matrix remain.
  m._41 = m._42 = m._43 = 0.0f;
  return m;
}

void CDX8w52PrimObj_Vine::CreateVine(void* pVertex, int stride, int kind) {
  D3DXVECTOR3 d = m_Points[1] - m_Points[0];
  D3DXVECTOR3 r = SomethingCross(d);
  const int sides = m_nSide;
  // The ring's last vertex lands a full turn from its first; with 8 sides, each step turns 2π/7,
  // and v runs from 0 to 1 across that repeated position.
  const float turn = 6.2831855f / static_cast<float>(sides - 1);
  void* out = pVertex;
  for (int i = 0; i <= m_nSegment; ++i) {
    const D3DXVECTOR3 c = m_Points[i + 1];
    const D3DXVECTOR3 e = m_Points[i + 2] - m_Points[i + 1];
    // h is the half-sum of the incoming direction d and the outgoing direction e; the ring is laid
    // in the plane perpendicular to it.
    const D3DXVECTOR3 h = (d + e) * 0.5f;
    D3DXMATRIXA16 q;
    D3DXMatrixRotationAxis(&q, &e, turn);
    const float dh = D3DXVec3Dot(&d, &h);
    if (dh != 0.0f) {
      // Sliding r along d until r·h = 0 puts it in that plane: (r - d(r·h)/(d·h))·h = 0. This
      // carries the ring's start direction from ring to ring. When d·h is 0, r stays as it was.
      const D3DXVECTOR3 slid = r - d * (D3DXVec3Dot(&r, &h) / dh);
      D3DXVec3Normalize(&r, &slid);
    }
    for (int k = 0; k < sides; ++k) {
      const D3DXVECTOR2 uv(static_cast<float>(i) / static_cast<float>(m_nSegment),
                           static_cast<float>(k) / static_cast<float>(sides - 1));
      // The last ring centres on the final point with radius 0, closing the tip. The unit vector r
      // also serves as the vertex normal.
      out = SetVertex(kind, stride, out, c + r * m_fRingRadius[i], r, uv);
      D3DXVECTOR3 next;
      D3DXVec3TransformCoord(&next, &r, &q);
      r = next;
    }
    d = e;
  }
}

void CDX8w52PrimObj_Vine::FrameMove(float t, const D3DXMATRIXA16& m, void* pVertex, int stride, int kind) {
  const D3DXMATRIXA16 frame = UnitaryMatrix(m);
  const D3DXVECTOR3 forward(0, 0, 1);
  // Directions: no projective divide, so a frame scaled to nothing cannot make them infinite.
  D3DXVECTOR3 z;
  // The frame's forward axis, with no translation, compared below with the lagging m_Direction.
  D3DXVec3TransformNormal(&z, &forward, &frame);
  const D3DXVECTOR3 delta = z - m_Direction;
  D3DXMATRIXA16 inverse;
  // A frame that cannot be inverted (scaled to nothing) bends the vine in its own axes.
  if (!D3DXMatrixInverse(&inverse, nullptr, &m)) D3DXMatrixIdentity(&inverse);
  const D3DXMATRIXA16 back = UnitaryMatrix(inverse);
  const D3DXVECTOR3 push = delta * m_fBendGain;
  D3DXVECTOR3 w;
  D3DXVec3TransformNormal(&w, &push, &back);
  // The bend is carried into the vine's own axes by the inverse frame, and its y and z are swapped
  // before it becomes the velocity.
  SetVelocity(D3DXVECTOR3(w.x, w.z, w.y));
  CreateVine(pVertex, stride, kind);
  // m_Direction closes the fraction t·m_fFollowRate of the gap per call; with t = 0.016 and a rate
  // of 1, that is 1.6%. While a gap remains, the vine stays bent.
  m_Direction += delta * (t * m_fFollowRate);
}
