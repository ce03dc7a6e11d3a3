// A blank 16-, 24- or 32-bit bitmap with its own drawing target: thumbnails, export frames and
// the frames the Flash player paints.
#pragma once

#include <memory>

#include "DIBSurface.h"
#include "win/types.h"
#include "wingdi_types.h"

class CDIBCanvas {
 public:
  CDIBCanvas() = default;
  ~CDIBCanvas() = default;
  CDIBCanvas(const CDIBCanvas&) = delete;
  CDIBCanvas& operator=(const CDIBCanvas&) = delete;

  // The pixels, or null for another depth or a size beyond what a bitmap may have.
  BYTE* Create(int width, int height, int bitsPerPixel);
  void Fill(BYTE value);
  // The canvas as a drawing target (made once, until ReleaseDC); null before Create.
  DIBSurface* GetDC(const DIBSurface* dc = nullptr);
  void ReleaseDC();
  BOOL StretchDraw(DIBSurface* dc, const RECT& rect);

  // The canvas as a source bitmap, e.g. for CDIBImage::CreateFromBitmap.
  DIBSurface GetBitmap() const;
  const BITMAPINFOHEADER& GetHeader() const { return m_header; }
  BYTE* GetBits() const { return m_pBits; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetStride() const { return m_stride; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }

 private:
  std::unique_ptr<BYTE[]> m_section;
  BITMAPINFOHEADER m_header{};
  BYTE* m_pBits = nullptr;
  int m_width = 0;
  int m_height = 0;
  int m_stride = 0;
  int m_bitsPerPixel = 0;
  DIBSurface m_memDC{};
  bool m_hasDC = false;
};
