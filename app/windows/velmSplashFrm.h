// The splash window shown during start-up: 320 x 240, centred, above the other windows, its
// picture (bitmap 132) at (2, 2) on black.
#pragma once

#include <QImage>
#include <QWidget>

class CvelmSplashFrm : public QWidget {
 public:
  CvelmSplashFrm();
  ~CvelmSplashFrm() override;
  bool Create(QWidget* owner);
  bool HasPicture() const { return !m_picture.isNull(); }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QImage m_picture;
};
