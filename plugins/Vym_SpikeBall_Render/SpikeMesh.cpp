/*
 * Builds a sphere's vertices in system memory and divides the band between its rings into quads.
 * Each quad whose spike height is above kMinHeight becomes a closed 36-vertex box pushed out along
 * the quad's outward direction. RestoreDeviceObjects makes buffers sized for every quad at once
 * and then builds the sphere. BuildSpikes rewrites the buffers from the current m_Spikes heights,
 * and Draw draws only what the last build wrote.
 */
#include "SpikeMesh.h"

#include <cmath>

namespace {

constexpr float kPi = D3DX_PI;

D3DXVECTOR3 Normalized(const D3DXVECTOR3& v) {
  D3DXVECTOR3 out;
  D3DXVec3Normalize(&out, &v);
  return out;
}

D3DXVECTOR3 Cross(const D3DXVECTOR3& a, const D3DXVECTOR3& b) {
  D3DXVECTOR3 out;
  D3DXVec3Cross(&out, &a, &b);
  return out;
}

template <typename T>
void ReleaseAndNull(T*& object) {
  // Nulling after release lets the destructor and repeated restores or invalidates call this again
  // without a second release.
  if (object) object->Release();
  object = nullptr;
}

}  // namespace

CSpikeMesh::CSpikeMesh() = default;

CSpikeMesh::~CSpikeMesh() {
  ReleaseAndNull(m_pVB);
  ReleaseAndNull(m_pIB);
}

void CSpikeMesh::Init(UINT slices, float radius, UINT quads) {
  m_nSlices = slices;
  m_nStacks = slices / 2;
  // Two poles plus stacks - 2 rings of slices vertices: 20 slices give 20 × 8 + 2 = 162.
  m_nVertexNum = m_nSlices * (m_nStacks - 2) + 2;
  m_nQuadNum = quads;
  m_fRadius = radius;
  m_nSpikeVertexNum = 0;
  m_Spikes.assign(quads, SpikeState{0.0f, 0.0f, 0.0f, -1.0f, 0.0f});
  m_Quads.assign(quads, SpikeQuad{});
  m_Vertices.assign(m_nVertexNum, CDX8w52PrimObjectVertex{});
}

HRESULT CSpikeMesh::RestoreDeviceObjects(IDirect3DDevice8* device) {
  ReleaseAndNull(m_pVB);
  ReleaseAndNull(m_pIB);
  m_nSpikeVertexNum = 0;
  const DWORD usage = D3DUSAGE_WRITEONLY | D3DUSAGE_DYNAMIC;
  // Sized for every quad raised at once: 133 quads need 133 × 1152 vertex bytes and 133 × 72 index
  // bytes.
  if (!device ||
      FAILED(device->CreateVertexBuffer(m_nQuadNum * kVertexBytesPerSpike, usage, 0, D3DPOOL_DEFAULT, &m_pVB)) ||
      FAILED(device->CreateIndexBuffer(m_nQuadNum * kIndexBytesPerSpike, usage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                       &m_pIB))) {
    // nothing of the default pool may outlive a failed restore, or the device cannot be reset
    ReleaseAndNull(m_pVB);
    ReleaseAndNull(m_pIB);
    return E_FAIL;
  }
  BuildSphere(m_fRadius);
  return 0;
}

HRESULT CSpikeMesh::InvalidateDeviceObjects(IDirect3DDevice8*) {
  ReleaseAndNull(m_pVB);
  ReleaseAndNull(m_pIB);
  m_nSpikeVertexNum = 0;
  return 0;
}

void CSpikeMesh::BuildSphere(float radius) {
  if (m_Vertices.size() < 2) return;
  // Poles are vertices 0 and 1; no quad uses them.
  m_Vertices[0] = {D3DXVECTOR3(0.0f, radius, 0.0f), D3DXVECTOR3(0.0f, 1.0f, 0.0f), 0.0f, 0.0f};
  m_Vertices[1] = {D3DXVECTOR3(0.0f, -radius, 0.0f), D3DXVECTOR3(0.0f, -1.0f, 0.0f), 0.0f, 0.0f};
  const UINT a = m_nSlices, b = m_nStacks;
  for (UINT i = 1; i + 2 <= b; ++i) {
    // phi = π i / (b - 1) for rings 1 .. b - 2, so with b = 10 the rings run from π/9 to 8π/9.
    const float phi = kPi * static_cast<float>(i) / static_cast<float>(b - 1);
    for (UINT j = 0; j < a; ++j) {
      // theta reaches 2π at j = a - 1, so the last column repeats the first column's position with
      // u = 1.
      const float theta = 2.0f * kPi * static_cast<float>(j) / static_cast<float>(a - 1);
      const D3DXVECTOR3 n(std::sin(phi) * std::sin(theta), std::cos(phi), std::sin(phi) * std::cos(theta));
      m_Vertices[2 + (i - 1) * a + j] = {n * radius, n, theta / (2.0f * kPi), phi / kPi};
    }
  }
  for (UINT q = 0; q < m_nQuadNum; ++q) {
    const CDX8w52PrimObjectVertex* corner[4];
    QuadCorners(q, corner);
    const D3DXVECTOR3 &nA = corner[0]->n, &nB = corner[1]->n, &nC = corner[2]->n, &nD = corner[3]->n;
    // the six corners of the two triangles: C and B count twice
    const D3DXVECTOR3 c = Normalized(nA + 2.0f * nC + 2.0f * nB + nD);
    m_Quads[q].c = c;
    // ns and nr cross the change of corner normal along a slice and along a ring with c, giving
    // the side normals WriteSpikes uses.
    m_Quads[q].ns = Normalized(Cross(nB - nD, c));
    m_Quads[q].nr = Normalized(Cross(nD - nC, c));
  }
}

