/*
 * Shows a frameless start-up splash that stays on top. Create sizes it, loads the splash bitmap,
 * centres it on the primary screen and shows it. paintEvent then draws the picture over black.
 */
#include "velmSplashFrm.h"

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "DIBImage.h"
#include "velmCommandIds.h"
#include "velmQtImage.h"

CvelmSplashFrm::CvelmSplashFrm()
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint) {}

CvelmSplashFrm::~CvelmSplashFrm() = default;

bool CvelmSplashFrm::Create(QWidget*) {
  setWindowTitle("velmora");
  // Opaque painting holds because paintEvent covers the whole 320 x 240 area with black.
  setAttribute(Qt::WA_OpaquePaintEvent);
  resize(320, 240);
  // Without the picture the splash is plain black.
  CDIBImage image;
  if (image.LoadFromResource(IDB_SPLASH)) m_picture = velmToQImage(image);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    const QRect area = screen->geometry();
    // Half the window's size, (160, 120), is subtracted so the two centres meet.
    move(area.center() - QPoint(160, 120));
  }
  show();
  return true;
}

void CvelmSplashFrm::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(QRect(0, 0, 320, 240), Qt::black);
  if (!m_picture.isNull()) painter.drawImage(QPoint(2, 2), m_picture);
}
