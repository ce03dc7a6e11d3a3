/*
 * Keeps one QImage made from the current skin image: the image given to SetImage wins over the one
 * given to SetSkinImage. Image rebuilds the picture only when the source pointer or its bits
 * pointer changes. The drawing helpers copy 1:1 from that picture.
 */
#include "velmSkin.h"

#include <QPainter>

#include "DIBImage.h"
#include "velmQtImage.h"

namespace {

struct SkinCache {
  const CDIBImage* forced = nullptr;
  const CDIBImage* loaded = nullptr;
  const CDIBImage* source = nullptr;
  const BYTE* bits = nullptr;
  QImage image;
};

SkinCache& Cache() {
  static SkinCache cache;
  return cache;
}

const CDIBImage* CurrentSource() { return Cache().forced ? Cache().forced : Cache().loaded; }

// A new image may stand where an old one was, so the picture is made again.
void Forget() {
  Cache().source = nullptr;
  Cache().bits = nullptr;
  Cache().image = QImage();
}

}  // namespace

void velmSkin::Refresh() {
  SkinCache& cache = Cache();
  const CDIBImage* source = CurrentSource();
  const BYTE* bits = source ? source->GetBits() : nullptr;
  // An unchanged source and bits reuse the cached picture.
  if (source == cache.source && bits == cache.bits) return;
  cache.source = source;
  cache.bits = bits;
  cache.image = QImage();
  if (!source || !bits) return;
  cache.image = velmToQImage(*source);
}

const QImage& velmSkin::Image() {
  Refresh();
  return Cache().image;
}

void velmSkin::SetImage(const CDIBImage* image) {
  Cache().forced = image;
  Forget();
  Refresh();
}

void velmSkin::SetSkinImage(const CDIBImage* image) {
  Cache().loaded = image;
  Forget();
  Refresh();
}

const CDIBImage* velmSkin::SkinImage() { return Cache().loaded; }

void velmSkin::Draw(QPainter& painter, const QRect& dest, int sx, int sy) {
  const QImage& skin = Image();
  if (skin.isNull() || dest.isEmpty()) return;
  // The source rectangle has dest's size at (sx, sy), so nothing is scaled.
  painter.drawImage(dest.topLeft(), skin, QRect(QPoint(sx, sy), dest.size()));
}

void velmSkin::DrawToolPane(QPainter& painter, const QRect& dest, int px, int py) {
  // Pane coordinates become skin coordinates by adding the tool window's x and the menu offset.
  Draw(painter, dest, skin::kToolX + px + dest.x(), py + MenuOffset() + dest.y());
}

QImage velmSkin::Piece(const QRect& piece) {
  const QImage& skin = Image();
  if (skin.isNull() || piece.isEmpty()) return QImage();
  QImage out(piece.size(), QImage::Format_RGB32);
  // Parts of the piece that fall outside the skin stay black.
  out.fill(Qt::black);
  QPainter painter(&out);
  painter.drawImage(QPoint(0, 0), skin, piece);
  return out;
}

QRgb velmSkin::KeyToRgb(COLORREF key) { return qRgb(GetRValue(key), GetGValue(key), GetBValue(key)); }
