// The band drawn along a ribbon's arc: each point widened across x by the line's width.
#pragma once

#include "DX8w52PrimObj_PolyLine.h"

class CRibbonLine : public CDX8w52PrimObj_PolyLine {
 public:
  CRibbonLine(int points, float width);
  ~CRibbonLine() override;
  void* GenerateShift(int i, void* out, int stride, int kind) override;

  float m_fWidth;
};
