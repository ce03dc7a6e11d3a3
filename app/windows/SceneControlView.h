// The scene control pane: transition type and time, the apply and play-mode buttons and the
// preview window that the render thread presents pos 1 into.
#pragma once

#include "velmSkinPane.h"
#include "velmFrameServices.h"

class CSkinButton;
class CSkinComboBox;
class CSkinSlider;
class velmPictureWidget;

class CSceneControlView : public velmSkinPane {
 public:
  // Control ids.
  enum { kApplyId = 1054, kPlayModeId = 1044, kTransitionId = 1061 };
  static constexpr int kTransitionCount = 11;
  static constexpr float kTimeRange = 4.0f;
  // The transition types' names, in the order of their type numbers.
  static const char* const kTransitionNames[kTransitionCount];

  // frame: what the pane asks of the main frame (none for a pane made alone).
  explicit CSceneControlView(QWidget* parent, IvelmFrameServices* frame = nullptr);
  IvelmFrameServices* GetFrame() const { return m_pFrame; }

  velmPictureWidget* GetPreviewWindow() const { return m_pPreview; }
  // Places the controls and shows the main frame's transition.
  void Layout();
  // Play mode changed: the play-mode button shows it, and apply is for edit mode only.
  void UpdatePlayMode();
  // A recalled scene's transition.
  void SetTransition(int type, float time);

  CSkinButton* GetApplyButton() const { return m_pApply; }
  CSkinButton* GetPlayModeButton() const { return m_pPlayMode; }
  CSkinComboBox* GetTransitionCombo() const { return m_pTransition; }
  CSkinSlider* GetTimeSlider() const { return m_pTime; }

 private:
  IvelmFrameServices* m_pFrame = nullptr;
  void OnTransitionChanged();
  void OnTimeChanged();

  velmPictureWidget* m_pPreview = nullptr;
  CSkinButton* m_pApply = nullptr;
  CSkinButton* m_pPlayMode = nullptr;
  CSkinComboBox* m_pTransition = nullptr;
  CSkinSlider* m_pTime = nullptr;
};
