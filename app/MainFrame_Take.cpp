// The main frame's scene and take operations.
#include "DShowRenderSound.h"
#include "MainFrame.h"
#include "SceneBank.h"
#include "Take.h"

// TODO(scenes): the snapshot with its thumbnail into the slot.
bool CMainFrame::StoreScene(int) { return false; }

// TODO(scenes): the slot's snapshot into pos 0 or 1.
bool CMainFrame::RecallScene(int, bool) { return false; }

// TODO(takes): the first engine event and the sound track.
void CMainFrame::StartRecording() {}

void CMainFrame::StopTake() {
  if (m_byTakeState == kTakeRecording) GetTakeData()->AddEndMarker(GetTime());
  m_byTakeState = kTakeIdle;
}

// TODO(takes): playback from the first event with the sound track.
void CMainFrame::PlayTake() {}

// TODO(takes): the take file.
bool CMainFrame::LoadTakeFile(const char*) { return false; }

bool CMainFrame::StoreTakeFile(const char*) { return false; }

bool CMainFrame::LoadSoundTrack(const char* path) {
  return m_pSoundTrack && path && SUCCEEDED(m_pSoundTrack->LoadFromFile(path));
}
