// The media pane: the media categories, the thumbnail grid of the current category's slots
// and the media set file's name.
#pragma once

#include "velmSkinPane.h"

class CMediaView : public velmSkinPane {
 public:
  explicit CMediaView(QWidget* parent);

  // The media set file's name (none: no name); keep leaves the category buttons as they are.
  void SetFileName(const char*, bool) {}
  // The current layer or the play mode changed: the grid shows the slots in use again.
  void Refresh() { update(); }
  // The commands of the "Media" popup (replace, delete, reload, defaults) are the pane's own.
  bool IsCommandEnabled(unsigned int) const { return true; }
  void OnCommand(unsigned int) {}
};
