/*
 * Grows one rail in Update by fixing a point every kSegmentTime and keeping the moving tip in the
 * next slot. At its tenth point it builds a fork there, after which Update and Draw also pass
 * through to the fork. Draw turns the points into a ribbon one unit wide in the dynamic buffer.
 */
#include "RailTrack.h"

#include <algorithm>

#include "DX8DynamicVB.h"
#include "DX8w52PrimObject.h"
#include "RailBranch.h"
#include "StripVertex.h"
#include "win/crt.h"

namespace {

constexpr DWORD kStride = sizeof(CDX8w52PrimObjectVertex);

}  // namespace

CRailTrack::CRailTrack(const D3DXVECTOR3& start, float turn) : m_fTurn(turn) {
  for (D3DXVECTOR3& p : m_vPoints) p = start;
}

CRailTrack::~CRailTrack() { delete m_pFork; }

void CRailTrack::Update(float elapsed) {
  if (IsFinished()) {
    if (m_pFork) m_pFork->Update(elapsed);
    return;
  }
  m_fProgress += elapsed;
  while (m_fProgress > kSegmentTime) {
    m_fProgress -= kSegmentTime;
    // Each fixed point lies one segment on: 15 along z and m_fTurn along x.
    m_vPoints[m_iCount] = m_vPoints[m_iCount - 1] + D3DXVECTOR3(m_fTurn, 0.0f, kSegmentLength);
    ++m_iCount;
    if (IsFinished()) {
      m_pFork = new CRailBranch(m_vPoints[kPointCount - 1]);
      m_pFork->Fork();
      m_pFork->Update(0.0f);
      return;
    }
  }
  m_vPoints[m_iCount] = Tip();

  m_fTimer -= elapsed;
  if (m_fTimer < 0.0f) {
    m_fTimer = 1.0f;
    const int r = win::rand() & 7;
    // One draw in eight veers toward +x, one toward -x and six run straight; zeroing the progress
    // snaps the tip back to the last fixed point.
    m_fTurn = r == 0 ? kVeer : r == 1 ? -kVeer : 0.0f;
    m_fProgress = 0.0f;
  }
}

D3DXVECTOR3 CRailTrack::Tip() const {
  // 2 × progress runs from 0 to 1 over a segment: progress 0.25 puts the tip halfway, 7.5 past the
  // last point on z.
  const D3DXVECTOR3& last = m_vPoints[std::clamp(m_iCount, 1, kPointCount) - 1];
  return D3DXVECTOR3(last.x + 2.0f * m_fProgress * m_fTurn, last.y, last.z + 2.0f * m_fProgress * kSegmentLength);
}

void CRailTrack::Draw(IDirect3DDevice8* device, DX8DynamicVB* vb) const {
  const int n = std::min(m_iCount + 1, kPointCount);
  DWORD offset = 0;
  auto* v = static_cast<CDX8w52PrimObjectVertex*>(vb->Lock(2 * n * kStride, offset));
  if (v) {  // without room this frame the rail is left out, its fork still drawn
    for (int i = 0; i < n; ++i) {
      const D3DXVECTOR3& p = m_vPoints[i];
      PutStripVertex(v[2 * i], p.x - 0.5f, p.y, p.z, 0.0f);
      PutStripVertex(v[2 * i + 1], p.x + 0.5f, p.y, p.z, 1.0f);
    }
    vb->Unlock();
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    // n points give 2n vertices and 2n - 2 triangles, so a finished rail draws 20 vertices and 18
    // triangles.
    device->DrawPrimitive(D3DPT_TRIANGLESTRIP, offset / kStride, static_cast<UINT>(2 * n - 2));
  }
  if (m_pFork) m_pFork->Draw(device, vb);
}
