#include "LayerSelectView.h"

#include "velmLayerSelection.h"

CLayerSelectView::CLayerSelectView(QWidget* parent) : velmSkinPane(parent, "3layer", velmToolWindowSkinOrigin(0, 0)) {}

bool CLayerSelectView::Serialize(CArchive& ar, bool) {
  // Nothing is selected yet: an empty block is stored and a stored one is read past.
  velmLayerSelection none;
  none.Serialize(ar, false);
  return true;
}
