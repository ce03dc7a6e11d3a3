// The 45 x 45 icon window: shows the preview's 128 x 128 icon image shrunk, and makes the icon
// that is saved into Qmx files.
#pragma once

#include <QImage>
#include <QWidget>

#include "DIBImage.h"
#include "win/types.h"

class CModelPreviewWnd;

class CIconSnapshotWnd : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kSide = 45;

  CIconSnapshotWnd(CModelPreviewWnd* preview, QWidget* parent);

  // Stretches (halftone) the 128 x 128 image into this window's 45 x 45 16-bit image and hands
  // out its pixel bytes (bottom-up rows of 92 bytes) and their count.
  const BYTE* MakeIcon(const CDIBImage& source, DWORD& size);
  // What the window shows: the preview's icon image at 45 x 45.
  QImage Picture() const;

  CDIBImage m_Icon;  // 45 x 45, 16-bit

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  CModelPreviewWnd* m_pPreview;
};
