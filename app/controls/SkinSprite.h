// A piece of the skin drawn with transparency: pixels of the key colour leave what is under
// them untouched.
#pragma once

#include <QImage>
#include <QRect>

#include "win/types.h"

class QPainter;

class CSkinSprite {
 public:
  // piece: the rectangle in the skin; key: a colour made with RGB(), or velmSkin::kTopLeftKey
  // for the piece's top-left pixel. False when the piece is empty or no skin is loaded.
  bool Create(const QRect& piece, COLORREF key);
  void Draw(QPainter& painter, int x, int y) const;

  bool IsCreated() const { return !m_image.isNull(); }
  int Width() const { return m_image.width(); }
  int Height() const { return m_image.height(); }
  // The piece with key pixels made transparent.
  const QImage& GetImage() const { return m_image; }

 private:
  QImage m_image;
};
