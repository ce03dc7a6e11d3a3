// The main frame's scene and take operations.
#include <QGuiApplication>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>

#include "DIBImage.h"
#include "DShowRenderSound.h"
#include "MainFrame.h"
#include "MediaManager.h"
#include "MediaSet.h"
#include "QelRenderEngine.h"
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
#include "SoundTrackDlg.h"
#include "velmSceneSelectFrm.h"
#include "velmScreenView.h"
#include "velmStringTable.h"
#include "velmTakePlayerFrm.h"
#include "velmFileReport.h"
#include "velmUIServices.h"

namespace {

struct WaitCursor {
  WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
  ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// Scenes

bool CMainFrame::StoreScene(int slot) { return m_pShow->StoreScene(slot); }

bool CMainFrame::RecallScene(int slot, bool fromTake) { return m_pShow->RecallScene(slot, fromTake); }

// ---------------------------------------------------------------------------------------------
// Takes

// The take's state machine is the take's own (Take); the take manager, the scene select window
// and the panes follow the show's takeStateChanged and the take's outputChanged.

// The take starts at the show's tempo, the one the public controller shows.
void CMainFrame::StartRecording() { GetTake()->StartRecording(); }

void CMainFrame::StopTake() { GetTake()->Stop(); }

void CMainFrame::PlayTake() {
  if (GetTakeState() == kTakeRecording || GetTakeState() == kTakeExporting) return;
  // Play mode's panes change with it.
  if (!m_pShow->IsPlayMode()) OnPlayMode();
  GetTake()->Play();
}

// A read error of the file itself (not its contents) is reported with the system's reason.
bool CMainFrame::LoadTakeFile(const char* path) try {
  if (!velmConfirm("TAKE_LOAD", IDS_TAKE_LOAD_CONFIRM, false)) return false;
  std::optional<WaitCursor> wait(std::in_place);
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
  const bool replaceSound = !sound.IsEmpty() && !CSoundTrackDlg::AcceptSoundFile(sound);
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

  // The file is whole: the scenes and the media set it replaces are asked about now, with the
  // normal cursor, and a store the operator asked for that did not happen opens nothing.
  wait.reset();
  if (!StoredBeforeTheTakeReplaces(bank != nullptr, withMedia)) return false;
  wait.emplace();

  GetTakeData()->Swap(*take);
  GetTakeData()->SetPath(path);
  GetTakeData()->SetChanged(false);
  if (bank) {
    // The scenes came with the take: saving them asks for a file of their own.
    bank->SetChanged(false);
    m_pShow->ReplaceSceneBank(*bank);
    if (m_pSceneSelect) {
      m_pSceneSelect->ClearFileName();
      m_pSceneSelect->Refresh();
    }
  }
  if (withMedia) {
    // Read whole above, so only media that cannot be made again fail here, with rendering
    // stopped.
    if (!m_pScreenView || FAILED(m_pScreenView->LoadMediaSetFromArchive(ar))) {
      velmReportFileFailure(IDS_TAKE_MEDIA_BAD, "Can not load the media of the take", path,
                            "the media could not be made ready");
      return false;
    }
    ShowMediaFileName(nullptr, false);
  }
  if (replaceSound && m_pTakePlayer) m_pTakePlayer->OpenSoundTrackDialog();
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
  MediaManager* media = m_pScreenView ? m_pScreenView->GetMediaManager() : nullptr;
  const bool mediaChanged = media && media->IsModified();
  bool stored = true;
  try {
    CArchive ar(&file, CArchive::store);
    stored = take->Serialize(ar);
    if (stored && (flags & TakeData::kWithScenes)) stored = GetSceneBank()->Serialize(ar);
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
  if (flags & TakeData::kWithScenes) GetSceneBank()->SetChanged(false);
  return true;
}

bool CMainFrame::LoadSoundTrack(const char* path) { return GetTake()->LoadSoundTrack(path); }
