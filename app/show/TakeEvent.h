// One recorded change of the output: a scene recall, an engine state, a parameter value, a
// whole layer, a view rotation or the end marker, stamped in hundredths of a second from the
// start of the take.
#pragma once

#include <memory>

#include "mfc/carchive.h"
#include "mfc/cmemfile.h"
#include "mfc/cstring.h"

class CDX8ArcBall;
class CFile;
class velmShow;

class TakeEvent {
 public:
  enum Type : BYTE { kScene = 0, kEngine = 1, kValue = 2, kLayer = 3, kArcBall = 4, kEnd = 255 };

  TakeEvent() = default;
  TakeEvent(int time, BYTE type);
  ~TakeEvent();
  TakeEvent(const TakeEvent&) = delete;
  TakeEvent& operator=(const TakeEvent&) = delete;

  static bool HasBody(BYTE type) { return type >= kEngine && type <= kArcBall; }

  // The event record. Loading throws CArchiveException when the record does not fit the bytes
  // left, before anything is allocated for it, and for a type the program does not know.
  void Serialize(CArchive& ar);
  // Plays the event into the output (pos 0) of the show's engine (TakeEvent_Play.cpp); an event
  // whose layer, group or value is gone does nothing, and so does every event without a show.
  // The caller holds the show's door.
  void Play(velmShow* show);

  // The view arcball's state as a view-rotation event holds it: the last sphere point, the four
  // matrices and the dragging flag.
  static constexpr UINT kArcBallStateBytes = 268;
  static void SaveArcBallState(const CDX8ArcBall& arcBall, CFile& body);
  // A body shorter than the state changes nothing.
  static void LoadArcBallState(CDX8ArcBall& arcBall, CFile& body);

  int m_iTime = 0;
  BYTE m_byType = kEnd;
  BYTE m_byIndex = 0;  // slot (scene) or value index in its group
  BYTE m_byMixer = 0;  // 1 when the layer is a mixer
  CString m_strLayer;
  CString m_strGroup;
  std::unique_ptr<CMemFile> m_pBody;  // types 1-4

 private:
  void SerializeBody(CArchive& ar);
};
