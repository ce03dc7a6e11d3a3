// The ribbon of the flash-art shape: a poly-line whose width the shape sets.
#pragma once

#include "DX8w52PrimObj_PolyLine.h"

class CDX8w52PrimObj_FlashArtLine : public CDX8w52PrimObj_PolyLine {
 public:
  CDX8w52PrimObj_FlashArtLine();
  ~CDX8w52PrimObj_FlashArtLine() override;

  // The pair of point i at x - thickness / 2 and x + thickness / 2.
  void* GenerateShift(int i, void* out, int stride, int kind) override;

  float m_fThickness = 0.5f;
};
