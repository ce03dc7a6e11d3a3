#include "velmTakePlayerFrm.h"

#include <QPalette>

CvelmTakePlayerFrm* g_pTakePlayerFrm = nullptr;

CvelmTakePlayerFrm::CvelmTakePlayerFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pTakePlayerFrm = this;
}

CvelmTakePlayerFrm::~CvelmTakePlayerFrm() {
  if (g_pTakePlayerFrm == this) g_pTakePlayerFrm = nullptr;
}

bool CvelmTakePlayerFrm::Create(const QRect& rect, QWidget*) {
  setWindowTitle("takeplayer");
  setGeometry(rect);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(24, 24, 30));
  setPalette(palette);
  setAutoFillBackground(true);
  return true;
}