void CSpikeMesh::QuadCorners(UINT q, const CDX8w52PrimObjectVertex* corner[4]) const {
  const UINT columns = m_nSlices - 1;
  // Quad q lies between rings f + 1 and f + 2; with 20 slices, q = 20 has A on ring 2, slice 1 and
  // D on ring 3, slice 2.
  const UINT f = q / columns, k = q % columns;
  corner[0] = &RingVertex(f + 1, k);      // A
  corner[1] = &RingVertex(f + 1, k + 1);  // B
  corner[2] = &RingVertex(f + 2, k);      // C
  corner[3] = &RingVertex(f + 2, k + 1);  // D
}

UINT CSpikeMesh::WriteSpikes(CDX8w52PrimObjectVertex* vertices, WORD* indices) const {
  UINT written = 0;
  for (UINT q = 0; q < m_nQuadNum; ++q) {
    const float d = m_Spikes[q].height;
    // The negated test also skips a NaN height.
    if (!(d > kMinHeight)) continue;
    const CDX8w52PrimObjectVertex* corner[4];
    QuadCorners(q, corner);
    const CDX8w52PrimObjectVertex &A = *corner[0], &B = *corner[1], &C = *corner[2], &D = *corner[3];
    const D3DXVECTOR3 rise = m_Quads[q].c * d;
    auto raised = [&rise](const CDX8w52PrimObjectVertex& v) {
      CDX8w52PrimObjectVertex out = v;
      out.p += rise;
      return out;
    };
    const CDX8w52PrimObjectVertex A2 = raised(A), B2 = raised(B), C2 = raised(C), D2 = raised(D);
    auto flat = [](const CDX8w52PrimObjectVertex& v, const D3DXVECTOR3& n) {
      CDX8w52PrimObjectVertex out = v;
      out.n = n;
      return out;
    };
    auto below = [](const CDX8w52PrimObjectVertex& v) {
      CDX8w52PrimObjectVertex out = v;
      out.n = -v.n;
      return out;
    };
    const D3DXVECTOR3 &ns = m_Quads[q].ns, &nr = m_Quads[q].nr;
    // Each box owns its 36 vertices so every face carries its own normal; the base repeats the
    // sphere corners with reversed normals.
    const CDX8w52PrimObjectVertex box[kVerticesPerSpike] = {
        // top
        A2, C2, B2, C2, D2, B2,
        // base
        below(B), below(D), below(A), below(D), below(C), below(A),
        // side along ring f + 1
        flat(A, -nr), flat(A2, -nr), flat(B, -nr), flat(B, -nr), flat(A2, -nr), flat(B2, -nr),
        // side along ring f + 2
        flat(C2, nr), flat(C, nr), flat(D2, nr), flat(D2, nr), flat(C, nr), flat(D, nr),
        // side along slice k + 1
        flat(B2, ns), flat(D2, ns), flat(B, ns), flat(D2, ns), flat(D, ns), flat(B, ns),
        // side along slice k
        flat(C2, -ns), flat(A2, -ns), flat(C, -ns), flat(A2, -ns), flat(A, -ns), flat(C, -ns),
    };
    for (UINT v = 0; v < kVerticesPerSpike; ++v) {
      vertices[written + v] = box[v];
      // Indices just count the written vertices; 133 full boxes reach 4788, within a WORD.
      indices[written + v] = static_cast<WORD>(written + v);
    }
    written += kVerticesPerSpike;
  }
  return written;
}

void CSpikeMesh::BuildSpikes() {
  // Cleared first so a missing buffer or failed lock leaves Draw nothing to draw rather than stale
  // boxes.
  m_nSpikeVertexNum = 0;
  if (!m_pVB || !m_pIB) return;
  BYTE* vertices = nullptr;
  BYTE* indices = nullptr;
  const DWORD flags = D3DLOCK_DISCARD | D3DLOCK_NOSYSLOCK;
  if (FAILED(m_pVB->Lock(0, 0, &vertices, flags)) || !vertices) return;
  if (FAILED(m_pIB->Lock(0, 0, &indices, flags)) || !indices) {
    m_pVB->Unlock();
    return;
  }
  const UINT written =
      WriteSpikes(reinterpret_cast<CDX8w52PrimObjectVertex*>(vertices), reinterpret_cast<WORD*>(indices));
  m_pVB->Unlock();
  m_pIB->Unlock();
  m_nSpikeVertexNum = written;
}

void CSpikeMesh::Draw(IDirect3DDevice8* device) {
  if (m_nSpikeVertexNum == 0 || !device) return;
  device->SetStreamSource(0, m_pVB, sizeof(CDX8w52PrimObjectVertex));
  device->SetIndices(m_pIB, 0);
  // The vertex range covers the whole buffer; the triangle count comes from the last build, 12 per
  // box.
  device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_nQuadNum * kVerticesPerSpike, 0, m_nSpikeVertexNum / 3);
}
