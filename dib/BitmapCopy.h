// A copy of an area of a window or bitmap in the target's own pixel format, kept by the skinned
// controls (sprite pieces, button shapes).
#pragma once

#include <memory>

#include "DIBSurface.h"
#include "win/types.h"
#include "wingdi_types.h"

class CBitmapCopy {
 public:
  CBitmapCopy() = default;
  ~CBitmapCopy() { Release(); }
  CBitmapCopy(const CBitmapCopy&) = delete;
  CBitmapCopy& operator=(const CBitmapCopy&) = delete;

  // Copies the width x height area at (x, y) of `bitmap` when given, else of `source`, through the
  // raster operation. Without either the copy is a black 32-bit area (there is no screen to read).
  // Does nothing once created; true when this call made the copy.
  bool Create(const DIBSurface* source, const DIBSurface* bitmap, int x, int y, int width, int height,
              DWORD rop = SRCCOPY);
  void Release();

  bool IsCreated() const { return m_created; }
  // The copy as a drawing source or target; null before Create.
  DIBSurface* GetDC() { return m_created ? &m_memDC : nullptr; }
  int GetWidth() const { return m_width; }
  int GetHeight() const { return m_height; }
  int GetPlanes() const { return m_planes; }
  int GetBitsPerPixel() const { return m_bitsPerPixel; }

 private:
  bool m_created = false;
  DIBSurface m_memDC{};
  std::unique_ptr<BYTE[]> m_bitmap;
  int m_width = 0;
  int m_height = 0;
  int m_planes = 0;
  int m_bitsPerPixel = 0;
};
