// The main frame's scene and take operations.
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <memory>

#include "DIBImage.h"
#include "DShowRenderSound.h"
#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "QelRenderEngine.h"
#include "QelSoundCaptureManager.h"
#include "QelValueBase.h"
#include "SceneBank.h"
#include "Take.h"
#include "mfc/cfile.h"
#include "mfc/cmemfile.h"
#include "mfc/cstorefile.h"
#include "LayerSelectView.h"
#include "PropertyScrollView.h"
#include "PublicGuiView.h"
#include "SceneControlView.h"
#include "velmApp.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmFileReport.h"
#include "velmUIServices.h"

namespace {

bool PlayMode() {
  CvelmApp* app = velmGetApp();
  return app ? app->IsPlayMode() : true;
}

void ShowMessage(UINT id) {
  if (CvelmApp* app = velmGetApp()) app->ShowMessage(id, MB_ICONEXCLAMATION);
}

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

// Reads a scene snapshot through without applying any of it: the controller block, the engine
// state record and the layer selection, with nothing left over.
bool SnapshotReadsWhole(CMemFile& snapshot, CQelRenderEngine& engine, CLayerSelectView* selection) {
  snapshot.SeekToBegin();
  bool whole = false;
  try {
    CArchive ar(&snapshot, CArchive::load);
    CPublicGuiView::SerializeEmpty(ar);
    whole = engine.Serialize(CQelValueBase::kReadThrough, ar);
    if (whole && selection) selection->Serialize(ar, false);
    whole = whole && ar.GetBytesLeft() == 0;
  } catch (const CArchiveException&) {
    whole = false;
  }
  snapshot.SeekToBegin();
  return whole;
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scenes

bool CMainFrame::StoreScene(int slot) {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (!engine || slot < 0 || slot >= SceneBank::kSlots) return false;
  const bool play = PlayMode();
  try {
    if (play) {
      // The thumbnail is taken of pos 1: in play mode it shows the output first.
      velmScreenView::FrameHold hold;
      CMemFile copy(1024);
      CArchive store(&copy, CArchive::store);
      engine->Serialize(0, store);
      store.Close();
      copy.SeekToBegin();
      CArchive load(&copy, CArchive::load);
      engine->Serialize(1, load);
    }
    engine->SetTransitionType(m_iTransitionType, m_fTransitionTime);
    SceneSlot& entry = m_pSceneBank->GetSlot(slot);
    if (FAILED(g_pScreenView->GrabThumbnail(entry.GetThumbnail(true)))) return false;
    CArchive ar(entry.GetFile(true), CArchive::store);
    if (g_pTakePlayerFrm)
      g_pTakePlayerFrm->SerializePublic(false, ar);
    else
      CPublicGuiView::SerializeEmpty(ar);
    engine->Serialize(play ? 0 : 1, ar);
    if (m_pLayerSelectView) m_pLayerSelectView->Serialize(ar, true);
    ar.Close();
  } catch (const CException&) {
    return false;
  }
  m_pSceneBank->DrawCell(slot);
  m_pSceneBank->SetChanged(true);
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
  if (play) engine->AllHide(1);
  return true;
}

bool CMainFrame::RecallScene(int slot, bool fromTake) {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (!engine || !m_pSceneBank->IsUsed(slot)) return false;
  // During an export this runs on the render thread, between its frames: no wait, no windows.
  const bool exporting = m_byTakeState == kTakeExporting;
  const int pos = fromTake || PlayMode() ? 0 : 1;
  bool whole = false;
  {
    velmScreenView::FrameHold hold(!exporting);
    // A snapshot that does not read whole (damaged, or of another layer tree) is refused before
    // any of it reaches the engine, so the output stays as it was.
    CMemFile* snapshot = m_pSceneBank->GetSlot(slot).GetFile(false);
    whole = SnapshotReadsWhole(*snapshot, *engine, m_pLayerSelectView);
    if (whole) {
      CArchive ar(snapshot, CArchive::load);
      try {
        const bool skipPublic = pos != 0 || exporting;
        if (g_pTakePlayerFrm) {
          g_pTakePlayerFrm->SerializePublic(skipPublic, ar);
        } else {
          CPublicGuiView::SerializeEmpty(ar);
        }
        engine->Serialize(pos, ar);
        if (m_pLayerSelectView) m_pLayerSelectView->Serialize(ar, !exporting);
      } catch (const CException&) {
        // Read whole above: nothing is left to fail here.
      }
    }
  }
  if (!whole) {
    char what[64];
    std::snprintf(what, sizeof what, "Can not recall the scene of slot %d (F%d)", slot, slot % 12 + 1);
    // Take playback and the export go on: their recalls are logged, not shown.
    if (fromTake || exporting)
      velmLogFileFailure(what, m_pSceneBank->GetPath(), 0);
    else
      velmReportFileFailure(IDS_SCENE_RECALL_REFUSED, what, m_pSceneBank->GetPath(), 0);
    return false;
  }
  if (!exporting) {
    engine->GetTransitionInformation(m_iTransitionType, m_fTransitionTime);
    if (m_pSceneControlView) m_pSceneControlView->SetTransition(m_iTransitionType, m_fTransitionTime);
  }
  if (m_byTakeState == kTakeRecording && PlayMode()) GetTakeData()->AddSceneEvent(GetTime(), slot);
  if (exporting) return true;
  if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
  if (m_pPropertyScrollView) m_pPropertyScrollView->RefreshValue(nullptr);
  if (g_pTakePlayerFrm) {
    g_pTakePlayerFrm->RefreshPublicValue(nullptr);
    g_pTakePlayerFrm->UpdateLamps();
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Takes

void CMainFrame::StartRecording() {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  // Recording starts only from rest, never over a take that plays.
  if (!engine || m_byTakeState != kTakeIdle) return;
  engine->AllHide(1);
  if (m_pLayerSelectView) m_pLayerSelectView->Refresh();
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
  TakeData* take = GetTakeData();
  take->ClearEvents();
  if (m_bSoundTrackLoaded) {
    m_pSoundTrack->SetPosition(0);
    m_pSoundTrack->ChangeMediaControlState(Running);
  }
  const double t = GetTime();
  take->BeginRecording(t);
  SetTakeState(kTakeRecording);
  // The take starts from what the output shows.
  CMemFile* body = take->AddEngineEvent(t);
  try {
    CArchive ar(body, CArchive::store);
    engine->Serialize(0, ar);
    ar.Close();
  } catch (const CException&) {
  }
}

void CMainFrame::StopTake() {
  if (m_byTakeState == kTakeRecording) GetTakeData()->AddEndMarker(GetTime());
  SetTakeState(kTakeIdle);
  if (m_bSoundTrackLoaded) {
    m_pSoundTrack->ChangeMediaControlState(Stopped);
    m_pSoundTrack->SetPosition(0);
  }
}

void CMainFrame::PlayTake() {
  CQelRenderEngine* engine = g_pScreenView ? g_pScreenView->GetEngine() : nullptr;
  if (!engine || m_byTakeState == kTakeRecording || m_byTakeState == kTakeExporting) return;
  if (!PlayMode()) OnPlayMode();
  if (m_bSoundTrackLoaded) {
    m_pSoundTrack->SetPosition(0);
    m_pSoundTrack->ChangeMediaControlState(Running);
  }
  {
    // The take's opening state goes on in the frame hold of the hide, so no frame is drawn in
    // between (it would be black): at the first start as at every loop point.
    velmScreenView::FrameHold hold;
    engine->AllHide(0);
    engine->AllHide(1);
    GetTakeData()->BeginPlayback(GetTime());
    GetTakeData()->PlayOpening();
  }
  if (g_pSceneSelectFrm) g_pSceneSelectFrm->Refresh();
  ShowPlayedEvents();
  SetTakeState(kTakePlaying);
}

// A read error of the file itself (not its contents) is reported with the system's reason.
bool CMainFrame::LoadTakeFile(const char* path) try {
  if (!velmConfirm("TAKE_LOAD", IDS_TAKE_LOAD_CONFIRM, false)) return false;
  WaitCursor wait;
  CFile file;
  CFileException failure;
  if (!path || !file.Open(path, CFile::modeRead | CFile::shareDenyNone, &failure)) {
    velmReportFileFailure(IDS_TAKE_LOAD_FAILED, "Can not open the take file", path,
                          failure.m_lOsError > 0 ? static_cast<int>(failure.m_lOsError) : ENOENT);
    return false;
  }
  CArchive ar(&file, CArchive::load);
  // Everything is read into objects of its own first: a file that fails half-way leaves the
  // take, the scenes and the media in hand as they were.
  auto take = std::make_unique<TakeData>();
  if (!take->Serialize(ar)) {
    velmReportFileFailure(IDS_TAKE_LOAD_FAILED, "Can not load the take file", path, 0);
    return false;
  }
  const CString sound = take->GetSoundFilePath();
  const bool replaceSound = !sound.IsEmpty() && FAILED(CQelSoundCaptureManager::IsWaveFile(sound));
  if (replaceSound) ShowMessage(IDS_NOT_A_WAVE_FILE);
  std::unique_ptr<SceneBank> bank;
  if (take->GetFlags() & TakeData::kWithScenes) {
    bank = std::make_unique<SceneBank>();
    if (!bank->Serialize(ar)) {
      velmReportFileFailure(IDS_TAKE_SCENES_BAD, "The take's scenes are damaged", path, 0);
      return false;
    }
  }
  // Bytes behind the parts the flags name are no part of a take the program wrote: the file
  // was not read as it was meant to be.
  const auto unaccounted = [&] {
    if (ar.GetBytesLeft() == 0) return false;
    velmReportFileFailure(IDS_TAKE_LOAD_FAILED, "The take file holds bytes it does not account for", path, 0);
    return true;
  };
  if (!(take->GetFlags() & TakeData::kWithMedia) && unaccounted()) return false;
  const bool withMedia = (take->GetFlags() & TakeData::kWithMedia) != 0;
  ULONGLONG mediaStart = 0;
  if (withMedia) {
    // Read once to know it is whole before the media in use are let go.
    mediaStart = file.GetPosition();
    if (!MediaManager::ReadMediaSet(ar)) {
      velmReportFileFailure(IDS_TAKE_MEDIA_KEPT, "The take's media set is damaged", path, 0);
      return false;
    }
    if (unaccounted()) return false;
    file.Seek(static_cast<LONGLONG>(mediaStart), CFile::begin);
  }

  GetTakeData()->Swap(*take);
  GetTakeData()->SetPath(path);
  GetTakeData()->SetChanged(false);
  if (bank) {
    // The scenes came with the take: saving them asks for a file of their own.
    bank->SetChanged(false);
    m_pSceneBank->Swap(*bank);
    if (g_pSceneSelectFrm) {
      g_pSceneSelectFrm->ClearFileName();
      g_pSceneSelectFrm->Refresh();
    }
  }
  if (withMedia) {
    // Read whole above, so only media that cannot be made again fail here, with rendering
    // stopped.
    if (!g_pScreenView || FAILED(g_pScreenView->LoadMediaSetFromArchive(ar))) {
      velmReportFileFailure(IDS_TAKE_MEDIA_BAD, "Can not load the media of the take", path,
                            "the media could not be made ready");
      return false;
    }
    ShowMediaFileName(nullptr, false);
  }
  if (replaceSound && g_pTakePlayerFrm) g_pTakePlayerFrm->OpenSoundTrackDialog();
  return true;
} catch (const CFileException& error) {
  velmReportFileFailure(IDS_TAKE_LOAD_FAILED, "Can not read the take file", path,
                        error.m_lOsError > 0 ? static_cast<int>(error.m_lOsError) : 0);
  return false;
}

bool CMainFrame::StoreTakeFile(const char* path) {
  WaitCursor wait;
  // Stored whole: a store that fails anywhere leaves the take file that was there as it was.
  CStoreFile file;
  CFileException failure;
  if (!path || !file.Open(path, CFile::modeCreate | CFile::modeWrite | CFile::shareDenyNone, &failure)) {
    velmReportFileFailure(IDS_TAKE_STORE_FAILED, "Can not create the take file", path,
                          failure.m_lOsError > 0 ? static_cast<int>(failure.m_lOsError) : ENOENT);
    return false;
  }
  TakeData* take = GetTakeData();
  const BYTE flags = take->GetFlags();
  MediaManager* media = g_pScreenView ? g_pScreenView->GetMediaManager() : nullptr;
  const bool mediaChanged = media && media->IsModified();
  bool stored = true;
  try {
    CArchive ar(&file, CArchive::store);
    stored = take->Serialize(ar);
    if (stored && (flags & TakeData::kWithScenes)) stored = m_pSceneBank->Serialize(ar);
    if (stored && (flags & TakeData::kWithMedia)) stored = media && media->SerializeMediaSet(nullptr, ar, false);
    ar.Close();
    if (stored) file.Close();
  } catch (const CException&) {
    stored = false;
  }
  if (!stored) {
    // Nothing counts as stored until the whole file is.
    file.Abort();
    if (media) media->SetModified(mediaChanged);
    velmReportFileFailure(IDS_TAKE_STORE_FAILED, "Can not store the take file", path, file.GetOsError());
    return false;
  }
  take->SetChanged(false);
  if (flags & TakeData::kWithScenes) m_pSceneBank->SetChanged(false);
  return true;
}

bool CMainFrame::LoadSoundTrack(const char* path) {
  m_bSoundTrackLoaded = m_pSoundTrack && path && SUCCEEDED(m_pSoundTrack->LoadFromFile(path));
  return m_bSoundTrackLoaded;
}
