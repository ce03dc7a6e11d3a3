// Stacks of shaded, textured quads across all three axes, for drawing a volume as slices.
#pragma once

#include "DX8w52PrimObject.h"

class CDX8w52PrimObj_VolumeCell : public CDX8w52PrimObject {
 public:
  CDX8w52PrimObj_VolumeCell();
  ~CDX8w52PrimObj_VolumeCell() override;

  // Always 24-byte vertices (position, diffuse, u, v; FVF 0x142) whatever stride and kind say;
  // 12n vertices and 18n indices, both pointers required.
  void Generate(void* pVertex, WORD* pIndex, int stride, int kind) override;
  DWORD GetNumVertices() override;
  DWORD GetNumIndices() override;

  // n is taken as at least 2 (and at most what 16-bit indices reach).
  void SetVolumeCell(int n, float sizeX, float sizeY, float sizeZ, float density);

  int m_nSlice = 10;
  float m_fSizeX = 1.0f;
  float m_fSizeY = 1.0f;
  float m_fSizeZ = 1.0f;
  float m_fDensity = 1.0f;
};
