#include "SceneBank.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "DIBImage.h"
#include "velmApp.h"

namespace {

// Where the skin keeps the picture of the empty grid.
constexpr int kSkinGridX = 43;
constexpr int kSkinGridY = 574;
constexpr int kSkinGridWidth = 640;

}  // namespace

SceneBank::SceneBank() : m_pGridImage(std::make_unique<CDIBImage>()) {
  BITMAPINFOHEADER header{};
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = kGridWidth;
  header.biHeight = kGridHeight;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biCompression = BI_RGB;
  header.biSizeImage = CDIBImage::BytesPerLine(kGridWidth, 16) * kGridHeight;
  m_pGridImage->CreateFromHeader(&header, nullptr);
  Clear();
}

SceneBank::~SceneBank() = default;

CString SceneBank::GetCaption(int slot) {
  CString caption;
  caption.Format("F%d", slot % kColumns + 1);
  return caption;
}

void SceneBank::CopySkin(int x, int y, int width, int height) {
  CvelmApp* app = velmGetApp();
  CDIBImage* skin = app ? app->GetSkinImage() : nullptr;
  if (!skin || !skin->IsCreated()) return;
  DIBSurface* target = m_pGridImage->SelectIntoDC();
  if (!target) return;
  skin->DrawPart(target, x, y, x + width, y + height, x + kSkinGridX, y + kSkinGridY);
  m_pGridImage->DeselectFromDC();
}

void SceneBank::Clear() {
  CopySkin(0, 0, kSkinGridWidth, kGridHeight);
  for (SceneSlot& slot : m_slots) slot.Clear();
  m_strPath.Empty();
}

void SceneBank::ClearSlot(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  GetSlot(slot).Clear();
  DrawCell(slot);
}

void SceneBank::DrawCell(int slot) {
  if (slot < 0 || slot >= kSlots) return;
  const int x = kCellSize * (slot % kColumns);
  const int y = kCellSize * (slot / kColumns);
  CDIBImage* thumbnail = GetSlot(slot).GetThumbnail(false);
  if (!thumbnail || !thumbnail->IsCreated()) {
    CopySkin(x, y, kThumbnailSize, kThumbnailSize);
    return;
  }
  if (DIBSurface* target = m_pGridImage->SelectIntoDC()) {
    thumbnail->StretchDraw(target, x, y, kThumbnailSize, kThumbnailSize);
    m_pGridImage->DeselectFromDC();
  }
  DrawCaption(slot, x, y);
}

void SceneBank::DrawCaption(int slot, int x, int y) {
  // White on an opaque black box in the cell's top-left corner.
  constexpr int kWidth = 15, kHeight = 12;
  QImage box(kWidth, kHeight, QImage::Format_RGB32);
  box.fill(Qt::black);
  {
    QPainter painter(&box);
    CvelmApp* app = velmGetApp();
    QFont fallback(QStringLiteral("MS UI Gothic"));
    fallback.setPixelSize(10);
    painter.setFont(app ? *app->QueryFont("MS UI Gothic", 10, 400, nullptr, 0, 0, 128) : fallback);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, QString::fromUtf8(GetCaption(slot).str()));
  }
  DIBSurface* target = m_pGridImage->SelectIntoDC();
  if (!target) return;
  for (int row = 0; row < kHeight && y + row < kGridHeight; ++row)
    for (int column = 0; column < kWidth && x + 2 + column < kGridWidth; ++column)
      target->SetColor(x + 2 + column, y + row, box.pixel(column, row) & 0x00FFFFFFu);
  m_pGridImage->DeselectFromDC();
}

bool SceneBank::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    SceneFile::Store(ar, m_slots);
    return true;
  }
  Clear();
  const bool loaded = SceneFile::Load(ar, m_slots, m_transfer);
  for (int slot = 0; slot < kSlots; ++slot)
    if (IsUsed(slot)) DrawCell(slot);
  return loaded;
}

void SceneBank::Swap(SceneBank& other) {
  for (int slot = 0; slot < kSlots; ++slot) GetSlot(slot).Swap(other.GetSlot(slot));
  m_pGridImage.swap(other.m_pGridImage);
  std::swap(m_bChanged, other.m_bChanged);
  m_transfer.swap(other.m_transfer);
  CString path = m_strPath;
  m_strPath = other.m_strPath;
  other.m_strPath = path;
}
