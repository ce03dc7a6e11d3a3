/*
 * Hands WritePair half the thickness as the offset of point i's vertex pair.
 */
#include "DX8w52PrimObj_FlashArtLine.h"

CDX8w52PrimObj_FlashArtLine::CDX8w52PrimObj_FlashArtLine() = default;
CDX8w52PrimObj_FlashArtLine::~CDX8w52PrimObj_FlashArtLine() = default;

void* CDX8w52PrimObj_FlashArtLine::GenerateShift(int i, void* out, int stride, int kind) {
  return WritePair(i, out, stride, kind, m_fThickness / 2);
}
