/*
 * Builds the media pane from the tool-window skin, 442 pixels down.
 */
#include "MediaView.h"

CMediaView::CMediaView(QWidget* parent) : velmSkinPane(parent, "media", velmToolWindowSkinOrigin(0, 442)) {}
