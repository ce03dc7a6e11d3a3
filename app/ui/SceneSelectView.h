// The scene selector: the grid of the 36 scene slots, the store, clear and scene-menu buttons
// and the scene file's title; fills the scene-select window.
#pragma once

#include "velmSkinPane.h"

class CSceneSelectView : public velmSkinPane {
 public:
  explicit CSceneSelectView(QWidget* parent);

  // Selects slot through the grid and recalls it (the scene keys).
  void RecallSlot(int slot);
  int GetLastRecalledSlot() const { return m_iLastRecalled; }
  void Refresh() { update(); }
  // The scene file's title (none: no title); keep leaves the selection.
  void SetFileName(const char*, bool) {}

 private:
  int m_iLastRecalled = -1;
};
