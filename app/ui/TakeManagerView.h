// The take manager: the left half of the take-player window, with the record, stop and play
// buttons, the take time, the titles of the take and its sound track and the lamps.
#pragma once

#include "velmSkinPane.h"

class CQelRenderEngine;

class CTakeManagerView : public velmSkinPane {
 public:
  explicit CTakeManagerView(QWidget* parent);

  // A take was made or loaded.
  void OnTakeChanged() {}
  // The take time in seconds; a negative time leaves the display alone.
  void SetTime(float) {}
  void UpdateMeters(CQelRenderEngine*) {}
  void UpdateActionLamps() {}
  void OnRecord();
  void OnPlay();
  void OnStop();
  // The sound-track dialog on the current take; after OK its sound file goes to the player.
  void OnSoundTrack();
  void UpdateScreenModeButton(int mode) { m_iScreenMode = mode; }
  int GetScreenModeButton() const { return m_iScreenMode; }

 private:
  int m_iScreenMode = 0;
};
