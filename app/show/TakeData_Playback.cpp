// The take's recording and playback clock. It plays into the show that owns the take (its
// engine under its door, its scene bank, its tempo) and reaches no window; the record and the
// take file are in TakeData.cpp.
#include "Take.h"
#include "TakeData.h"
#include "velmEngineDoor.h"
#include "velmShow.h"

velmShow* TakeData::GetShow() const { return m_pOwner ? m_pOwner->GetShow() : nullptr; }

void TakeData::BeginRecording(double t) {
  m_bChanged = true;
  if (velmShow* show = GetShow()) m_iTempo = show->GetBpm();
  m_dStartTime = t;
}

void TakeData::BeginPlayback(double t) {
  m_dStartTime = t;
  if (velmShow* show = GetShow()) show->SetBpm(m_iTempo);
  m_nPlayPosition = m_events.empty() ? kNoPosition : 0;
}

bool TakeData::Play(double t, bool exporting) {
  const int now = Stamp(t);
  if (now > kMaxPlayTime) return false;
  if (m_nPlayPosition >= m_events.size() || m_events[m_nPlayPosition]->m_iTime >= now)
    return m_nPlayPosition < m_events.size();
  velmShow* show = GetShow();
  bool more = true;
  {
    // Due events change the output between frames; an export plays them on the render thread
    // within its frame, where the door lets it through.
    velmEngineDoor::Hold hold(show ? show->GetEngineDoor() : nullptr, "play the take");
    for (;;) {
      if (m_nPlayPosition >= m_events.size()) {
        more = false;
        break;
      }
      TakeEvent* event = m_events[m_nPlayPosition].get();
      if (event->m_iTime >= now) break;
      event->Play(show);
      if (event->m_byType == TakeEvent::kEnd) {
        more = !exporting && m_bLoop;
        if (!more) break;
        // The take starts again with its opening state already played.
        if (m_pOwner) {
          m_pOwner->Restart();
        } else {
          BeginPlayback(t);
          PlayOpening();
        }
        break;
      }
      ++m_nPlayPosition;
    }
  }
  // The panes show what the played events changed once the output may draw again; an export
  // tells no one.
  if (!exporting && m_pOwner) emit m_pOwner->outputChanged();
  return more;
}

void TakeData::PlayOpening() {
  velmShow* show = GetShow();
  while (m_nPlayPosition < m_events.size() && m_events[m_nPlayPosition]->m_iTime <= 0 &&
         m_events[m_nPlayPosition]->m_byType != TakeEvent::kEnd) {
    m_events[m_nPlayPosition]->Play(show);
    ++m_nPlayPosition;
  }
}
