/*
 * Gives a popup window its title, its geometry and a dark window colour, RGB (24, 24, 30), that
 * fills its background.
 */
#include "velmPopupWindow.h"

#include <QPalette>
#include <QWidget>

void velmPreparePopupWindow(QWidget* window, const char* title, const QRect& rect) {
  window->setWindowTitle(title);
  window->setGeometry(rect);
  QPalette palette = window->palette();
  palette.setColor(QPalette::Window, QColor(24, 24, 30));
  window->setPalette(palette);
  window->setAutoFillBackground(true);
}
