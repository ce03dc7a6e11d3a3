/*
 * Take manager buttons handed on to the main frame; each one does nothing while no main frame
 * exists.
 */
#include "TakeManagerView.h"

#include "MainFrame.h"
#include "TakeData.h"
#include "velmDialogs.h"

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

void CTakeManagerView::OnSoundTrack() {
  if (!g_pMainFrame) return;
  TakeData* take = g_pMainFrame->GetTakeData();
  // The sound file is loaded only when the dialog returns true.
  if (velmRunSoundTrackDialog(this, take)) g_pMainFrame->LoadSoundTrack(take->GetSoundFilePath());
}
