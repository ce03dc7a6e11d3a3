/*
 * Keeps one Qt copy of the skin picture: the app's skin, unless SetImage forced another one.
 * Refresh rebuilds the copy only when the source object or its pixel pointer changes. Image
 * refreshes before it returns the copy, and Draw, DrawToolPane and Piece cut rectangles out of it.
 * SetImage forgets the remembered source, so the next Refresh always rebuilds.
 */
#include "velmSkin.h"

#include <QPainter>

#include "DIBImage.h"
#include "velmApp.h"

namespace {

struct SkinCache {
  const CDIBImage* forced = nullptr;
  const CDIBImage* source = nullptr;
  const BYTE* bits = nullptr;
  QImage image;
};

SkinCache& Cache() {
  static SkinCache cache;
  return cache;
}

const CDIBImage* CurrentSource() {
  if (Cache().forced) return Cache().forced;
  const CvelmApp* app = velmGetApp();
  return app ? app->GetSkinImage() : nullptr;
}

}  // namespace

void velmSkin::Refresh() {
  SkinCache& cache = Cache();
  const CDIBImage* source = CurrentSource();
  const BYTE* bits = source ? source->GetBits() : nullptr;
  // The same object with the same bits means the copy is current; a reload that moves the bits
  // forces a rebuild.
  if (source == cache.source && bits == cache.bits) return;
  cache.source = source;
  cache.bits = bits;
  cache.image = QImage();
  // With no source, no bits or an empty size the image stays null, and the draw calls then return
  // without painting.
  if (!source || !bits) return;
  const int width = source->GetWidth();
  const int height = source->GetHeight();
  if (width <= 0 || height <= 0) return;
  QImage image(width, height, QImage::Format_RGB32);
  image.fill(Qt::black);
  // A top-down 32-bit surface over the picture's own pixels: the image blits itself in.
  DIBSurface surface;
  surface.bits = image.bits();
  surface.width = width;
  // A negative height marks the surface top-down, so the picture's top row lands in the QImage's
  // row 0.
  surface.height = -height;
  surface.pitch = static_cast<LONG>(image.bytesPerLine());
  surface.bitCount = 32;
  const_cast<CDIBImage*>(source)->DrawPart(&surface, 0, 0, width, height, 0, 0);
  // The blit leaves the fourth byte as it found it; Qt wants it opaque.
  for (int y = 0; y < height; ++y) {
    auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
    for (int x = 0; x < width; ++x) row[x] |= 0xFF000000u;
  }
  cache.image = std::move(image);
}

const QImage& velmSkin::Image() {
  Refresh();
  return Cache().image;
}

void velmSkin::SetImage(const CDIBImage* image) {
  Cache().forced = image;
  // Clearing these forces a rebuild even when the same picture is forced again; a null image
  // returns to the app's skin.
  Cache().source = nullptr;
  Cache().bits = nullptr;
  Refresh();
}

void velmSkin::Draw(QPainter& painter, const QRect& dest, int sx, int sy) {
  const QImage& skin = Image();
  if (skin.isNull() || dest.isEmpty()) return;
  painter.drawImage(dest.topLeft(), skin, QRect(QPoint(sx, sy), dest.size()));
}

void velmSkin::DrawToolPane(QPainter& painter, const QRect& dest, int px, int py) {
  // The same origin that velmToolWindowSkinOrigin uses, 640 across and the menu height down, plus
  // the pane offset and dest's own position.
  Draw(painter, dest, 640 + px + dest.x(), py + MenuOffset() + dest.y());
}

QImage velmSkin::Piece(const QRect& piece) {
  const QImage& skin = Image();
  if (skin.isNull() || piece.isEmpty()) return QImage();
  QImage out(piece.size(), QImage::Format_RGB32);
  out.fill(Qt::black);
  QPainter painter(&out);
  // Any part of piece outside the skin keeps the black of the fill.
  painter.drawImage(QPoint(0, 0), skin, piece);
  return out;
}

QRgb velmSkin::KeyToRgb(COLORREF key) { return qRgb(GetRValue(key), GetGValue(key), GetBValue(key)); }
