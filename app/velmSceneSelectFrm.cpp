#include "velmSceneSelectFrm.h"

#include <QPalette>

CvelmSceneSelectFrm* g_pSceneSelectFrm = nullptr;

CvelmSceneSelectFrm::CvelmSceneSelectFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pSceneSelectFrm = this;
}

CvelmSceneSelectFrm::~CvelmSceneSelectFrm() {
  if (g_pSceneSelectFrm == this) g_pSceneSelectFrm = nullptr;
}

bool CvelmSceneSelectFrm::Create(const QRect& rect, QWidget*) {
  setWindowTitle("sceneselect");
  setGeometry(rect);
  QPalette palette = this->palette();
  palette.setColor(QPalette::Window, QColor(24, 24, 30));
  setPalette(palette);
  setAutoFillBackground(true);
  return true;
}
