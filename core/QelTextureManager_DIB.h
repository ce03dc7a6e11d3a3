// One picture slot: 32-bit BGRA rows, top row first, width x 4 bytes a row, kept in system
// memory until a layer asks for it.
#pragma once

class CQelTextureManager_DIB {
 public:
  // Takes the pixels, which must come from the C allocator.
  CQelTextureManager_DIB(unsigned long width, unsigned long height, void* pixels)
      : m_ulWidth(width), m_ulHeight(height), m_pPixels(pixels) {}
  virtual ~CQelTextureManager_DIB();
  CQelTextureManager_DIB(const CQelTextureManager_DIB&) = delete;
  CQelTextureManager_DIB& operator=(const CQelTextureManager_DIB&) = delete;

  unsigned long m_ulWidth;
  unsigned long m_ulHeight;
  void* m_pPixels;
};
