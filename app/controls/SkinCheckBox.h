// A check box drawn as a background piece with an unchecked or checked sprite on it. Unlike a
// button, a release anywhere toggles it once it was pressed on it.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <QWidget>

#include "SkinSprite.h"

class CSkinCheckBox : public QWidget {
  Q_OBJECT

 public:
  explicit CSkinCheckBox(QWidget* parent = nullptr, int id = 0);

  // background: the piece drawn over the whole control; sprite: the unchecked sprite's origin,
  // the checked one lies directly below it; both keyed with the panes' key colour.
  void SetSkin(const QRect& background, const QPoint& sprite, const QSize& size);
  int GetCheck() const { return m_bChecked ? 1 : 0; }
  void SetCheck(int check);
  int GetDlgCtrlID() const { return m_id; }
  void SetDlgCtrlID(int id) { m_id = id; }
  bool IsPressed() const { return m_bPressed; }

  // Where the sprite sits in the control.
  static constexpr int kSpriteX = 16;
  static constexpr int kSpriteY = 5;

 signals:
  // The click notification to the parent: (id, 0).
  void Command(int id, int code);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  int m_id;
  QRect m_background;
  CSkinSprite m_unchecked;
  CSkinSprite m_checked;
  bool m_bChecked = false;
  bool m_bPressed = false;
};
