/*
 * Paints a widget's background as a 1:1 cut of the skin image, so the widget's point (x, y) shows
 * the skin at its skin origin plus (x, y).
 */
#include "velmSkinPane.h"

#include <QPaintEvent>
#include <QPainter>

#include "velmSkin.h"

QPoint velmToolWindowSkinOrigin(int px, int py) { return QPoint(skin::kToolX + px, py + velmSkin::MenuOffset()); }

void velmDrawSkin(QPainter& painter, const QRect& target, int sx, int sy) { velmSkin::Draw(painter, target, sx, sy); }

velmSkinPane::velmSkinPane(QWidget* parent, const char* name, QPoint skinOrigin)
    : QWidget(parent), m_skinOrigin(skinOrigin) {
  setObjectName(name);
  // Everything is painted from the skin; nothing is erased first.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void velmSkinPane::SetSkinOrigin(QPoint origin) {
  m_skinOrigin = origin;
  update();
}

void velmSkinPane::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  // Only the dirty rectangle is copied, offset by the origin: with origin (100, 50) and a dirty
  // rect at (10, 20), the skin is read from (110, 70). This keeps partial repaints aligned with
  // full ones.
  velmDrawSkin(painter, area, m_skinOrigin.x() + area.x(), m_skinOrigin.y() + area.y());
}
