/*
 * Holds the take's events and sound reference and reads and writes the take part of the file. Each
 * Add call appends an event stamped against the current start time; Serialize writes signature,
 * flags, the sound fields the flags select, tempo, count and events, and reads them back in that
 * order.
 */
#include "TakeData.h"

#include <cstring>

#include "win/findfile.h"
#include "win/storedpath.h"

namespace {

// The smallest event record: its time and type.
constexpr ULONGLONG kMinEventBytes = 5;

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

// Resetting the position to none makes IsPlaying false until BeginPlayback.
void TakeData::ClearEvents() {
  m_events.clear();
  m_nPlayPosition = kNoPosition;
}

// Stamps against m_dStartTime, so times are relative to the last BeginRecording or BeginPlayback:
// start 10.0 and t 12.345 give 234 hundredths, truncated.
TakeEvent* TakeData::Append(double t, BYTE type) {
  m_events.push_back(std::make_unique<TakeEvent>(Stamp(t), type));
  return m_events.back().get();
}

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

// The last appended event's stamp in hundredths, or 0 with no events.
int TakeData::GetLength() const { return m_events.empty() ? 0 : m_events.back()->m_iTime; }

// A single file wins when both flags are set; a folder's track indexes its .wav files, and an
// index outside the list gives an empty path.
CString TakeData::GetSoundFilePath() const {
  if (m_byFlags & kSoundFile) return CString(win::MapStoredPath(m_strSound.str()));
  if (m_byFlags & kSoundFolder) {
    const std::vector<win::FoundFile> files = win::FindFiles(win::MapStoredPath(m_strSound.str()), "*.wav");
    if (m_iTrack >= 0 && static_cast<std::size_t>(m_iTrack) < files.size())
      return CString(files[static_cast<std::size_t>(m_iTrack)].path);
  }
  return CString();
}

// Returns 1 for a file, 2 for a folder (only then is track written), 0 for neither.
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
    if (m_byFlags & kSoundFile)
      ar << m_strSound;
    else if (m_byFlags & kSoundFolder)
      ar << m_strSound << m_iTrack;
    ar << m_iTempo << static_cast<int>(m_events.size());
    for (const auto& event : m_events) event->Serialize(ar);
    return true;
  }
  // Resets first, so a wrong signature leaves an empty take.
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
    // Each event needs at least 5 bytes, so a count of 1000 needs 5000 bytes left; a larger claim
    // fails before reserve can allocate for it.
    if (count < 0 || static_cast<ULONGLONG>(count) * kMinEventBytes > ar.GetBytesLeft()) return false;
    m_events.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
      auto event = std::make_unique<TakeEvent>();
      event->Serialize(ar);
      m_events.push_back(std::move(event));
    }
  } catch (const CArchiveException&) {
    return false;
  }
  return true;
}

// The loop flag and the owner are not exchanged; the strings go through a temporary copy.
void TakeData::Swap(TakeData& other) {
  std::swap(m_byFlags, other.m_byFlags);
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
