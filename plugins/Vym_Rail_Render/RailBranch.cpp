/*
 * Owns up to three child rails started at one point: Update and Draw pass on to each existing
 * child, and deleting the branch deletes them, each child deleting its own fork in turn.
 */
#include "RailBranch.h"

#include "RailTrack.h"
#include "win/crt.h"

CRailBranch::CRailBranch(const D3DXVECTOR3& start) : m_vStart(start) {}

CRailBranch::~CRailBranch() {
  for (CRailTrack*& child : m_pChild) {
    delete child;
    child = nullptr;
  }
}

void CRailBranch::Fork() { ForkWith(win::rand() & 3); }

void CRailBranch::ForkWith(int r) {
  const bool left = r == 0 || r == 3;
  const bool right = r == 1 || r == 3;
  // A child already present is kept, so a repeated ForkWith only adds missing rails, and the
  // straight rail is made every time.
  if (left && !m_pChild[kLeft]) m_pChild[kLeft] = new CRailTrack(m_vStart, -CRailTrack::kVeer);
  if (right && !m_pChild[kRight]) m_pChild[kRight] = new CRailTrack(m_vStart, CRailTrack::kVeer);
  if (!m_pChild[kStraight]) m_pChild[kStraight] = new CRailTrack(m_vStart, 0.0f);
}

void CRailBranch::Update(float elapsed) {
  for (CRailTrack* child : m_pChild)
    if (child) child->Update(elapsed);
}

void CRailBranch::Draw(IDirect3DDevice8* device, DX8DynamicVB* vb) const {
  for (const CRailTrack* child : m_pChild)
    if (child) child->Draw(device, vb);
}

CRailTrack* CRailBranch::LastChild() const {
  for (int i = 2; i >= 0; --i)
    if (m_pChild[i]) return m_pChild[i];
  return nullptr;
}
