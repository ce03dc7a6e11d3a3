/*
 * Shrinks a 16-bit picture into a 45 x 45 16-bit picture with halftone stretching, for two uses:
 * MakeIcon keeps the result in m_Icon and hands out its bytes for saving, while Picture shrinks
 * the preview's m_IconImage into a temporary on each paint and copies it into a QImage. With no
 * preview, or when shrinking fails, the window shows black.
 */
#include "IconSnapshotWnd.h"

#include <QPainter>

#include "ModelPreviewWnd.h"

namespace {

// The source shrunk (halftone) into a new 45 x 45 16-bit image.
bool Shrink(const CDIBImage& source, CDIBImage& out) {
  if (!CModelPreviewWnd::MakeImage16(out, CIconSnapshotWnd::kSide)) return false;
  // MakeImage16 has already made a zeroed picture, so a source that was never created gives a
  // black icon and still counts as success.
  if (!source.IsCreated()) return true;
  DIBSurface* dc = out.SelectIntoDC();
  if (!dc) return false;
  dc->stretchMode = HALFTONE;
  // StretchDraw is not const; the source is only read.
  const_cast<CDIBImage&>(source).StretchDraw(dc, 0, 0, CIconSnapshotWnd::kSide, CIconSnapshotWnd::kSide);
  out.DeselectFromDC();
  return true;
}

}  // namespace

CIconSnapshotWnd::CIconSnapshotWnd(CModelPreviewWnd* preview, QWidget* parent)
    : QWidget(parent), m_pPreview(preview) {
  setObjectName("snapshot");
  setFixedSize(kSide, kSide);
  // Picture fills all 45 x 45 pixels, so nothing needs erasing underneath.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

const BYTE* CIconSnapshotWnd::MakeIcon(const CDIBImage& source, DWORD& size) {
  // Size is zeroed first, so a failed shrink hands out nullptr with a count of 0.
  size = 0;
  if (!Shrink(source, m_Icon)) return nullptr;
  // This is 45 rows of 92 bytes, 4140 bytes, the size OpenQmx expects to read back.
  size = m_Icon.GetImageSize();
  return m_Icon.GetBits();
}

QImage CIconSnapshotWnd::Picture() const {
  QImage picture(kSide, kSide, QImage::Format_RGB32);
  picture.fill(Qt::black);
  CDIBImage shown;
  if (!m_pPreview || !Shrink(m_pPreview->m_IconImage, shown)) return picture;
  DIBSurface* dc = shown.SelectIntoDC();
  if (!dc) return picture;
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) picture.setPixel(x, y, 0xFF000000u | dc->GetColor(x, y));
  shown.DeselectFromDC();
  return picture;
}

void CIconSnapshotWnd::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Picture());
}
