#include "SceneGridView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "SceneBank.h"
#include "SceneSelectView.h"
#include "velmQtImage.h"
#include "velmSkin.h"

CSceneGridView::CSceneGridView(CSceneSelectView* notify) : QWidget(notify), m_pNotify(notify) {
  setObjectName("scene");
  setAttribute(Qt::WA_OpaquePaintEvent);
}

int CSceneGridView::HitTest(int x, int y) {
  // Truncating division: the gaps belong to the slot on their left or above, and the margins
  // left of and above the first slots still count as column 0 and row 0.
  const int column = (x - kLeft) / kPitch;
  const int row = (y - kTop) / kPitch;
  if (column < 0 || row < 0 || column > SceneBank::kColumns - 1 || row > 2) return -1;
  return column + SceneBank::kColumns * row;
}

QRect CSceneGridView::SlotRect(int slot) {
  const int column = slot % SceneBank::kColumns;
  const int row = slot / SceneBank::kColumns;
  return QRect(kLeft + kPitch * column, kTop + kPitch * row, kThumbnail, kThumbnail);
}

void CSceneGridView::Select(int slot, bool recall) {
  if (slot < 0 || slot >= SceneBank::kSlots) return;
  if (recall && g_pMainFrame) g_pMainFrame->RecallScene(slot, false);
  if (!recall && slot == m_iSelected) return;
  if (m_iSelected >= 0) update(SlotRect(m_iSelected).adjusted(-1, -1, 1, 1));
  m_iSelected = slot;
  update(SlotRect(slot).adjusted(-1, -1, 1, 1));
  m_pNotify->UpdateButtons();
}

void CSceneGridView::ClearSelection() {
  if (m_iSelected >= 0) update(SlotRect(m_iSelected).adjusted(-1, -1, 1, 1));
  m_iSelected = -1;
  m_pNotify->UpdateButtons();
}

void CSceneGridView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  velmSkin::Draw(painter, area, area.x(), 570 + area.y());
  const SceneBank* bank = g_pMainFrame ? g_pMainFrame->GetSceneBank() : nullptr;
  if (bank && bank->GetGridImage()) {
    const QImage grid = velmToQImage(*bank->GetGridImage());
    if (!grid.isNull()) painter.drawImage(QPoint(kLeft, kTop), grid);
  }
  if (m_iSelected >= 0) {
    painter.setPen(QPen(QColor(0, 220, 0), 1));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(SlotRect(m_iSelected).adjusted(0, 0, -1, -1));
  }
}

void CSceneGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int slot = HitTest(at.x(), at.y());
  if (slot >= 0) Select(slot, false);
}

void CSceneGridView::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  const int slot = HitTest(at.x(), at.y());
  if (slot >= 0) Select(slot, true);
}
