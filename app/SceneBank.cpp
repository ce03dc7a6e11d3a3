/*
 * Keeps the scene slots and a 16-bit grid image that shows each slot's thumbnail with its caption,
 * or the skin's empty-grid picture where a slot has none. Drawing always goes through SelectIntoDC
 * and DeselectFromDC on the grid image. Serialize writes a signature and then every slot in order.
 * Each slot is either the empty marker or its index, the file length and bytes, a thumbnail
 * header, one colour entry and the pixels. Loading checks each size against the bytes left before
 * it reads, and reuses m_transfer, which only grows, as its read buffer.
 */
#include "SceneBank.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <cstring>

#include "DIBImage.h"
#include "velmApp.h"

namespace {

// Slot indices stay below kSlots (36), so this marker never equals a real index.
constexpr BYTE kEmptySlot = 255;
// A thumbnail record's header: the bitmap header and its first colour entry.
constexpr UINT kThumbnailHeaderBytes = sizeof(BITMAPINFOHEADER) + sizeof(RGBQUAD);
// Where the skin keeps the picture of the empty grid.
constexpr int kSkinGridX = 43;
// With x 43, this matches the scene-select window's grid origin in the skin layout: 570 + 4 down,
// 43 across.
constexpr int kSkinGridY = 574;
constexpr int kSkinGridWidth = 640;

// The pixel bytes a header needs, or 0 for a header no thumbnail can have.
std::uint64_t NeededPixelBytes(const BITMAPINFOHEADER& h) {
  // A negative height marks a top-down bitmap, and its magnitude counts the rows, so -64 gives 64.
  // Working in 64 bits keeps the negation of the smallest int from overflowing.
  const std::int64_t rows = h.biHeight < 0 ? -static_cast<std::int64_t>(h.biHeight) : h.biHeight;
  if (h.biSize != sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biWidth > CDIBImage::kMaxDimension || rows == 0 ||
      rows > CDIBImage::kMaxDimension)
    return 0;
  // Only depths without a palette are accepted, so the single colour entry read behind the header
  // is enough.
  switch (h.biBitCount) {
    case 16: case 24: case 32: break;
    default: return 0;
  }
  // The product is taken in 64 bits, so a large width times a large height cannot wrap.
  return static_cast<std::uint64_t>(CDIBImage::BytesPerLine(h.biWidth, h.biBitCount)) * static_cast<std::uint64_t>(rows);
}

}  // namespace

// The grid starts as a blank 16-bit image of kGridWidth × kGridHeight, and Clear then paints the
// skin's empty grid over it.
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
  // The caption counts within a row: slot 0 and slot kColumns both read "F1".
  caption.Format("F%d", slot % kColumns + 1);
  return caption;
}

