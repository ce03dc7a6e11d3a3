/*
 * Start-up splash: Create sizes it to 320 x 240, centres it on the primary screen and shows it;
 * painting draws a black field, a frame and the name.
 */
#include "velmSplashFrm.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "velmApp.h"

CvelmSplashFrm::CvelmSplashFrm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

CvelmSplashFrm::~CvelmSplashFrm() {
  // Unregisters from the app only while the app still points at this window.
  if (CvelmApp* app = velmGetApp(); app && app->GetSplash() == this) app->SetSplash(nullptr);
}

bool CvelmSplashFrm::Create(QWidget*) {
  setWindowTitle("velmora");
  resize(320, 240);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    move(area.center() - QPoint(160, 120));
  }
  show();
  return true;
}

void CvelmSplashFrm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, 320, 240), Qt::black);
  painter.setPen(QColor(200, 200, 220));
  painter.drawRect(QRect(2, 2, 315, 235));
  painter.drawText(QRect(2, 2, 316, 236), Qt::AlignCenter, "velmora");
}
