// A pane of the control panel whose background is a 1:1 piece of the skin image: its own point
// (x, y) shows the skin at its skin origin + (x, y).
#pragma once

#include <QPoint>
#include <QWidget>

class QPainter;

// The skin origin of a pane placed at (px, py) of the tool window's client area: the skin holds
// the whole tool window from x 640, drawn below a menu bar (velmSkin::MenuOffset).
QPoint velmToolWindowSkinOrigin(int px, int py);

// Copies the skin piece at (sx, sy) of the target's size into target; nothing without a skin.
void velmDrawSkin(QPainter& painter, const QRect& target, int sx, int sy);

class velmSkinPane : public QWidget {
 public:
  velmSkinPane(QWidget* parent, const char* name, QPoint skinOrigin);

  QPoint GetSkinOrigin() const { return m_skinOrigin; }
  void SetSkinOrigin(QPoint origin);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QPoint m_skinOrigin;
};
