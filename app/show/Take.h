// The show's take as one unit without windows: the take's data and file (TakeData), its
// playback, the take state machine (idle, recording, playing, exporting) with the 900-second
// limit, and the sound-track player that runs with it. It reaches only the show that owns it
// (the engine, the door, the scene bank, the tempo, the clock and the take state); the windows
// follow the show's takeStateChanged signal and this unit's outputChanged.
//
// Everything here runs on the UI thread, except PlayExport, which the movie export calls on the
// render thread within its frame.
#pragma once

#include <QObject>
#include <functional>

#include "TakeData.h"
#include "win/types.h"

class CDShowRenderSound;
class CQelALTShortCutBaseManager;
class CQelValueBase;
class velmShow;

class Take : public QObject {
  Q_OBJECT

 public:
  explicit Take(velmShow* show = nullptr);
  ~Take() override;
  Take(const Take&) = delete;
  Take& operator=(const Take&) = delete;

  TakeData* GetData() { return &m_data; }
  const TakeData* GetData() const { return &m_data; }
  velmShow* GetShow() const { return m_pShow; }

  // ---- the sound-track player (not owned): it runs with the take once a file loaded into it
  void SetSoundTrackPlayer(CDShowRenderSound* player);
  CDShowRenderSound* GetSoundTrackPlayer() const { return m_pSoundTrack; }
  bool LoadSoundTrack(const char* path);
  bool IsSoundTrackLoaded() const { return m_bSoundTrackLoaded; }

  // ---- the state machine
  // From rest only: the preview is cleared, the events go and the first event is the output's
  // state. False when it did not start.
  bool StartRecording();
  // Any state to rest; a recording gets its end marker.
  void Stop();
  // From rest, and from playing at a loop point: play mode on, the output cleared and the take's
  // opening state played in the same hold, so no frame shows black between them. False when it
  // did not start (recording, exporting, no engine).
  bool Play();
  // Ctrl+R: records when at rest.
  bool OnRecordKey();
  // Ctrl+Space: stops what runs; at rest plays a take that has events.
  void OnStopOrPlayKey();
  // The idle turn: plays what is due and stops at the end of the take and after the limit.
  // Returns the seconds since the take started, or -1 at rest.
  float Tick();

  // ---- what a recording collects (the caller knows it is recording in play mode)
  // A value's record for pos 0, named by the layer whose group holds it (fallback when that
  // layer is not a render layer or a mixer: a public slot may show another layer's value).
  void RecordValue(CQelValueBase* value, CQelALTShortCutBaseManager* fallback);
  // A whole layer's record for pos 0 (show and hide).
  void RecordLayer(CQelALTShortCutBaseManager* layer);

  // ---- the movie export
  // The output cleared, the current layer and the public slots let go, the take state exporting;
  // then, in one hold of the engine's door, the take started at 0 with its opening state played,
  // the output started afresh on it (no transition from what was live) and startFrames run, which
  // turns the output view to the movie's frames: no live frame comes between.
  void BeginExport(const std::function<void()>& startFrames = nullptr);
  // Render thread, within its frame: the events due at time; false once the take has ended.
  bool PlayExport(double time);
  // Back to rest.
  void EndExport();

 signals:
  // The take changed what the output shows (events played, the take started again, the preview
  // cleared at a recording's start): panes that show layers and values show them again.
  void outputChanged();

 private:
  friend class TakeData;
  // The loop point: the take starts again at t (TakeData::Play calls it within its hold).
  void Restart();
  void RunSoundTrack(bool run);

  velmShow* m_pShow;
  TakeData m_data;
  CDShowRenderSound* m_pSoundTrack = nullptr;
  bool m_bSoundTrackLoaded = false;
};