void SceneBank::CopySkin(int x, int y, int width, int height) {
  CvelmApp* app = velmGetApp();
  CDIBImage* skin = app ? app->GetSkinImage() : nullptr;
  // Without a loaded skin the grid is left unpainted.
  if (!skin || !skin->IsCreated()) return;
  DIBSurface* target = m_pGridImage->SelectIntoDC();
  if (!target) return;
  // The destination rectangle is (x, y) to (x + width, y + height) in the grid; the source is the
  // same rectangle shifted by the skin grid's origin.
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
  // Slots are laid out row by row, kColumns to a row, each cell kCellSize apart.
  const int x = kCellSize * (slot % kColumns);
  const int y = kCellSize * (slot / kColumns);
  CDIBImage* thumbnail = GetSlot(slot).GetThumbnail(false);
  if (!thumbnail || !thumbnail->IsCreated()) {
    // An empty cell gets its skin patch back, and no caption is drawn.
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
  // The caption is rendered into a QImage first and then copied pixel by pixel, because the grid
  // is reached only through its surface.
  QImage box(kWidth, kHeight, QImage::Format_RGB32);
  box.fill(Qt::black);
  {
    QPainter painter(&box);
    CvelmApp* app = velmGetApp();
    QFont fallback(QStringLiteral("MS UI Gothic"));
    fallback.setPixelSize(10);
    // With no app, the plain 10-pixel fallback font is used.
    painter.setFont(app ? *app->QueryFont("MS UI Gothic", 10, 400, nullptr, 0, 0, 128) : fallback);
    painter.setPen(Qt::white);
    painter.drawText(QRect(0, 0, kWidth, kHeight), Qt::AlignCenter, QString::fromUtf8(GetCaption(slot).str()));
  }
  DIBSurface* target = m_pGridImage->SelectIntoDC();
  if (!target) return;
  // The caption sits 2 pixels in from the cell's left edge, and both loops clip at the grid's
  // right and bottom edges.
  for (int row = 0; row < kHeight && y + row < kGridHeight; ++row)
    for (int column = 0; column < kWidth && x + 2 + column < kGridWidth; ++column)
      target->SetColor(x + 2 + column, y + row, box.pixel(column, row) & 0x00FFFFFFu);
  m_pGridImage->DeselectFromDC();
}

bool SceneBank::Serialize(CArchive& ar) {
  if (ar.IsStoring()) {
    ar.Write(kSignature, kSignatureLength);
    for (int slot = 0; slot < kSlots; ++slot) StoreSlot(ar, slot);
    return true;
  }
  // Clearing first means a failed load leaves the slots after the failure empty, while the slots
  // before it keep what was read.
  Clear();
  char signature[kSignatureLength] = {};
  if (ar.Read(signature, kSignatureLength) != kSignatureLength ||
      std::memcmp(signature, kSignature, kSignatureLength) != 0)
    return false;
  try {
    for (int slot = 0; slot < kSlots; ++slot)
      if (!LoadSlot(ar, slot)) return false;
  } catch (const CException&) {
    return false;
  }
  return true;
}

void SceneBank::StoreSlot(CArchive& ar, int slot) {
  SceneSlot& entry = GetSlot(slot);
  if (!entry.IsUsed()) {
    ar << kEmptySlot;
    return;
  }
  // The index byte lets LoadSlot check that slots arrive in order.
  ar << static_cast<BYTE>(slot);
  CMemFile* file = entry.GetFile(false);
  const int length = static_cast<int>(file->GetLength());
  ar << length;
  ar.Write(file->GetData(), static_cast<UINT>(length));
  CDIBImage* thumbnail = entry.GetThumbnail(false);
  if (thumbnail && thumbnail->IsCreated()) {
    // Header, one colour entry, then the pixels: the same layout LoadSlot reads back.
    ar.Write(&thumbnail->GetHeader(), sizeof(BITMAPINFOHEADER));
    ar.Write(thumbnail->GetColorTable(), sizeof(RGBQUAD));
    ar.Write(thumbnail->GetBits(), thumbnail->GetImageSize());
    return;
  }
  // A used slot always has a thumbnail; should one be missing, a black one keeps the file
  // readable.
  BITMAPINFOHEADER header{};
  // A 64 × 64, 16-bit all-black thumbnail written in the normal layout.
  header.biSize = sizeof(BITMAPINFOHEADER);
  header.biWidth = 64;
  header.biHeight = 64;
  header.biPlanes = 1;
  header.biBitCount = 16;
  header.biSizeImage = CDIBImage::BytesPerLine(64, 16) * 64;
  const RGBQUAD none{};
  ar.Write(&header, sizeof(header));
  ar.Write(&none, sizeof(none));
  const std::vector<BYTE> black(header.biSizeImage, 0);
  ar.Write(black.data(), header.biSizeImage);
}

bool SceneBank::LoadSlot(CArchive& ar, int slot) {
  BYTE marker = 0;
  ar >> marker;
  SceneSlot& entry = GetSlot(slot);
  if (marker == kEmptySlot) {
    entry.Clear();
    DrawCell(slot);
    return true;
  }
  // Any marker other than empty or this slot's own index rejects the file.
  if (marker != slot) return false;
  int length = 0;
  ar >> length;
  // The length is checked against the bytes left before anything is allocated or read.
  if (length < 0 || static_cast<ULONGLONG>(length) > ar.GetBytesLeft()) return false;
  if (m_transfer.size() < static_cast<std::size_t>(length)) m_transfer.resize(static_cast<std::size_t>(length));
  if (ar.Read(m_transfer.data(), static_cast<UINT>(length)) != static_cast<UINT>(length)) return false;
  CMemFile* file = entry.GetFile(true);
  file->Write(m_transfer.data(), static_cast<UINT>(length));
  // Rewound so whoever reads the scene starts at its first byte.
  file->SeekToBegin();

  // Room for a full colour table behind the header, so the image never reads past it.
  BYTE headerBytes[sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)] = {};
  // Only the header and one colour entry are read; the rest of the buffer stays zero.
  if (ar.Read(headerBytes, kThumbnailHeaderBytes) != kThumbnailHeaderBytes) return false;
  BITMAPINFOHEADER header;
  std::memcpy(&header, headerBytes, sizeof(header));
  const std::uint64_t needed = NeededPixelBytes(header);
  // Rejects a header no thumbnail can have, an image size too small for its lines, or one larger
  // than what is left in the archive.
  if (needed == 0 || header.biSizeImage < needed || header.biSizeImage > ar.GetBytesLeft()) return false;
  if (m_transfer.size() < header.biSizeImage) m_transfer.resize(header.biSizeImage);
  if (ar.Read(m_transfer.data(), header.biSizeImage) != header.biSizeImage) return false;
  try {
    if (!entry.GetThumbnail(true)->CreateFromHeader(reinterpret_cast<const BITMAPINFOHEADER*>(headerBytes),
                                                    m_transfer.data()))
      return false;
  } catch (const CDIBResourceException&) {
    return false;
  }
  DrawCell(slot);
  return true;
}

void SceneBank::Swap(SceneBank& other) {
  // Slots swap pairwise; the grid image swaps by pointer, so each bank keeps the picture that
  // matches its slots.
  for (int slot = 0; slot < kSlots; ++slot) GetSlot(slot).Swap(other.GetSlot(slot));
  m_pGridImage.swap(other.m_pGridImage);
  std::swap(m_bChanged, other.m_bChanged);
  m_transfer.swap(other.m_transfer);
  // The path is exchanged through a copy.
  CString path = m_strPath;
  m_strPath = other.m_strPath;
  other.m_strPath = path;
}
