// The take's recording and playback clock, which reach the take player and the main frame; the
// rest of the take, its file included, is in TakeData.cpp and needs no window.
#include "MainFrame.h"
#include "TakeData.h"
#include "velmScreenView.h"
#include "velmTakePlayerFrm.h"

void TakeData::BeginRecording(double t) {
  m_bChanged = true;
  if (g_pTakePlayerFrm) m_iTempo = g_pTakePlayerFrm->GetTempo();
  m_dStartTime = t;
}

void TakeData::BeginPlayback(double t) {
  m_dStartTime = t;
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->SetTempo(m_iTempo);
  m_nPlayPosition = m_events.empty() ? kNoPosition : 0;
}

bool TakeData::Play(double t, bool exporting) {
  const int now = Stamp(t);
  if (now > kMaxPlayTime) return false;
  // Due events change the output between frames; an export plays them on the render thread
  // itself, between its frames already.
  const bool due = m_nPlayPosition < m_events.size() && m_events[m_nPlayPosition]->m_iTime < now;
  // The panes show what the played events changed once the output may draw again; an export
  // touches no window.
  struct ShowPlayed {
    bool show;
    ~ShowPlayed() {
      if (show && g_pMainFrame) g_pMainFrame->ShowPlayedEvents();
    }
  } showPlayed{due && !exporting};
  velmScreenView::FrameHold hold(due && !exporting);
  while (m_nPlayPosition < m_events.size() && m_events[m_nPlayPosition]->m_iTime < now) {
    TakeEvent* event = m_events[m_nPlayPosition].get();
    event->Play();
    if (event->m_byType == TakeEvent::kEnd) {
      if (exporting || !m_bLoop) return false;
      // The main frame restarts the take with its opening state already played.
      if (g_pMainFrame) {
        g_pMainFrame->PlayTake();
      } else {
        BeginPlayback(t);
        PlayOpening();
      }
      return true;
    }
    ++m_nPlayPosition;
  }
  return m_nPlayPosition < m_events.size();
}

void TakeData::PlayOpening() {
  while (m_nPlayPosition < m_events.size() && m_events[m_nPlayPosition]->m_iTime <= 0 &&
         m_events[m_nPlayPosition]->m_byType != TakeEvent::kEnd) {
    m_events[m_nPlayPosition]->Play();
    ++m_nPlayPosition;
  }
}
