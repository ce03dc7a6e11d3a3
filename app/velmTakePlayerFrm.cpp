/*
 * A frameless take-player tool window that registers itself in g_pTakePlayerFrm while it lives;
 * Create leaves placement to velmPreparePopupWindow.
 */
#include "velmTakePlayerFrm.h"

#include "velmPopupWindow.h"

CvelmTakePlayerFrm* g_pTakePlayerFrm = nullptr;

CvelmTakePlayerFrm::CvelmTakePlayerFrm() : QWidget(nullptr, Qt::Tool | Qt::FramelessWindowHint) {
  g_pTakePlayerFrm = this;
}

CvelmTakePlayerFrm::~CvelmTakePlayerFrm() {
  if (g_pTakePlayerFrm == this) g_pTakePlayerFrm = nullptr;
}

bool CvelmTakePlayerFrm::Create(const QRect& rect, QWidget*) {
  velmPreparePopupWindow(this, "takeplayer", rect);
  return true;
}
