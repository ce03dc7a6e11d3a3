/*
 * Builds the property pane from the tool-window skin, 190 pixels down.
 */
#include "PropertyScrollView.h"

CPropertyScrollView::CPropertyScrollView(QWidget* parent) : velmSkinPane(parent, "propertyscrollview", velmToolWindowSkinOrigin(0, 190)) {}
