// The show apart from its windows: the scene bank, the take and its state, the media set's
// file state, the transition, the tempo, the play mode, the three public slots and the layer
// selection. The windows own none of it; they read it here, ask for changes here, and follow
// the signals. Every change it makes to the running engine is made under the engine door.
//
// Lives on the UI thread. Two readers come from the render thread: the play mode (every frame)
// and, during a movie export, RecallScene and the take (the door lets the render thread in
// within its frame).
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <memory>

#include "mfc/carchive.h"
#include "mfc/cstring.h"
#include "velmLayerSelection.h"
#include "velmPublicSlots.h"
#include "velmTapTempo.h"
#include "win/types.h"

class CDIBImage;
class CQelALTShortCutBaseManager;
class CQelRenderEngine;
class SceneBank;
class Take;
class TakeData;
class velmEngineDoor;

class velmShow : public QObject {
  Q_OBJECT

 public:
  // Take states.
  enum : BYTE { kTakeIdle = 0, kTakeRecording = 1, kTakePlaying = 2, kTakeExporting = 3 };
  // A take plays or records for at most this long.
  static constexpr float kTakeLimitSeconds = 900.0f;

  explicit velmShow(velmEngineDoor* door = nullptr, CQelRenderEngine* engine = nullptr, QObject* parent = nullptr);
  ~velmShow() override;

  // ---- the engine and its door
  velmEngineDoor* GetEngineDoor() const { return m_pDoor; }
  void SetEngineDoor(velmEngineDoor* door) { m_pDoor = door; }
  CQelRenderEngine* GetEngine() const { return m_pEngine; }
  // The engine the show changes (null: none yet, or gone); the selection and the tempo follow.
  void SetEngine(CQelRenderEngine* engine);
  // Makes a scene's thumbnail of what pos 1 shows; the output view is the one that can.
  using ThumbnailGrabber = std::function<bool(CDIBImage* thumbnail)>;
  void SetThumbnailGrabber(ThumbnailGrabber grab) { m_grabThumbnail = std::move(grab); }
  // The clock that stamps take events (null: 0).
  void SetTimeSource(std::function<double()> source) { m_timeSource = std::move(source); }
  double GetTime() const { return m_timeSource ? m_timeSource() : 0.0; }

  // ---- scenes
  SceneBank* GetSceneBank() const { return m_pSceneBank.get(); }
  // The scene of what is shown (pos 0 in play mode, else pos 1) into slot, with the public
  // slots and the layer selection; false when it could not be made.
  bool StoreScene(int slot);
  // A stored scene onto the output (take playback and play mode) or the preview. A snapshot
  // that does not read whole is refused before any of it reaches the engine and is reported
  // (logged only for a take's recall or during an export).
  bool RecallScene(int slot, bool fromTake);
  // Empties a slot; the grid shows its empty cell at once.
  void ClearSceneSlot(int slot);
  // Replaces the bank's contents (a scene file or a take's scenes were read whole).
  void ReplaceSceneBank(SceneBank& loaded);

  // ---- the take
  Take* GetTake() const { return m_pTake.get(); }
  TakeData* GetTakeData() const;
  BYTE GetTakeState() const { return m_byTakeState.load(); }
  void SetTakeState(BYTE state);

  // ---- the transition of a recall
  int GetTransitionType() const { return m_iTransitionType.load(); }
  float GetTransitionTime() const { return m_fTransitionTime.load(); }
  void SetTransition(int type, float time);

  // ---- play mode: edits go to the output (pos 0) in play mode, else to the preview (pos 1).
  // The render thread reads it every frame.
  bool IsPlayMode() const { return m_bPlayMode.load(); }
  void SetPlayMode(bool on);
  int GetWorkingPos() const { return IsPlayMode() ? 0 : 1; }

  // ---- tempo
  const velmTapTempo& GetTapTempo() const { return m_tempo; }
  int GetBpm() const { return m_tempo.GetBpm(); }
  const CString& GetTempoText() const { return m_tempo.GetText(); }
  void SetBpm(int bpm);
  bool Tap();
  bool Tap(double seconds);
  bool StepTempoUp();
  bool StepTempoDown();

  // ---- the public slots
  velmPublicSlots& GetPublicSlots() { return m_publicSlots; }
  const velmPublicSlots& GetPublicSlots() const { return m_publicSlots; }
  // Puts value into slot k (nothing without a value or a layer to name it by).
  void AssignPublicSlot(int k, CQelValueBase* value);
  void ClearPublicSlots();
  // The public block of a scene; loading with skip reads it and changes nothing.
  void SerializePublic(bool skip, CArchive& ar);

  // ---- the layer selection and the current layer
  velmLayerSelection& GetLayerSelection() { return m_selection; }
  const velmLayerSelection& GetLayerSelection() const { return m_selection; }
  CQelALTShortCutBaseManager* GetCurrentLayer() const { return m_pCurrentLayer; }
  void SetCurrentLayer(CQelALTShortCutBaseManager* layer);
  // The selection block of a scene; with apply the named layers become the selection and the
  // deepest one the current layer.
  void SerializeSelection(CArchive& ar, bool apply);

  // ---- the media set's file
  const CString& GetMediaSetPath() const { return m_strMediaSetPath; }
  void SetMediaSetFile(const char* path, bool saved);
  bool IsMediaSetSaved() const { return m_bMediaSetSaved; }

 signals:
  void takeStateChanged(int state);
  void transitionChanged(int type, float time);
  void playModeChanged(bool on);
  void tempoChanged(int bpm);
  // A slot was stored, cleared or left by a store that failed, or the whole bank was replaced
  // (slot -1): whoever shows the slots draws them again from the bank.
  void sceneBankChanged(int slot);
  // A scene reached the engine: values, layers, public slots and selection may all differ.
  void sceneRecalled(int slot, bool fromTake);
  void publicSlotsChanged();
  void currentLayerChanged(CQelALTShortCutBaseManager* layer);
  void selectionChanged();
  void mediaSetFileChanged();

 private:
  velmEngineDoor* m_pDoor = nullptr;
  CQelRenderEngine* m_pEngine = nullptr;
  ThumbnailGrabber m_grabThumbnail;
  std::function<double()> m_timeSource;
  std::unique_ptr<SceneBank> m_pSceneBank;
  std::unique_ptr<Take> m_pTake;
  std::atomic<BYTE> m_byTakeState{kTakeIdle};
  std::atomic<int> m_iTransitionType{0};
  std::atomic<float> m_fTransitionTime{1.0f};
  std::atomic<bool> m_bPlayMode{true};
  velmTapTempo m_tempo;
  velmPublicSlots m_publicSlots;
  velmLayerSelection m_selection;
  CQelALTShortCutBaseManager* m_pCurrentLayer = nullptr;
  CString m_strMediaSetPath;
  bool m_bMediaSetSaved = true;
};

// The show of the running program (null before the application object makes it).
velmShow* velmGetShow();
void velmSetShow(velmShow* show);
