// A fork of the rail network: up to three rails leaving one point, veering left, veering right
// and straight on.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"

class CRailTrack;
class DX8DynamicVB;

class CRailBranch {
 public:
  enum { kLeft = 0, kRight = 1, kStraight = 2 };

  explicit CRailBranch(const D3DXVECTOR3& start);
  virtual ~CRailBranch();
  CRailBranch(const CRailBranch&) = delete;
  CRailBranch& operator=(const CRailBranch&) = delete;

  // Starts the rails of the fork from a draw of rand().
  void Fork();
  // The rails that draw r (0..3) starts: 0 left and straight, 1 right and straight, 2 straight
  // only, 3 all three.
  void ForkWith(int r);
  void Update(float elapsed);
  void Draw(IDirect3DDevice8* device, DX8DynamicVB* vb) const;
  // The rail the camera follows from here: straight first, then right, then left.
  CRailTrack* LastChild() const;

  D3DXVECTOR3 m_vStart;
  CRailTrack* m_pChild[3] = {nullptr, nullptr, nullptr};
};
