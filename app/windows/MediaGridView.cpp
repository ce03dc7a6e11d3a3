/*
 * Draws the media pane's square grid of cells and turns a left click into a media slot choice.
 * paintEvent lays down the skin, the pane's thumbnails for its category and frames: yellow for the
 * pos 0 slot, cyan further in for pos 1, and green for the selected cell. A click goes through
 * HitTest, selects the cell and hands its index to the main frame's SetMediaSlot.
 */
#include "MediaGridView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "MainFrame.h"
#include "MediaView.h"
#include "velmFontCache.h"
#include "velmSkin.h"

namespace {

// A closed five-point line through the corners of the cell narrowed by the given amounts.
void Frame(QPainter& painter, const QRect& cell, int l, int t, int r, int b, QColor colour, int width) {
  const int left = cell.left() + l, top = cell.top() + t;
  const int right = cell.left() + cell.width() - r, bottom = cell.top() + cell.height() - b;
  // The first corner repeats so that the polyline closes.
  const QPoint corners[5] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}, {left, top}};
  painter.setPen(QPen(colour, width));
  painter.drawPolyline(corners, 5);
}

}  // namespace

CMediaGridView::CMediaGridView(CMediaView* pane) : QWidget(pane), m_pPane(pane) {
  setObjectName("media");
  setAttribute(Qt::WA_OpaquePaintEvent);
  if (velmFontCache* fonts = velmGetFontCache()) fonts->QueryFont("MS UI Gothic", 12, 400, this, 0, 0, 1);
}

QRect CMediaGridView::CellRect(int cell) {
  return QRect(kPitch * (cell % kColumns), kPitch * (cell / kColumns), kCell, kCell);
}

int CMediaGridView::HitTest(int x, int y) {
  // Negatives are rejected first because integer division truncates toward zero, so x = -1 would
  // otherwise land in column 0.
  if (x < 0 || y < 0) return -1;
  const int column = x / kPitch, row = y / kPitch;
  // Rows are capped at kColumns too, so the grid is square; x = 2*kPitch, y = kPitch gives cell 2
  // + kColumns.
  if (column > kColumns - 1 || row > kColumns - 1) return -1;
  return column + kColumns * row;
}

void CMediaGridView::ClearSelection() {
  if (m_iSelected >= 0) update(CellRect(m_iSelected));
  m_iSelected = -1;
}

void CMediaGridView::Click(int x, int y) {
  const int cell = HitTest(x, y);
  // Clicking the already selected cell sends nothing again.
  if (cell < 0 || cell == m_iSelected) return;
  if (m_iSelected >= 0) update(CellRect(m_iSelected));
  m_iSelected = cell;
  update(CellRect(cell));
  const int category = m_pPane->GetCategory();
  // The slot goes to the working pos; the main frame records it in a take when it changed.
  if (category >= 0 && m_pPane->GetFrame() && m_pPane->GetFrame()->SetMediaSlot(category, cell)) update();
}

void CMediaGridView::paintEvent(QPaintEvent* event) {
  QPainter painter(this);
  const QRect area = event->rect();
  velmSkin::Draw(painter, area, skin::kMediaGridX + area.x(), skin::kMediaGridY + area.y());
  const int category = m_pPane->GetCategory();
  if (category < 0) return;
  m_pPane->DrawThumbnails(painter, category);
  if (m_pPane->GetFrame() && m_pPane->GetFrame()->GetCurrentLayer()) {
    int pos0 = -1, pos1 = -1;
    m_pPane->GetFrame()->GetMediaSlot(category, pos0, pos1);
    // A slot of -1 (none, or play mode for pos 1) gets no frame.
    if (pos0 >= 0 && pos0 < kCells) Frame(painter, CellRect(pos0), 4, 4, 3, 3, QColor(220, 220, 0), 2);
    if (pos1 >= 0 && pos1 < kCells) Frame(painter, CellRect(pos1), 8, 8, 7, 7, QColor(0, 220, 220), 2);
  }
  if (m_iSelected >= 0) Frame(painter, CellRect(m_iSelected), 2, 2, 1, 1, QColor(0, 220, 0), 1);
}

void CMediaGridView::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const QPoint at = event->position().toPoint();
  Click(at.x(), at.y());
}
