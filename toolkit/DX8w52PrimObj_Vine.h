// A tapering tube along a chain of points that curls with a velocity and follows the turning
// of its frame.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_Vine : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_Vine();
  ~CDX8w52PrimObj_Vine() override;

  // Only with indices: writes them, straightens the vine and writes its vertices.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // segments between 1 and 37, sides at least 2 (so that a ring closes); the taper needs a
  // following SetRadius when the segment count changes.
  void SetSegmentPoly(int segments, int sides, float length);
  // Full radius at the root, 0 at the tip.
  void SetRadius(float radius);
  // Bends the vine by the turning of M since the last frames and rewrites the vertices.
  void FrameMove(float t, const D3DXMATRIXA16& m, void* pVertex, int stride, int kind);

  static constexpr int kMaxPoints = 40;

  int m_nSegment = 0;
  int m_nSide = 0;
  int m_nIndexCount = 0;
  float m_fRadius = 1.0f;
  float m_fLength = 0.0f;
  float m_fSegmentLength = 1.0f;
  float m_fBendGain = 10.0f;
  float m_fFollowRate = 1.0f;
  float m_fRingRadius[kMaxPoints] = {};
  D3DXVECTOR3 m_Points[kMaxPoints] = {};
  D3DXVECTOR3 m_Direction{1.0f, 1.0f, 0.0f};

 protected:
  void Initialization(WORD* pIndex);
  void SetVelocity(D3DXVECTOR3 v);
  void CreateVine(void* pVertex, int stride, int kind);
  D3DXVECTOR3 SomethingCross(D3DXVECTOR3& d);
  D3DXMATRIXA16 UnitaryMatrix(D3DXMATRIXA16 m);
};
