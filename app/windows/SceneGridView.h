// The grid of the 36 scene slots, 12 columns (F1-F12) by 3 rows, showing the scene bank's
// thumbnails. A click selects a slot, a double click also recalls it.
#pragma once

#include <QRect>
#include <QWidget>
#include <memory>

#include "SkinLayout.h"

class CDIBImage;
class CSceneSelectView;
class SceneBank;

class CSceneGridView : public QWidget {
 public:
  static constexpr int kLeft = skin::kSsGridX;
  static constexpr int kTop = skin::kSsGridY;
  static constexpr int kPitch = skin::kSsPitch;
  static constexpr int kThumbnail = skin::kSsCell;

  explicit CSceneGridView(CSceneSelectView* notify);
  ~CSceneGridView() override;

  // The slot under a point of the grid, or -1.
  static int HitTest(int x, int y);
  static QRect SlotRect(int slot);

  // Selects the slot; with recall the main frame recalls it first.
  void Select(int slot, bool recall);
  void ClearSelection();
  int GetSelected() const { return m_iSelected; }
  // Draws the slot's cell again from the bank's thumbnail (every cell for -1).
  void RedrawCell(int slot);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  SceneBank* Bank() const;
  void CopySkin(int x, int y, int width, int height);
  void DrawCaption(int slot, int x, int y);

  // The 16-bit grid the cells are drawn into: the empty cells' skin, the thumbnails and captions.
  std::unique_ptr<CDIBImage> m_pGrid;
  int m_iSelected = -1;
  CSceneSelectView* m_pNotify;
};
