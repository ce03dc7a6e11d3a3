#include "LayerSelectView.h"

CLayerSelectView::CLayerSelectView(QWidget* parent) : velmSkinPane(parent, "3layer", velmToolWindowSkinOrigin(0, 0)) {}

bool CLayerSelectView::Serialize(CArchive&, bool) { return true; }
