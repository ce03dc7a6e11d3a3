/*
 * A frameless scene-select tool window that registers itself in g_pSceneSelectFrm while it lives;
 * Create leaves placement to velmPreparePopupWindow.
 */
#include "velmSceneSelectFrm.h"

#include "velmPopupWindow.h"

CvelmSceneSelectFrm* g_pSceneSelectFrm = nullptr;

CvelmSceneSelectFrm::CvelmSceneSelectFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pSceneSelectFrm = this;
}

CvelmSceneSelectFrm::~CvelmSceneSelectFrm() {
  if (g_pSceneSelectFrm == this) g_pSceneSelectFrm = nullptr;
}

bool CvelmSceneSelectFrm::Create(const QRect& rect, QWidget*) {
  velmPreparePopupWindow(this, "sceneselect", rect);
  return true;
}
