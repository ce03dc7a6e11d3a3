/*
 * Frees a picture's pixels through the C allocator when its slot is emptied.
 */
#include "QelTextureManager_DIB.h"

#include <cstdlib>

CQelTextureManager_DIB::~CQelTextureManager_DIB() {
  std::free(m_pPixels);
  m_pPixels = nullptr;
}
