// What the panes and the two small frames may ask of the main frame: the show it presents, the
// output view it was given, and the few operations that belong to the frame (commands, scene
// store and recall, the take's buttons, the selected value). The panes are given it when they
// are made; none of them knows the main frame's class.
#pragma once

#include "win/types.h"

class CQelALTShortCutBaseManager;
class CQelRenderEngine;
class CQelParameter;
class CQelValueBase;
class CvelmSceneSelectFrm;
class CvelmTakePlayerFrm;
class QMenu;
class QWidget;
class SceneBank;
class TakeData;
class velmEngineDoor;
class velmScreenView;
class velmShow;

class IvelmFrameServices {
 public:
  virtual ~IvelmFrameServices() = default;

  // The windows around the frame (null until the application has made and handed them over).
  virtual QWidget* GetFrameWindow() = 0;
  virtual velmScreenView* GetScreenView() const = 0;
  virtual CvelmTakePlayerFrm* GetTakePlayerFrm() const = 0;
  virtual CvelmSceneSelectFrm* GetSceneSelectFrm() const = 0;

  // The show the windows present.
  virtual velmShow* GetShow() const = 0;
  virtual BYTE GetTakeState() const = 0;
  virtual SceneBank* GetSceneBank() const = 0;
  virtual TakeData* GetTakeData() const = 0;
  virtual CQelALTShortCutBaseManager* GetCurrentLayer() const = 0;
  virtual void SetCurrentLayer(CQelALTShortCutBaseManager* layer) = 0;
  virtual int GetTransitionType() const = 0;
  virtual float GetTransitionTime() const = 0;
  virtual void SetTransition(int type, float time) = 0;

  // The frame's operations.
  virtual void OnCommand(UINT id) = 0;
  virtual QMenu* GetScenePopup() const = 0;
  virtual QMenu* GetMediaPopup() const = 0;
  virtual bool StoreScene(int slot) = 0;
  virtual bool RecallScene(int slot, bool fromTake) = 0;
  virtual CQelValueBase* GetSelectedValue() const = 0;
  virtual void OnValueChanged(CQelValueBase* value) = 0;
  virtual void OnLayerChanged(CQelALTShortCutBaseManager* layer) = 0;
  virtual CQelParameter* QueryMediaGroup(int category) const = 0;
  virtual bool SetMediaSlot(int category, int slot) = 0;
  virtual void GetMediaSlot(int category, int& slotPos0, int& slotPos1) const = 0;
  virtual void StartRecording() = 0;
  virtual void StopTake() = 0;
  virtual void PlayTake() = 0;
  virtual bool LoadSoundTrack(const char* path) = 0;
};

// The output view and the scene-select window through a frame that may be absent (a pane made
// alone, as in tests).
inline velmScreenView* velmScreenViewOf(const IvelmFrameServices* frame) {
  return frame ? frame->GetScreenView() : nullptr;
}
inline CvelmSceneSelectFrm* velmSceneSelectOf(const IvelmFrameServices* frame) {
  return frame ? frame->GetSceneSelectFrm() : nullptr;
}
// The running engine and its door through the output view (null without either).
CQelRenderEngine* velmEngineOf(const IvelmFrameServices* frame);
velmEngineDoor* velmEngineDoorOf(const IvelmFrameServices* frame);
