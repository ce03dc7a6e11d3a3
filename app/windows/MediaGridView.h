// The 5 x 5 grid of a media category's slots: their thumbnails, the slots the selected layer
// uses on pos 0 and pos 1, and the selected cell. A click puts the slot into the layer.
#pragma once

#include <QRect>
#include <QWidget>

#include "SkinLayout.h"

class CMediaView;

class CMediaGridView : public QWidget {
 public:
  static constexpr int kPitch = skin::kMediaPitch;
  static constexpr int kCell = skin::kMediaCell;
  static constexpr int kColumns = 5;
  static constexpr int kCells = 25;

  explicit CMediaGridView(CMediaView* pane);

  static QRect CellRect(int cell);
  // The cell under a point, or -1.
  static int HitTest(int x, int y);

  void Click(int x, int y);
  int GetSelected() const { return m_iSelected; }
  void ClearSelection();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  int m_iSelected = -1;
  CMediaView* m_pPane;
};
