// The splash window shown during start-up: 320 x 240, centred, above the other windows.
#pragma once

#include <QWidget>

class CvelmSplashFrm : public QWidget {
 public:
  CvelmSplashFrm();
  ~CvelmSplashFrm() override;
  bool Create(QWidget* owner);

 protected:
  void paintEvent(QPaintEvent* event) override;
};
