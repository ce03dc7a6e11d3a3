/*
 * Cuts a piece from the skin and makes every pixel that matches the key colour, alpha ignored,
 * fully transparent, so Draw leaves what lies under those pixels unchanged.
 */
#include "SkinSprite.h"

#include <QPainter>

#include "velmSkin.h"

bool CSkinSprite::Create(const QRect& piece, COLORREF key) {
  // Cleared first, so a failed Create leaves the sprite not created.
  m_image = QImage();
  QImage copy = velmSkin::Piece(piece);
  if (copy.isNull()) return false;
  // Premultiplied ARGB makes a written 0 a fully transparent pixel.
  copy = copy.convertToFormat(QImage::Format_ARGB32_Premultiplied);
  const QRgb keyRgb = (key == velmSkin::kTopLeftKey) ? (copy.pixel(0, 0) | 0xFF000000u) : velmSkin::KeyToRgb(key);
  for (int y = 0; y < copy.height(); ++y) {
    auto* row = reinterpret_cast<QRgb*>(copy.scanLine(y));
    for (int x = 0; x < copy.width(); ++x)
      if ((row[x] | 0xFF000000u) == keyRgb) row[x] = 0;
  }
  m_image = std::move(copy);
  return true;
}

void CSkinSprite::Draw(QPainter& painter, int x, int y) const {
  if (m_image.isNull()) return;
  painter.drawImage(QPoint(x, y), m_image);
}
