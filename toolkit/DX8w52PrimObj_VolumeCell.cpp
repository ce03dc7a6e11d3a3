/*
 * Builds 3n quads that slice a box across x, then y, then z, for drawing a volume as slices.
 * SetVolumeCell stores the slice count, size and density, and Generate writes all 12n vertices in
 * the fixed 24-byte diffuse layout and all 18n indices in one pass. Each slice's grey level is the
 * density divided by the slice count, capped at 1.
 */
#include "DX8w52PrimObj_VolumeCell.h"

#include <algorithm>

#include "DX8PrimLimits.h"

namespace {
// 12 vertices per slice count: this keeps every index within reach of 16-bit indices.
constexpr int kMaxSlice = static_cast<int>(dx8prim::kMaxIndexedVertices / 12);

// A negative density shades nothing rather than converting a negative value to a byte.
DWORD Grey(float level) {
  // Multiplying by 0x010101 repeats the byte in three colour channels and leaves the top byte 0;
  // level 0.5 gives 127, so 0x7F7F7F.
  return static_cast<DWORD>(static_cast<BYTE>(std::clamp(level, 0.0f, 1.0f) * 255.0f)) * 0x010101u;
}
}  // namespace

CDX8w52PrimObj_VolumeCell::CDX8w52PrimObj_VolumeCell() = default;
CDX8w52PrimObj_VolumeCell::~CDX8w52PrimObj_VolumeCell() = default;

void CDX8w52PrimObj_VolumeCell::SetVolumeCell(int n, float sizeX, float sizeY, float sizeZ, float density) {
  m_nSlice = std::clamp(n, 2, kMaxSlice);
  m_fSizeX = sizeX;
  m_fSizeY = sizeY;
  m_fSizeZ = sizeZ;
  m_fDensity = density;
}

DWORD CDX8w52PrimObj_VolumeCell::GetNumVertices() {
  // m_nSlice is public and can bypass the clamp; out of range, the count is 0 and Generate writes
  // nothing.
  return m_nSlice >= 2 && m_nSlice <= kMaxSlice ? static_cast<DWORD>(12 * m_nSlice) : 0;
}
DWORD CDX8w52PrimObj_VolumeCell::GetNumIndices() { return GetNumVertices() / 12 * 18; }

void CDX8w52PrimObj_VolumeCell::Generate(void* pVertex, WORD* pIndex, int, int) {
  if (!pVertex || !pIndex || GetNumVertices() == 0) return;
  const int n = m_nSlice;
  // Density 1 over 10 slices shades each slice at 0.1.
  const float a = std::min(1.0f, m_fDensity / static_cast<float>(n));
  const DWORD g = Grey(a);
  const float hx = m_fSizeX / 2, hy = m_fSizeY / 2, hz = m_fSizeZ / 2;
  void* out = pVertex;
  auto put = [&out](float x, float y, float z, DWORD colour, float u, float v) {
    out = SetVertexWithDiffuseNoNorm(out, D3DXVECTOR3(x, y, z), colour, D3DXVECTOR2(u, v));
  };
  for (int k = 0; k < n; ++k) {
    // t runs from 0 to 1 across the slices; n is at least 2, so there is no division by zero.
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    const float x = m_fSizeX * (t - 0.5f);
    // On x and y slices, the corners at -z get the grey and those at +z get black, so each slice
    // fades along z.
    put(x, -hy, -hz, g, t, 1);
    put(x, +hy, +hz, 0, t, 0);
    put(x, -hy, +hz, 0, t, 1);
    put(x, +hy, -hz, g, t, 0);
  }
  for (int k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    const float y = m_fSizeY * (t - 0.5f);
    put(-hx, y, -hz, g, 0, 1 - t);
    put(+hx, y, +hz, 0, 1, 1 - t);
    put(-hx, y, +hz, 0, 0, 1 - t);
    put(+hx, y, -hz, g, 1, 1 - t);
  }
  for (int k = 0; k < n; ++k) {
    const float t = static_cast<float>(k) / static_cast<float>(n - 1);
    const float z = m_fSizeZ * (t - 0.5f);
    // z slices are shaded whole, fading from the full grey at the first slice to black at the
    // last.
    const DWORD shade = Grey(a * (1 - t));
    put(-hx, +hy, z, shade, 0, 0);
    put(+hx, +hy, z, shade, 1, 0);
    put(-hx, -hy, z, shade, 0, 1);
    put(+hx, -hy, z, shade, 1, 1);
  }
  for (int s = 0; s < 3 * n; ++s) {
    const WORD b = static_cast<WORD>(4 * s);
    const bool zSlice = s >= 2 * n;
    // x and y quads list their corners diagonally, as (-,-), (+,+), (-,+), (+,-), and split along
    // b to b+1. z quads list theirs in grid order and use (b, b+1, b+2) and (b+1, b+3, b+2).
    const WORD quad[6] = {b, WORD(b + 1), WORD(b + 2), zSlice ? WORD(b + 1) : b, WORD(b + 3),
                          zSlice ? WORD(b + 2) : WORD(b + 1)};
    for (WORD i : quad) *pIndex++ = i;
  }
}
