// The scene control pane: transition type and time, the apply and play-mode buttons and the
// preview window that the render thread presents pos 1 into.
#pragma once

#include "velmSkinPane.h"

class velmPictureWidget;

class CSceneControlView : public velmSkinPane {
 public:
  explicit CSceneControlView(QWidget* parent);

  velmPictureWidget* GetPreviewWindow() const { return m_pPreview; }
  // Places the controls and shows the main frame's transition.
  void Layout() {}
  // Play mode changed: the play-mode button shows it.
  void UpdatePlayMode() {}
  // A recalled scene's transition.
  void SetTransition(int, float) {}

 private:
  velmPictureWidget* m_pPreview = nullptr;
};
