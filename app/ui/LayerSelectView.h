// The layer selector: the top pane of the tool window, showing the layer tree three levels deep.
#pragma once

#include "velmSkinPane.h"

class CArchive;

class CLayerSelectView : public velmSkinPane {
 public:
  explicit CLayerSelectView(QWidget* parent);

  // Play mode was toggled or an export ended: the selection is shown again.
  void Reset() {}
  // The layer tree is there (start-up).
  void Rebuild() {}
  // The selected layer of each level, stored or loaded (applied unless apply is false).
  bool Serialize(CArchive& ar, bool apply);
  // Redraws after a change of the layers' visibility.
  void Refresh() { update(); }
};
