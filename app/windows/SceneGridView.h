// The grid of the 36 scene slots, 12 columns (F1-F12) by 3 rows, showing the scene bank's
// thumbnails. A click selects a slot, a double click also recalls it.
#pragma once

#include <QRect>
#include <QWidget>

class CSceneSelectView;

class CSceneGridView : public QWidget {
 public:
  static constexpr int kLeft = 43;
  static constexpr int kTop = 4;
  static constexpr int kPitch = 50;
  static constexpr int kThumbnail = 44;

  explicit CSceneGridView(CSceneSelectView* notify);

  // The slot under a point of the grid, or -1.
  static int HitTest(int x, int y);
  static QRect SlotRect(int slot);

  // Selects the slot; with recall the main frame recalls it first.
  void Select(int slot, bool recall);
  void ClearSelection();
  int GetSelected() const { return m_iSelected; }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  int m_iSelected = -1;
  CSceneSelectView* m_pNotify;
};
