#include "TakeManagerView.h"

#include "MainFrame.h"

CTakeManagerView::CTakeManagerView(QWidget* parent) : velmSkinPane(parent, "takemanager", QPoint(0, 480)) {}

void CTakeManagerView::OnRecord() {
  if (g_pMainFrame) g_pMainFrame->StartRecording();
}

void CTakeManagerView::OnPlay() {
  if (g_pMainFrame) g_pMainFrame->PlayTake();
}

void CTakeManagerView::OnStop() {
  if (g_pMainFrame) g_pMainFrame->StopTake();
}
