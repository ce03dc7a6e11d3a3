// A recorded performance: the timed events, the tempo, the sound-track reference, the take
// file's path and the clock that recording and playback run on.
#pragma once

#include "mfc/carchive.h"
#include "mfc/cmemfile.h"
#include "mfc/cstring.h"
#include "win/types.h"

class TakeData {
 public:
  TakeData();
  ~TakeData();
  TakeData(const TakeData&) = delete;
  TakeData& operator=(const TakeData&) = delete;

  void Reset();
  void ClearEvents();
  // t is the render thread's time in seconds.
  void BeginRecording(float t);
  void BeginPlayback(float t);
  // Plays the events due at t; false once the take has ended.
  bool Play(float t, bool exporting);
  bool Serialize(CArchive& ar);

  // New events at t; the body, when there is one, is empty and rewound for the caller to fill.
  void AddSceneEvent(float t, int slot);
  CMemFile* AddEngineEvent(float t);
  CMemFile* AddValueEvent(float t, bool mixer, const char* layer, const char* group, int index);
  CMemFile* AddLayerEvent(float t, bool mixer, const char* layer);
  CMemFile* AddArcballEvent(float t);
  void AddEndMarker(float t);

  int GetEventCount() const;
  bool IsChanged() const { return m_byChanged != 0; }
  void SetChanged(bool changed) { m_byChanged = changed ? 1 : 0; }
  float GetStartTime() const { return m_fStartTime; }
  const CString& GetPath() const { return m_strPath; }
  void SetPath(const char* path) { m_strPath = path; }
  BYTE GetFlags() const { return m_byFlags; }
  void SetFlags(BYTE flags) { m_byFlags = flags; }

 private:
  BYTE m_byFlags = 0;
  CString m_strPath;
  float m_fStartTime = 0.0f;
  BYTE m_byChanged = 0;
};
