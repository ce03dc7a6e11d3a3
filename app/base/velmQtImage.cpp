#include "velmQtImage.h"

#include "DIBImage.h"

QImage velmToQImage(const CDIBImage& image) {
  if (!image.IsCreated() || image.GetWidth() <= 0 || image.GetHeight() <= 0) return QImage();
  QImage copy(static_cast<int>(image.GetWidth()), static_cast<int>(image.GetHeight()), QImage::Format_RGB32);
  // Opaque black first: the blit leaves the fourth byte as it finds it.
  copy.fill(Qt::black);
  DIBSurface target;
  target.bits = copy.bits();
  target.width = copy.width();
  target.height = -copy.height();  // top-down
  target.pitch = static_cast<LONG>(copy.bytesPerLine());
  target.bitCount = 32;
  const_cast<CDIBImage&>(image).DrawPart(&target, 0, 0, copy.width(), copy.height(), 0, 0);
  return copy;
}
