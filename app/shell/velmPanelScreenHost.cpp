/*
 * Connects the output view to the control panel by implementing velmScreenHost on top of the main
 * frame, take player and scene selector. Each window is held through a QPointer, so every call
 * first checks for null and does nothing once that window is destroyed. Key commands are
 * dispatched to the frame's handlers or to a scene recall, screen modes move and show or hide the
 * three windows, and the take state decides whether the view follows a playing take or records
 * arcball events.
 */
#include "velmPanelScreenHost.h"

#include "LayerSelectView.h"
#include "MainFrame.h"
#include "MediaGridView.h"
#include "MediaView.h"
#include "SceneBank.h"
#include "SceneSlot.h"
#include "TakeData.h"
#include "velmApp.h"
#include "velmCommandIds.h"
#include "velmPictureWidget.h"
#include "velmPublicSlots.h"
#include "velmSceneSelectFrm.h"
#include "velmTakePlayerFrm.h"

velmPanelScreenHost::velmPanelScreenHost(CMainFrame* frame, CvelmTakePlayerFrm* take, CvelmSceneSelectFrm* scene)
    : m_pFrame(frame), m_pTake(take), m_pScene(scene) {}

// The window handle is the frame pointer itself, and it becomes null once the frame is destroyed.
HWND velmPanelScreenHost::GetMainWindow() { return reinterpret_cast<HWND>(m_pFrame.data()); }

bool velmPanelScreenHost::IsPlayMode() {
  CvelmApp* app = velmGetApp();
  // With no application, the view behaves as though play mode were on.
  return app ? app->IsPlayMode() : true;
}

void velmPanelScreenHost::ExecuteCommand(UINT id) {
  // Recall commands are checked before the frame; for example, ID_SCENE_RECALL_FIRST + 3 recalls
  // scene index 3 through the scene selector alone.
  if (id >= ID_SCENE_RECALL_FIRST && id <= ID_SCENE_RECALL_LAST) {
    if (m_pScene) m_pScene->RecallScene(static_cast<int>(id - ID_SCENE_RECALL_FIRST));
    return;
  }
  CMainFrame* frame = m_pFrame;
  if (!frame) return;
  switch (id) {
    case ID_APPLY_TO_SCREEN: frame->OnApplyToScreen(); break;
    case ID_SCREEN_MODE: frame->OnScreenModeDialog(); break;
    case ID_PLAY_MODE: frame->OnPlayMode(); break;
    case ID_CLEAR: frame->OnClear(); break;
    case ID_TAKE_RECORD:
      // A record command is accepted only while idle; a repeat during recording or playback is
      // ignored.
      if (frame->GetTakeState() == CMainFrame::kTakeIdle) frame->OnTakeRecord();
      break;
    case ID_TAKE_STOP_PLAY: frame->OnTakeStopOrPlay(); break;
    default: break;
  }
}

HWND velmPanelScreenHost::GetPreviewWindow() {
  velmPictureWidget* preview = m_pFrame ? m_pFrame->GetPreviewWindow() : nullptr;
  return preview ? preview->GetHWND() : nullptr;
}

void velmPanelScreenHost::ShowMediaFileName(const char* path) {
  if (m_pFrame) m_pFrame->ShowMediaFileName(path, false);
}

void velmPanelScreenHost::RequestClose() {
  if (m_pFrame) m_pFrame->PostClose();
}

void velmPanelScreenHost::LoadStartScenes() {
  CvelmApp* app = velmGetApp();
  if (!m_pFrame || !app) return;
  const CString scenePath = app->GetSettingPath("SCENE", "SCF_PATH");
  // The layer list is rebuilt even when no scene file is set.
  if (!scenePath.IsEmpty()) m_pFrame->LoadSceneFile(scenePath);
  if (m_pFrame->GetLayerSelectView()) m_pFrame->GetLayerSelectView()->Rebuild();
}

void velmPanelScreenHost::VisitStoredScenes(const std::function<bool(CArchive&)>& visit) {
  SceneBank* bank = m_pFrame ? m_pFrame->GetSceneBank() : nullptr;
  if (!bank) return;
  // Each used slot is read from its start after the empty public-slot header; the visitor returns
  // true to stop early. A CException from a slot skips only that slot.
  for (int slot = 0; slot < SceneBank::kSlots; ++slot) {
    if (!bank->IsUsed(slot)) continue;
    try {
      CArchive ar(bank->GetSlot(slot).GetFile(false), CArchive::load);
      velmPublicSlots::SerializeEmpty(ar);
      if (visit(ar)) return;
    } catch (const CException&) {
      // a damaged scene says nothing about the media
    }
  }
}

void velmPanelScreenHost::LayersHidden() {
  if (m_pFrame && m_pFrame->GetLayerSelectView()) m_pFrame->GetLayerSelectView()->repaint();
}

void velmPanelScreenHost::OnIdleTick() {
  if (m_pFrame) m_pFrame->OnIdleTick();
}

void velmPanelScreenHost::DeviceRestored() {
  if (m_pFrame) m_pFrame->update();
}

void velmPanelScreenHost::MediaSlotLoaded(int category, int slot) {
  CMediaView* media = m_pFrame ? m_pFrame->GetMediaView() : nullptr;
  // Only the changed cell is repainted, and only when the media view is showing that slot's
  // category.
  if (media && media->GetCategory() == category && media->GetGrid())
    media->GetGrid()->update(CMediaGridView::CellRect(slot));
}

void velmPanelScreenHost::PlaceWindows(int mode, const QRect& work) {
  QWidget* frame = m_pFrame;
  QWidget* take = m_pTake;
  QWidget* scene = m_pScene;
  switch (mode) {
    case 0:
      if (frame) { frame->move(640, 0); frame->show(); }
      if (take) { take->move(0, 480); take->show(); }
      if (scene) { scene->move(0, 570); scene->show(); }
      break;
    case 1:
      // No window changes whether it is shown: what mode 2 hid stays hidden until mode 0.
      if (frame) frame->move(1024, 284);
      if (take) take->move(384, 768);
      if (scene) scene->move(384, 858);
      break;
    // Mode 2 works from the work area: for x 0, y 0, 1920x1080, the frame goes to x 1920 and is
    // hidden, the take player to (1280, 990), and the scene selector to (1280, 1080), hidden.
    case 2: {
      const int right = work.x() + work.width();
      const int bottom = work.y() + work.height();
      if (frame) { frame->move(right, 0); frame->hide(); }
      if (take) take->move(right - 640, bottom - 90);
      if (scene) { scene->move(right - 640, bottom); scene->hide(); }
      break;
    }
    default:
      break;
  }
  // The mode button is updated for every mode, including values the switch ignores.
  if (m_pTake) m_pTake->UpdateScreenModeButton(mode);
}

bool velmPanelScreenHost::TakeDrivesView() {
  return m_pFrame && (m_pFrame->GetTakeState() == CMainFrame::kTakePlaying ||
                      m_pFrame->GetTakeState() == CMainFrame::kTakeExporting);
}

CFile* velmPanelScreenHost::NewArcballEvent() {
  CvelmApp* app = velmGetApp();
  // An event is created, stamped with the frame's time, only while recording in play mode;
  // otherwise the caller gets null.
  if (!m_pFrame || m_pFrame->GetTakeState() != CMainFrame::kTakeRecording || !app || !app->IsPlayMode())
    return nullptr;
  return m_pFrame->GetTakeData()->AddArcballEvent(m_pFrame->GetTime());
}
