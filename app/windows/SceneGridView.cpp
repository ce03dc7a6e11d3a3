/*
 * Keeps an off-screen 16-bit image of the whole scene grid and paints it at (kLeft, kTop), with a
 * green frame around the selected slot. Cells reach the image only through RedrawCell: an empty
 * slot gets the skin's empty cell, and a used one gets a stretched bank thumbnail and its caption.
 * RedrawCell(-1) rebuilds every cell and is connected to the show's sceneBankChanged signal.
 * Clicks go through HitTest to Select, which moves the selection, recalls through the frame on a
 * double click, and has the owning CSceneSelectView update its buttons.
 */
#include "SceneGridView.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>

#include "DIBImage.h"
#include "MainFrame.h"
#include "SceneBank.h"
#include "SceneSelectView.h"
#include "velmFontEntry.h"
#include "velmQtImage.h"
#include "velmSkin.h"

namespace {

constexpr int kGridWidth = 600;
constexpr int kGridHeight = 150;
// Where the skin keeps the picture of the empty grid.
constexpr int kSkinGridX = skin::kSsGridX;
constexpr int kSkinGridY = skin::kSceneSelect.y + skin::kSsGridY;
constexpr int kSkinGridWidth = skin::kSceneSelect.w;

}  // namespace

CSceneGridView::CSceneGridView(CSceneSelectView* notify)
    : QWidget(notify), m_pGrid(std::make_unique<CDIBImage>()), m_pNotify(notify) {
  setObjectName("scene");
  // paintEvent covers its whole area itself, so Qt need not erase the background first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = kGridWidth;
  header.biHeight = kGridHeight;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_RGB;
  header.biSizeImage = CDIBImage::BytesPerLine(kGridWidth, 16) * kGridHeight;
  m_pGrid->CreateFromHeader(&header, nullptr);
  RedrawCell(-1);
  // Only with a frame is the grid tied to the show's bank changes; otherwise it stays as first
  // drawn.
  if (m_pNotify->GetFrame()) connect(m_pNotify->GetFrame()->GetShow(), &velmShow::sceneBankChanged, this, &CSceneGridView::RedrawCell);
}

CSceneGridView::~CSceneGridView() = default;

SceneBank* CSceneGridView::Bank() const { return m_pNotify->GetFrame() ? m_pNotify->GetFrame()->GetSceneBank() : nullptr; }

void CSceneGridView::CopySkin(int x, int y, int width, int height) {
  const CDIBImage* skin = velmSkin::SkinImage();
  if (!skin || !skin->IsCreated()) return;
  DIBSurface* target = m_pGrid->SelectIntoDC();
  if (!target) return;
  // Grid image coordinates map to the skin by adding kSkinGridX and kSkinGridY, so the same
  // rectangle is cut from the skin's empty grid.
  const_cast<CDIBImage*>(skin)->DrawPart(target, x, y, x + width, y + height, x + kSkinGridX, y + kSkinGridY);
  m_pGrid->DeselectFromDC();
}

void CSceneGridView::RedrawCell(int slot) {
  if (slot < 0) {
    // Resets all cells to empty, then draws each used slot over them; with no bank only the empty
    // grid remains.
    CopySkin(0, 0, kSkinGridWidth, kGridHeight);
    for (int each = 0; each < SceneBank::kSlots; ++each)
      if (Bank() && Bank()->IsUsed(each)) RedrawCell(each);
    update();
    return;
  }
  if (slot >= SceneBank::kSlots) return;
  // These are image coordinates, without kLeft and kTop: with kColumns of 12, slot 14 is column 2,
  // row 1, so x = 2 * kPitch and y = kPitch.
  const int x = kPitch * (slot % SceneBank::kColumns);
  const int y = kPitch * (slot / SceneBank::kColumns);
  CDIBImage* thumbnail = Bank() ? Bank()->GetThumbnail(slot) : nullptr;
  if (!thumbnail) {
    CopySkin(x, y, kThumbnail, kThumbnail);
  } else {
    if (DIBSurface* target = m_pGrid->SelectIntoDC()) {
      thumbnail->StretchDraw(target, x, y, kThumbnail, kThumbnail);
      m_pGrid->DeselectFromDC();
    }
    DrawCaption(slot, x, y);
  }
  update(SlotRect(slot).adjusted(-1, -1, 1, 1));
}

void CSceneGridView::DrawCaption(int slot, int x, int y) {
  // White on an opaque black box in the cell's top-left corner.
  constexpr int kWidth = 15, kHeight = 12;
  // Static, so the font is made once and shared by every grid.
  static velmFontEntry font("MS UI Gothic", 10, 400, 128, 0, 0);
  QImage box(kWidth, kHeight, QImage::Format_RGB32);
  box.fill(Qt::black);
  {
    QPainter painter(&box);
    painter.setFont(*font.GetFont());
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, QString::fromUtf8(SceneBank::GetCaption(slot).str()));
  }
  DIBSurface* target = m_pGrid->SelectIntoDC();
  if (!target) return;
  // The box lands 2 pixels right of the cell's left edge and is clipped to the image's 600 by 150.
  for (int row = 0; row < kHeight && y + row < kGridHeight; ++row)
    for (int column = 0; column < kWidth && x + 2 + column < kGridWidth; ++column)
      target->SetColor(x + 2 + column, y + row, box.pixel(column, row) & 0x00FFFFFFu);
  m_pGrid->DeselectFromDC();
}

int CSceneGridView::HitTest(int x, int y) {
  // Truncating division: the gaps belong to the slot on their left or above, and the margins
  // left of and above the first slots still count as column 0 and row 0.
  const int column = (x - kLeft) / kPitch;
  const int row = (y - kTop) / kPitch;
  // The row limit of 2 allows three rows; the slot is not checked against kSlots here, which
  // Select does.
  if (column < 0 || row < 0 || column > SceneBank::kColumns - 1 || row > 2) return -1;
  return column + SceneBank::kColumns * row;
}

QRect CSceneGridView::SlotRect(int slot) {
  const int column = slot % SceneBank::kColumns;
  const int row = slot / SceneBank::kColumns;
  // These are widget coordinates, offset by kLeft and kTop, unlike the image coordinates in
  // RedrawCell.
  return QRect(kLeft + kPitch * column, kTop + kPitch * row, kThumbnail, kThumbnail);
}

void CSceneGridView::Select(int slot, bool recall) {
  if (slot < 0 || slot >= SceneBank::kSlots) return;
  // The recall comes before the same-slot check, so double-clicking the selected slot still
  // recalls it.
  if (recall && m_pNotify->GetFrame()) m_pNotify->GetFrame()->RecallScene(slot, false);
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
  const QImage grid = velmToQImage(*m_pGrid);
  if (!grid.isNull()) painter.drawImage(QPoint(kLeft, kTop), grid);
  if (m_iSelected >= 0) {
    painter.setPen(QPen(QColor(0, 220, 0), 1));
    painter.setBrush(Qt::NoBrush);
    // Shrunk by one because a 1-pixel pen draws a rectangle one pixel wider and taller than given;
    // this keeps the frame on the thumbnail's own pixels.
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
