/*
 * Packs positions, normals, diffuse colours and uvs into caller memory, one vertex at a time, for
 * each vertex kind. Every writer copies byte by byte, so the memory needs no alignment, and
 * returns where the next vertex starts. CalcNormalVector averages face normals per vertex of an
 * indexed triangle list and writes the result into the normal slot.
 */
#include "DX8w52PrimObject.h"

#include <algorithm>
#include <cstring>

namespace {

// memcpy tolerates unaligned buffer memory; the return value is the byte just past the copy.
BYTE* Put(BYTE* at, const void* data, std::size_t size) {
  std::memcpy(at, data, size);
  return at + size;
}

BYTE* PutVec3(BYTE* at, const D3DXVECTOR3& v) {
  const FLOAT f[3] = {v.x, v.y, v.z};
  return Put(at, f, sizeof f);
}

BYTE* PutVec2(BYTE* at, const D3DXVECTOR2& v) {
  const FLOAT f[2] = {v.x, v.y};
  return Put(at, f, sizeof f);
}

}  // namespace

CDX8w52PrimObject::CDX8w52PrimObject() = default;
CDX8w52PrimObject::~CDX8w52PrimObject() = default;

// The base generator has no geometry: it writes nothing and reports 0 for both counts.
void CDX8w52PrimObject::Generate(void* pVertex, WORD* pIndex, int stride, int kind) {}
DWORD CDX8w52PrimObject::GetNumVertices() { return 0; }
DWORD CDX8w52PrimObject::GetNumIndices() { return 0; }

void* CDX8w52PrimObject::SetVertex(int kind, int stride, void* out, const D3DXVECTOR3& pos,
                                   const D3DXVECTOR3& normal, const D3DXVECTOR2& uv) {
  BYTE* at = static_cast<BYTE*>(out);
  switch (kind) {
    // Fields go in declared order; kind 4 writes the same 32 bytes as kind 0, and with a 56-byte
    // stride its tangent bytes are left untouched.
    case PRIMVERTEX_POSNORMTEX:
    case PRIMVERTEX_BUMP:
      PutVec2(PutVec3(PutVec3(at, pos), normal), uv);
      break;
    case PRIMVERTEX_POSTEX:
      PutVec2(PutVec3(at, pos), uv);
      break;
    case PRIMVERTEX_POSNORM:
      PutVec3(PutVec3(at, pos), normal);
      break;
    case PRIMVERTEX_POS:
      PutVec3(at, pos);
      break;
    default:
      break;
  }
  // Advancing by the stride rather than by the bytes written leaves any rest of a larger vertex as
  // it was.
  return at + stride;
}

void* CDX8w52PrimObject::SetVertex(int kind, int stride, void* out, const D3DXVECTOR3& pos,
                                   const D3DXVECTOR3& normal) {
  // Position (0.5, -0.25, 3) gets uv (0.5, -0.25).
  return SetVertex(kind, stride, out, pos, normal, D3DXVECTOR2(pos.x, pos.y));
}

void* CDX8w52PrimObject::SetUVVertex(int kind, int stride, void* out, const D3DXVECTOR2& uv) {
  BYTE* at = static_cast<BYTE*>(out);
  // The uv sits after the position and normal (byte 24) in kind 0, and after the position (byte
  // 12) in kind 1.
  if (kind == PRIMVERTEX_POSNORMTEX)
    PutVec2(at + 24, uv);
  else if (kind == PRIMVERTEX_POSTEX)
    PutVec2(at + 12, uv);
  return at + stride;
}

void* CDX8w52PrimObject::SetVertexWithDiffuse(void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal,
                                              DWORD diffuse, const D3DXVECTOR2& uv) {
  // 12 + 12 + 4 + 8 = 36 bytes.
  BYTE* at = PutVec3(PutVec3(static_cast<BYTE*>(out), pos), normal);
  return PutVec2(Put(at, &diffuse, sizeof diffuse), uv);
}

void* CDX8w52PrimObject::SetVertexWithDiffuseNoNorm(void* out, const D3DXVECTOR3& pos, DWORD diffuse,
                                                    const D3DXVECTOR2& uv) {
  BYTE* at = PutVec3(static_cast<BYTE*>(out), pos);
  return PutVec2(Put(at, &diffuse, sizeof diffuse), uv);
}

void* CDX8w52PrimObject::SetVertexNoTexture(void* out, const D3DXVECTOR3& pos, const D3DXVECTOR3& normal) {
  return PutVec3(PutVec3(static_cast<BYTE*>(out), pos), normal);
}

void CDX8w52PrimObject::CalcNormalVector(void* pVertex, int kind, const D3DXVECTOR3* pPos, const WORD* pIndex) {
  const DWORD n = GetNumVertices();
  // Grown when the generator gained vertices since the last frame, so nothing is written past them.
  if (m_FaceCount.size() < n) m_FaceCount.resize(n);
  if (m_NormalSum.size() < n) m_NormalSum.resize(n);
  // The arrays only grow, and the whole of each is reset, including entries past n.
  std::fill(m_FaceCount.begin(), m_FaceCount.end(), 0);
  std::fill(m_NormalSum.begin(), m_NormalSum.end(), D3DXVECTOR3(0.0f, 0.0f, 0.0f));

  const DWORD numIndices = GetNumIndices();
  // A last group of fewer than 3 indices is ignored.
  for (DWORD k = 0; k + 3 <= numIndices; k += 3) {
    const WORD i0 = pIndex[k], i1 = pIndex[k + 1], i2 = pIndex[k + 2];
    // An index past the vertices would write outside the sums; such a triangle is left out.
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    const D3DXVECTOR3 a = pPos[i0] - pPos[i1];
    const D3DXVECTOR3 b = pPos[i1] - pPos[i2];
    D3DXVECTOR3 face;
    // The cross product of two edges is as long as twice the triangle's area. Kind 0 normalises
    // each face so all count equally; other kinds sum weighted by area.
    D3DXVec3Cross(&face, &a, &b);
    if (kind == PRIMVERTEX_POSNORMTEX) D3DXVec3Normalize(&face, &face);
    for (WORD i : {i0, i1, i2}) {
      m_NormalSum[i] += face;
      ++m_FaceCount[i];
    }
  }

  // Other kinds still accumulate sums but write nothing.
  if (kind != PRIMVERTEX_POSNORMTEX && kind != PRIMVERTEX_POSNORM) return;
  // Vertices are assumed tightly packed at 32 or 24 bytes, whatever stride the buffer uses; the
  // normal starts at byte 12.
  const std::size_t vertexSize = kind == PRIMVERTEX_POSNORMTEX ? 32 : 24;
  BYTE* base = static_cast<BYTE*>(pVertex);
  for (DWORD i = 0; i < n; ++i) {
    // A vertex no triangle uses keeps the normal its owner wrote (an average of nothing has none).
    if (m_FaceCount[i] == 0) continue;
    // For kind 0, averaged unit normals are not normalised again; two faces at a right angle
    // average to length about 0.707.
    D3DXVECTOR3 normal = m_NormalSum[i] * (1.0f / static_cast<FLOAT>(m_FaceCount[i]));
    if (kind == PRIMVERTEX_POSNORM) D3DXVec3Normalize(&normal, &normal);
    PutVec3(base + i * vertexSize + 12, normal);
  }
}
