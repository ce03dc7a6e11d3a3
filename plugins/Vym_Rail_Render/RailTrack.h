// One rail of the network: a flat ribbon that grows a segment every half second, may veer left
// or right once a second, and forks at its tenth point.
#pragma once

#include "d3d8/d3d8.h"
#include "d3dx/d3dx8math.h"
#include "win/types.h"

class CRailBranch;
class DX8DynamicVB;

class CRailTrack {
 public:
  static constexpr int kPointCount = 10;
  static constexpr float kSegmentTime = 0.5f;
  static constexpr float kSegmentLength = 15.0f;
  static constexpr float kVeer = 7.5f;  // x step per segment of a veering rail

  CRailTrack(const D3DXVECTOR3& start, float turn);
  virtual ~CRailTrack();
  CRailTrack(const CRailTrack&) = delete;
  CRailTrack& operator=(const CRailTrack&) = delete;

  // Grows the rail by elapsed seconds; a finished rail passes the step on to its fork.
  void Update(float elapsed);
  // The moving tip of a growing rail (the camera chases it).
  D3DXVECTOR3 Tip() const;
  bool IsFinished() const { return m_iCount >= kPointCount; }
  // The ribbon through the fixed points and the tip, then the rails of its fork.
  void Draw(IDirect3DDevice8* device, DX8DynamicVB* vb) const;

  int m_iCount = 1;
  D3DXVECTOR3 m_vPoints[kPointCount];
  float m_fTurn;
  float m_fTimer = 1.0f;
  float m_fProgress = 0.0f;
  CRailBranch* m_pFork = nullptr;
};
