/*
 * Makes a one-time copy of an area into a zeroed top-down buffer that it owns, described by
 * m_memDC. Release returns to the empty state so that Create can run again.
 */
#include "BitmapCopy.h"

#include <new>

#include "DIBImage.h"

bool CBitmapCopy::Create(const DIBSurface* source, const DIBSurface* bitmap, int x, int y, int width,
                         int height, DWORD rop) {
  if (m_created) return false;
  if (width <= 0 || height <= 0 || width > CDIBImage::kMaxDimension || height > CDIBImage::kMaxDimension)
    return false;
  const DIBSurface* from = bitmap ? bitmap : source;
  if (from && !from->IsValid()) return false;
  // A compatible bitmap keeps the source's true-colour format; palette sources copy to 32 bits.
  DIBSurface copy;
  // An 8-bit source gives a 32-bit copy with no masks taken over; a 16-bit one keeps 16 bits and
  // its masks.
  copy.bitCount = from && from->bitCount >= 16 ? from->bitCount : 32;
  if (from && copy.bitCount == from->bitCount) {
    copy.redMask = from->redMask;
    copy.greenMask = from->greenMask;
    copy.blueMask = from->blueMask;
  }
  copy.width = width;
  copy.height = -height;  // top-down, as a device bitmap reads
  copy.pitch = static_cast<LONG>(CDIBImage::BytesPerLine(width, copy.bitCount));
  const std::uint64_t bytes = static_cast<std::uint64_t>(copy.pitch) * static_cast<std::uint64_t>(height);
  // The byte count is worked out in 64 bits so that pitch times height can't wrap before the limit
  // check.
  if (bytes > CDIBImage::kMaxImageBytes) return false;
  // The buffer is zeroed, which leaves it black when there is no source to copy.
  m_bitmap.reset(new (std::nothrow) BYTE[bytes]());
  if (!m_bitmap) return false;
  copy.bits = m_bitmap.get();
  if (from) DIBBitBlt(copy, 0, 0, width, height, *from, x, y, rop);

  m_memDC = copy;
  m_width = width;
  m_height = height;
  m_planes = 1;
  m_bitsPerPixel = copy.bitCount;
  m_created = true;
  return true;
}

void CBitmapCopy::Release() {
  m_memDC = DIBSurface{};
  m_bitmap.reset();
  m_width = m_height = m_planes = m_bitsPerPixel = 0;
  m_created = false;
}
