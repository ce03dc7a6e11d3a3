/*
 * Holds a take as owned TakeEvent records in time order, each stamped in hundredths of a second
 * from m_dStartTime. Recording sets the start and appends events. Playback resets the start and
 * the index, and Play then runs every event stamped before now, ending or looping at the end
 * marker. Serialize writes the signature, flags, sound reference, tempo, event count and events,
 * and loading reads them back in the same order.
 */
#include "TakeData.h"

#include <cstring>

#include "MainFrame.h"
#include "velmScreenView.h"
#include "velmTakePlayerFrm.h"
#include "win/findfile.h"
#include "win/storedpath.h"

namespace {

// The smallest event record: its time and type.
constexpr ULONGLONG kMinEventBytes = 5;

// Truncated hundredths: t 12.345 with start 10.0 gives 234.
int Stamp(double t, double start) { return static_cast<int>((t - start) * 100.0); }

}  // namespace

TakeData::TakeData() = default;
TakeData::~TakeData() = default;

void TakeData::Reset() {
  m_strPath.Empty();
  m_byFlags = 0;
  m_strSound.Empty();
  m_iTrack = 0;
  ClearEvents();
  m_bChanged = false;
}

void TakeData::ClearEvents() {
  m_events.clear();
  m_nPlayPosition = kNoPosition;
}

void TakeData::BeginRecording(double t) {
  m_bChanged = true;
  // The tempo is taken from the take player when that window exists.
  if (g_pTakePlayerFrm) m_iTempo = g_pTakePlayerFrm->GetTempo();
  m_dStartTime = t;
}

TakeEvent* TakeData::Append(double t, BYTE type) {
  // Stamps are relative to m_dStartTime, so BeginRecording must come before any Add call.
  m_events.push_back(std::make_unique<TakeEvent>(Stamp(t, m_dStartTime), type));
  return m_events.back().get();
}

// The slot is stored in one byte.
void TakeData::AddSceneEvent(double t, int slot) { Append(t, TakeEvent::kScene)->m_byIndex = static_cast<BYTE>(slot); }

CMemFile* TakeData::AddEngineEvent(double t) { return Append(t, TakeEvent::kEngine)->m_pBody.get(); }

CMemFile* TakeData::AddValueEvent(double t, BYTE mixer, const char* layer, const char* group, int index) {
  TakeEvent* event = Append(t, TakeEvent::kValue);
  event->m_byMixer = mixer;
  event->m_strLayer = layer;
  event->m_strGroup = group;
  event->m_byIndex = static_cast<BYTE>(index);
  return event->m_pBody.get();
}

CMemFile* TakeData::AddLayerEvent(double t, BYTE mixer, const char* layer) {
  TakeEvent* event = Append(t, TakeEvent::kLayer);
  event->m_byMixer = mixer;
  event->m_strLayer = layer;
  return event->m_pBody.get();
}

CMemFile* TakeData::AddArcballEvent(double t) { return Append(t, TakeEvent::kArcBall)->m_pBody.get(); }

void TakeData::AddEndMarker(double t) { Append(t, TakeEvent::kEnd); }

void TakeData::BeginPlayback(double t) {
  m_dStartTime = t;
  if (g_pTakePlayerFrm) g_pTakePlayerFrm->SetTempo(m_iTempo);
  // An empty take starts at kNoPosition instead of 0.
  m_nPlayPosition = m_events.empty() ? kNoPosition : 0;
}

bool TakeData::Play(double t, bool exporting) {
  const int now = Stamp(t, m_dStartTime);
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
      // At the end marker playback stops when exporting or not looping. Otherwise it restarts,
      // through the main frame when there is one, and the call reports that playback goes on.
      if (exporting || !m_bLoop) return false;
      if (g_pMainFrame)
        g_pMainFrame->PlayTake();
      else
        BeginPlayback(t);
      return true;
    }
    ++m_nPlayPosition;
  }
  // True while events remain to be played.
  return m_nPlayPosition < m_events.size();
}

// Relies on time order: the last event carries the largest stamp.
int TakeData::GetLength() const { return m_events.empty() ? 0 : m_events.back()->m_iTime; }

CString TakeData::GetSoundFilePath() const {
  // The file flag is checked before the folder flag.
  if (m_byFlags & kSoundFile) return CString(win::MapStoredPath(m_strSound.str()));
  if (m_byFlags & kSoundFolder) {
    const std::vector<win::FoundFile> files = win::FindFiles(win::MapStoredPath(m_strSound.str()), "*.wav");
    // The track picks from the folder's .wav files; a track out of range gives an empty path.
    if (m_iTrack >= 0 && static_cast<std::size_t>(m_iTrack) < files.size())
      return CString(files[static_cast<std::size_t>(m_iTrack)].path);
  }
  return CString();
}

// Returns 1 for a file, 2 for a folder and 0 for none; track is written only for a folder.
int TakeData::GetSoundSource(CString& text, int& track) const {
  if (m_byFlags & kSoundFile) {
    text = m_strSound;
    return 1;
  }
  if (m_byFlags & kSoundFolder) {
    text = m_strSound;
    track = m_iTrack;
    return 2;
  }
  return 0;
}

bool TakeData::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.Write(kSignature, kSignatureLength);
    ar << m_byFlags;
    // Which sound fields are written depends on the flags, and loading reads them under the same
    // test.
    if (m_byFlags & kSoundFile)
      ar << m_strSound;
    else if (m_byFlags & kSoundFolder)
      ar << m_strSound << m_iTrack;
    ar << m_iTempo << static_cast<int>(m_events.size());
    for (const auto& event : m_events) event->Serialize(ar);
    return true;
  }
  // Reset first, so nothing from the previous take survives a load.
  Reset();
  char signature[kSignatureLength] = {};
  if (ar.Read(signature, kSignatureLength) != kSignatureLength ||
      std::memcmp(signature, kSignature, kSignatureLength) != 0)
    return false;
  try {
    ar >> m_byFlags;
    if (m_byFlags & kSoundFile)
      ar >> m_strSound;
    else if (m_byFlags & kSoundFolder)
      ar >> m_strSound >> m_iTrack;
    int count = 0;
    ar >> m_iTempo >> count;
    // Every event needs at least 5 bytes, its int time and its type byte, so 1000 events need at
    // least 5000 bytes left.
    if (count < 0 || static_cast<ULONGLONG>(count) * kMinEventBytes > ar.GetBytesLeft()) return false;
    m_events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto event = std::make_unique<TakeEvent>();
      event->Serialize(ar);
      m_events.push_back(std::move(event));
    }
  } catch (const CException&) {
    return false;
  }
  return true;
}

void TakeData::Swap(TakeData& other) {
  std::swap(m_byFlags, other.m_byFlags);
  // The CStrings are exchanged through a temporary copy.
  CString text = m_strSound;
  m_strSound = other.m_strSound;
  other.m_strSound = text;
  std::swap(m_iTrack, other.m_iTrack);
  std::swap(m_iTempo, other.m_iTempo);
  m_events.swap(other.m_events);
  std::swap(m_nPlayPosition, other.m_nPlayPosition);
  text = m_strPath;
  m_strPath = other.m_strPath;
  other.m_strPath = text;
  std::swap(m_dStartTime, other.m_dStartTime);
  std::swap(m_bChanged, other.m_bChanged);
}
