// A recorded performance: its events in recording order, the tempo, the sound-track reference,
// and the take file (".tcf"), which may carry the scene bank and the media set behind it.
// Times are seconds of the program's clock in double precision; events hold hundredths of a
// second since the start of the recording or playback.
//
// Two files, no window in either: the events and the take file are in TakeData.cpp, which needs
// nothing but the archive (velmora_app_files, which the fuzzers link alone); the recording and
// playback clock is in TakeData_Playback.cpp, which plays into the engine of the show that owns
// the take (velmora_show). A take owned by no show plays its events into nothing.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "TakeEvent.h"
#include "mfc/carchive.h"
#include "mfc/cmemfile.h"
#include "mfc/cstring.h"

class Take;
class velmShow;

class TakeData {
 public:
  enum Flags : BYTE { kWithScenes = 0x01, kWithMedia = 0x02, kSoundFile = 0x04, kSoundFolder = 0x08 };
  static constexpr const char* kSignature = "73E329EB-4AA3-48fb-91E8-394ADA0066B4";
  static constexpr int kSignatureLength = 36;
  static constexpr int kMaxPlayTime = 599999;

  TakeData();
  ~TakeData();
  TakeData(const TakeData&) = delete;
  TakeData& operator=(const TakeData&) = delete;

  // ---- the record and the file (TakeData.cpp)

  // Empties the path, flags, sound reference, track and events; the tempo and the loop flag stay.
  void Reset();
  void ClearEvents();
  void AddSceneEvent(double t, int slot);
  // Each returns the new event's empty, rewound body for the caller to write into.
  CMemFile* AddEngineEvent(double t);
  CMemFile* AddValueEvent(double t, BYTE mixer, const char* layer, const char* group, int index);
  CMemFile* AddLayerEvent(double t, BYTE mixer, const char* layer);
  CMemFile* AddArcballEvent(double t);
  void AddEndMarker(double t);
  int GetLength() const;
  CString GetSoundFilePath() const;
  int GetSoundSource(CString& text, int& track) const;
  // The take part of the file. Loading reads into this take after a reset and returns false for
  // a wrong signature or a file that ends early or states lengths beyond its end; a failed load
  // leaves the take partly filled, so callers load into a fresh take and keep it on success.
  // An event of a type the program does not write fails the load; a read error of the file
  // itself is thrown (CFileException) for the caller to report with its reason.
  // The changed flag is the caller's to clear once the whole file is through.
  bool Serialize(CArchive& ar);
  // Exchanges the takes; the loop flag is the loop button's and stays, and so does the owner.
  void Swap(TakeData& other);

  // ---- recording and playback (TakeData_Playback.cpp)

  // The start of a recording: the tempo is the show's.
  void BeginRecording(double t);
  // The start of playback: the show takes the take's tempo.
  void BeginPlayback(double t);
  // Plays the events stamped at the start (the take's opening state) at once, so the output
  // never shows a frame between a restart and them.
  void PlayOpening();
  // Plays the events due at t under the show's door; false once the take has ended (or at the
  // end marker while exporting or without loop). At the end marker with loop the owning take
  // starts again within the same hold. While exporting it runs on the render thread within its
  // frame and tells nobody; otherwise the owner's outputChanged follows.
  bool Play(double t, bool exporting);
  // The take unit this data belongs to (null: none, and the events play into nothing).
  void SetOwner(Take* take) { m_pOwner = take; }
  velmShow* GetShow() const;

  BYTE GetFlags() const { return m_byFlags; }
  void SetFlags(BYTE flags) { m_byFlags = flags; }
  const CString& GetSoundReference() const { return m_strSound; }
  void SetSoundReference(const char* path) { m_strSound = path; }
  int GetTrack() const { return m_iTrack; }
  void SetTrack(int track) { m_iTrack = track; }
  int GetTempo() const { return m_iTempo; }
  void SetTempo(int tempo) { m_iTempo = tempo; }
  int GetEventCount() const { return static_cast<int>(m_events.size()); }
  TakeEvent* GetEvent(int index) const { return m_events[static_cast<std::size_t>(index)].get(); }
  bool IsPlaying() const { return m_nPlayPosition < m_events.size(); }
  const CString& GetPath() const { return m_strPath; }
  void SetPath(const char* path) { m_strPath = path; }
  double GetStartTime() const { return m_dStartTime; }
  bool IsLoop() const { return m_bLoop; }
  void SetLoop(bool loop) { m_bLoop = loop; }
  bool IsChanged() const { return m_bChanged; }
  void SetChanged(bool changed) { m_bChanged = changed; }

 private:
  static constexpr std::size_t kNoPosition = static_cast<std::size_t>(-1);
  TakeEvent* Append(double t, BYTE type);
  // Hundredths of a second since the start time, truncated.
  int Stamp(double t) const { return static_cast<int>((t - m_dStartTime) * 100.0); }

  BYTE m_byFlags = 0;
  CString m_strSound;
  int m_iTrack = 0;
  int m_iTempo = 120;
  std::vector<std::unique_ptr<TakeEvent>> m_events;
  std::size_t m_nPlayPosition = kNoPosition;
  CString m_strPath;
  double m_dStartTime = 0.0;
  bool m_bLoop = false;
  bool m_bChanged = false;
  Take* m_pOwner = nullptr;
};
