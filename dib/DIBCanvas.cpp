/*
 * Owns a zeroed bottom-up pixel buffer with a matching BITMAPINFOHEADER. Create drops any earlier
 * buffer and drawing target first, so a failed Create leaves the canvas empty. GetBitmap and GetDC
 * describe the same pixels, and GetDC keeps its description until ReleaseDC.
 */
#include "DIBCanvas.h"

#include <cstring>
#include <new>

#include "DIBImage.h"

BYTE* CDIBCanvas::Create(int width, int height, int bitsPerPixel) {
  ReleaseDC();
  m_section.reset();
  m_pBits = nullptr;
  m_header = BITMAPINFOHEADER{};
  m_width = m_height = m_stride = m_bitsPerPixel = 0;

  if (width <= 0 || height <= 0 || width > CDIBImage::kMaxDimension || height > CDIBImage::kMaxDimension)
    return nullptr;
  int stride = 0;
  switch (bitsPerPixel) {
    // Rows pad to 4 bytes: 16 bits at width 3 is 6 bytes, rounded to 8; 24 bits at width 3 is 9,
    // rounded to 12; 32-bit rows never need padding.
    case 16: stride = (width * 2 + 3) & ~3; break;
    case 24: stride = (width * 3 + 3) & ~3; break;
    case 32: stride = width * 4; break;
    default: return nullptr;
  }
  const std::uint64_t bytes = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height);
  if (bytes > CDIBImage::kMaxImageBytes) return nullptr;
  m_section.reset(new (std::nothrow) BYTE[bytes]());
  if (!m_section) return nullptr;

  m_header.biSize = sizeof(BITMAPINFOHEADER);
  m_header.biWidth = width;
  // A positive height marks bottom-up rows, as GetBitmap also reports.
  m_header.biHeight = height;
  m_header.biPlanes = 1;
  m_header.biBitCount = static_cast<WORD>(bitsPerPixel);
  m_header.biCompression = BI_RGB;
  m_pBits = m_section.get();
  m_width = width;
  m_height = height;
  m_stride = stride;
  m_bitsPerPixel = bitsPerPixel;
  return m_pBits;
}

void CDIBCanvas::Fill(BYTE value) {
  if (m_pBits) std::memset(m_pBits, value, static_cast<std::size_t>(m_stride) * static_cast<std::size_t>(m_height));
}

DIBSurface CDIBCanvas::GetBitmap() const {
  DIBSurface s;
  if (!m_pBits) return s;
  s.bits = m_pBits;
  s.width = m_width;
  s.height = m_height;
  s.pitch = m_stride;
  s.bitCount = static_cast<WORD>(m_bitsPerPixel);
  return s;
}

DIBSurface* CDIBCanvas::GetDC(const DIBSurface* dc) {
  if (!m_pBits) return nullptr;
  if (!m_hasDC) {
    m_memDC = GetBitmap();
    // Only the stretch mode comes from the given target, and only on the first call; later calls
    // keep it until ReleaseDC.
    if (dc) m_memDC.stretchMode = dc->stretchMode;
    m_hasDC = true;
  }
  return &m_memDC;
}

void CDIBCanvas::ReleaseDC() {
  m_memDC = DIBSurface{};
  m_hasDC = false;
}

BOOL CDIBCanvas::StretchDraw(DIBSurface* dc, const RECT& rect) {
  if (!m_pBits || !dc) return FALSE;
  return DIBStretchBlt(*dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, GetBitmap(),
                       0, 0, m_width, m_height, SRCCOPY);
}
