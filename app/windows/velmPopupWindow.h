// What the take-player and scene-select windows share: a frameless tool window on the
// panel's dark background, at its place.
#pragma once

#include <QRect>

class QWidget;

void velmPreparePopupWindow(QWidget* window, const char* title, const QRect& rect);
