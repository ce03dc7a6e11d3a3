// One flat ring of a picture: an annulus around the origin in the x-y plane, drawn as a single
// triangle strip through the engine's dynamic buffer of 20-byte vertices.
#pragma once

#include "DX8w52PrimObj_PolyLine.h"

class DX8DynamicVB;

class CTextureRingLine : public CDX8w52PrimObj_PolyLine {
 public:
  CTextureRingLine();
  ~CTextureRingLine() override;
  void* GenerateShift(int i, void* out, int stride, int kind) override;

  // n points round the unit circle (the last meets the first), radius and v extent.
  void SetUp(int count, float radius, float vExtent);
  void SetRadius(float radius);
  void SetVExtent(float vExtent);
  // The band is as wide as one texture repeat along the rim, scaled by the v extent, so the
  // picture keeps its proportions on the ring.
  void RecalcWidth();

  // Generates the strip into the buffer and draws it; false when the buffer gave no room.
  bool Draw(IDirect3DDevice8* device);
  // The strip of the last Draw once more.
  void DrawAgain(IDirect3DDevice8* device) const;

  float m_fRadius = 0.0f;
  float m_fWidth = 0.0f;
  float m_fVExtent = 1.0f;
  float m_fUStep = 0.125f;
  float m_fUOffset = 0.0f;
  DX8DynamicVB* m_pDynamicVB = nullptr;
  DWORD m_dwStartVertex = 0;

  static constexpr DWORD kStride = 20;
};
